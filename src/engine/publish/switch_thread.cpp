#include "engine/publish/switch_thread.h"

#include "common/error.h"
#include "common/log.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>

namespace {

// One pass handed to the user-interface thread. Shared with the queued call, which may run after
// the worker has given up on it (and has been freed), so it holds everything both sides touch.
struct PendingCall
{
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
    std::exception_ptr error;
};

// How often a worker waiting for its pass looks at the cancel flag.
constexpr std::chrono::milliseconds CancelPoll{20};

} // namespace

TSwitchThread::TSwitchThread(TFBProject &project, TMBook &book, WindowHandle progressWindow, QObject *uiContext)
    : m_maker(project, book), m_progressWindow(std::move(progressWindow)),
      m_context(uiContext ? uiContext : QCoreApplication::instance())
{
}

TSwitchThread::~TSwitchThread()
{
    cancel();
    wait();
}

QString TSwitchThread::errorMessage() const
{
    std::lock_guard lock(m_errorMutex);
    return m_error;
}

void TSwitchThread::run()
{
    m_progressWindow.post(CM_PROGRESS_START, 0, 0);
    try {
        synchronize([this] { m_maker.CopyRuntimeFiles(); });
        m_progressWindow.post(CM_PROGRESS_STEP, 60, 100);
        synchronize([this] { m_maker.BuildBook(); });
        m_progressWindow.post(CM_PUBLISH_FINISH, 0, 0);
        return;
    } catch (const TovexError &e) {
        std::lock_guard lock(m_errorMutex);
        m_error = e.message();
    } catch (const std::exception &e) {
        std::lock_guard lock(m_errorMutex);
        m_error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        std::lock_guard lock(m_errorMutex);
        m_error = QStringLiteral("Unknown error");
    }
    AppLog().WriteError(QStringLiteral("Preview build: ") + errorMessage());
    m_progressWindow.post(CM_PROGRESS_CANCEL, 0, 0);
}

void TSwitchThread::throwIfCancelled() const
{
    if (m_cancelled)
        throw TovexError(QStringLiteral("The preview build was cancelled."));
}

void TSwitchThread::synchronize(const std::function<void()> &work)
{
    throwIfCancelled();
    if (!m_context)
        throw TovexError(QStringLiteral("The preview build has no user-interface thread to run on."));
    auto call = std::make_shared<PendingCall>();
    QMetaObject::invokeMethod(
        m_context,
        [call, work] {
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned)
                    return;
                call->started = true;
            }
            try {
                work();
            } catch (...) {
                call->error = std::current_exception();
            }
            {
                std::lock_guard lock(call->mutex);
                call->finished = true;
            }
            call->finishedSignal.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(call->mutex);
    while (!call->finished) {
        // A pass that has begun runs to its end; one still queued is dropped on cancel, so an owner
        // that cancels and waits on the user-interface thread never waits for itself.
        if (!call->started && m_cancelled) {
            call->abandoned = true;
            throwIfCancelled();
        }
        call->finishedSignal.wait_for(lock, CancelPoll);
    }
    if (call->error)
        std::rethrow_exception(call->error);
}
