/*
 * Checks the progress dialog TProcessForm from outside: its fixed size and skinned child widgets
 * found by object name, the percent and modal result that each progress message sent through its
 * WindowHandle produces, and how ShowModal and ShowModalForWorker end when a worker thread posts,
 * sends, cancels or simply stops. Worker threads get copies of the form's handle and report only
 * through it, while the test thread runs the dialog's loop; every test that runs a modal loop sets
 * up a Watchdog. The last group runs RunLoadProjectWithProgress on a project saved in SetUp and
 * checks what a recording receiver is sent.
 */
#include "app/process_form.h"

#include "app/bitmap_button.h"
#include "common/paths.h"
#include "common/worker.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/recording_receiver.h"
#include "storage/project_file.h"
#include "test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Looks the bar up by object name on each call; gives null if no child has that name.
QProgressBar *bar(TProcessForm &form)
{
    return form.findChild<QProgressBar *>(QStringLiteral("rpb_process"));
}

QString display(TProcessForm &form)
{
    return form.findChild<QLabel *>(QStringLiteral("lb_display"))->text();
}

BitmapButton *cancelButton(QWidget &form)
{
    return form.findChild<BitmapButton *>(QStringLiteral("rbt_cancel"));
}

TEST(ProcessForm, DesignValuesAndSkinnedControlsByName)
{
    TProcessForm form;
    EXPECT_EQ(form.windowTitle(), "Convert2PDF");
    EXPECT_EQ(form.size(), QSize(356, 130));
    for (const char *name : {"pnl_top", "pnl_body", "pnl_bottom", "lb_title", "lb_display", "rpb_process", "rbt_cancel",
                             "img_logo", "img_topmiddle", "img_middle", "img_bottommiddle"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lb_title"))->text(), "Progress");
    EXPECT_EQ(display(form), "processing,please wait...");
    // Before any message the percent is 1, not 0.
    EXPECT_EQ(form.Percent(), 1);
    EXPECT_EQ(bar(form)->geometry(), QRect(16, 33, 318, 18));
    EXPECT_EQ(cancelButton(form)->geometry(), QRect(287, 69, 61, 22));
    EXPECT_EQ(cancelButton(form)->text(), "Cancel");
    EXPECT_FALSE(cancelButton(form)->upBitmap().isNull());
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("img_topmiddle"))->pixmap().isNull());
}

// One message as sent through the handle: its id and two parameters.
struct Message
{
    unsigned message;
    qint64 wParam;
    qint64 lParam;
};

// A named run: the messages are sent in order to a fresh form, which must then show this percent
// and modal result.
struct MessageCase
{
    const char *name;
    QList<Message> messages;
    int percent;
    int modalResult;
};

TEST(ProcessForm, MessagesSetThePercentAndTheModalResult)
{
    // Step percents round to nearest with ties to even: 3 of 7 is 42.86, giving 43; 1 of 8 is
    // 12.5, giving 12; 3 of 8 is 37.5, giving 38; 0 of 0 gives 0. A print percent is read from
    // lParam, with a wParam of 255 changing nothing: 0, 10, -5 and 0xFFFFFFFF (read as -1) all
    // show 10, 11 shows 11, 100 shows 100 and closes with mrOk, and above 100 shows 0. A print
    // step adds one but never past 99, so two from the starting 1 reach 3.
    const MessageCase cases[] = {
        {"start", {{CM_PROGRESS_START, 0, 0}}, 0, mrNone},
        {"3 of 7", {{CM_PROGRESS_STEP, 3, 7}}, 43, mrNone},
        {"1 of 8, half to even", {{CM_PROGRESS_STEP, 1, 8}}, 12, mrNone},
        {"3 of 8, half to even", {{CM_PROGRESS_STEP, 3, 8}}, 38, mrNone},
        {"0 of 0", {{CM_PROGRESS_STEP, 0, 0}}, 0, mrNone},
        {"finish", {{CM_PROGRESS_STEP, 1, 3}, {CM_PUBLISH_FINISH, 0, 0}}, 100, mrOk},
        {"cancel", {{CM_PROGRESS_STEP, 1, 3}, {CM_PROGRESS_CANCEL, 0, 0}}, 0, mrCancel},
        {"print 0", {{CM_PRINT_PERCENT, 255, 0}}, 10, mrNone},
        {"print 10", {{CM_PRINT_PERCENT, 0, 10}}, 10, mrNone},
        {"print negative", {{CM_PRINT_PERCENT, 0, -5}}, 10, mrNone},
        {"print -1 as 32 bits", {{CM_PRINT_PERCENT, 0, 0xFFFFFFFF}}, 10, mrNone},
        {"print 11", {{CM_PRINT_PERCENT, 0, 11}}, 11, mrNone},
        {"print 100", {{CM_PRINT_PERCENT, 0, 100}}, 100, mrOk},
        {"print 101", {{CM_PRINT_PERCENT, 0, 101}}, 0, mrNone},
        {"print 255", {{CM_PRINT_PERCENT, 0, 255}}, 0, mrNone},
        {"print step at 98", {{CM_PROGRESS_STEP, 98, 100}, {CM_PRINT_STEP, 0, 0}}, 99, mrNone},
        {"print step at 99", {{CM_PROGRESS_STEP, 99, 100}, {CM_PRINT_STEP, 0, 0}}, 99, mrNone},
        {"print step from design", {{CM_PRINT_STEP, 0, 0}, {CM_PRINT_STEP, 0, 0}}, 3, mrNone},
        {"print done keeps the bar", {{CM_PROGRESS_STEP, 3, 7}, {CM_PRINT_DONE, 0, 0}}, 43, mrOk},
        {"unknown message", {{CM_START_PDF_PRINTER, 0, 0}, {CM_ADD_PAGE_THUMB, 0, 0}}, 1, mrNone},
    };
    // Each case gets a fresh form, so no percent or result carries over; sends made on the form's
    // own thread take effect before the checks.
    for (const MessageCase &c : cases) {
        TProcessForm form;
        const WindowHandle handle = form.Handle();
        for (const Message &m : c.messages)
            handle.send(m.message, m.wParam, m.lParam);
        EXPECT_EQ(form.Percent(), c.percent) << c.name;
        EXPECT_EQ(form.ModalResult(), c.modalResult) << c.name;
    }
}

TEST(ProcessForm, FileMessageNamesTheFileInTheLabel)
{
    TProcessForm form;
    // The file name travels as a fourth argument; the percent stays at its starting 1.
    form.Handle().send(CM_PROGRESS_FILE, 0, 0, QStringLiteral("holiday photo.jpg"));
    EXPECT_EQ(display(form), "Processing file: holiday photo.jpg");
    EXPECT_EQ(form.Percent(), 1);
}

// A worker thread in the manner of the media import: posts and sends the messages of a job.
TEST(ProcessForm, FollowsAWorkerThreadToTheEnd)
{
    Watchdog watchdog;
    TProcessForm form;
    QList<int> percents;
    QObject::connect(bar(form), &QProgressBar::valueChanged, [&](int v) { percents.append(v); });
    QStringList files;
    const WindowHandle handle = form.Handle();
    // The worker gets its own copy of the handle; it posts the start and file messages and sends
    // each step, and ShowModal ends with mrOk on its final post.
    std::thread worker([handle] {
        handle.post(CM_PROGRESS_START);
        for (int i = 0; i < 4; ++i) {
            handle.post(CM_PROGRESS_FILE, 0, 0, QStringLiteral("file%1.png").arg(i));
            handle.send(CM_PROGRESS_STEP, i + 1, 4);
        }
        handle.post(CM_PUBLISH_FINISH);
    });
    // Connected after the worker starts yet still sees every change, because the form's thread
    // handles the messages only once ShowModal runs its loop.
    QObject::connect(bar(form), &QProgressBar::valueChanged, [&] { files.append(display(form)); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    worker.join();
    // The start gives 0 and steps 1 to 4 of 4 give 25, 50, 75 and 100; the finish leaves the value
    // at 100, so no sixth entry appears.
    EXPECT_EQ(percents, (QList<int>{0, 25, 50, 75, 100}));
    // The label is read at each value change: at 0 no file message has been handled yet, and each
    // step after that follows its own file message.
    EXPECT_EQ(files,
              (QStringList{"processing,please wait...", "Processing file: file0.png", "Processing file: file1.png",
                           "Processing file: file2.png", "Processing file: file3.png"}));
    EXPECT_FALSE(form.isVisible());
}

// Each showing ends on its own closing message (the document import shows one dialog repeatedly).
TEST(ProcessForm, ShownModallyAgainEndsEachTimeByTheWorkersMessage)
{
    Watchdog watchdog;
    TProcessForm form;
    const WindowHandle handle = form.Handle();
    const struct
    {
        unsigned message;
        qint64 lParam;
        int result;
    } showings[] = {{CM_PUBLISH_FINISH, 0, mrOk},
                    {CM_PROGRESS_CANCEL, 0, mrCancel},
                    {CM_PRINT_PERCENT, 100, mrOk},
                    {CM_PRINT_DONE, 0, mrOk},
                    {CM_PROGRESS_CANCEL, 0, mrCancel}};
    // One form is shown five times, each with a new worker; the closing message alone decides each
    // result, so a cancelled showing does not make the next one end with mrCancel.
    for (const auto &showing : showings) {
        // showing is copied into the thread, which never reads the loop variable.
        std::thread worker([handle, showing] {
            handle.post(CM_PROGRESS_START);
            handle.send(CM_PROGRESS_STEP, 1, 2);
            handle.post(showing.message, 0, showing.lParam);
        });
        EXPECT_EQ(form.ShowModal(), showing.result) << showing.message;
        worker.join();
    }
}

// The document import shows one dialog again for the office conversion, which cannot say how far
// it is: that showing moves to and fro from its start instead of standing at the last 100 %.
TEST(ProcessForm, EachShowingIsBusyUntilAWorkerReportsAPercent)
{
    Watchdog watchdog;
    TProcessForm form;
    const WindowHandle handle = form.Handle();
    // The first showing ends at 100 %, the state the second showing must not start from.
    QTimer::singleShot(0, [&] { handle.post(CM_PUBLISH_FINISH); });
    ASSERT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(bar(form)->value(), 100);

    struct Seen
    {
        bool busy;
        int maximum;
    };
    QList<Seen> seen;
    // Records the busy flag and the bar's maximum; a maximum of 0 makes a QProgressBar show a
    // moving bar.
    const auto look = [&] { seen << Seen{form.Busy(), bar(form)->maximum()}; };
    // Runs inside the second ShowModal's loop on the form's thread, so each send is handled before
    // the next look.
    QTimer::singleShot(0, [&] {
        look();
        handle.send(CM_PRINT_STEP);
        look();
        handle.send(CM_PROGRESS_STEP, 1, 4);
        look();
        handle.post(CM_PRINT_DONE);
    });
    ASSERT_EQ(form.ShowModal(), mrOk);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].busy);
    EXPECT_EQ(seen[0].maximum, 0); // a moving bar
    EXPECT_TRUE(seen[1].busy);
    EXPECT_EQ(seen[1].maximum, 0);
    // Only a real step, 1 of 4, ends the busy state: the bar gets its range of 100 back and shows
    // 25, while a print step alone keeps it busy.
    EXPECT_FALSE(seen[2].busy);
    EXPECT_EQ(seen[2].maximum, 100);
    EXPECT_EQ(bar(form)->value(), 25);
}

TEST(ProcessForm, OpensCentredOnItsOwner)
{
    Watchdog watchdog;
    QWidget owner;
    owner.setGeometry(140, 90, 900, 640);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // With the owner as parent and without one, the dialog's frame centre must land within 2 px
    // (Manhattan length) of the owner's; without a parent the owner is made the active window
    // first.
    for (const bool withOwner : {true, false}) {
        TProcessForm form(withOwner ? &owner : nullptr);
        if (!withOwner) {
            owner.activateWindow();
            QApplication::setActiveWindow(&owner);
        }
        QPoint centre;
        // Read once the modal loop runs and the window is up; the posted print-done then ends the
        // showing.
        QTimer::singleShot(0, [&] {
            centre = form.frameGeometry().center();
            form.Handle().post(CM_PRINT_DONE);
        });
        form.ShowModal();
        const QPoint offset = centre - owner.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << withOwner << " " << centre.x() << "," << centre.y();
    }
}

// A worker that sends as long as nobody asks it to stop, and once more after that.
class PollingWorker : public Worker
{
public:
    explicit PollingWorker(const WindowHandle &progress) : m_progress(progress) {}
    ~PollingWorker() override { stop(); }
    // Atomic because the worker thread writes these while the test thread reads them after
    // ShowModalForWorker returns.
    std::atomic<bool> sawStop{false};
    std::atomic<int> stepsAfterStop{0};
    std::atomic<int> cancelCalls{0};

protected:
    void cancelRequested() override { ++cancelCalls; }
    // Posts a start, then sends steps whose value cycles 0 to 99, up to 100000 of them, until
    // isCancelled reports true; sawStop tells the test the loop left by cancellation rather than
    // by running out.
    void work() override
    {
        m_progress.post(CM_PROGRESS_START);
        for (int i = 0; i < 100000; ++i) {
            if (isCancelled()) {
                sawStop = true;
                break;
            }
            m_progress.send(CM_PROGRESS_STEP, i % 100, 100);
        }
        // Still reporting after the stop request: the dialog is closed but must not leave the
        // worker waiting.
        m_progress.send(CM_PROGRESS_STEP, 1, 1);
        // Reaching this line proves the send after the stop returned.
        ++stepsAfterStop;
    }

private:
    WindowHandle m_progress;
};

TEST(ProcessForm, CancelButtonAsksTheWorkerToStopAndWaitsForIt)
{
    Watchdog watchdog;
    TProcessForm form;
    PollingWorker worker(form.Handle());
    // The click comes from inside the bar's valueChanged, the moment a step reaches 5, while the
    // worker keeps sending.
    QObject::connect(bar(form), &QProgressBar::valueChanged, &form, [&](int v) {
        if (v == 5)
            cancelButton(form)->click();
    });
    worker.start();
    const int result = form.ShowModalForWorker(&worker);
    EXPECT_EQ(result, mrCancel);
    // One click gives one cancelRequested call.
    EXPECT_EQ(worker.cancelCalls, 1);
    EXPECT_TRUE(worker.isFinished()) << "the worker has ended before the routine returns";
    EXPECT_TRUE(worker.sawStop);
    EXPECT_EQ(worker.stepsAfterStop, 1);
}

// A worker that posts its messages and ends; it counts the cancel requests it gets into cancels.
// It frees itself once it has finished, so its destructor has nothing to stop.
class PostingWorker : public Worker
{
public:
    PostingWorker(const WindowHandle &progress, QList<unsigned> messages, int &cancels)
        : m_progress(progress), m_messages(std::move(messages)), m_cancels(cancels)
    {
        // The worker frees itself through the test thread's event loop once it has finished; the
        // test's QPointer turns null when it has.
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }

protected:
    void cancelRequested() override { ++m_cancels; }
    void work() override
    {
        for (unsigned m : m_messages)
            m_progress.post(m);
    }

private:
    WindowHandle m_progress;
    QList<unsigned> m_messages;
    // A reference to the test's counter, so the count outlives the worker.
    int &m_cancels;
};

struct EndingCase
{
    const char *name;
    QList<unsigned> messages;
    int result;
};

// A worker that frees itself right after its last message, the way the program's workers do.
TEST(ProcessForm, WorkerEndingRightAfterItsLastMessage)
{
    // A worker that ends with no closing message, or with no message at all, still ends the
    // dialog, with mrCancel.
    const EndingCase cases[] = {
        {"finish", {CM_PROGRESS_START, CM_PUBLISH_FINISH}, mrOk},
        {"cancel", {CM_PROGRESS_START, CM_PROGRESS_CANCEL}, mrCancel},
        {"no closing message", {CM_PROGRESS_START}, mrCancel},
        {"nothing at all", {}, mrCancel},
    };
    for (const EndingCase &c : cases) {
        Watchdog watchdog;
        TProcessForm form;
        int cancels = 0;
        QPointer<PostingWorker> worker(new PostingWorker(form.Handle(), c.messages, cancels));
        worker->start();
        EXPECT_EQ(form.ShowModalForWorker(worker), c.result) << c.name;
        EXPECT_EQ(cancels, 0) << c.name << ": a worker that has ended is not asked to stop";
        EXPECT_FALSE(form.isVisible()) << c.name;
        // Pumps events for up to 5 s so the deferred deleteLater can run.
        for (QDeadlineTimer deadline(5000); worker && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(worker.isNull()) << c.name;
    }
}

TEST(ProcessForm, DialogFreedWhileTheWorkerStillSends)
{
    // On the heap because the slot below frees it with deleteLater while the worker thread is
    // still sending to it.
    auto *form = new TProcessForm;
    const WindowHandle handle = form->Handle();
    std::atomic<int> sent{0};
    std::atomic<bool> finished{false};
    // Sends 200 steps, then posts finish; finished is set only after every send has returned.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            handle.send(CM_PROGRESS_STEP, i, 200);
            ++sent;
        }
        handle.post(CM_PUBLISH_FINISH);
        finished = true;
    });
    int handled = 0;
    // The form is the context object, so this connection goes away with the form; values from 3 on
    // free it.
    QObject::connect(bar(*form), &QProgressBar::valueChanged, form, [form, &handled](int v) {
        ++handled;
        if (v >= 3)
            form->deleteLater();
    });
    QDeadlineTimer deadline(10000);
    // No modal loop here: the test thread pumps events itself, up to 10 s, until the worker is
    // done.
    while (!finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(finished) << "sends to a freed dialog return at once";
    EXPECT_EQ(sent, 200);
    // Fewer than 100 of the 200 steps reached the slot, so the form was gone while sends still
    // came.
    EXPECT_LT(handled, 100) << "the dialog went away while the worker still sent";
    // The handle outlives the form and reports that it is no longer alive.
    EXPECT_FALSE(handle.isAlive());
}

// A saved project opened again under the dialog.
class LoadWithProgressTest : public ::testing::Test
{
protected:
    // Writes pictures a and b into the work root but not c, builds a book with one image page for
    // each of the three, and saves it with a project of its own title to book.tovex.
    void SetUp() override
    {
        // Points the temporary folder into m_temp before the work root is asked for.
        SetTempDir(m_temp.filePath(QStringLiteral("tmp")));
        const QString work = GetWorkRoot(true);
        writeFileBytes(work + QStringLiteral("files/res/pages/a.jpg"), "A");
        writeFileBytes(work + QStringLiteral("files/res/pages/b.jpg"), "B");
        TMBook book;
        book.title = QStringLiteral("Loaded");
        TMChapter *chapter = book.Chapters.Add();
        for (const char *src : {"res/pages/a.jpg", "res/pages/b.jpg", "res/pages/c.jpg"}) {
            auto image = std::make_unique<TMImg>(nullptr);
            image->SetSrc(QString::fromLatin1(src));
            chapter->Pages.Add()->elem.Add(std::move(image));
        }
        TFBProject project;
        project.tag_title = QStringLiteral("Saved title");
        m_file = m_temp.filePath(QStringLiteral("book.tovex"));
        TProjectSaver(&project, &book).Save(m_file, work);
    }
    // An empty path resets the temporary folder setting.
    void TearDown() override { SetTempDir(QString()); }

    // One thumbnail message per page in book order, c included though its file was never written,
    // then one pages-loaded message.
    const QList<RecordedMessage> ExpectedMainMessages{{CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("res/pages/a.jpg")},
                                                      {CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("res/pages/b.jpg")},
                                                      {CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("res/pages/c.jpg")},
                                                      {CM_PAGES_LOADED, 0, 0, {}}};

    QTemporaryDir m_temp;
    QString m_file;
    // Records, in order, the messages the load sends to its handle.
    RecordingReceiver m_main;
    TMBook m_book;
    TFBProject m_project;
};

TEST_F(LoadWithProgressTest, OpensTheProjectAndFeedsEveryPageBeforeReturning)
{
    Watchdog watchdog;
    // Preset to a non-empty value so the test sees the load clear it.
    QString error = QStringLiteral("unset");
    EXPECT_EQ(RunLoadProjectWithProgress(m_main.handle(), m_file, &m_project, &m_book, &error), mrOk);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(m_book.title, "Loaded");
    EXPECT_EQ(m_project.tag_title, "Saved title");
    EXPECT_EQ(m_main.messages(), ExpectedMainMessages);
    // No modal widget is left once the call returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Once the opened project is in place and its pages flow, the open one is gone: there is nothing
// left to cancel, so Cancel is disabled and neither it nor Escape or the close button ends the
// dialog before the open has finished.
TEST_F(LoadWithProgressTest, OnceTheProjectIsInPlaceNothingCancelsTheDialog)
{
    Watchdog watchdog;
    bool tried = false;
    // Runs on the first message the receiver gets, while the dialog is still up; tried limits it
    // to one attempt.
    m_main.onMessage = [&](const RecordedMessage &) {
        if (tried)
            return;
        tried = true;
        auto *dialog = qobject_cast<TProcessForm *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Cancel is disabled, and a click, Escape and close each leave the dialog visible.
        EXPECT_FALSE(cancelButton(*dialog)->isEnabled());
        QTest::mouseClick(cancelButton(*dialog), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
    };
    QString error;
    EXPECT_EQ(RunLoadProjectWithProgress(m_main.handle(), m_file, &m_project, &m_book, &error), mrOk);
    EXPECT_TRUE(tried);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(m_main.messages(), ExpectedMainMessages);
    EXPECT_EQ(m_book.title, "Loaded");
}

TEST_F(LoadWithProgressTest, DamagedFileClosesWithCancelAndLeavesTheBook)
{
    Watchdog watchdog;
    // Overwrites the saved project with a few bytes that are not a whole project file.
    writeFileBytes(m_file, "PK\x03\x04 damaged");
    m_book.title = QStringLiteral("Before");
    QString error;
    EXPECT_EQ(RunLoadProjectWithProgress(m_main.handle(), m_file, &m_project, &m_book, &error), mrCancel);
    EXPECT_TRUE(error.contains(m_file)) << error.toStdString();
    // The failed load leaves the book's title as it was and sends no page messages.
    EXPECT_EQ(m_book.title, "Before");
    EXPECT_TRUE(m_main.messages().isEmpty());
}

// The look of the dialog, kept as a picture when TOVEX_ARTIFACT_DIR names a folder (the screenshot
// run under xvfb-run sets it).
TEST(ProcessFormLook, Screenshot)
{
    TProcessForm form;
    form.show();
    form.Handle().send(CM_PROGRESS_FILE, 0, 0, QStringLiteral("chapter 1.pdf"));
    form.Handle().send(CM_PROGRESS_STEP, 3, 7);
    QCoreApplication::processEvents();
    const QImage shot = form.grab().toImage();
    // The grab is in device pixels, so the expected 356 by 130 is scaled by the pixel ratio.
    ASSERT_EQ(shot.size(), QSize(356, 130) * shot.devicePixelRatio());
    // The title bar and the body are drawn from different skin pictures.
    EXPECT_NE(shot.pixel(100, 13), shot.pixel(100, 110));
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/progress_dialog.png")));
    }
}

} // namespace
