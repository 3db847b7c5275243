#include "engine/import/page_server.h"

#include "common/log.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

constexpr int PollMs = 50;
constexpr int KillWaitMs = 5000;
// How long a server whose input was closed may take to end by itself.
constexpr int QuitWaitMs = 200;

QByteArray encodeFields(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &field : fields)
        encoded << field.toUtf8().toPercentEncoding();
    return encoded.join(' ') + '\n';
}

} // namespace

std::unique_ptr<PageServer> PageServer::Start(const QString &program, const QString &file, const QString &password,
                                              const RunOptions &options, QString &error)
{
    std::unique_ptr<PageServer> server(new PageServer);
    server->m_program = QFileInfo(program).fileName();
    QProcess &process = server->m_process;
    process.setProgram(program);
    QStringList arguments{QStringLiteral("--serve")};
    // The password goes to the standard input, out of the process list.
    if (!password.isEmpty())
        arguments << QStringLiteral("-P") << QStringLiteral("-");
    process.setArguments(arguments << file);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return nullptr;
    }
    if (!password.isEmpty())
        process.write(password.toUtf8() + '\n');

    const QByteArray banner = server->readLine(options);
    bool ok = false;
    if (banner.startsWith("ready "))
        server->m_pageCount = banner.mid(6).toInt(&ok);
    if (!ok) {
        error = banner.startsWith("error ")
                    ? QString::fromUtf8(QByteArray::fromPercentEncoding(banner.mid(6)))
                    : QStringLiteral("%1 did not start serving").arg(server->m_program);
        return nullptr;
    }
    return server;
}

PageServer::~PageServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(QuitWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(KillWaitMs);
    }
}

PageServer::Answer PageServer::Ask(const QStringList &fields, const RunOptions &options, QString &error)
{
    if (m_process.state() != QProcess::Running) {
        error = QStringLiteral("%1 is no longer running").arg(m_program);
        return Answer::Lost;
    }
    m_process.write(encodeFields(fields));
    const QByteArray answer = readLine(options);
    if (answer == "ok")
        return Answer::Done;
    if (answer.startsWith("error ")) {
        error = QString::fromUtf8(QByteArray::fromPercentEncoding(answer.mid(6)));
        return Answer::Failed;
    }
    error = m_process.state() == QProcess::Running ? QStringLiteral("%1 gave no answer").arg(m_program)
                                                   : QStringLiteral("%1 ended unexpectedly").arg(m_program);
    // A server that answers nonsense is stopped like one that ended.
    m_process.kill();
    m_process.waitForFinished(KillWaitMs);
    return Answer::Lost;
}

QByteArray PageServer::readLine(const RunOptions &options)
{
    const auto stop = [this] {
        m_process.kill();
        m_process.waitForFinished(KillWaitMs);
    };
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (options.cancel && options.cancel->load()) {
            stop();
            throw RunCancelled(QStringLiteral("Cancelled"));
        }
        if (m_process.canReadLine())
            return m_process.readLine().trimmed();
        if (m_process.state() == QProcess::NotRunning)
            return {};
        if (options.timeLimitMs > 0 && clock.elapsed() > options.timeLimitMs) {
            stop();
            const QString message = QStringLiteral("%1 did not finish within %2 seconds and was stopped")
                                        .arg(m_program)
                                        .arg(options.timeLimitMs / 1000.0);
            AppLog().Write(QStringLiteral("[PDF]: ") + message);
            throw TovexError(message);
        }
        m_process.waitForReadyRead(PollMs);
    }
}
