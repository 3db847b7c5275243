/*
 * Tests the update dialog and its download thread against small HTTP servers on the loopback
 * address. Once shown, TUpdateForm fetches update.ini and then whatsnew.xml from ServerAddress and
 * keeps them at UpdateIniPath and WhatsNewPath. It compares the ini's version with the running one
 * and shows the installer's link only when the server's version is newer. ScriptedDialogs collects
 * the message boxes and opened links for the tests to compare. TDownloadThread is tested on its
 * own through the messages it posts to a RecordingReceiver.
 */
#include "app/update/update_form.h"

#include "app/bitmap_button.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/update/download_thread.h"
#include "common/log.h"
#include "common/paths.h"
#include "platform/recording_receiver.h"
#include "scripted_dialogs.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A canned answer: the status text that follows HTTP/1.1, such as 200 OK, and the body, sent with
// a matching Content-Length.
struct Reply
{
    QByteArray status;
    QByteArray body;
};

// The update server on 127.0.0.1: a reply per path (404 for others), or, when silent, connections
// taken and never answered. Runs on the test's thread; the dialog's event loop serves it.
class UpdateServer
{
public:
    UpdateServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // This loops because one newConnection signal can stand for several pending sockets.
            // Each socket deletes itself once disconnected, silent or not.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (silent)
                    continue;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // It waits for the blank line that ends the headers. In a request line such as
                    // GET /download/update.ini HTTP/1.1, the path is the second space-separated
                    // field.
                    if (!request.contains("\r\n\r\n"))
                        return;
                    const QByteArray path = request.split(' ').value(1);
                    requested << QString::fromLatin1(path);
                    // Unknown paths get 404 with the body missing, and Connection: close plus the
                    // disconnect after the body end each exchange.
                    const Reply reply = replies.value(path, {"404 Not Found", "missing"});
                    socket->write("HTTP/1.1 " + reply.status + "\r\nContent-Length: " +
                                  QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
                    if (dripMs > 0) {
                        drip(socket, reply.body);
                        return;
                    }
                    socket->write(reply.body);
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    QMap<QByteArray, Reply> replies;
    QStringList requested;
    bool silent = false;
    // Above 0: each answer is sent one byte at a time, this far apart.
    int dripMs = 0;

private:
    // Sends body a byte at a time; ends with the body or when the client goes.
    void drip(QTcpSocket *socket, const QByteArray &body)
    {
        // The timer is a child of the socket, so it goes when the socket is deleted. The shared
        // count lets each timeout send the next byte, and after the last byte the timer stops and
        // the socket disconnects.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(dripMs);
    }

    QTcpServer m_server;
};

// An INI reply with a comment line, the [Tovex] section, the Version key the dialog compares and a
// Size line, all with CRLF endings.
QByteArray updateIni(const QByteArray &version)
{
    return "; newest release\r\n[Tovex]\r\nVersion=" + version + "\r\nSize=12MB\r\n";
}

const QByteArray WhatsNew = "<whatsnew>\n<item>Faster publishing</item>\n<item>New skins</item>\n</whatsnew>\n";

class UpdateFormTest : public ::testing::Test
{
protected:
    // Earlier copies are removed so each test starts without them, and the shipped language is
    // loaded so the dialog's texts are the ones the tests expect.
    void SetUp() override
    {
        QFile::remove(UpdateIniPath());
        QFile::remove(WhatsNewPath());
        UILanguage = std::make_unique<TUILanguage>();
        UILanguage->LoadLanguage(UILanguageConfigFile());
    }
    void TearDown() override
    {
        UILanguage.reset();
        QFile::remove(UpdateIniPath());
        QFile::remove(WhatsNewPath());
    }

    void serve(const QByteArray &ini, const QByteArray &whatsNew)
    {
        // A null array leaves the path unserved, so it answers 404, while an empty but non-null
        // array would be served as an empty 200.
        if (!ini.isNull())
            m_server.replies["/download/update.ini"] = {"200 OK", ini};
        if (!whatsNew.isNull())
            m_server.replies["/download/whatsnew.xml"] = {"200 OK", whatsNew};
    }

    // Shows the dialog for running version and waits until its check has ended.
    std::unique_ptr<TUpdateForm> check(const QString &running, int timeoutMs = 5000)
    {
        auto form = std::make_unique<TUpdateForm>();
        form->ServerAddress = m_server.address();
        form->TimeoutMs = timeoutMs;
        form->SetRunningVersion(running);
        form->show();
        // On a timeout the failure is recorded and the form is still returned, so the case's
        // remaining checks run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->CheckDone(); }, 15000));
        return form;
    }

    // The files of the per-user data folder, to see that no partial download stays behind.
    static QStringList dataFiles() { return QDir(UserDataDir()).entryList(QDir::Files | QDir::Hidden); }

    UpdateServer m_server;
    ScriptedDialogs m_dialogs;
    Watchdog m_watchdog;
};

struct VersionCase
{
    const char *running;
    const char *server;
    bool offered;
};

TEST_F(UpdateFormTest, OffersTheDownloadOnlyForANewerVersion)
{
    const VersionCase cases[] = {
        {"2.0.0", "2.0.1", true},   {"2.0.0", "2.0.0", false}, {"2.1.0", "2.0.5", false},  {"2.0.9", "2.0.10", true},
        {"2.0.10", "2.0.9", false}, {"2.0", "2.0.0.1", true},  {"9.99.1", "10.0.0", true},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(std::string(c.running) + " against " + c.server);
        serve(updateIni(c.server), WhatsNew);
        auto form = check(QString::fromLatin1(c.running));

        EXPECT_TRUE(m_dialogs.messages.isEmpty()) << m_dialogs.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(form->lblDownloadNow->isVisible(), c.offered);
        EXPECT_EQ(form->lblNewVersion->isVisible(), c.offered);
        EXPECT_EQ(form->lblNowVerNum->text(), QString::fromLatin1(c.server));
        EXPECT_EQ(form->lblNewVersion->text(),
                  QStringLiteral("A new version, %1, is available.").arg(QLatin1String(c.server)));
        EXPECT_EQ(form->pc->currentWidget(), form->tsVerInfo);
        EXPECT_EQ(form->mmVerInfo->toPlainText(), QString::fromUtf8(WhatsNew).trimmed());
        EXPECT_FALSE(form->lblProblem->isVisible());
        EXPECT_EQ(readFileBytes(UpdateIniPath()), updateIni(c.server));
    }
}

TEST_F(UpdateFormTest, DialogTextsAndTheLinkToTheInstaller)
{
    serve(updateIni("3.0.0"), WhatsNew);
    auto form = check(QStringLiteral("2.0.0"));
    EXPECT_EQ(form->size(), QSize(443, 273));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lb_title"))->text(), QStringLiteral("Update"));
    EXPECT_EQ(form->lbCurVersion->text(), QStringLiteral("Current version:"));
    EXPECT_EQ(form->lblCurVerNum->text(), QStringLiteral("2.0.0"));
    EXPECT_TRUE(form->lblDownloadNow->text().contains(QStringLiteral("Download Now")));
    // Both files are fetched, update.ini first, at paths under /download/.
    EXPECT_EQ(m_server.requested,
              (QStringList{QStringLiteral("/download/update.ini"), QStringLiteral("/download/whatsnew.xml")}));

    // The link opens the installer's page in the browser; nothing is downloaded.
    QTest::mouseClick(form->lblDownloadNow, Qt::LeftButton, Qt::NoModifier,
                      QPoint(form->lblDownloadNow->width() - 20, form->lblDownloadNow->height() / 2));
    // The installer's address is ServerAddress plus /download/tovex-std.exe, and opening it asks
    // the server for nothing.
    EXPECT_EQ(m_dialogs.openedUrls, QStringList{m_server.address() + QStringLiteral("/download/tovex-std.exe")});
    EXPECT_EQ(m_server.requested.size(), 2);

    // A freshly made dialog waits with its first page.
    TUpdateForm fresh;
    EXPECT_EQ(fresh.lblConnecting->text(), QStringLiteral("Downloading updated information, please wait..."));
    EXPECT_EQ(fresh.pc->currentWidget(), fresh.tsConnecting);
    EXPECT_FALSE(fresh.lblDownloadNow->isVisible());
    EXPECT_EQ(fresh.pbDownload->value(), 0);
}

struct FailureCase
{
    const char *what;
    QByteArray ini;      // null: 404
    QByteArray whatsNew; // null: 404
    QString message;     // the message box, empty for none
    QString shown;       // the text that says what went wrong in the dialog
    // whatsNewShown means the version page is current rather than the waiting page, and offered
    // means the download link is visible.
    bool whatsNewShown;
    bool offered;
};

TEST_F(UpdateFormTest, SaysWhichFileFailedAndKeepsEarlierCopies)
{
    // The server answered: what it said is told, and the connection is not blamed.
    const QString iniFailed = QStringLiteral("update.ini could not be downloaded. Error transferring %1/download/"
                                             "update.ini - server replied: Not Found.")
                                  .arg(m_server.address());
    const QString whatsNewFailed = QStringLiteral("whatsnew.xml could not be downloaded. Error transferring "
                                                  "%1/download/whatsnew.xml - server replied: Not Found.")
                                       .arg(m_server.address());
    const QString noVersion = QStringLiteral("The update information (update.ini) names no valid version, so no "
                                             "newer version can be offered.");
    const QString damaged = QStringLiteral("The list of changes (whatsnew.xml) is damaged and cannot be shown.");
    // A 404 is both told in a box and shown in the dialog, and the earlier whatsnew copy still
    // brings up the version page. An ini the parser rejects is only shown, not boxed. A damaged
    // whatsnew.xml keeps the waiting page, while its valid 9.0.0 ini still offers the download.
    const FailureCase cases[] = {
        {"update.ini missing", QByteArray(), WhatsNew, iniFailed, iniFailed, true, false},
        {"whatsnew.xml missing", updateIni("9.0.0"), QByteArray(), whatsNewFailed, whatsNewFailed, true, true},
        {"no section", "Version=9.0.0\r\n", WhatsNew, QString(), noVersion, true, false},
        {"not a version", updateIni("nine"), WhatsNew, QString(), noVersion, true, false},
        {"version with a blank part", updateIni("2..1"), WhatsNew, QString(), noVersion, true, false},
        {"binary", QByteArray("\x00\xff\x10[Tovex", 9), WhatsNew, QString(), noVersion, true, false},
        {"whatsnew damaged", updateIni("9.0.0"), "<whatsnew><item>cut", QString(), damaged, false, true},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        m_server.replies.clear();
        m_dialogs.messages.clear();
        // Copies from an earlier check.
        writeFileBytes(UpdateIniPath(), updateIni("1.0.0"));
        writeFileBytes(WhatsNewPath(), "<whatsnew>earlier</whatsnew>");
        serve(c.ini, c.whatsNew);
        auto form = check(QStringLiteral("2.0.0"));

        EXPECT_EQ(m_dialogs.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const QString said =
            form->pc->currentWidget() == form->tsVerInfo ? form->lblProblem->text() : form->lblConnecting->text();
        EXPECT_TRUE(said.contains(c.shown)) << said.toStdString();
        EXPECT_EQ(form->pc->currentWidget() == form->tsVerInfo, c.whatsNewShown);
        EXPECT_EQ(form->lblDownloadNow->isVisible(), c.offered);
        // A failed file keeps its earlier copy unchanged, and a failed whatsnew.xml still has that
        // copy shown.
        if (c.ini.isNull()) {
            EXPECT_EQ(readFileBytes(UpdateIniPath()), updateIni("1.0.0"));
        }
        if (c.whatsNew.isNull()) {
            EXPECT_EQ(readFileBytes(WhatsNewPath()), QByteArray("<whatsnew>earlier</whatsnew>"));
            EXPECT_EQ(form->mmVerInfo->toPlainText(), QStringLiteral("<whatsnew>earlier</whatsnew>"));
        }
        // Exactly one file per name in the data folder means no partial or temporary download
        // stayed beside the copies.
        EXPECT_EQ(dataFiles().filter(QStringLiteral("update")).size(), 1);
        EXPECT_EQ(dataFiles().filter(QStringLiteral("whatsnew")).size(), 1);
    }
}

TEST_F(UpdateFormTest, ASilentServerEndsAtTheTimeLimitWithTheFailureText)
{
    m_server.silent = true;
    writeFileBytes(WhatsNewPath(), "<whatsnew>earlier</whatsnew>");
    QElapsedTimer clock;
    clock.start();
    // TimeoutMs of 300 ends the wait for a silent server after 0.3 seconds, the figure the message
    // gives, and the whole check must end well inside 10 seconds.
    auto form = check(QStringLiteral("2.0.0"), 300);
    EXPECT_LT(clock.elapsed(), 10000);

    const QString failed = QStringLiteral("The update information could not be downloaded. Nothing came from "
                                          "%1/download/update.ini for 0.3 seconds; the download was stopped. Please "
                                          "check your Internet connection and try again later.")
                               .arg(m_server.address());
    EXPECT_EQ(m_dialogs.messages, QStringList{failed});
    // The earlier list of changes is still shown; the failure is said below it.
    EXPECT_EQ(form->mmVerInfo->toPlainText(), QStringLiteral("<whatsnew>earlier</whatsnew>"));
    EXPECT_TRUE(form->lblProblem->text().contains(failed));
    EXPECT_FALSE(form->lblDownloadNow->isVisible());
    // No copy existed before, and the failed download makes none.
    EXPECT_FALSE(QFileInfo::exists(UpdateIniPath()));
    EXPECT_EQ(dataFiles().filter(QStringLiteral("update")).size(), 0);

    // Without an earlier copy the failure text takes the waiting text's place.
    QFile::remove(WhatsNewPath());
    m_dialogs.messages.clear();
    form = check(QStringLiteral("2.0.0"), 300);
    EXPECT_EQ(form->pc->currentWidget(), form->tsConnecting);
    EXPECT_EQ(form->lblConnecting->text(), failed);
    EXPECT_FALSE(form->pbDownload->isVisible());
}

// A server that keeps the connection alive with a byte now and then holds the check no longer than
// its time limit, and the message says so; a refused oversized answer says that it was too large.
TEST_F(UpdateFormTest, TheCheckEndsAtItsTimeLimitAndSaysWhatHappened)
{
    // The body is 53 bytes of ini plus 200 of padding. At one byte per 100 ms that would take over
    // 25 seconds, yet each byte arrives well inside TimeoutMs, so only DeadlineMs, the limit on
    // the whole check, can end it.
    serve(updateIni("9.0.0") + QByteArray(200, ';'), WhatsNew);
    m_server.dripMs = 100;
    auto form = std::make_unique<TUpdateForm>();
    form->ServerAddress = m_server.address();
    form->TimeoutMs = 5000;
    form->DeadlineMs = 1500;
    QElapsedTimer clock;
    clock.start();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->CheckDone(); }, 15000));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(m_dialogs.messages,
              QStringList{QStringLiteral("The update information could not be downloaded. The downloads did not end "
                                         "within 1.5 seconds; they were stopped.")});
    EXPECT_EQ(m_server.requested, QStringList{QStringLiteral("/download/update.ini")}) << "the rest is not tried";
    EXPECT_FALSE(QFileInfo::exists(UpdateIniPath()));
    EXPECT_FALSE(form->lblDownloadNow->isVisible());

    m_server.dripMs = 0;
    m_dialogs.messages.clear();
    // 2 MiB is 2048 KB, twice the 1024 KB limit the message names.
    serve(QByteArray(2 * 1024 * 1024, ';'), WhatsNew);
    form = check(QStringLiteral("2.0.0"));
    ASSERT_EQ(m_dialogs.messages.size(), 1);
    EXPECT_EQ(m_dialogs.messages.constFirst(),
              QStringLiteral("update.ini could not be downloaded. The answer from %1/download/update.ini is larger "
                             "than 1024 KB, more than it can be; the download was stopped.")
                  .arg(m_server.address()));
}

TEST_F(UpdateFormTest, ABuildWithoutUpdateServerSaysSoInsteadOfFailing)
{
    auto form = std::make_unique<TUpdateForm>();
    // With an empty address nothing is requested and no box is shown; the waiting page states the
    // reason instead.
    form->ServerAddress.clear();
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->CheckDone(); }, 5000));
    EXPECT_EQ(form->lblConnecting->text(),
              QStringLiteral("This build of Tovex names no update server, so it cannot look for a newer version."));
    EXPECT_FALSE(form->pbDownload->isVisible());
    EXPECT_FALSE(form->lblDownloadNow->isVisible());
    EXPECT_TRUE(m_dialogs.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(UpdateIniPath()));
    // A screenshot is saved only when the artifact folder variable is set.
    const QString artifacts = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
    if (!artifacts.isEmpty()) {
        QDir().mkpath(artifacts);
        EXPECT_TRUE(form->grab().save(artifacts + QStringLiteral("/update_dialog_without_server.png")));
    }
}

TEST_F(UpdateFormTest, ClosingTheDialogStopsTheDownloadsAndWaitsForThem)
{
    // The silent server and a 30-second TimeoutMs mean only closing can end the check. The visible
    // progress bar is taken as the sign that downloads have begun.
    m_server.silent = true;
    writeFileBytes(UpdateIniPath(), updateIni("1.0.0"));
    auto form = std::make_unique<TUpdateForm>();
    form->ServerAddress = m_server.address();
    form->TimeoutMs = 30000;
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->pbDownload->isVisible(); }, 5000));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(form->rbt_close, Qt::LeftButton);
    // Closing must return promptly rather than wait out the timeout.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // This lets queued events run before the form is destroyed.
    QTest::qWait(100);
    form.reset();
    // Nothing was said about the stopped downloads, and the earlier copy is as it was.
    EXPECT_TRUE(m_dialogs.messages.isEmpty());
    EXPECT_EQ(readFileBytes(UpdateIniPath()), updateIni("1.0.0"));
    EXPECT_EQ(dataFiles().filter(QStringLiteral("update")).size(), 1);
}

TEST(DownloadThread, ReportsEachFileAndTheLastResult)
{
    // There are three downloads: a 64 KiB file, a path the server answers with 404, and a file:
    // URL. Each gets its own CM_DOWNLOAD_ITEM_DONE, with wParam 1 only for the first.
    UpdateServer server;
    server.replies["/a"] = {"200 OK", QByteArray(64 * 1024, 'a')};
    QTemporaryDir dir;
    RecordingReceiver window;
    {
        // The worker is destroyed at the block's end, before its messages and files are checked.
        TDownloadThread worker(window.handle());
        worker.AddDownload(server.address() + QStringLiteral("/a"), dir.filePath(QStringLiteral("a")));
        worker.AddDownload(server.address() + QStringLiteral("/missing"), dir.filePath(QStringLiteral("b")));
        worker.AddDownload(QStringLiteral("file:///etc/hostname"), dir.filePath(QStringLiteral("c")));
        worker.start();
        ASSERT_TRUE(window.waitForMessage(CM_DOWNLOAD_DONE, 10000));
    }
    QList<RecordedMessage> done;
    for (const RecordedMessage &m : window.messages())
        if (m.message == CM_DOWNLOAD_ITEM_DONE)
            done << m;
    ASSERT_EQ(done.size(), 3);
    EXPECT_EQ(done[0].wParam, 1);
    EXPECT_EQ(done[0].text, dir.filePath(QStringLiteral("a")));
    EXPECT_EQ(done[1].wParam, 0);
    EXPECT_EQ(done[2].wParam, 0);
    // The closing CM_DOWNLOAD_DONE has wParam 0 here, where the last download failed.
    EXPECT_EQ(window.messages().last().message, CM_DOWNLOAD_DONE);
    EXPECT_EQ(window.messages().last().wParam, 0);
    // Every progress message carries positive values in both parameters.
    for (const RecordedMessage &m : window.messages())
        if (m.message == CM_DOWNLOAD_PROGRESS) {
            EXPECT_GT(m.wParam, 0);
            EXPECT_GT(m.lParam, 0);
        }
    EXPECT_EQ(readFileBytes(dir.filePath(QStringLiteral("a"))).size(), 64 * 1024);
    // The failed downloads leave no file at their targets.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("b"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("c"))));
}

// An update server that answers with no end: after the headers it sends until the client goes, or
// until a limit far beyond any update file, which a download that never stops would reach.
class EndlessServer
{
public:
    EndlessServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
                    sendMore(socket);
                });
                // Each time the written bytes drain another chunk goes out, so the answer has no
                // Content-Length and no end short of Limit.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { sendMore(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/download/whatsnew.xml").arg(m_server.serverPort());
    }

    // 256 MiB, or 4096 chunks of 64 KiB.
    static constexpr qint64 Limit = 256 * 1024 * 1024;
    qint64 sent = 0;

private:
    void sendMore(QTcpSocket *socket)
    {
        // It sends only when the previous chunk has fully left the buffer, keeping one chunk in
        // flight, and a socket no longer connected gets nothing more.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0)
            return;
        if (sent >= Limit) {
            socket->disconnectFromHost();
            return;
        }
        const QByteArray chunk(64 * 1024, '[');
        sent += socket->write(chunk);
    }

    QTcpServer m_server;
};

TEST(DownloadThread, AnEndlessAnswerIsCutOffWithAMessage)
{
    EndlessServer server;
    QTemporaryDir dir;
    // The thread's error goes to the application log, started here in the temporary folder and
    // read back before it is ended.
    StartAppLog(dir.filePath(QStringLiteral("Log")));
    RecordingReceiver window;
    const QString file = dir.filePath(QStringLiteral("whatsnew.xml"));
    {
        TDownloadThread worker(window.handle());
        worker.AddDownload(server.url(), file);
        worker.start();
        ASSERT_TRUE(window.waitForMessage(CM_DOWNLOAD_DONE, 120000));
    }
    const QByteArray log = readFileBytes(AppLog().filePath());
    EndAppLog();
    EXPECT_EQ(window.messages().last().wParam, 0);
    // sent staying below Limit shows the client closed the connection before the server's own
    // limit.
    EXPECT_LT(server.sent, EndlessServer::Limit);
    EXPECT_FALSE(QFileInfo::exists(file));
    // Nothing is left in the folder's top level, neither the target nor a partial file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(
        log.contains("/download/whatsnew.xml is larger than 1024 KB, more than it can be; the download was stopped."))
        << log.constData();
}

TEST(UpdateFormLook, AfterACheckThatFoundANewVersion)
{
    UpdateServer server;
    server.replies["/download/update.ini"] = {"200 OK", updateIni("2.1.0")};
    server.replies["/download/whatsnew.xml"] = {
        "200 OK", "<whatsnew version=\"2.1.0\">\n  <item>Batch publishing into one book or one book a file</item>\n"
                  "  <item>Mobile version for phones and tablets</item>\n  <item>Faster page import</item>\n"
                  "</whatsnew>\n"};
    ScriptedDialogs dialogs;
    UILanguage = std::make_unique<TUILanguage>();
    UILanguage->LoadLanguage(UILanguageConfigFile());
    TUpdateForm form;
    form.ServerAddress = server.address();
    form.SetRunningVersion(QStringLiteral("2.0.0"));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone(); }, 15000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The screenshot goes to the artifact folder when one is set, and otherwise to a temporary
    // folder that is removed when the test ends.
    QString artifacts = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
    QTemporaryDir fallback;
    if (artifacts.isEmpty())
        artifacts = fallback.path();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(form.grab().save(artifacts + QStringLiteral("/update_dialog.png")));
    // No fixture runs here, so the saved copies and the global language are cleared by hand.
    QFile::remove(UpdateIniPath());
    QFile::remove(WhatsNewPath());
    UILanguage.reset();
}

} // namespace
