#include "platform/process.h"

#include "common/log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <system_error>

namespace {

constexpr int PollMs = 50;
constexpr int KillWaitMs = 5000;

QString commandForLog(const QString &program, const QStringList &arguments, const QStringList &secrets)
{
    QStringList parts{program};
    for (const QString &argument : arguments)
        parts << (secrets.contains(argument) ? QStringLiteral("***") : argument);
    return parts.join(QLatin1Char(' '));
}

void killAndWait(QProcess &process)
{
    process.kill();
    process.waitForFinished(KillWaitMs);
}

// The tool's bytes as lines, each ended by CR LF.
QString toLines(const QByteArray &bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    if (text.isEmpty())
        return text;
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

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
    if (withErrorOutput)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardErrorFile(QProcess::nullDevice());
    if (options.input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());

    process.start();
    if (!process.waitForStarted(-1)) {
        const QString message = QStringLiteral("Cannot start %1: %2").arg(program, process.errorString());
        AppLog().Write(QStringLiteral("[PDF]: ") + message);
        throw TovexError(message);
    }
    if (!options.input.isEmpty()) {
        process.write(options.input);
        process.closeWriteChannel();
    }

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(PollMs);
        output += process.readAllStandardOutput();
        if (process.state() == QProcess::NotRunning)
            break;
        if (options.cancel && options.cancel->load()) {
            killAndWait(process);
            throw RunCancelled();
        }
        if (options.timeLimitMs > 0 && clock.elapsed() > options.timeLimitMs) {
            killAndWait(process);
            const QString message = QStringLiteral("%1 did not finish within %2 seconds and was stopped")
                                        .arg(QFileInfo(program).fileName())
                                        .arg(options.timeLimitMs / 1000.0);
            AppLog().Write(QStringLiteral("[PDF]: ") + message + QStringLiteral(": ") +
                           commandForLog(program, arguments, options.secretArguments));
            throw TovexError(message);
        }
    }
    output += process.readAllStandardOutput();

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
    return result;
}

QString RunAndCapture(const QString &program, const QStringList &arguments, bool withErrorOutput,
                      const RunOptions &options)
{
    return RunProcess(program, arguments, withErrorOutput, options).output;
}

void CheckOSResult(bool success)
{
    if (!success)
        throw TovexError(QString::fromStdString(std::system_category().message(errno)));
}
