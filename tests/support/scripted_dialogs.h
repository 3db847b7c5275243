// A user-dialogs service for window tests: answers come from queues the test fills, and every
// message box shown is recorded. An unexpected box or file dialog fails the test.
#pragma once

#include "app/user_dialogs.h"

#include <QQueue>
#include <QStringList>
#include <functional>

#include <gtest/gtest.h>

class ScriptedDialogs : public UserDialogs
{
public:
    ScriptedDialogs() { SetDialogs(this); }
    ~ScriptedDialogs() override { SetDialogs(nullptr); }

    // Answers in the order the boxes and dialogs will be shown.
    QQueue<int> buttons;       // QMessageBox::StandardButton for each message box
    QQueue<QString> fileNames; // open, save and folder dialogs; "" means Cancel
    QQueue<QStringList> fileLists;
    QQueue<QColor> colors; // colour pickers; an invalid colour means Cancel
    // What was shown.
    QStringList messages;
    QStringList openedUrls;
    QStringList startFolders; // where each file or folder dialog started
    // Called as each message box shows, with its text: what the window shows at that moment.
    std::function<void(const QString &)> onMessage;

    int messageBox(QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                   QMessageBox::StandardButtons buttonsShown, QMessageBox::StandardButton defaultButton) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
        if (buttons.isEmpty()) {
            // A box with only OK needs no scripted answer.
            if (buttonsShown == QMessageBox::Ok)
                return QMessageBox::Ok;
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return defaultButton;
        }
        return buttons.dequeue();
    }
    QString openFileName(QWidget *, const QString &caption, const QString &folder, const QString &) override
    {
        startFolders << folder;
        return nextFileName(caption);
    }
    QStringList openFileNames(QWidget *, const QString &caption, const QString &folder, const QString &) override
    {
        startFolders << folder;
        if (fileLists.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << caption.toStdString();
            return {};
        }
        return fileLists.dequeue();
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &path, const QString &) override
    {
        startFolders << path;
        return nextFileName(caption);
    }
    QString folderName(QWidget *, const QString &caption, const QString &folder) override
    {
        startFolders << folder;
        return nextFileName(caption);
    }
    QColor colorName(QWidget *, const QColor &) override
    {
        if (colors.isEmpty()) {
            ADD_FAILURE() << "unexpected colour picker";
            return {};
        }
        return colors.dequeue();
    }
    void openUrl(const QString &address) override { openedUrls << address; }

private:
    QString nextFileName(const QString &caption)
    {
        if (fileNames.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << caption.toStdString();
            return {};
        }
        return fileNames.dequeue();
    }
};
