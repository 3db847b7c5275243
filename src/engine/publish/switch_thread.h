// The preview worker: runs both passes of the preview build on the user-interface thread and reports
// start, progress and the end of the job to the progress window.
#pragma once

#include "engine/publish/preview_build.h"
#include "platform/messages.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

class TFBProject;
class TMBook;

// The worker does no file work itself: it hands each pass to the thread of uiContext (the thread
// that owns book and project, normally the user-interface thread) and waits for it there, so that
// thread's event loop must run meanwhile (a modal progress dialog). It posts CM_PROGRESS_START,
// CM_PROGRESS_STEP (60 of 100) after the first pass and CM_PUBLISH_FINISH at the end; when a pass
// throws or the job is cancelled, CM_PROGRESS_CANCEL instead.
//
// Created on the user-interface thread and started with start(). Its owner frees it there; the
// destructor cancels and waits, which is safe while a pass is queued but not yet run (the pass is
// then dropped). book, project and uiContext must outlive the thread.
class TSwitchThread : public QThread
{
public:
    // uiContext: an object living on the thread that runs the passes; the application object
    // when null.
    TSwitchThread(TFBProject &project, TMBook &book, WindowHandle progressWindow, QObject *uiContext = nullptr);
    ~TSwitchThread() override;

    // The build; set its hooks before start().
    TFlashMaker &maker() { return m_maker; }

    // Asks the job to stop before its next pass. Any thread.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Why the job ended with CM_PROGRESS_CANCEL; empty otherwise. Read once the thread has finished.
    QString errorMessage() const;

protected:
    // The job (the worker's Execute).
    void run() override;

private:
    // Runs work on the thread of m_context and returns when it has run there, rethrowing what it
    // threw. Throws TovexError without running it when the job is cancelled before it starts.
    void synchronize(const std::function<void()> &work);
    void throwIfCancelled() const;

    TFlashMaker m_maker;
    WindowHandle m_progressWindow;
    QObject *m_context;
    std::atomic_bool m_cancelled = false;
    mutable std::mutex m_errorMutex;
    QString m_error;
};
