// The base of the program's workers: one job on a thread of its own that its owner may cancel, the
// text of the failure that ended it, and the hand-over of its end to the thread that created it.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

// A derived class does its job in work(), which runs on the worker's thread (start()) or on the
// calling thread (execute()). The job polls the cancel request: it throws RunCancelled
// (throwIfCancelled, or a routine given cancelFlag()) to stop, and any other exception to fail.
// However it ends (returned, cancelled or failed), reportEnd() runs on the job's thread, where a
// job posts its closing message, then done() reaches the thread that created the worker.
//
// The worker object belongs to the thread that created it (normally the user-interface thread),
// which also runs what runOnOwnerThread hands over. The job uses the derived class's members, so a
// derived destructor calls stop() first; the owner frees the worker on its own thread.
class Worker : public QThread
{
    Q_OBJECT

public:
    enum class Outcome { Done, Cancelled, Failed };

    ~Worker() override;

    // Asks the job to stop; it sees the request at its next check. Any thread, any number of times.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // The request as a flag, for routines that poll one (tools, downloads, archive extraction).
    const std::atomic_bool &cancelFlag() const { return m_cancelled; }
    // Why the job failed (the text of what work() threw), or what it recorded with setErrorText;
    // empty otherwise, also after a cancel. Any thread; final once the job has ended.
    QString errorText() const;

    // The whole job on the calling thread, as run() does it on the worker's thread. Never throws.
    void execute();
    // Waits for the thread to end in a local event loop of the calling thread, which handles its
    // events as they come (user input excepted: timers and posted events run), since the job may
    // wait for this thread to handle what it sent.
    void waitForEnd();
    // cancel(), then waitForEnd().
    void stop();

signals:
    // The job has ended: emitted once, on the thread that created the worker, after reportEnd. ok
    // when work() returned; otherwise errorText() (empty after a cancel).
    void done(bool ok, const QString &errorText);

protected:
    explicit Worker(QObject *parent = nullptr);

    // The job. See the class comment for how it ends.
    virtual void work() = 0;
    // Runs on the job's thread right after work(), with errorText() already set. Default: nothing.
    virtual void reportEnd(Outcome outcome);
    // Called by cancel() after the request is set, on the cancelling thread: where a job wakes a
    // wait of its own or ends an outside program. Default: nothing.
    virtual void cancelRequested();

    // Throws RunCancelled once cancel() was called.
    void throwIfCancelled() const;
    void setErrorText(const QString &text);
    // Runs call on the thread that created the worker and returns once it has run there,
    // rethrowing what it threw; that thread's event loop must run meanwhile. A call that has not
    // begun when the job is cancelled never runs: RunCancelled is thrown instead, so an owner that
    // cancels and waits never waits for itself.
    void runOnOwnerThread(const std::function<void()> &call);

private:
    void run() final;

    std::atomic_bool m_cancelled{false};
    mutable std::mutex m_errorMutex;
    QString m_errorText;
};
