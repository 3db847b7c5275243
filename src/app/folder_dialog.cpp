#include "app/folder_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

bool BrowseForFolder(const QString &title, const QString &root, QString &folder, QWidget *parent)
{
    if (!QFileInfo(folder).isDir())
        folder.clear();
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    else if (!root.isEmpty())
        dialog.setDirectory(root);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = QDir::cleanPath(dialog.selectedFiles().constFirst());
    return true;
}
