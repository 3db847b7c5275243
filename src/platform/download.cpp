/*
 * Downloads an http or https address into a file with Qt's network classes, running a local event
 * loop until the reply finishes. Data is written as it arrives into a QSaveFile, which replaces
 * the file only on commit, so a failed download leaves any earlier file untouched. The size limit,
 * the caller's progress callback, the cancel flag, the overall deadline and Qt's transfer timeout
 * can each end the transfer early. The first handler to set failure wins and aborts the reply. The
 * outcome is recorded in DownloadFailure and logged when asked.
 */
#include "platform/download.h"

#include "common/log.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {

void reportFailure(bool logErrors, const QString &message)
{
    if (logErrors)
        AppLog().Write(message + QStringLiteral("\r\nPlease check the validity of URL and try again."));
}

} // namespace

bool DownloadFile(const QString &url, const QString &file, bool logErrors, const DownloadProgress &progress,
                  int timeoutMs, const std::atomic_bool *cancel, qint64 maxBytes, int deadlineMs,
                  DownloadFailure *failed)
{
    // Without a caller's record the fields go into a local one, so the code below never tests for
    // null.
    DownloadFailure unused;
    DownloadFailure &why = failed ? *failed : unused;
    why = DownloadFailure();
    const auto fail = [&](bool log, const QString &message) {
        why.message = message;
        reportFailure(log, message);
        return false;
    };
    const QString cancelled = QStringLiteral("The download was cancelled.");
    if (cancel && *cancel)
        return fail(logErrors, cancelled);
    const QUrl address(url, QUrl::StrictMode);
    // StrictMode rejects malformed addresses, and only the http and https schemes are accepted.
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return fail(logErrors, QStringLiteral("Invalid URL: %1").arg(url));
    QSaveFile target(file);
    // QSaveFile writes to a temporary file; nothing replaces file until commit.
    if (!target.open(QIODevice::WriteOnly))
        return fail(logErrors,
                    QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), target.errorString()));

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);
    // Held in memory only until written out, and never more than this.
    reply->setReadBufferSize(256 * 1024);
    QString failure;
    bool tooLarge = false;
    qint64 received = 0;
    QEventLoop loop;

    // Only the first failure is kept. refuseTooLarge also sets tooLarge, which stops takeData from
    // writing more and makes the failure be logged even when logErrors is false.
    const auto refuseTooLarge = [&] {
        if (!failure.isEmpty())
            return;
        tooLarge = true;
        failure = QStringLiteral("The answer from %1 is larger than %2 KB, more than it can be; the download was "
                                 "stopped.")
                      .arg(url)
                      .arg(maxBytes / 1024);
        reply->abort();
    };
    auto takeData = [&] {
        // Data that arrives after an abort or after the limit is ignored.
        if (!reply->isOpen() || tooLarge)
            return;
        const QByteArray data = reply->readAll();
        received += data.size();
        // The count includes the chunk just read, so an answer of exactly maxBytes is accepted and
        // one byte more is refused; a maxBytes of 0 or less means no limit.
        if (maxBytes > 0 && received > maxBytes) {
            refuseTooLarge();
            return;
        }
        // A short write aborts the reply with the file's error, unless an earlier failure is
        // already recorded.
        if (!data.isEmpty() && target.write(data) != data.size() && failure.isEmpty()) {
            failure = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), target.errorString());
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, takeData);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64 total) {
        // A declared total above the limit stops the download before the body arrives.
        if (maxBytes > 0 && (total > maxBytes || done > maxBytes)) {
            refuseTooLarge();
            return;
        }
        if (!progress)
            return;
        bool stop = false;
        // An unknown total, which Qt gives as -1, is passed to progress as 0.
        progress(done, std::max<qint64>(total, 0), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), stop);
        if (stop && failure.isEmpty()) {
            failure = cancelled;
            reply->abort();
        }
    });
    // A request to stop is seen within a moment, whether or not data arrives.
    QTimer cancelCheck;
    if (cancel) {
        QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&] {
            if (*cancel && failure.isEmpty()) {
                failure = cancelled;
                reply->abort();
            }
        });
        // The flag is polled every 50 ms.
        cancelCheck.start(50);
    }
    // However the server drips its answer, the download ends at the deadline.
    QTimer deadline;
    if (deadlineMs > 0) {
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            if (!failure.isEmpty())
                return;
            why.late = true;
            failure = QStringLiteral("The answer from %1 did not end within %2 seconds; the download was stopped.")
                          .arg(url)
                          .arg(deadlineMs / 1000.0);
            reply->abort();
        });
        deadline.start(deadlineMs);
    }
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished emitted finished before the connection above, so exec would
    // never return.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // A last read takes any data still unread when the loop ended.
    takeData();
    if (failure.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError) {
        // Not ended here: the transfer timeout ended it.
        failure = QStringLiteral("Nothing came from %1 for %2 seconds; the download was stopped.")
                      .arg(url)
                      .arg(timeoutMs / 1000.0);
        why.connection = true;
    } else if (failure.isEmpty() && reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
        // The errors below 100 are those of the connection, not of the server's answer.
        why.connection = reply->error() < QNetworkReply::ProxyConnectionRefusedError;
    }
    if (!failure.isEmpty()) {
        // Discards what was written, so the target keeps its old contents.
        target.cancelWriting();
        // An answer that was too large is logged even when logErrors is false.
        return fail(logErrors || tooLarge, failure);
    }
    // commit moves the written data into place and can itself fail.
    if (!target.commit())
        return fail(logErrors,
                    QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), target.errorString()));
    return true;
}
