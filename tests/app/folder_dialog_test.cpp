/*
 * Tests BrowseForFolder by answering its modal folder dialog from a zero-delay timer. Cancel
 * returns false and keeps the folder text only if it names an existing folder. OK returns true
 * with the folder the dialog was started in.
 */
#include "app/folder_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Closes the folder dialog as soon as it shows, accepting or cancelling it.
void answerDialog(bool accept)
{
    // The timer fires once BrowseForFolder's dialog is running its event loop, so the active modal
    // widget is that dialog; answerDialog must therefore be called just before BrowseForFolder.
    QTimer::singleShot(0, [accept] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

} // namespace

TEST(BrowseForFolder, CancelClearsAFolderThatDoesNotExist)
{
    QString folder = QStringLiteral("/no/such/folder");
    answerDialog(false);
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("Select Directory"), QString(), folder));
    EXPECT_TRUE(folder.isEmpty());
}

TEST(BrowseForFolder, CancelKeepsAnExistingFolder)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    answerDialog(false);
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("Select Directory"), QString(), folder));
    EXPECT_EQ(folder, dir.path());
}

TEST(BrowseForFolder, OkGivesTheFolderTheDialogStartedIn)
{
    QTemporaryDir root;
    QString folder;
    answerDialog(true);
    EXPECT_TRUE(BrowseForFolder(QStringLiteral("Select Directory"), root.path(), folder));
    EXPECT_EQ(folder, root.path());
}
