#include "common/log.h"

#include "common/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

const TQorLog &disabledLog()
{
    static const TQorLog log{QString()};
    return log;
}

// The current log lives until EndAppLog; readers take it without a lock, so it is never freed
// while the process runs (a closed log is kept aside rather than destroyed).
std::atomic<const TQorLog *> currentLog{nullptr};
std::unique_ptr<TQorLog> ownedLog;
std::unique_ptr<TQorLog> retiredLog;

} // namespace

TQorLog::TQorLog(const QString &filePath) : m_filePath(filePath), m_enabled(!filePath.isEmpty())
{
    if (!m_enabled || QFile::exists(filePath))
        return;
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

void TQorLog::Write(const QString &message) const
{
    writeLine("    ", message);
}

void TQorLog::WriteError(const QString &message) const
{
    writeLine("  ", message);
}

void TQorLog::writeLine(const char *gap, const QString &message) const
{
    if (!m_enabled)
        return;
    // The whole line goes out in one append so lines of several threads never interleave;
    // the file is opened per line and never created again once removed.
    QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    line += gap;
    line += message.toUtf8();
    line += "\r\n";
    const QByteArray path = QFile::encodeName(m_filePath);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    const char *data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    ::close(fd);
}

const TQorLog &AppLog()
{
    const TQorLog *log = currentLog.load(std::memory_order_acquire);
    return log ? *log : disabledLog();
}

void RotateLogFiles(const QString &folder)
{
    const QDir dir(folder);
    for (int n = 10; n >= 1; --n) {
        const QString name = dir.filePath(QStringLiteral("log%1.txt").arg(n));
        if (!QFile::exists(name))
            continue;
        if (n == 10)
            QFile::remove(name);
        else
            QFile::rename(name, dir.filePath(QStringLiteral("log%1.txt").arg(n + 1)));
    }
}

void StartAppLog(const QString &logFolder)
{
    const QString folder = logFolder.isEmpty() ? LogDir() : logFolder;
    QDir().mkpath(folder);
    RotateLogFiles(folder);
    if (!QDir(folder).exists())
        return;
    retiredLog = std::move(ownedLog);
    ownedLog = std::make_unique<TQorLog>(QDir(folder).filePath(QStringLiteral("log1.txt")));
    currentLog.store(ownedLog.get(), std::memory_order_release);
}

void EndAppLog()
{
    currentLog.store(nullptr, std::memory_order_release);
    retiredLog = std::move(ownedLog);
}
