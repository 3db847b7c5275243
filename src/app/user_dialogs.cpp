/*
 * Routes every message box and file dialog through one replaceable UserDialogs object. The free
 * functions reach it through Dialogs(), whose pointer starts at a default instance and is swapped
 * by SetDialogs. The default members build the Qt dialogs modally and return what the user chose,
 * parenting each through ownerOrActive. ShowInfo, ShowError and AskYesNo put the application's
 * display name as caption and fixed buttons on top of messageBox.
 */
#include "app/user_dialogs.h"

#include "platform/shell.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The fallback SetDialogs returns to; it lives for the whole run, so g_dialogs never points at
// nothing.
UserDialogs g_realDialogs;
UserDialogs *g_dialogs = &g_realDialogs;

// With no active window QApplication::activeWindow() gives nullptr, and the dialog then has no
// parent.
QWidget *ownerOrActive(QWidget *owner)
{
    return owner ? owner : QApplication::activeWindow();
}

} // namespace

QString DialogStartFolder(const QString &folder)
{
    // A relative path, a file or a missing folder falls through to the documents folder, then to
    // home.
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

int UserDialogs::messageBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text,
                            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, ownerOrActive(owner));
    box.setDefaultButton(defaultButton);
    // exec() returns the StandardButton pressed, which callers compare with QMessageBox values.
    return box.exec();
}

QString UserDialogs::openFileName(QWidget *owner, const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(ownerOrActive(owner), caption, folder, filter);
}

QStringList UserDialogs::openFileNames(QWidget *owner, const QString &caption, const QString &folder,
                                       const QString &filter)
{
    return QFileDialog::getOpenFileNames(ownerOrActive(owner), caption, folder, filter);
}

QString UserDialogs::saveFileName(QWidget *owner, const QString &caption, const QString &path, const QString &filter)
{
    return QFileDialog::getSaveFileName(ownerOrActive(owner), caption, path, filter);
}

QString UserDialogs::folderName(QWidget *owner, const QString &caption, const QString &folder)
{
    QFileDialog dialog(ownerOrActive(owner), caption);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    // A rejected dialog and an accepted one with nothing selected both give an empty string, which
    // callers read as Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QColor UserDialogs::colorName(QWidget *owner, const QColor &initial)
{
    return QColorDialog::getColor(initial, ownerOrActive(owner));
}

void UserDialogs::openUrl(const QString &address)
{
    OpenUrlInBrowser(address);
}

UserDialogs &Dialogs()
{
    return *g_dialogs;
}

void SetDialogs(UserDialogs *service)
{
    g_dialogs = service ? service : &g_realDialogs;
}

void ShowInfo(QWidget *owner, const QString &text)
{
    Dialogs().messageBox(owner, QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                         QMessageBox::Ok);
}

void ShowError(QWidget *owner, const QString &text)
{
    Dialogs().messageBox(owner, QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                         QMessageBox::Ok);
}

int AskYesNo(QWidget *owner, const QString &text, bool cancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (cancel)
        buttons |= QMessageBox::Cancel;
    // Yes is the default button, so Enter answers Yes whether or not Cancel is offered.
    return Dialogs().messageBox(owner, QMessageBox::Question, QApplication::applicationDisplayName(), text, buttons,
                                QMessageBox::Yes);
}
