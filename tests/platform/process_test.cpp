#include "platform/process.h"

#include "encrypted_pdf.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

QStringList lines(const QString &output)
{
    QStringList result = output.split(QStringLiteral("\r\n"));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

TEST(RunAndCaptureTest, ReturnsEachLineEndedByCrLf)
{
    EXPECT_EQ(RunAndCapture(QStringLiteral("printf"), {QStringLiteral("one\ntwo\n")}, false),
              QStringLiteral("one\r\ntwo\r\n"));
    EXPECT_EQ(RunAndCapture(QStringLiteral("true"), {}, true), QString());
}

TEST(RunAndCaptureTest, PassesArgumentsWithBlanksAndQuotesUnchanged)
{
    const QString output = RunAndCapture(
        QStringLiteral("printf"),
        {QStringLiteral("%s|"), QStringLiteral("a b"), SamplePassword(), QStringLiteral("$(id) ;`x`")}, false);
    EXPECT_EQ(output, QStringLiteral("a b|") + SamplePassword() + QStringLiteral("|$(id) ;`x`|\r\n"));
}

TEST(RunAndCaptureTest, DrainsOutputLargerThanAPipeWhileTheToolRuns)
{
    const QString output = RunAndCapture(QStringLiteral("seq"), {QStringLiteral("1"), QStringLiteral("300000")}, false);
    const QStringList all = lines(output);
    ASSERT_EQ(all.size(), 300000);
    EXPECT_EQ(all.last(), QStringLiteral("300000"));
}

TEST(RunAndCaptureTest, MergesErrorOutputOnlyWhenAsked)
{
    const QStringList arguments{QStringLiteral("/nonexistent-tovex-folder")};
    EXPECT_FALSE(RunAndCapture(QStringLiteral("ls"), arguments, true).isEmpty());
    const RunResult quiet = RunProcess(QStringLiteral("ls"), arguments, false);
    EXPECT_TRUE(quiet.output.isEmpty());
    EXPECT_FALSE(quiet.succeeded());
}

TEST(RunAndCaptureTest, FeedsStandardInputAndOtherwiseGivesNone)
{
    RunOptions options;
    options.input = "secret line\n";
    EXPECT_EQ(RunAndCapture(QStringLiteral("cat"), {}, false, options), QStringLiteral("secret line\r\n"));
    // Without input the tool reads an empty input at once instead of waiting for the terminal.
    EXPECT_EQ(RunAndCapture(QStringLiteral("cat"), {}, false), QString());
}

TEST(RunAndCaptureTest, KillsAToolThatExceedsTheTimeLimit)
{
    RunOptions options;
    options.timeLimitMs = 200;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(RunAndCapture(QStringLiteral("sleep"), {QStringLiteral("20")}, false, options), TovexError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunAndCaptureTest, CancelKillsTheTool)
{
    std::atomic_bool cancel = false;
    RunOptions options;
    options.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(RunAndCapture(QStringLiteral("sleep"), {QStringLiteral("20")}, false, options), RunCancelled);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunAndCaptureTest, RaisesWhenTheToolCannotStart)
{
    EXPECT_THROW(RunAndCapture(QStringLiteral("/nonexistent/tool"), {}, true), TovexError);
}

TEST(CheckOSResultTest, RaisesTheSystemMessageOnlyOnFailure)
{
    EXPECT_NO_THROW(CheckOSResult(true));
    errno = ENOENT;
    try {
        CheckOSResult(false);
        FAIL() << "no error raised";
    } catch (const TovexError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No such file or directory"));
    }
}

} // namespace
