/*
 * Checks the application log. StartAppLog prepares a log folder and rotates the numbered files
 * log1.txt to log10.txt so that each run writes into a fresh, empty log1.txt. RotateLogFiles
 * shifts the existing numbers up by one. TQorLog writes time-stamped lines ending in CR LF, and
 * AppLog is the log for the whole process. Each test works in its own temporary folder, and
 * TearDown calls EndAppLog so that every test finishes with the global log closed.
 */
#include "common/log.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Gives the file name of rotation slot n, e.g. 3 gives "log3.txt".
QString logName(int n)
{
    return QStringLiteral("log%1.txt").arg(n);
}

class LogFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { EndAppLog(); }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes "run n" into slot n so that, after a rotation, the test can tell which file landed in
    // which slot.
    void makeLog(int n) { writeFileBytes(path(logName(n)), QByteArray("run ") + QByteArray::number(n)); }

    QTemporaryDir dir;
};

TEST_F(LogFolder, FirstStartCreatesFolderAndEmptyLog)
{
    const QString folder = path(QStringLiteral("Log"));
    StartAppLog(folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/log1.txt")));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/log1.txt")).size(), 0);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/log2.txt")));
}

TEST_F(LogFolder, RotationShiftsTenRunsAndDropsTheOldest)
{
    // Fills all ten slots. After StartAppLog, slot n must hold what slot n-1 held (log10 holds
    // "run 9"), the old log10 is dropped rather than moved to log11, and log1 starts empty.
    for (int n = 1; n <= 10; ++n)
        makeLog(n);
    StartAppLog(dir.path());
    for (int n = 2; n <= 10; ++n)
        EXPECT_EQ(readFileBytes(path(logName(n))), QByteArray("run ") + QByteArray::number(n - 1)) << n;
    EXPECT_EQ(readFileBytes(path(logName(1))), QByteArray());
    EXPECT_FALSE(QFile::exists(path(logName(11))));
}

TEST_F(LogFolder, RotationKeepsGapsInTheNumbering)
{
    // Only slots 1 and 5 exist. Each moves to its next number (2 and 6), slot 3 stays absent, and
    // RotateLogFiles alone leaves nothing at slot 1.
    makeLog(1);
    makeLog(5);
    RotateLogFiles(dir.path());
    EXPECT_TRUE(QFile::exists(path(logName(2))));
    EXPECT_TRUE(QFile::exists(path(logName(6))));
    EXPECT_FALSE(QFile::exists(path(logName(1))));
    EXPECT_FALSE(QFile::exists(path(logName(3))));
    EXPECT_FALSE(QFile::exists(path(logName(5))));
}

TEST_F(LogFolder, LinesCarryStampGapAndCrLf)
{
    TQorLog log(path(logName(1)));
    log.Write(QStringLiteral("CopyPublishPages"));
    log.WriteError(QStringLiteral("broken"));
    log.WriteDebug(QStringLiteral("dropped"));
    const QString text = QString::fromUtf8(readFileBytes(path(logName(1))));
    // Each line is a "yyyy-MM-dd hh:mm:ss" stamp, four spaces before a normal line and two before
    // an error line, then CR LF. The debug line must not appear at all.
    const QRegularExpression expected(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d    CopyPublishPages\r\n"
                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  broken\r\n$"));
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

TEST_F(LogFolder, LinesAreDroppedOnceTheFileIsRemoved)
{
    TQorLog log(path(logName(1)));
    // The file is removed after the log is opened; Write must not create it again.
    QFile::remove(path(logName(1)));
    log.Write(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(path(logName(1))));
}

TEST_F(LogFolder, UnwritableFolderGivesNoLogAndNoError)
{
    const QString folder = path(QStringLiteral("ro"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // If the folder stays writable, the process's rights ignore folder permissions, so the test
    // cannot make its case.
    if (QFileInfo(folder).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    // Starting the log below a read-only folder must not throw. It leaves AppLog disabled, and
    // Write does nothing.
    StartAppLog(folder + QStringLiteral("/Log"));
    AppLog().Write(QStringLiteral("nowhere"));
    EXPECT_FALSE(AppLog().enabled());
}

TEST_F(LogFolder, ConcurrentWritersNeverMixLines)
{
    TQorLog log(path(logName(1)));
    constexpr int threads = 8;
    constexpr int lines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&log, t] {
            // Thread t writes 300 copies of its own letter, 'a' for thread 0 up to 'h' for thread
            // 7, so mixed text between threads would show inside a line.
            const QString message = QString(QLatin1Char(QLatin1Char('a' + t))).repeated(300);
            for (int i = 0; i < lines; ++i)
                log.Write(message);
        });
    for (auto &w : workers)
        w.join();
    // Splitting on '\n' leaves each line's '\r' at its end and an empty piece after the last line.
    const QList<QByteArray> all = readFileBytes(path(logName(1))).split('\n');
    int count = 0;
    for (const QByteArray &line : all) {
        if (line.isEmpty())
            continue;
        ++count;
        // 23 is the 19 stamp characters plus the four-space gap of a normal line, so the body
        // starts right after the gap. A body made entirely of one letter proves no other thread
        // wrote into the middle of the line.
        const QByteArray body = line.mid(23, 300);
        EXPECT_EQ(body, QByteArray(300, body.at(0)));
        EXPECT_TRUE(line.endsWith('\r'));
    }
    // Every write must survive: 8 threads times 200 lines gives 1600 lines.
    EXPECT_EQ(count, threads * lines);
}

} // namespace
