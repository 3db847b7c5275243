/*
 * Exercises DownloadFile against a local HTTP server that serves one fixed status and body. The
 * tests cover a successful write with progress reports, failure on an error page, refused non-web
 * addresses, a closed port, cancellation from the callback, a stop flag set from another thread,
 * and a time limit. Each test calls DownloadFile synchronously on the test thread, so
 * TinyHttpServer's sockets are served only while DownloadFile is waiting. Across the failure
 * cases, a failed or cancelled download leaves no new file at the target and an earlier file
 * unchanged.
 */
#include "common/log.h"
#include "platform/download.h"

#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A one-page HTTP server on 127.0.0.1 that answers every request with the same status and body.
// It runs on the test's thread: DownloadFile's own event loop serves it.
class TinyHttpServer
{
public:
    TinyHttpServer(QByteArray status, QByteArray body) : m_status(std::move(status)), m_body(std::move(body))
    {
        // Takes every connection waiting at once, since several can queue before the signal is
        // handled. Each socket's handlers use the socket as context, so they go away with it.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers only when the chunk just read holds the blank line that ends the
                    // request headers; a request body is never read.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Content-Length is the body's byte count, e.g. 200000 in the first test, so
                    // the client can report a known total.
                    socket->write("HTTP/1.1 " + m_status + "\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + m_body);
                    // Qt's disconnectFromHost writes out pending data before closing, so the whole
                    // reply is sent.
                    socket->disconnectFromHost();
                });
                // Frees each socket once the connection closes.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With the default port 0 the system picks a free port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    QTcpServer m_server;
    QByteArray m_status;
    QByteArray m_body;
};

} // namespace

TEST(DownloadFile, WritesTheBodyAndReportsProgress)
{
    QTemporaryDir dir;
    const QByteArray body(200000, 'x');
    TinyHttpServer server("200 OK", body);
    const QString file = dir.filePath(QStringLiteral("update.ini"));
    // Starting at -1 makes the checks below fail if the callback never ran.
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    int status = 0;
    ASSERT_TRUE(DownloadFile(server.url("/download/update.ini"), file, false,
                             [&](qint64 done, qint64 total, int code, const QString &, bool &) {
                                 lastDone = done;
                                 lastTotal = total;
                                 status = code;
                             }));
    EXPECT_EQ(readFileBytes(file), body);
    // Only the last report is kept, so the final callback must carry the full count for both done
    // and total.
    EXPECT_EQ(lastDone, body.size());
    EXPECT_EQ(lastTotal, body.size());
    EXPECT_EQ(status, 200);
}

TEST(DownloadFile, ANotFoundPageFailsAndLeavesNoFile)
{
    QTemporaryDir dir;
    TinyHttpServer server("404 Not Found", "missing");
    const QString file = dir.filePath(QStringLiteral("whatsnew.xml"));
    StartAppLog(dir.filePath(QStringLiteral("Log")));
    // The third argument is true here, and the failure text is expected in the log checked below.
    EXPECT_FALSE(DownloadFile(server.url("/download/whatsnew.xml"), file, true));
    // The log is ended before its file is read.
    EndAppLog();
    EXPECT_FALSE(QFileInfo::exists(file));
    const QByteArray log = readFileBytes(dir.filePath(QStringLiteral("Log/log1.txt")));
    // The reason phrase from the status line, followed by the request to check the URL.
    EXPECT_TRUE(log.contains("Not Found\r\nPlease check the validity of URL and try again.\r\n")) << log.constData();
}

TEST(DownloadFile, CancellingKeepsTheEarlierFileAndLeavesNoPartialOne)
{
    QTemporaryDir dir;
    // A 4 MiB body, so the download is still running when the first report cancels it.
    TinyHttpServer server("200 OK", QByteArray(4 * 1024 * 1024, 'y'));
    const QString file = dir.filePath(QStringLiteral("setup.bin"));
    // An earlier copy at the target path must survive a cancelled download.
    writeFileBytes(file, "earlier");
    int calls = 0;
    EXPECT_FALSE(
        DownloadFile(server.url("/big"), file, false, [&](qint64 done, qint64, int, const QString &, bool &cancel) {
            ++calls;
            // Cancels at the first report that has any bytes.
            cancel = done > 0;
        }));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(readFileBytes(file), QByteArray("earlier"));
    // Only the original file is left in the directory, so no partial or temporary file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("setup.bin")});
}

TEST(DownloadFile, RefusesAddressesThatAreNotWebAddresses)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy"));
    // A file: URL and text that is not a URL are both refused without creating the target.
    EXPECT_FALSE(DownloadFile(QStringLiteral("file:///etc/passwd"), file, false));
    EXPECT_FALSE(DownloadFile(QStringLiteral("not a url"), file, false));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(DownloadFile, ANonListeningPortFails)
{
    QTemporaryDir dir;
    quint16 port = 0;
    {
        // Binds a free port and releases it when the probe leaves this scope, so the request goes
        // to a port with nothing listening.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    const QString file = dir.filePath(QStringLiteral("x"));
    EXPECT_FALSE(DownloadFile(QStringLiteral("http://127.0.0.1:%1/x").arg(port), file, false));
    EXPECT_FALSE(QFileInfo::exists(file));
}

namespace {

// A server that takes the connection and never answers; the stop request is set from another
// thread while the download waits, and the time limit is far away.
TEST(DownloadFile, AStopRequestEndsAWaitForASilentServer)
{
    QTemporaryDir dir;
    // Accepts connections but never reads or answers them, so only the stop flag can end the
    // download early.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString file = dir.filePath(QStringLiteral("update.ini"));
    writeFileBytes(file, "earlier");
    std::atomic_bool stop = false;
    // Sets the flag from another thread after 200 ms, while DownloadFile is waiting on this one.
    std::thread requester([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    const bool done =
        DownloadFile(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()), file, false, {}, 60000, &stop);
    // Joined before the checks, so the thread is done with stop.
    requester.join();
    EXPECT_FALSE(done);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(readFileBytes(file), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("update.ini")});
}

TEST(DownloadFile, TheTimeLimitEndsASilentServer)
{
    QTemporaryDir dir;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString file = dir.filePath(QStringLiteral("whatsnew.xml"));
    QElapsedTimer clock;
    clock.start();
    // A 300 ms limit with nothing else to end the wait; the five-second bound shows the limit did.
    EXPECT_FALSE(DownloadFile(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()), file, false, {}, 300));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
