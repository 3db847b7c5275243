// Message boxes and file dialogs of every window go through one service, so that tests script the
// user's answers instead of showing real modal boxes.
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // A modal message box; returns the button pressed (QMessageBox::StandardButton).
    virtual int messageBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    // filter is a Qt name-filter list ("Projects (*.tovex);;All files (*)"). Empty results mean Cancel.
    virtual QString openFileName(QWidget *owner, const QString &caption, const QString &folder, const QString &filter);
    virtual QStringList openFileNames(QWidget *owner, const QString &caption, const QString &folder,
                                      const QString &filter);
    virtual QString saveFileName(QWidget *owner, const QString &caption, const QString &path, const QString &filter);
    virtual QString folderName(QWidget *owner, const QString &caption, const QString &folder);
    // A colour picker starting at initial; an invalid colour means Cancel.
    virtual QColor colorName(QWidget *owner, const QColor &initial);
    // Opens an address in the user's browser (help, home page, the update's download page).
    virtual void openUrl(const QString &address);
};

// The folder a file dialog starts in: folder when it is an existing absolute folder, else the
// user's documents folder, or the home folder when there is none (never the program's folder,
// which a dialog given nothing would show).
QString DialogStartFolder(const QString &folder);

// The service in force: the real dialogs unless a test installed its own.
UserDialogs &Dialogs();
// Installs service (not owned) for the rest of the run or until another is installed; nullptr
// restores the real dialogs.
void SetDialogs(UserDialogs *service);

// Shortcuts with the program's name as caption.
void ShowInfo(QWidget *owner, const QString &text);
void ShowError(QWidget *owner, const QString &text);
// Yes / No (/ Cancel with cancel set); returns the QMessageBox::StandardButton pressed.
int AskYesNo(QWidget *owner, const QString &text, bool cancel = false);
