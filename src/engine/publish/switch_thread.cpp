/*
 * Runs the preview build's two passes, each on the owner's thread, and turns the job's outcome
 * into progress-window messages, logging a cancel or failure.
 */
#include "engine/publish/switch_thread.h"

#include "common/log.h"

TSwitchThread::TSwitchThread(TFBProject &project, TMBook &book, WindowHandle progressWindow, const TTocXml *toc)
    : m_maker(project, book, toc), m_progressWindow(std::move(progressWindow))
{
}

TSwitchThread::~TSwitchThread()
{
    // Cancels and waits here, before m_maker and m_progressWindow are destroyed.
    stop();
}

void TSwitchThread::work()
{
    m_progressWindow.post(CM_PROGRESS_START, 0, 0);
    runOnOwnerThread([this] { m_maker.CopyRuntimeFiles(); });
    m_progressWindow.post(CM_PROGRESS_STEP, 60, 100);
    runOnOwnerThread([this] { m_maker.BuildBook(); });
    m_progressWindow.post(CM_PUBLISH_FINISH, 0, 0);
}

void TSwitchThread::reportEnd(Outcome outcome)
{
    // A normal end needs nothing more: work() has already posted CM_PUBLISH_FINISH.
    if (outcome == Outcome::Done)
        return;
    if (outcome == Outcome::Cancelled)
        AppLog().Write(QStringLiteral("Preview build: cancelled"));
    else
        AppLog().WriteError(QStringLiteral("Preview build: ") + errorText());
    m_progressWindow.post(CM_PROGRESS_CANCEL, 0, 0);
}
