// The worker that downloads a queue of files one after the other and reports to a window.
#pragma once

#include "platform/messages.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// Downloads its queue in order (each through DownloadFile: http and https only, written through a
// temporary file, so a failed or stopped download leaves no partial file and keeps an earlier
// copy). Reports to the notify window: CM_DOWNLOAD_ITEM_START (posted) as a download starts,
// CM_DOWNLOAD_PROGRESS (posted, bytes done and in all, only when both are known), CM_DOWNLOAD_ITEM_DONE
// (sent, the file's path as text, wParam that download's result) as it ends, and CM_DOWNLOAD_DONE
// (posted, wParam the last download's result) when the queue is done or stopped. A result is 0 for
// failed, 1 for done, 2 for done with ReportOkAs2.
//
// The owner fills the queue, starts the thread (start()) and may ask it to stop (Cancel); the
// destructor asks and waits, handling meanwhile the messages the worker sends to this thread.
class TDownloadThread : public QThread
{
public:
    explicit TDownloadThread(const WindowHandle &notify);
    ~TDownloadThread() override;
    TDownloadThread(const TDownloadThread &) = delete;
    TDownloadThread &operator=(const TDownloadThread &) = delete;

    // Before start() only.
    void AddDownload(const QString &url, const QString &file);
    bool ReportOkAs2 = false;
    // A download during which nothing arrives for this long fails.
    int TimeoutMs = 20000;
    // The most one file may hold; a server sending more is cut off (and that is logged). The update
    // files are a few kilobytes.
    qint64 MaxBytes = 1024 * 1024;

    // Any thread; the download under way ends within a moment.
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }
    // Waits for the worker to end while handling the messages it sends to the calling thread.
    void WaitForEnd();

    // The thread's body (run() calls it).
    void ProcessQueue();
    // Passes on the progress of the download under way.
    void DownloadProgress(qint64 done, qint64 total);

protected:
    void run() override { ProcessQueue(); }

private:
    WindowHandle m_notify;
    QStringList m_urls;
    QStringList m_files;
    std::atomic_bool m_cancel{false};
};
