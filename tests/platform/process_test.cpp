/*
 * Checks the process helpers against real system tools. RunAndCapture and RunProcess are expected
 * to return output with each line ended by CR LF, pass arguments unchanged, drain large output
 * while the tool runs, merge error output only on request, and feed or withhold standard input.
 * They must also throw ToolLimitExceeded, RunCancelled or TovexError when a time or memory bound
 * is passed, a cancel flag is set or a tool cannot start. The descriptor tests first open a
 * HeldDescriptors set, then list /proc/self/fd from a child or detached program and require none
 * of the held targets to appear. CheckOSResult is checked to raise the errno message only on a
 * false result.
 */
#include "platform/process.h"

#include "encrypted_pdf.h"
#include "held_descriptors.h"
#include "test_support.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Splits captured output at CR LF, the line ending the runner is expected to produce. The empty
// piece after the final CR LF is dropped, so "a\r\nb\r\n" gives two lines and empty output gives
// none.
QStringList lines(const QString &output)
{
    QStringList result = output.split(QStringLiteral("\r\n"));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

TEST(RunAndCaptureTest, ReturnsEachLineEndedByCrLf)
{
    // The third argument chooses whether error output is merged in. printf's LF endings must come
    // back as CR LF, and a tool that prints nothing gives an empty string.
    EXPECT_EQ(RunAndCapture(QStringLiteral("printf"), {QStringLiteral("one\ntwo\n")}, false),
              QStringLiteral("one\r\ntwo\r\n"));
    EXPECT_EQ(RunAndCapture(QStringLiteral("true"), {}, true), QString());
}

TEST(RunAndCaptureTest, PassesArgumentsWithBlanksAndQuotesUnchanged)
{
    // The format "%s|" is reused for each remaining argument, so each argument comes back followed
    // by a bar. The exact echo shows the blank was not split on and $(id) and the backquotes were
    // not expanded.
    const QString output = RunAndCapture(
        QStringLiteral("printf"),
        {QStringLiteral("%s|"), QStringLiteral("a b"), SamplePassword(), QStringLiteral("$(id) ;`x`")}, false);
    EXPECT_EQ(output, QStringLiteral("a b|") + SamplePassword() + QStringLiteral("|$(id) ;`x`|\r\n"));
}

TEST(RunAndCaptureTest, DrainsOutputLargerThanAPipeWhileTheToolRuns)
{
    // 300000 numbered lines come to roughly 2 MB, far more than a pipe's buffer. A runner that
    // waited for the tool to end before reading would block forever.
    const QString output = RunAndCapture(QStringLiteral("seq"), {QStringLiteral("1"), QStringLiteral("300000")}, false);
    const QStringList all = lines(output);
    ASSERT_EQ(all.size(), 300000);
    EXPECT_EQ(all.last(), QStringLiteral("300000"));
}

TEST(RunAndCaptureTest, MergesErrorOutputOnlyWhenAsked)
{
    // A folder that does not exist makes ls fail and write its complaint only to error output.
    const QStringList arguments{QStringLiteral("/nonexistent-tovex-folder")};
    EXPECT_FALSE(RunAndCapture(QStringLiteral("ls"), arguments, true).isEmpty());
    // With merging off the complaint is dropped, and RunProcess still reports the failure through
    // succeeded().
    const RunResult quiet = RunProcess(QStringLiteral("ls"), arguments, false);
    EXPECT_TRUE(quiet.output.isEmpty());
    EXPECT_FALSE(quiet.succeeded());
}

TEST(RunAndCaptureTest, FeedsStandardInputAndOtherwiseGivesNone)
{
    RunOptions options;
    options.input = "secret line\n";
    // The input bytes reach the tool's standard input; cat echoes them, and the newline comes back
    // as CR LF.
    EXPECT_EQ(RunAndCapture(QStringLiteral("cat"), {}, false, options), QStringLiteral("secret line\r\n"));
    // Without input the tool reads an empty input at once instead of waiting for the terminal.
    EXPECT_EQ(RunAndCapture(QStringLiteral("cat"), {}, false), QString());
}

TEST(RunAndCaptureTest, KillsAToolThatExceedsTheTimeLimit)
{
    RunOptions options;
    // 200 ms against a 20 s sleep: finishing within ten seconds shows the tool was killed rather
    // than waited out.
    options.timeLimitMs = 200;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(RunAndCapture(QStringLiteral("sleep"), {QStringLiteral("20")}, false, options), ToolLimitExceeded);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// dd allocates its whole block at once: a block past the tool's bound fails and is reported as the
// bound's, one within it is copied, and a tool that fails for another reason under a bound fails as
// it always did.
TEST(RunAndCaptureTest, AToolGetsNoMoreMemoryThanItsBound)
{
    constexpr qint64 MB = 1024 * 1024;
    RunOptions options;
    // The 128 MB bound is exceeded by the 256M block and met by the 16M one; raising it to 1024 MB
    // lets the 256M block through.
    options.memoryLimitBytes = 128 * MB;
    const QStringList bigBlock{QStringLiteral("if=/dev/zero"), QStringLiteral("of=/dev/null"),
                               QStringLiteral("bs=256M"), QStringLiteral("count=1")};
    // Both with and without merged error output, going over the bound must surface as
    // ToolLimitExceeded, with a message naming dd and the bound in MB.
    for (const bool withErrorOutput : {false, true}) {
        try {
            RunProcess(QStringLiteral("dd"), bigBlock, withErrorOutput, options);
            ADD_FAILURE() << "dd had its block";
        } catch (const ToolLimitExceeded &error) {
            EXPECT_THAT(error.message().toStdString(), ::testing::HasSubstr("dd needed more than the 128 MB"));
        }
    }
    const QStringList smallBlock{QStringLiteral("if=/dev/zero"), QStringLiteral("of=/dev/null"),
                                 QStringLiteral("bs=16M"), QStringLiteral("count=1")};
    EXPECT_TRUE(RunProcess(QStringLiteral("dd"), smallBlock, false, options).succeeded());
    options.memoryLimitBytes = 1024 * MB;
    EXPECT_TRUE(RunProcess(QStringLiteral("dd"), bigBlock, false, options).succeeded());
    // ls on a missing folder still only fails under a bound and is not reported as going over it.
    EXPECT_FALSE(
        RunProcess(QStringLiteral("ls"), {QStringLiteral("/nonexistent-tovex-folder")}, false, options).succeeded());
}

TEST(RunAndCaptureTest, CancelKillsTheTool)
{
    // The runner is handed a pointer to this flag; a second thread sets it after 150 ms, while the
    // 20 s sleep is still running.
    std::atomic_bool cancel = false;
    RunOptions options;
    options.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(RunAndCapture(QStringLiteral("sleep"), {QStringLiteral("20")}, false, options), RunCancelled);
    // Joined only after the expectation, since RunAndCapture blocks until the flag ends the tool.
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunAndCaptureTest, RaisesWhenTheToolCannotStart)
{
    // A tool path that cannot be started must raise TovexError rather than return empty output.
    EXPECT_THROW(RunAndCapture(QStringLiteral("/nonexistent/tool"), {}, true), TovexError);
}

// A started tool holds standard input, output and error and nothing of this program: here a socket
// pair and a file held without close-on-exec, and whatever the test runner left open.
TEST(KeepOnlyStandardChannelsTest, AToolListsOnlyItsStandardChannelsAndItsOwn)
{
    // Holds the descriptors the child must not see; without them the test has nothing to check.
    HeldDescriptors held;
    ASSERT_TRUE(held.valid());
    const QStringList listed =
        lines(RunAndCapture(QStringLiteral("ls"), {QStringLiteral("-l"), QStringLiteral("/proc/self/fd/")}, false));
    // Matches the link part of an ls -l line, capturing the descriptor number and its target.
    static const QRegularExpression entry(QStringLiteral(" (\\d+) -> (.*)$"));
    QStringList descriptors;
    for (const QString &line : listed) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch())
            continue;
        descriptors << match.captured(1);
        EXPECT_FALSE(held.targets().contains(match.captured(2))) << line.toStdString();
        // Above the standard three only the folder ls itself reads.
        if (match.captured(1).toInt() > 2) {
            EXPECT_TRUE(match.captured(2).startsWith(QStringLiteral("/proc/")) &&
                        match.captured(2).endsWith(QStringLiteral("/fd")))
                << line.toStdString();
        }
    }
    // Four entries: 0, 1, 2 and the one ls opens on its own fd folder. Any more means a descriptor
    // of this program reached the tool.
    EXPECT_EQ(descriptors.size(), 4) << listed.join(QLatin1Char('\n')).toStdString();
}

TEST(KeepOnlyStandardChannelsTest, ADetachedProgramInheritsNothingButItsStandardChannels)
{
    HeldDescriptors held;
    ASSERT_TRUE(held.valid());
    QTemporaryDir folder;
    const QString listing = folder.filePath(QStringLiteral("listing"));
    // find writes the list into a file of its own (which it lists too) as it ends.
    ASSERT_TRUE(StartDetachedProgram(
        QStringLiteral("find"), {QStringLiteral("/proc/self/fd/"), QStringLiteral("-mindepth"), QStringLiteral("1"),
                                 QStringLiteral("-fprintf"), listing, QStringLiteral("%f %l\n")}));
    // A detached program is not waited for, so the listing file is polled every 50 ms for up to 20
    // s.
    QDeadlineTimer deadline(20000);
    QStringList listed;
    while (!deadline.hasExpired()) {
        listed = QString::fromLocal8Bit(readFileBytes(listing)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // At least three lines, and a last line holding the blank between name and target, keep a
        // half-written file from being taken as the whole list.
        if (listed.size() >= 3 && listed.last().count(QLatin1Char(' ')) >= 1)
            break;
        QThread::msleep(50);
    }
    ASSERT_GE(listed.size(), 3);
    for (const QString &line : listed) {
        // The target is everything after the first blank, the %l part of the find format.
        const QString target = line.section(QLatin1Char(' '), 1);
        EXPECT_FALSE(held.targets().contains(target)) << line.toStdString();
        // No socket may be inherited, whatever its number.
        EXPECT_FALSE(target.startsWith(QStringLiteral("socket:"))) << line.toStdString();
    }
    // A program that cannot be started yields false instead of throwing.
    EXPECT_FALSE(StartDetachedProgram(QStringLiteral("/nonexistent/tool"), {}));
}

TEST(CheckOSResultTest, RaisesTheSystemMessageOnlyOnFailure)
{
    // A true result throws nothing, whatever errno holds.
    EXPECT_NO_THROW(CheckOSResult(true));
    // errno is set by hand so CheckOSResult(false) has a known error to turn into its message.
    errno = ENOENT;
    try {
        CheckOSResult(false);
        FAIL() << "no error raised";
    } catch (const TovexError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No such file or directory"));
    }
}

} // namespace
