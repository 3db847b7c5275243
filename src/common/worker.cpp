#include "common/worker.h"

#include "common/error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>

namespace {

// One call handed to the owner's thread. Shared with the queued call, which may run after the job
// has given up on it and ended, so it holds everything both sides touch.
struct PendingCall
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool finished = false;
    bool dropped = false;
    std::exception_ptr error;
};

// How often a job waiting for a handed-over call, and an owner waiting for the job, look again.
constexpr int PollMs = 20;

} // namespace

Worker::Worker(QObject *parent) : QThread(parent) {}

Worker::~Worker()
{
    // Only a derived destructor that did not stop the job leaves anything to wait for here.
    stop();
}

void Worker::cancel()
{
    m_cancelled = true;
    cancelRequested();
}

QString Worker::errorText() const
{
    const std::lock_guard lock(m_errorMutex);
    return m_errorText;
}

void Worker::setErrorText(const QString &text)
{
    const std::lock_guard lock(m_errorMutex);
    m_errorText = text;
}

void Worker::reportEnd(Outcome) {}

void Worker::cancelRequested() {}

void Worker::throwIfCancelled() const
{
    if (isCancelled())
        throw RunCancelled();
}

void Worker::run()
{
    execute();
}

void Worker::execute()
{
    Outcome outcome = Outcome::Done;
    try {
        work();
    } catch (const RunCancelled &) {
        outcome = Outcome::Cancelled;
    } catch (const std::exception &error) {
        setErrorText(ExceptionText(error));
        outcome = Outcome::Failed;
    } catch (...) {
        setErrorText(QStringLiteral("Unknown failure."));
        outcome = Outcome::Failed;
    }
    reportEnd(outcome);
    const bool ok = outcome == Outcome::Done;
    const QString text = outcome == Outcome::Failed ? errorText() : QString();
    // Queued even on the owner's own thread, so a receiver always hears of the end from its event loop.
    QMetaObject::invokeMethod(
        this, [this, ok, text] { emit done(ok, text); }, Qt::QueuedConnection);
}

void Worker::waitForEnd()
{
    if (QThread::currentThread() == this)
        return;
    if (QCoreApplication::instance() && isRunning()) {
        // Each event is delivered as it arrives: a job that sends a message per page and waits for
        // its answer would otherwise wait a polling period for every one.
        QEventLoop loop;
        connect(this, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // The thread may have sent finished just before the connection while still counting as
        // running: a slow check ends the wait then.
        QTimer check;
        check.callOnTimeout(&loop, [this, &loop] {
            if (!isRunning())
                loop.quit();
        });
        check.start(PollMs);
        if (isRunning())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    wait();
}

void Worker::stop()
{
    cancel();
    waitForEnd();
}

void Worker::runOnOwnerThread(const std::function<void()> &call)
{
    throwIfCancelled();
    if (QThread::currentThread() == thread()) {
        // The job runs on the owner's thread itself (execute()).
        call();
        return;
    }
    const auto pending = std::make_shared<PendingCall>();
    // Queued for this object, which lives on the owner's thread: a worker freed before the call is
    // taken takes the call with it.
    QMetaObject::invokeMethod(
        this,
        [this, pending, call] {
            {
                const std::lock_guard lock(pending->mutex);
                if (pending->dropped || isCancelled()) {
                    pending->dropped = true;
                    pending->changed.notify_all();
                    return;
                }
                pending->started = true;
            }
            try {
                call();
            } catch (...) {
                pending->error = std::current_exception();
            }
            {
                const std::lock_guard lock(pending->mutex);
                pending->finished = true;
            }
            pending->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(pending->mutex);
    while (!pending->finished) {
        // A call that has begun runs to its end; one still queued is dropped on cancel.
        if (!pending->started && (pending->dropped || isCancelled())) {
            pending->dropped = true;
            throw RunCancelled();
        }
        pending->changed.wait_for(lock, std::chrono::milliseconds(PollMs));
    }
    lock.unlock();
    if (pending->error)
        std::rethrow_exception(pending->error);
}
