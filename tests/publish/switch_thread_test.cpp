/*
 * Tests that TSwitchThread reports its progress to a RecordingReceiver and runs the settings pass
 * on the test's own thread. Each test builds a worker, swaps in a SaveSettingsToBook hook through
 * maker() and starts the worker. It then waits first for the final message and then for the
 * thread. A success gives start, a step at 60 of 100, then finish. A thrown error, a failing first
 * pass, an early cancel() or freeing the worker each end with cancel.
 */
#include "engine/publish/switch_thread.h"

#include "common/error.h"
#include "common/folders.h"
#include "platform/recording_receiver.h"

#include "preview_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace {

class SwitchThread : public PreviewFolders
{
protected:
    void SetUp() override
    {
        PreviewFolders::SetUp();
        // An ASSERT in SetUp stops the test, so no test runs without its work folders and the
        // three pages.
        ASSERT_TRUE(CreateWorkFolders());
        addPages(book, 3);
    }

    // Lets a braced list of messages be compared with progress.messages() through EXPECT_EQ.
    QList<RecordedMessage> expected(std::initializer_list<RecordedMessage> messages) { return messages; }

    RecordingReceiver progress;
};

TEST_F(SwitchThread, RunsBothPassesOnTheUserInterfaceThreadAndReportsEachStep)
{
    TSwitchThread worker(project, book, progress.handle());
    QThread *passThread = nullptr;
    worker.maker().SaveSettingsToBook = [&](TMBook &, TFBProject &) { passThread = QThread::currentThread(); };
    worker.start();
    ASSERT_TRUE(progress.waitForMessage(CM_PUBLISH_FINISH));
    ASSERT_TRUE(worker.wait(5000));

    EXPECT_EQ(progress.messages(), expected({{CM_PROGRESS_START, 0, 0, {}, nullptr},
                                             {CM_PROGRESS_STEP, 60, 100, {}, nullptr},
                                             {CM_PUBLISH_FINISH, 0, 0, {}, nullptr}}));
    EXPECT_EQ(passThread, QThread::currentThread());
    EXPECT_TRUE(worker.errorText().isEmpty());
    EXPECT_TRUE(readZipEntries(GetStyleFile(true)).count("mag.xml"));
    EXPECT_TRUE(QFileInfo::exists(GetBookSwf(true)));
}

TEST_F(SwitchThread, ABuildThatRaisesEndsWithCancel)
{
    TSwitchThread worker(project, book, progress.handle());
    worker.maker().SaveSettingsToBook = [](TMBook &, TFBProject &) {
        // The thrown message is kept as errorText(), and the step already sent stays before the
        // cancel.
        throw TovexError(QStringLiteral("settings rejected"));
    };
    worker.start();
    ASSERT_TRUE(progress.waitForMessage(CM_PROGRESS_CANCEL));
    ASSERT_TRUE(worker.wait(5000));

    EXPECT_EQ(progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_STEP, CM_PROGRESS_CANCEL}));
    EXPECT_EQ(worker.errorText(), QStringLiteral("settings rejected"));
}

TEST_F(SwitchThread, AFirstPassThatRaisesSkipsTheRest)
{
    // Without the work root the first pass raises, so the hook below must never run.
    DeleteFolder(GetWorkRoot(true));
    TSwitchThread worker(project, book, progress.handle());
    bool secondPass = false;
    worker.maker().SaveSettingsToBook = [&](TMBook &, TFBProject &) { secondPass = true; };
    worker.start();
    ASSERT_TRUE(progress.waitForMessage(CM_PROGRESS_CANCEL));
    ASSERT_TRUE(worker.wait(5000));

    EXPECT_EQ(progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_CANCEL}));
    EXPECT_FALSE(secondPass);
    EXPECT_FALSE(worker.errorText().isEmpty());
}

TEST_F(SwitchThread, CancelledBeforeStartRunsNoPass)
{
    TSwitchThread worker(project, book, progress.handle());
    // Cancelling before start() still sends the start message, then cancel, and writes no book
    // file.
    worker.cancel();
    worker.start();
    ASSERT_TRUE(progress.waitForMessage(CM_PROGRESS_CANCEL));
    ASSERT_TRUE(worker.wait(5000));
    EXPECT_EQ(progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_CANCEL}));
    EXPECT_FALSE(QFileInfo::exists(GetBookSwf(true)));
}

TEST_F(SwitchThread, OwnerFreeingItWhileAPassWaitsDropsThePass)
{
    auto worker = std::make_unique<TSwitchThread>(project, book, progress.handle());
    worker->start();
    // The first pass is queued for this thread, whose event loop does not run meanwhile.
    QThread::msleep(100);
    worker.reset(); // cancels and waits: must not wait for this very thread
    // Delivers the pass that was posted before the reset; it must publish nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_FALSE(QFileInfo::exists(GetBookSwf(true)));
    EXPECT_EQ(progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_CANCEL}));
}

} // namespace
