/*
 * Wraps the program's folder dialog: a folder that does not exist falls back to root as the start,
 * and the path chosen is cleaned.
 */
#include "app/folder_dialog.h"

#include "app/user_dialogs.h"

#include <QDir>
#include <QFileInfo>

bool BrowseForFolder(const QString &title, const QString &root, QString &folder, QWidget *parent)
{
    if (!QFileInfo(folder).isDir())
        folder.clear();
    const QString chosen = Dialogs().folderName(parent, title, folder.isEmpty() ? root : folder);
    if (chosen.isEmpty())
        return false;
    folder = QDir::cleanPath(chosen);
    return true;
}
