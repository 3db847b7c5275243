/*
 * Runs a page converter as a child process in serve mode and matches its answer lines to numbered
 * requests. The QProcess lives on a private QThread, so its signals and all calls on it run there;
 * callers reach it only through invokeMethod. Start launches it, then blocks until the first
 * output line (the banner, filed as answer 0) gives the page count. Ask numbers each request,
 * queues its write and sleeps on m_answered until readAnswers files the reply under that number.
 * m_mutex guards the answer map, error tail and ended flag, which the process thread and callers
 * share.
 */
#include "engine/import/page_server.h"

#include "common/log.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <chrono>

namespace {

// How often wait wakes without an answer to check the cancel flag and the time limit.
constexpr int PollMs = 50;
constexpr int KillWaitMs = 5000;
// How long a server whose input was closed may take to end by itself.
constexpr int QuitWaitMs = 200;

// Percent-encodes each field so a space or newline inside it cannot split the space-separated,
// newline-ended request line; e.g. {"a b", "c"} gives "a%20b c\n".
QByteArray encodeFields(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &field : fields)
        encoded << field.toUtf8().toPercentEncoding();
    return encoded.join(' ') + '\n';
}

} // namespace

PageServer::PageServer() = default;

std::unique_ptr<PageServer> PageServer::Start(const QString &program, const QString &file, const QString &password,
                                              const RunOptions &options, QString &error)
{
    std::unique_ptr<PageServer> server(new PageServer);
    PageServer *self = server.get();
    self->m_program = QFileInfo(program).fileName();
    self->m_memoryLimitBytes = options.memoryLimitBytes;
    self->m_thread = std::make_unique<QThread>();
    self->m_thread->start();
    // The process has no parent, so it can be moved to m_thread, where its output and finish
    // signals are handled.
    self->m_process = new QProcess;
    QProcess *process = self->m_process;
    process->moveToThread(self->m_thread.get());

    QString startError;
    // Capturing by reference works only because BlockingQueuedConnection keeps this thread waiting
    // until the lambda has run and filled startError.
    QMetaObject::invokeMethod(
        process,
        [&] {
            QObject::connect(process, &QProcess::readyReadStandardOutput, process, [self] { self->readAnswers(); });
            QObject::connect(process, &QProcess::readyReadStandardError, process, [self] { self->readErrors(); });
            // Reads the last output before setting m_ended, so an answer written just before the
            // end is filed before waiters give up.
            QObject::connect(process, &QProcess::finished, process, [self] {
                self->readAnswers();
                self->readErrors();
                const std::lock_guard lock(self->m_mutex);
                self->m_ended = true;
                self->m_answered.notify_all();
            });
            process->setProgram(program);
            QStringList arguments{QStringLiteral("--serve")};
            // The password goes to the standard input, out of the process list.
            if (!password.isEmpty())
                arguments << QStringLiteral("-P") << QStringLiteral("-");
            process->setArguments(arguments << file);
            if (!options.workingFolder.isEmpty())
                process->setWorkingDirectory(options.workingFolder);
            KeepOnlyStandardChannels(*process, [bytes = options.memoryLimitBytes] { LimitAddressSpace(bytes); });
            process->start();
            // On failure, m_ended is set and the early return drops server; its destructor deletes
            // the process.
            if (!process->waitForStarted(-1)) {
                startError = QStringLiteral("cannot start %1: %2").arg(program, process->errorString());
                const std::lock_guard lock(self->m_mutex);
                self->m_ended = true;
                return;
            }
            // Stored atomically because ProcessId may be read from other threads.
            self->m_processId = process->processId();
            if (!password.isEmpty())
                process->write(password.toUtf8() + '\n');
        },
        Qt::BlockingQueuedConnection);
    if (!startError.isEmpty()) {
        error = startError;
        return nullptr;
    }

    // Returns nothing only when the server ended before writing a line; throwIfOutOfMemory then
    // raises only if the error tail shows memory exhaustion.
    const std::optional<QByteArray> banner = self->wait(0, options);
    if (!banner)
        self->throwIfOutOfMemory();
    bool ok = false;
    // E.g. "ready 12" gives 12 pages. "error cannot%20open" gives the error "cannot open".
    // Anything else, including a non-number after "ready ", gives the generic text, and returning
    // null ends the process.
    if (banner && banner->startsWith("ready "))
        self->m_pageCount = banner->mid(6).toInt(&ok);
    if (!ok) {
        error = banner && banner->startsWith("error ")
                    ? QString::fromUtf8(QByteArray::fromPercentEncoding(banner->mid(6)))
                    : QStringLiteral("%1 did not start serving").arg(self->m_program);
        return nullptr;
    }
    return server;
}

// Closing the input gives the server QuitWaitMs to end by itself before it is killed. The process
// is disconnected and deleted on its own thread; then that thread is stopped and joined.
PageServer::~PageServer()
{
    QProcess *process = m_process;
    QMetaObject::invokeMethod(
        process,
        [process] {
            if (process->state() != QProcess::NotRunning) {
                process->closeWriteChannel();
                if (!process->waitForFinished(QuitWaitMs)) {
                    process->kill();
                    process->waitForFinished(KillWaitMs);
                }
            }
            process->disconnect();
            delete process;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

bool PageServer::Running() const
{
    const std::lock_guard lock(m_mutex);
    return !m_ended;
}

void PageServer::readAnswers()
{
    // Only whole lines are taken; a partial line stays buffered until the next readyRead. After
    // the banner, each line must be "<id> <answer>", e.g. "7 ok" files "ok" under 7.
    bool nonsense = false;
    {
        const std::lock_guard lock(m_mutex);
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (!m_bannerRead) {
                m_bannerRead = true;
                m_answers[0] = line;
                continue;
            }
            const qsizetype blank = line.indexOf(' ');
            bool ok = false;
            const quint64 id = line.left(blank).toULongLong(&ok);
            // A line without a space, a non-number id or id 0 (the banner's slot) is nonsense and
            // stops reading.
            if (!ok || blank < 0 || id == 0) {
                nonsense = true;
                break;
            }
            m_answers[id] = line.mid(blank + 1);
        }
    }
    m_answered.notify_all();
    // A server that answers nonsense is stopped like one that ended.
    if (nonsense) {
        // Already on the process thread, so the process is killed directly; its finished handler
        // marks the server ended and wakes waiters.
        m_process->kill();
        m_process->waitForFinished(KillWaitMs);
    }
}

void PageServer::readErrors()
{
    const QByteArray text = m_process->readAllStandardError();
    const std::lock_guard lock(m_mutex);
    KeepErrorTail(m_errorTail, text);
}

void PageServer::throwIfOutOfMemory() const
{
    {
        const std::lock_guard lock(m_mutex);
        // Returns unless a memory limit was set, the server has ended and its error tail reports
        // exhaustion.
        if (m_memoryLimitBytes <= 0 || !m_ended || !ReportsMemoryExhausted(m_errorTail))
            return;
    }
    const QString message = OutOfMemoryMessage(m_program, m_memoryLimitBytes);
    AppLog().Write(QStringLiteral("[PDF]: ") + message);
    throw ToolLimitExceeded(message);
}

void PageServer::kill()
{
    QProcess *process = m_process;
    QMetaObject::invokeMethod(
        process,
        [process] {
            process->kill();
            process->waitForFinished(KillWaitMs);
        },
        Qt::BlockingQueuedConnection);
    // Sets m_ended and wakes waiters itself, whether or not the finished handler has already done
    // so.
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_answered.notify_all();
}

std::optional<QByteArray> PageServer::wait(quint64 id, const RunOptions &options)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Answers are looked up before m_ended, so one filed just before the end is still
        // returned; erasing it means each is returned once.
        if (const auto answer = m_answers.find(id); answer != m_answers.end()) {
            QByteArray line = std::move(answer->second);
            m_answers.erase(answer);
            return line;
        }
        if (m_ended)
            return std::nullopt;
        m_answered.wait_for(lock, std::chrono::milliseconds(PollMs));
        if (options.cancel && options.cancel->load()) {
            // The lock is released before kill, which takes m_mutex itself and waits for the
            // process thread, whose handlers need the mutex.
            lock.unlock();
            kill();
            throw RunCancelled();
        }
        // A limit of 0 or less means no limit; e.g. 90000 ms reads "90 seconds".
        if (options.timeLimitMs > 0 && clock.elapsed() > options.timeLimitMs) {
            lock.unlock();
            kill();
            const QString message = QStringLiteral("%1 did not finish within %2 seconds and was stopped")
                                        .arg(m_program)
                                        .arg(options.timeLimitMs / 1000.0);
            AppLog().Write(QStringLiteral("[PDF]: ") + message);
            throw ToolLimitExceeded(message);
        }
    }
}

PageServer::Answer PageServer::Ask(const QStringList &fields, const RunOptions &options, QString &error)
{
    quint64 id = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_ended) {
            error = QStringLiteral("%1 is no longer running").arg(m_program);
            return Answer::Lost;
        }
        // Numbered under the lock, so concurrent callers get distinct ids 1, 2, 3 and so on.
        id = ++m_lastId;
    }
    QProcess *process = m_process;
    // E.g. id 3 with fields {"page", "5"} sends "3 page 5\n".
    const QByteArray line = QByteArray::number(id) + ' ' + encodeFields(fields);
    QMetaObject::invokeMethod(
        process, [process, line] { process->write(line); }, Qt::QueuedConnection);

    const std::optional<QByteArray> answer = wait(id, options);
    if (answer && *answer == "ok")
        return Answer::Done;
    if (answer && answer->startsWith("error ")) {
        error = QString::fromUtf8(QByteArray::fromPercentEncoding(answer->mid(6)));
        return Answer::Failed;
    }
    if (!answer)
        throwIfOutOfMemory();
    // Any other reply, or none, counts as losing the server: it is killed and later calls return
    // Lost.
    error = answer ? QStringLiteral("%1 gave no answer").arg(m_program)
                   : QStringLiteral("%1 ended unexpectedly").arg(m_program);
    kill();
    return Answer::Lost;
}
