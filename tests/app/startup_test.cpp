#include "app/main/about_form.h"
#include "app/main/main_form.h"
#include "app/main/single_instance.h"
#include "app/main/startup.h"
#include "app/main/system_report.h"
#include "app/ui_language.h"
#include "common/log.h"
#include "common/paths.h"
#include "scripted_dialogs.h"
#include "test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// ---- the hand-over of a later start ----

struct HandOverCase
{
    const char *name;
    QStringList arguments;
    QString text;
};

TEST(HandOver, TextIsTheParametersJoinedByBlanksAndTrimmed)
{
    const HandOverCase cases[] = {
        {"no parameters", {"Tovex"}, ""},
        {"two files", {"Tovex", "a.pdf", "b.pdf"}, "a.pdf b.pdf"},
        {"a quoted parameter with a blank reads as two", {"Tovex", "a.pdf b.pdf"}, "a.pdf b.pdf"},
        {"blanks and control characters trimmed", {"Tovex", " \tx.pdf", "\n"}, "x.pdf"},
        {"only blanks", {"Tovex", "  ", ""}, ""},
    };
    for (const HandOverCase &c : cases)
        EXPECT_EQ(HandOverText(c.arguments), c.text) << c.name;
}

TEST(HandOver, RecordCarriesIdLengthWithTheZeroAndText)
{
    const QByteArray record = HandOverRecord(QStringLiteral("a.pdf b.pdf"));
    ASSERT_EQ(record.size(), 8 + 12);
    EXPECT_EQ(record.left(8), QByteArray::fromHex("98060000"
                                                  "0c000000")); // 1688, cbData 12
    EXPECT_EQ(record.mid(8), QByteArray("a.pdf b.pdf", 12));

    QString text;
    EXPECT_TRUE(ReadHandOverRecord(record, text));
    EXPECT_EQ(text, "a.pdf b.pdf");
    for (const QByteArray &bad :
         {record.left(7), record.chopped(1), QByteArray(record).replace(0, 1, "\x01"), record + QByteArray("x")}) {
        QString untouched = QStringLiteral("kept");
        EXPECT_FALSE(ReadHandOverRecord(bad, untouched)) << bad.toHex().constData();
        EXPECT_EQ(untouched, "kept");
    }
}

TEST(SingleInstance, SecondInstanceInTheSameFolderFindsTheLockTaken)
{
    QTemporaryDir dir;
    TSingleInstance first(dir.path());
    ASSERT_TRUE(first.TryLock());
    ASSERT_TRUE(first.Listen());
    QStringList received;
    int activations = 0;
    QObject::connect(&first, &TSingleInstance::commandLineReceived, [&](const QString &text) { received << text; });
    QObject::connect(&first, &TSingleInstance::activationRequested, [&] { ++activations; });

    // The later start runs on its own thread here, as it would in its own process.
    bool delivered = false;
    QThread *later = QThread::create([&] {
        TSingleInstance second(dir.path());
        if (!second.TryLock())
            delivered = second.HandOver(QStringLiteral("a.pdf b.pdf"));
    });
    later->start();
    QDeadlineTimer deadline(10000);
    while ((!later->isFinished() || received.isEmpty()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    later->wait();
    delete later;
    EXPECT_TRUE(delivered);
    EXPECT_EQ(received, QStringList{"a.pdf b.pdf"});
    EXPECT_EQ(activations, 1);
}

// A record announcing more than a command line can hold is refused before its text is read: the
// running instance closes the connection while the sender still has most of it to send.
TEST(SingleInstance, AHandOverLargerThanACommandLineIsRefusedUnread)
{
    Watchdog watchdog;
    QTemporaryDir dir, logFolder;
    StartAppLog(logFolder.path());
    TSingleInstance first(dir.path());
    ASSERT_TRUE(first.TryLock());
    ASSERT_TRUE(first.Listen());
    QStringList received;
    QObject::connect(&first, &TSingleInstance::commandLineReceived, [&](const QString &text) { received << text; });

    QLocalSocket sender;
    sender.connectToServer(first.serverName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender.state() == QLocalSocket::ConnectedState; }, 10000));
    constexpr quint32 announced = 64 * 1024 * 1024;
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << HandOverRecordId << announced;
    sender.write(header);
    qint64 sent = header.size();
    const QByteArray chunk(256 * 1024, 'x');
    while (sender.state() == QLocalSocket::ConnectedState && sent < announced) {
        if (sender.bytesToWrite() < chunk.size()) {
            sender.write(chunk);
            sent += chunk.size();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QTest::qWait(50);
    const QString logText = QString::fromUtf8(readFileBytes(AppLog().filePath()));
    EndAppLog();
    EXPECT_LT(sent, qint64(announced) / 4) << "the running instance read on";
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(logText.contains(QStringLiteral("hand-over was refused unread"))) << logText.toStdString();

    // A record of a command line's size still arrives.
    QThread *later = QThread::create([&] {
        TSingleInstance second(dir.path());
        second.HandOver(QString(1000, QLatin1Char('a')));
    });
    later->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    later->wait();
    delete later;
    EXPECT_EQ(received, QStringList{QString(1000, QLatin1Char('a'))});
}

// ---- two real processes ----

class TwoProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/Tovex");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        logFile = dir.filePath(QStringLiteral("XDG_DATA_HOME/Tovex/Log/log1.txt"));
    }

    void TearDown() override
    {
        for (QProcess *process : {&first, &restarted})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(30000);
            }
    }

    void start(QProcess &process, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    QString log() const { return QString::fromUtf8(readFileBytes(logFile)); }

    // Waits until done holds for the files the programs write.
    static bool waitFor(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            QThread::msleep(50);
        }
        return done();
    }

    // Waits until the log of the running instance holds text count times.
    bool waitForLog(const QString &text, int count = 1)
    {
        return waitFor([&] { return log().count(text) >= count; });
    }

    // Runs a later start to its end; its exit code, or -1 when it did not end. A later start that
    // ran as a program of its own would never end; the limit only has to outlast a busy machine.
    int runLaterStart(const QStringList &arguments)
    {
        QProcess later;
        later.setProcessEnvironment(env);
        later.start(program, arguments);
        if (!later.waitForFinished(60000)) {
            later.kill();
            later.waitForFinished();
            return -1;
        }
        return later.exitCode();
    }

    QTemporaryDir dir;
    QString program;
    QProcessEnvironment env;
    QString logFile;
    QProcess first;
    QProcess restarted;
};

TEST_F(TwoProcesses, LaterStartHandsItsArgumentsOverAndEndsAtOnce)
{
    start(first);
    ASSERT_TRUE(waitForLog(QStringLiteral("Program Version: "))) << log().toStdString();

    EXPECT_EQ(runLaterStart({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}), 0);
    ASSERT_TRUE(waitForLog(QStringLiteral("Command line of a later start (not used): a.pdf b.pdf")))
        << log().toStdString();

    // Without parameters nothing is handed over.
    EXPECT_EQ(runLaterStart({}), 0);
    QThread::msleep(300);
    EXPECT_EQ(log().count(QStringLiteral("Command line of a later start")), 1);
    // The later starts wrote no report of their own, and the first still runs.
    EXPECT_EQ(log().count(QStringLiteral("Program Version: ")), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(TwoProcesses, LockOfAKilledInstanceDoesNotBlockTheNextStart)
{
    start(first);
    ASSERT_TRUE(waitForLog(QStringLiteral("Program Version: ")));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));

    start(restarted);
    // The new start writes its own report into a fresh log: it runs as the first instance. The killed
    // instance's log, which holds a report too, is moved aside (log2.txt) only once the new start
    // holds the lock; until then a later start could still take the lock for itself.
    const QString killedLog = dir.filePath(QStringLiteral("XDG_DATA_HOME/Tovex/Log/log2.txt"));
    ASSERT_TRUE(waitFor([&] {
        return QFileInfo::exists(killedLog) && log().contains(QStringLiteral("Program Version: "));
    })) << log().toStdString();
    EXPECT_EQ(log().count(QStringLiteral("Program Version: ")), 1);
    QThread::msleep(300);
    EXPECT_EQ(restarted.state(), QProcess::Running);
    // And it listens: a later start reaches it.
    EXPECT_EQ(runLaterStart({QStringLiteral("c.pdf")}), 0);
    EXPECT_TRUE(waitForLog(QStringLiteral("Command line of a later start (not used): c.pdf")));
}

// Text that a later start hands over stays one line in the log: a line break in it forges none.
TEST_F(TwoProcesses, HandedOverTextStaysOneLogLine)
{
    start(first);
    ASSERT_TRUE(waitForLog(QStringLiteral("Program Version: "))) << log().toStdString();
    EXPECT_EQ(runLaterStart(
                  {QStringLiteral("a.pdf\n2031-01-01 00:00:00 [Application]: forged"), QStringLiteral("b\\c\r.pdf")}),
              0);
    ASSERT_TRUE(waitForLog(QStringLiteral(
        "Command line of a later start (not used): a.pdf\\n2031-01-01 00:00:00 [Application]: forged b\\\\c\\r.pdf")))
        << log().toStdString();
    for (const QString &line : log().split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QStringLiteral("2031-01-01"))) << line.toStdString();
}

struct RuntimeFolderCase
{
    const char *what;
    bool set;                  // XDG_RUNTIME_DIR is given
    QFile::Permissions rights; // of the folder it names
};

// Another user who made the shared temporary folder's name for this user first gains nothing: the
// lock lives in this user's runtime folder, or, where there is none that is private, in a folder
// of the user's own data. A later start still reaches the running one.
TEST_F(TwoProcesses, ALaterStartFindsTheRunningOneWhateverTheSharedTemporaryFolderHolds)
{
    const RuntimeFolderCase cases[] = {
        {"private runtime folder", true, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"no runtime folder", false, {}},
        {"runtime folder open to everyone", true, QFileDevice::Permissions(0x7777)},
    };
    // The name the temporary folder would have, taken by a link to a folder of someone else.
    const QString shared = dir.filePath(QStringLiteral("TMPDIR"));
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("elsewhere")), shared + QStringLiteral("/tovex-%1").arg(::getuid())));
    const QString runtime = dir.filePath(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const RuntimeFolderCase &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(runtime).removeRecursively();
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (c.set) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            QFile::setPermissions(runtime, c.rights);
        } else {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        QFile::remove(logFile);
        start(first);
        ASSERT_TRUE(waitForLog(QStringLiteral("Program Version: "))) << log().toStdString();
        EXPECT_EQ(runLaterStart({QStringLiteral("c.pdf")}), 0);
        EXPECT_TRUE(waitForLog(QStringLiteral("Command line of a later start (not used): c.pdf")))
            << log().toStdString();
        EXPECT_FALSE(log().contains(QStringLiteral("cannot reach"))) << log().toStdString();
        EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
                  c.rights != (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        first.kill();
        first.waitForFinished(30000);
    }
}

// Without a private temporary folder the program says why in its error box instead of aborting.
TEST_F(TwoProcesses, AStartWithoutAPrivateTemporaryFolderSaysWhy)
{
    const QString notAFolder = dir.filePath(QStringLiteral("not-a-folder"));
    writeFileBytes(notAFolder, "a file");
    env.insert(QStringLiteral("TMPDIR"), notAFolder);
    start(first);
    const QString said = QStringLiteral("[Application]: Error:No private temporary folder can be made in ");
    EXPECT_TRUE(waitFor([&] { return log().contains(said) || first.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(log().contains(said)) << log().toStdString();
    // The error box waits for the user; the program neither crashed nor went on to its window.
    EXPECT_EQ(first.state(), QProcess::Running) << "exit code " << first.exitCode();
    EXPECT_FALSE(log().contains(QStringLiteral("Program Version: ")));

    // In the program, the box comes through the dialogs service and the start ends with code 1; a
    // folder that does not exist is named as such.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    for (const QString &temp : {notAFolder, missing}) {
        SCOPED_TRACE(temp.toStdString());
        ScriptedDialogs dialogs;
        QTemporaryDir instanceFolder;
        const QByteArray systemTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        TSingleInstance instance(instanceFolder.path());
        ASSERT_TRUE(instance.TryLock());
        EXPECT_EQ(RunFirstInstance(instance), 1);
        qputenv("TMPDIR", systemTemp);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("Application Error:No private temporary folder")))
            << dialogs.messages[0].toStdString();
        EXPECT_TRUE(dialogs.messages[0].contains(temp)) << dialogs.messages[0].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// ---- system report ----

TEST(SystemReport, LinesAndLabels)
{
    TSystemReport report;
    report.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm) (linux 6.1.0, x86_64)");
    report.memoryMB = 15923;
    report.language = QStringLiteral("English");
    report.country = QStringLiteral("United States");
    report.screenWidth = 1920;
    report.screenHeight = 1080;
    report.browser = QStringLiteral("firefox-esr");
    report.programVersion = QStringLiteral("1.0.0.0");
    const QString rule(69, QLatin1Char('='));
    EXPECT_EQ(SystemReportLines(report),
              (QStringList{rule, "System Version:  Debian GNU/Linux 12 (bookworm) (linux 6.1.0, x86_64)",
                           "Memory:          15923 MB", "Language:        English", "Country:         United States",
                           "Metrics:         1920 X 1080", "Browser:         firefox-esr  ",
                           "Flash Player:    ", "Program Version: 1.0.0.0", rule, ""}));
}

TEST(SystemReport, ThisSystemsValuesGoToTheLog)
{
    const TSystemReport report = GatherSystemReport();
    EXPECT_FALSE(report.systemVersion.isEmpty());
    EXPECT_GT(report.memoryMB, 0);
    // The screen the window opens on.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QSize(report.screenWidth, report.screenHeight), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(report.programVersion, QStringLiteral(TOVEX_VERSION) + QStringLiteral(".0"));

    QTemporaryDir dir;
    StartAppLog(dir.path());
    LogSystemReport();
    const QString logText = QString::fromUtf8(readFileBytes(AppLog().filePath()));
    EndAppLog();
    for (const QString &line : SystemReportLines(report).mid(0, 10))
        EXPECT_TRUE(logText.contains(line)) << line.toStdString();
}

// ---- start-up errors ----

TEST(StartupError, MissingLanguageFileShowsTheErrorBoxAndNoWindow)
{
    Watchdog watchdog;
    QTemporaryDir programFolder, instanceFolder, logFolder;
    const QString realAppDir = AppDir();
    SetAppDir(programFolder.path());
    StartAppLog(logFolder.path());
    ScriptedDialogs dialogs;

    TSingleInstance instance(instanceFolder.path());
    ASSERT_TRUE(instance.TryLock());
    EXPECT_EQ(RunFirstInstance(instance), 1);

    const QString logText = QString::fromUtf8(readFileBytes(AppLog().filePath()));
    EndAppLog();
    SetAppDir(realAppDir);

    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("Application Error:")))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("UILangCFG.xml"))) << dialogs.messages[0].toStdString();
    const QString message = dialogs.messages[0].mid(QStringLiteral("Application Error:").size());
    EXPECT_TRUE(logText.contains(QStringLiteral("[Application]: Error:") + message)) << logText.toStdString();
    // The report came first; no window was left behind.
    EXPECT_TRUE(logText.contains(QStringLiteral("Program Version: ")));
    EXPECT_LT(logText.indexOf(QStringLiteral("Program Version: ")), logText.indexOf(QStringLiteral("[Application]")));
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TMainForm *>(window) && window->isVisible());
    EXPECT_EQ(UILanguage, nullptr);
}

// ---- about box ----

TEST(AboutBox, VersionLabelDropsTheMajorNumberAndTheBuild)
{
    EXPECT_EQ(AboutVersionText(QStringLiteral("2.0.0.0")), ".0.0");
    EXPECT_EQ(AboutVersionText(QStringLiteral("1.4.2.0")), ".4.2");
    EXPECT_EQ(AboutVersionText(QString()), "");
    TAboutForm about;
    about.show();
    auto *version = about.findChild<QLabel *>(QStringLiteral("lb_version"));
    EXPECT_EQ(version->text(), ".0.0");
    EXPECT_EQ(version->palette().color(QPalette::WindowText), QColor(0x62, 0x62, 0x62));
    // The label continues the picture's "Version 1" at its place.
    EXPECT_EQ(version->pos(), QPoint(421, 122));
    EXPECT_EQ(about.size(), QSize(490, 260));
    EXPECT_FALSE(about.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
}

TEST(AboutBox, ModalBoxClosesOnAClickOnThePicture)
{
    Watchdog watchdog;
    TAboutForm about;
    QTimer::singleShot(0, &about, [&] {
        QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("Image1")), Qt::LeftButton, {}, QPoint(100, 100));
    });
    EXPECT_EQ(about.ShowModal(), mrOk);
}

TEST(AboutBox, SplashTakesNoInput)
{
    TAboutForm splash;
    splash.ShowAsSplash();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_FALSE(splash.isEnabled());
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::mouseClick(splash.findChild<QLabel *>(QStringLiteral("Image1")), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.ModalResult(), mrNone);
}

// The about box's look, kept as a picture when TOVEX_ARTIFACT_DIR names a folder.
TEST(AboutBoxLook, Screenshot)
{
    TAboutForm about;
    about.show();
    QCoreApplication::processEvents();
    const QImage shot = about.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(490, 260) * shot.devicePixelRatio());
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/about_box.png")));
    }
}

} // namespace
