/*
 * Runs a queue kept as two parallel lists of addresses and target files. work() takes them in
 * pairs, in order, until the lists are empty or the worker is cancelled, and every item shares one
 * deadline. Each item posts a start message and passes progress through DownloadProgress. Its end
 * is sent synchronously, so the receiver can read LastFailure while the worker waits. A final
 * posted message carries the last item's result.
 */
#include "app/update/download_thread.h"

#include "platform/download.h"

#include <QDeadlineTimer>

#include <algorithm>

TDownloadThread::TDownloadThread(const WindowHandle &notify) : m_notify(notify) {}

TDownloadThread::~TDownloadThread()
{
    stop();
}

void TDownloadThread::AddDownload(const QString &url, const QString &file)
{
    m_urls.append(url);
    m_files.append(file);
}

void TDownloadThread::work()
{
    int result = 0;
    // The deadline starts when work() starts and covers the whole queue, not each file.
    const QDeadlineTimer deadline =
        DeadlineMs > 0 ? QDeadlineTimer(DeadlineMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    const QString late =
        QStringLiteral("The downloads did not end within %1 seconds; they were stopped.").arg(DeadlineMs / 1000.0);
    bool timeUp = false;
    while (!m_urls.isEmpty() && !isCancelled()) {
        m_notify.post(CM_DOWNLOAD_ITEM_START);
        const QString url = m_urls.takeFirst();
        const QString file = m_files.takeFirst();
        bool done = false;
        m_lastFailure = DownloadFailure();
        // Once time is up, each remaining item is still announced and reported as failed with the
        // "late" message, but never downloaded.
        if (timeUp || deadline.hasExpired()) {
            timeUp = true;
            m_lastFailure.message = late;
        } else {
            done = DownloadFile(
                url, file, false,
                [this](qint64 bytes, qint64 total, int, const QString &, bool &) { DownloadProgress(bytes, total); },
                TimeoutMs, &cancelFlag(), MaxBytes,
                deadline.isForever() ? 0 : int(std::max<qint64>(deadline.remainingTime(), 1)), &m_lastFailure);
            if (!done && m_lastFailure.late) {
                timeUp = true;
                m_lastFailure.message = late;
            }
        }
        // Overwritten for each item, so the final message carries the last item's result, or 0
        // when nothing ran.
        result = done ? (ReportOkAs2 ? 2 : 1) : 0;
        m_notify.send(CM_DOWNLOAD_ITEM_DONE, result, 0, file);
    }
    m_notify.post(CM_DOWNLOAD_DONE, result);
}

void TDownloadThread::DownloadProgress(qint64 done, qint64 total)
{
    // Progress is dropped while either count is still 0, i.e. unknown.
    if (done != 0 && total != 0)
        m_notify.post(CM_DOWNLOAD_PROGRESS, done, total);
}
