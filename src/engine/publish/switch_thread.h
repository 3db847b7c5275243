// The preview worker: runs both passes of the preview build on the user-interface thread and reports
// start, progress and the end of the job to the progress window.
#pragma once

#include "common/worker.h"
#include "engine/publish/preview_build.h"
#include "platform/messages.h"

class TFBProject;
class TMBook;
class TTocXml;

// The worker does no file work itself: it hands each pass to the thread that created it (the
// thread that owns book and project, normally the user-interface thread) and waits for it there, so
// that thread's event loop must run meanwhile (a modal progress dialog). It posts CM_PROGRESS_START,
// CM_PROGRESS_STEP (60 of 100) after the first pass and CM_PUBLISH_FINISH at the end; when a pass
// throws or the job is cancelled, CM_PROGRESS_CANCEL instead.
//
// Created on the user-interface thread and started with start(). Its owner frees it there; the
// destructor cancels and waits, which is safe while a pass is queued but not yet run (the pass is
// then dropped). book and project must outlive the thread.
class TSwitchThread : public Worker
{
public:
    // toc: the open table of contents of the book, when one is open (not owned).
    TSwitchThread(TFBProject &project, TMBook &book, WindowHandle progressWindow, const TTocXml *toc = nullptr);
    ~TSwitchThread() override;

    // The build; set its hooks before start().
    TFlashMaker &maker() { return m_maker; }

protected:
    // Posts the start, runs both passes on the owner's thread and posts the finish.
    void work() override;
    void reportEnd(Outcome outcome) override;

private:
    TFlashMaker m_maker;
    WindowHandle m_progressWindow;
};
