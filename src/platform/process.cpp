/*
 * Runs outside programs through QProcess and waits on them by polling. Every start goes through
 * KeepOnlyStandardChannels, whose child-side modifier marks inherited descriptors close-on-exec
 * and then runs the caller's hook: RunProcess uses that hook to bound the tool's address space,
 * and StartDetachedProgram uses it to detach into a grandchild. RunProcess waits in PollMs steps
 * and drains the output each time, plus the last ErrorTailBytes of error output when a memory
 * bound is set. Between steps it checks the cancel flag and the time limit, and kills the tool
 * before throwing. After the tool exits, a failure whose error text names memory exhaustion
 * becomes ToolLimitExceeded.
 */
#include "platform/process.h"

#include "common/log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// One wait of the RunProcess loop, so a set cancel flag or a passed time limit is noticed about
// one step late at most.
constexpr int PollMs = 50;
// The longest wait for a killed tool to end, and for the short-lived child of StartDetachedProgram
// to exit.
constexpr int KillWaitMs = 5000;
// How much of a tool's error output KeepErrorTail keeps.
constexpr qsizetype ErrorTailBytes = 4096;

// The command as one space-joined line for the log. An argument equal to one of secrets becomes
// ***, so arguments in.pdf and pw with secrets {pw} log as "program in.pdf ***". Matching is by
// whole argument.
QString commandForLog(const QString &program, const QStringList &arguments, const QStringList &secrets)
{
    QStringList parts{program};
    for (const QString &argument : arguments)
        parts << (secrets.contains(argument) ? QStringLiteral("***") : argument);
    return parts.join(QLatin1Char(' '));
}

// kill sends SIGKILL, which the tool cannot catch; the bounded wait lets it end before the caller
// throws.
void killAndWait(QProcess &process)
{
    process.kill();
    process.waitForFinished(KillWaitMs);
}

// The tool's bytes as lines, each ended by CR LF.
QString toLines(const QByteArray &bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    // Empty output stays empty rather than becoming a lone CR LF.
    if (text.isEmpty())
        return text;
    // Bytes "a\r\nb\n" become "a\r\nb\r\n": dropping every CR first keeps CR LF input from
    // doubling, and chopping one final LF keeps a trailing newline from adding an empty line.
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Marks every descriptor from 3 up close-on-exec, in the child between fork and exec. They are not
// closed at once: QProcess reports a failed exec through one of them.
void markDescriptorsCloseOnExec(int limit)
{
    // Sets the flag on every descriptor from 3 up in one call; on failure the loop below does the
    // same up to limit.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // A kernel older than 5.11: one descriptor at a time.
    for (int fd = 3; fd < limit; ++fd) {
        // A closed descriptor makes F_GETFD fail and is skipped; one already flagged is not
        // written again.
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace

void KeepOnlyStandardChannels(QProcess &process, std::function<void()> inChild)
{
    rlimit files{};
    // Computed once, in the parent, as the soft open-files limit capped at 1 << 20 (1048576) to
    // keep the fallback loop bounded; 65536 when the limit is unknown or infinite.
    const int limit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                          ? int(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                          : 1 << 16;
    // Descriptors are marked before the hook runs, so a process the hook forks (as
    // StartDetachedProgram's grandchild) inherits the marks.
    process.setChildProcessModifier([limit, inChild = std::move(inChild)] {
        markDescriptorsCloseOnExec(limit);
        if (inChild)
            inChild();
    });
}

void LimitAddressSpace(qint64 bytes) noexcept
{
    if (bytes <= 0)
        return;
    // Soft and hard limits are both set to bytes, so the tool cannot raise its own bound again; a
    // setrlimit failure is ignored.
    const rlimit bound{rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_AS, &bound);
}

bool ReportsMemoryExhausted(const QByteArray &errorOutput)
{
    // Plain case-sensitive substring search over the bytes, which is why both capitalisations of
    // "out of memory" are listed.
    for (const char *words : {"std::bad_alloc", "Out of memory", "out of memory", "memory exhausted",
                              "Cannot allocate memory", "failed to allocate"}) {
        if (errorOutput.contains(words))
            return true;
    }
    return false;
}

void KeepErrorTail(QByteArray &tail, const QByteArray &more)
{
    tail += more;
    // A 4000-byte tail plus 200 more gives 4200 bytes, cut to the last 4096.
    if (tail.size() > ErrorTailBytes)
        tail = tail.right(ErrorTailBytes);
}

QString OutOfMemoryMessage(const QString &program, qint64 bytes)
{
    // The bound is shown in whole mebibytes rounded down: 1610612736 bytes gives 1536.
    return QStringLiteral("%1 needed more than the %2 MB of memory it may use and was stopped")
        .arg(QFileInfo(program).fileName())
        .arg(bytes / (1024 * 1024));
}

bool StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The null device as input keeps the program off this program's standard input; forwarded
    // channels leave QProcess no pipe to read.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    KeepOnlyStandardChannels(process, [] {
        // The program runs in a grandchild of a session of its own; the child ends at once. A failed
        // start still reaches QProcess: the grandchild reports it as the child would have.
        ::setsid();
        const pid_t grandchild = ::fork();
        // In the child, fork returns the grandchild's pid, so the child exits 0, or 1 when fork
        // failed; the grandchild gets 0, returns and goes on to exec.
        if (grandchild != 0)
            ::_exit(grandchild > 0 ? 0 : 1);
    });
    process.start();
    // Only the child's end is awaited, so this returns within KillWaitMs however long the program
    // itself runs.
    if (!process.waitForFinished(KillWaitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        AppLog().Write(QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
        return false;
    }
    return true;
}

RunResult RunProcess(const QString &program, const QStringList &arguments, bool withErrorOutput,
                     const RunOptions &options)
{
    // A run asked for after the cancel does not start: a quick tool could end before the first check.
    if (options.cancel && options.cancel->load())
        throw RunCancelled();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    // Without a memory bound the error output is not read at all; with one its end tells whether a
    // failure was the bound's.
    const bool keepErrorTail = !withErrorOutput && options.memoryLimitBytes > 0;
    // Merged: error output joins the output stream. Tail kept: error output stays a separate pipe
    // that readErrorTail drains. Otherwise it goes to the null device, so no unread pipe can fill
    // and block the tool.
    if (withErrorOutput)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else if (!keepErrorTail)
        process.setStandardErrorFile(QProcess::nullDevice());
    // Without input the tool reads the null device and sees end of file at once.
    if (options.input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    // LimitAddressSpace ignores 0, so a run with no bound takes the same path.
    KeepOnlyStandardChannels(process, [bytes = options.memoryLimitBytes] { LimitAddressSpace(bytes); });

    process.start();
    // -1 waits with no bound. A failed start is logged and thrown as TovexError, with no process
    // to kill.
    if (!process.waitForStarted(-1)) {
        const QString message = QStringLiteral("Cannot start %1: %2").arg(program, process.errorString());
        AppLog().Write(QStringLiteral("[PDF]: ") + message);
        throw TovexError(message);
    }
    if (!options.input.isEmpty()) {
        // The whole input is queued and the channel closed so the tool sees end of file; QProcess
        // sends the bytes during the waits below.
        process.write(options.input);
        process.closeWriteChannel();
    }

    QByteArray output;
    QByteArray errorTail;
    const auto readErrorTail = [&] {
        if (!keepErrorTail)
            return;
        KeepErrorTail(errorTail, process.readAllStandardError());
    };
    QElapsedTimer clock;
    clock.start();
    // The state check after each drain means a tool that has just ended is never killed or counted
    // as over time.
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(PollMs);
        output += process.readAllStandardOutput();
        readErrorTail();
        if (process.state() == QProcess::NotRunning)
            break;
        if (options.cancel && options.cancel->load()) {
            killAndWait(process);
            throw RunCancelled();
        }
        // Time counts from after the start: a timeLimitMs of 300000 gives "within 300 seconds",
        // and 1500 gives "within 1.5 seconds".
        if (options.timeLimitMs > 0 && clock.elapsed() > options.timeLimitMs) {
            killAndWait(process);
            const QString message = QStringLiteral("%1 did not finish within %2 seconds and was stopped")
                                        .arg(QFileInfo(program).fileName())
                                        .arg(options.timeLimitMs / 1000.0);
            AppLog().Write(QStringLiteral("[PDF]: ") + message + QStringLiteral(": ") +
                           commandForLog(program, arguments, options.secretArguments));
            throw ToolLimitExceeded(message);
        }
    }
    // Picks up what arrived between the last wait and the exit.
    output += process.readAllStandardOutput();
    readErrorTail();

    RunResult result;
    result.output = toLines(output);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    if (!result.succeeded())
        AppLog().Write(
            QStringLiteral("[PDF]: %1 ended with %2: %3")
                .arg(QFileInfo(program).fileName(),
                     result.crashed ? QStringLiteral("a crash") : QStringLiteral("code %1").arg(result.exitCode),
                     commandForLog(program, arguments, options.secretArguments)));
    // Only with a bound set: the merged output or the kept tail is searched, and a match replaces
    // the failed result with ToolLimitExceeded.
    if (!result.succeeded() && options.memoryLimitBytes > 0 &&
        ReportsMemoryExhausted(withErrorOutput ? output : errorTail)) {
        const QString message = OutOfMemoryMessage(program, options.memoryLimitBytes);
        AppLog().Write(QStringLiteral("[PDF]: ") + message);
        throw ToolLimitExceeded(message);
    }
    return result;
}

QString RunAndCapture(const QString &program, const QStringList &arguments, bool withErrorOutput,
                      const RunOptions &options)
{
    return RunProcess(program, arguments, withErrorOutput, options).output;
}

void CheckOSResult(bool success)
{
    // errno must still hold the failed call's code, so this has to come straight after that call.
    if (!success)
        throw TovexError(QString::fromStdString(std::system_category().message(errno)));
}
