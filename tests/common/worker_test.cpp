/*
 * Checks the Worker base class. start() runs work() on its own thread. The job's end is reported
 * to the subclass through reportEnd on that job thread, and done(ok, errorText) is then delivered
 * on the owner's thread through its event loop. A thrown error becomes the error text: the
 * program's message, the library's what() text, or "Unknown failure." for anything else.
 * throwIfCancelled after cancel() ends the job as cancelled with no text. runOnOwnerThread runs a
 * call on the owner's thread and brings back what it throws. ScriptedWorker exposes the protected
 * members and records every end it sees.
 */
#include "common/error.h"
#include "common/worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// A worker whose job is given as a function; it records how the job ended and what reached the
// thread that created it.
class ScriptedWorker : public Worker
{
public:
    // One delivery of done(): its two arguments and the thread it arrived on.
    struct End
    {
        bool ok = false;
        QString errorText;
        QThread *thread = nullptr;
    };

    explicit ScriptedWorker(std::function<void(ScriptedWorker &)> job) : m_job(std::move(job))
    {
        // With this object as the connection context, the tests expect each done() to arrive on
        // the thread that created the worker.
        connect(this, &Worker::done, this, [this](bool ok, const QString &errorText) {
            ends.append({ok, errorText, QThread::currentThread()});
        });
    }
    // Stops and waits before the members the job uses are destroyed.
    ~ScriptedWorker() override { stop(); }

    using Worker::runOnOwnerThread;
    using Worker::setErrorText;
    using Worker::throwIfCancelled;

    // Waits for done() while running this thread's events; then gives a second one a chance.
    bool waitForDone()
    {
        // A job that hangs fails the test after ten seconds instead of blocking it.
        const QDeadlineTimer deadline(10000);
        while (ends.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Waits for the thread to finish and then runs events once more, so a second done() would
        // land in ends and fail the size checks.
        wait();
        QCoreApplication::processEvents();
        return !ends.isEmpty();
    }

    QList<End> ends;
    // Left empty if reportEnd never ran.
    std::optional<Outcome> outcome;
    QThread *reportThread = nullptr;
    QString errorTextAtReport;
    // Atomic because cancel() can be called from the job's own thread as well as from the owner's.
    std::atomic<int> cancelRequests{0};

protected:
    void work() override { m_job(*this); }
    void reportEnd(Outcome how) override
    {
        outcome = how;
        reportThread = QThread::currentThread();
        // The text is captured at report time so a test can check it was set before the closing
        // report.
        errorTextAtReport = errorText();
    }
    void cancelRequested() override { ++cancelRequests; }

private:
    std::function<void(ScriptedWorker &)> m_job;
};

// Waits (with this thread's events running) until flag is set.
bool waitFor(const std::atomic_bool &flag)
{
    const QDeadlineTimer deadline(10000);
    while (!flag && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return flag;
}

TEST(Worker, AJobThatReturnsIsHandedOverOnceOnTheOwnersThread)
{
    // The job records its thread so the test can compare it with where the closing report ran.
    QThread *jobThread = nullptr;
    ScriptedWorker worker([&](ScriptedWorker &) { jobThread = QThread::currentThread(); });
    worker.start();
    ASSERT_TRUE(worker.waitForDone());

    ASSERT_EQ(worker.ends.size(), 1);
    EXPECT_TRUE(worker.ends[0].ok);
    EXPECT_EQ(worker.ends[0].errorText, QString());
    EXPECT_EQ(worker.ends[0].thread, QThread::currentThread());
    EXPECT_EQ(worker.outcome, Worker::Outcome::Done);
    EXPECT_EQ(worker.reportThread, jobThread) << "the closing report is made on the job's thread";
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(worker.errorText(), QString());
}

TEST(Worker, WhatTheJobThrowsReachesErrorTextOnTheOwnersThread)
{
    struct Case
    {
        const char *name;
        std::function<void()> raise;
        QString text;
    };
    // One case for each kind of throw, with the error text it must produce.
    const Case cases[] = {
        {"program error", [] { throw TovexError(QStringLiteral("Cannot write ü.xml")); },
         QStringLiteral("Cannot write ü.xml")},
        {"library error", [] { throw std::runtime_error("no space left"); }, QStringLiteral("no space left")},
        {"anything else", [] { throw 42; }, QStringLiteral("Unknown failure.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the case by reference holds because each worker is waited for and destroyed
        // within its own loop pass.
        ScriptedWorker worker([&](ScriptedWorker &) { c.raise(); });
        worker.start();
        ASSERT_TRUE(worker.waitForDone());
        ASSERT_EQ(worker.ends.size(), 1);
        EXPECT_FALSE(worker.ends[0].ok);
        EXPECT_EQ(worker.ends[0].errorText, c.text);
        EXPECT_EQ(worker.ends[0].thread, QThread::currentThread());
        EXPECT_EQ(worker.outcome, Worker::Outcome::Failed);
        EXPECT_EQ(worker.errorTextAtReport, c.text) << "set before the closing report";
        EXPECT_EQ(worker.errorText(), c.text);
    }
}

TEST(Worker, CancelledBeforeStartTheJobStopsAtItsFirstCheck)
{
    bool passedTheCheck = false;
    ScriptedWorker worker([&](ScriptedWorker &self) {
        self.throwIfCancelled();
        passedTheCheck = true;
    });
    // Cancelled before start: both flags are already set, the first check ends the job, done()
    // carries false with no text, and cancelRequested runs exactly once.
    worker.cancel();
    EXPECT_TRUE(worker.isCancelled());
    EXPECT_TRUE(worker.cancelFlag());
    worker.start();
    ASSERT_TRUE(worker.waitForDone());

    EXPECT_FALSE(passedTheCheck);
    ASSERT_EQ(worker.ends.size(), 1);
    EXPECT_FALSE(worker.ends[0].ok);
    EXPECT_EQ(worker.ends[0].errorText, QString()) << "a cancel is no error to show";
    EXPECT_EQ(worker.outcome, Worker::Outcome::Cancelled);
    EXPECT_EQ(worker.errorText(), QString());
    EXPECT_EQ(worker.cancelRequests, 1);
}

TEST(Worker, CancelWhileRunningStopsTheJobAtItsNextCheck)
{
    std::atomic_bool running = false;
    std::atomic<int> rounds = 0;
    ScriptedWorker worker([&](ScriptedWorker &self) {
        for (;;) {
            self.throwIfCancelled();
            ++rounds;
            // Running once a check has passed, so the cancel below comes while the job runs.
            running = true;
            QThread::msleep(5);
        }
    });
    worker.start();
    ASSERT_TRUE(waitFor(running));
    worker.cancel();
    ASSERT_TRUE(worker.waitForDone());

    // At least one check passed before the cancel, so the job was stopped while running, not at
    // its start.
    EXPECT_GT(rounds, 0);
    ASSERT_EQ(worker.ends.size(), 1);
    EXPECT_FALSE(worker.ends[0].ok);
    EXPECT_EQ(worker.ends[0].errorText, QString());
    EXPECT_EQ(worker.outcome, Worker::Outcome::Cancelled);
    EXPECT_TRUE(worker.isFinished());
}

TEST(Worker, AFailureAfterACancelIsStillAFailure)
{
    // Only the stop signal itself counts as the cancel; what the job raises otherwise is reported.
    ScriptedWorker worker([](ScriptedWorker &self) {
        // The cancel flag is set, but the job then throws its own error, and the outcome must be
        // Failed with that error's text.
        self.cancel();
        throw TovexError(QStringLiteral("the tool crashed"));
    });
    worker.start();
    ASSERT_TRUE(worker.waitForDone());
    EXPECT_EQ(worker.outcome, Worker::Outcome::Failed);
    EXPECT_EQ(worker.errorText(), QStringLiteral("the tool crashed"));
}

TEST(Worker, ATextTheJobRecordsStaysAfterItReturns)
{
    // Recording a text without throwing still ends as Done with ok true, and the text stays
    // readable afterwards.
    ScriptedWorker worker([](ScriptedWorker &self) { self.setErrorText(QStringLiteral("no converter")); });
    worker.start();
    ASSERT_TRUE(worker.waitForDone());
    EXPECT_EQ(worker.outcome, Worker::Outcome::Done);
    EXPECT_EQ(worker.errorText(), QStringLiteral("no converter"));
    ASSERT_EQ(worker.ends.size(), 1);
    EXPECT_TRUE(worker.ends[0].ok);
}

TEST(Worker, RunOnOwnerThreadRunsThereAndBringsBackWhatItThrew)
{
    QThread *callThread = nullptr;
    bool secondRan = false;
    ScriptedWorker worker([&](ScriptedWorker &self) {
        // The first call runs on the test thread. The second call's error comes back into the job,
        // so the line after it never runs and the job fails with that message.
        self.runOnOwnerThread([&] { callThread = QThread::currentThread(); });
        self.runOnOwnerThread([] { throw TovexError(QStringLiteral("settings rejected")); });
        secondRan = true;
    });
    worker.start();
    ASSERT_TRUE(worker.waitForDone());

    EXPECT_EQ(callThread, QThread::currentThread());
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(worker.outcome, Worker::Outcome::Failed);
    EXPECT_EQ(worker.errorText(), QStringLiteral("settings rejected"));
}

TEST(Worker, ACallStillQueuedWhenTheOwnerCancelsNeverRuns)
{
    std::atomic_bool queued = false;
    bool ran = false;
    // Held by pointer so the worker can be destroyed before this thread runs its events.
    auto worker = std::make_unique<ScriptedWorker>([&](ScriptedWorker &self) {
        queued = true;
        self.runOnOwnerThread([&] { ran = true; });
    });
    worker->start();
    // Polls with sleeps, not events, so the queued call cannot run. The extra 50 ms gives the job
    // time to post its call.
    while (!queued)
        QThread::msleep(1);
    QThread::msleep(50);
    // Cancels and waits without running this thread's event loop first: the owner never waits for
    // itself, and the call is dropped.
    worker->stop();
    // The job stuck waiting on its call ends as cancelled, not failed.
    EXPECT_EQ(worker->outcome, Worker::Outcome::Cancelled);
    // The worker is destroyed before events run, and the queued call must still not run.
    worker.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(Worker, WaitForEndHandlesWhatTheJobSendsToTheWaitingThread)
{
    QObject receiver;
    bool handled = false;
    ScriptedWorker worker([&](ScriptedWorker &) {
        // Returns only once the receiver's thread, which waits for this job, has run it.
        QMetaObject::invokeMethod(
            &receiver, [&] { handled = true; }, Qt::BlockingQueuedConnection);
    });
    worker.start();
    worker.waitForEnd();
    EXPECT_TRUE(worker.isFinished());
    EXPECT_TRUE(handled);
    EXPECT_EQ(worker.outcome, Worker::Outcome::Done);
}

TEST(Worker, ExecuteRunsTheJobOnTheCallingThread)
{
    QThread *jobThread = nullptr;
    QThread *callThread = nullptr;
    ScriptedWorker worker([&](ScriptedWorker &self) {
        jobThread = QThread::currentThread();
        self.runOnOwnerThread([&] { callThread = QThread::currentThread(); });
    });
    // execute() runs the job on the calling thread, and runOnOwnerThread then runs its call there
    // directly.
    worker.execute();
    EXPECT_EQ(jobThread, QThread::currentThread());
    EXPECT_EQ(callThread, QThread::currentThread());
    EXPECT_EQ(worker.outcome, Worker::Outcome::Done);
    // done() is posted and does not arrive until this thread's events run.
    EXPECT_TRUE(worker.ends.isEmpty()) << "handed over through the event loop, not from within execute()";
    ASSERT_TRUE(worker.waitForDone());
    EXPECT_EQ(worker.ends.size(), 1);
}

TEST(ExceptionText, TakesTheProgramsMessageOrTheLibrarysText)
{
    // The program's message keeps its non-ASCII characters, and a library error gives its what()
    // text.
    EXPECT_EQ(ExceptionText(TovexError(QStringLiteral("Größe ungültig"))), QStringLiteral("Größe ungültig"));
    EXPECT_EQ(ExceptionText(std::runtime_error("bad size")), QStringLiteral("bad size"));
    // Through a reference to the base class, the program's message is still found.
    const std::exception &asBase = TovexError(QStringLiteral("ü"));
    EXPECT_EQ(ExceptionText(asBase), QStringLiteral("ü"));
}

} // namespace
