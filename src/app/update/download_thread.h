// The worker that downloads a queue of files one after the other and reports to a window.
#pragma once

#include "common/worker.h"
#include "platform/download.h"
#include "platform/messages.h"

#include <QString>
#include <QStringList>

// Downloads its queue in order (each through DownloadFile: http and https only, written through a
// temporary file, so a failed or stopped download leaves no partial file and keeps an earlier
// copy). Reports to the notify window: CM_DOWNLOAD_ITEM_START (posted) as a download starts,
// CM_DOWNLOAD_PROGRESS (posted, bytes done and in all, only when both are known), CM_DOWNLOAD_ITEM_DONE
// (sent, the file's path as text, wParam that download's result) as it ends, and CM_DOWNLOAD_DONE
// (posted, wParam the last download's result) when the queue is done or stopped. A result is 0 for
// failed, 1 for done, 2 for done with ReportOkAs2.
//
// The owner fills the queue, starts the thread (start()) and may ask it to stop (cancel); the
// download under way then ends within a moment. The destructor asks and waits, handling meanwhile
// the messages the worker sends to this thread.
class TDownloadThread : public Worker
{
public:
    explicit TDownloadThread(const WindowHandle &notify);
    ~TDownloadThread() override;

    // Before start() only.
    void AddDownload(const QString &url, const QString &file);
    bool ReportOkAs2 = false;
    // A download during which nothing arrives for this long fails.
    int TimeoutMs = 20000;
    // The whole queue has this long (<= 0: no limit); what is still downloading then fails, and what
    // is left is not tried.
    int DeadlineMs = 30000;
    // The most one file may hold; a server sending more is cut off (and that is logged). The update
    // files are a few kilobytes.
    qint64 MaxBytes = qint64{1024} * 1024;

    // Why the download just reported as failed failed: valid while CM_DOWNLOAD_ITEM_DONE is handled
    // and once the thread has ended.
    const DownloadFailure &LastFailure() const { return m_lastFailure; }

    // Passes on the progress of the download under way.
    void DownloadProgress(qint64 done, qint64 total);

protected:
    // Downloads the queue.
    void work() override;

private:
    WindowHandle m_notify;
    QStringList m_urls;
    QStringList m_files;
    DownloadFailure m_lastFailure;
};
