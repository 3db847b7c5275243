// Watches the processes the test process starts, and theirs, for a secret in their command lines
// or environments, the way any other local user can read them under /proc.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class ProcessWatcher
{
public:
    explicit ProcessWatcher(QByteArray secret)
        : m_secret(std::move(secret)), m_thread([this] {
              while (!m_stop.load())
                  scan();
          })
    {
    }
    ~ProcessWatcher() { stop(); }

    // Ends the watch; safe to call more than once. A watch that saw no child process at all could
    // not have seen a secret either: that fails the test.
    void stop()
    {
        m_stop = true;
        if (!m_thread.joinable())
            return;
        m_thread.join();
        if (programs().isEmpty())
            ADD_FAILURE() << "the process watcher saw no child process: it cannot tell whether a secret leaked";
    }
    // Waits until a descendant running program has been seen, at most timeoutMs.
    bool waitUntilSeen(const QString &program, int timeoutMs = 60000) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (programs().contains(program))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return programs().contains(program);
    }
    // "program: what" for every program seen carrying the secret, sorted.
    QStringList leaks() const
    {
        const std::lock_guard lock(m_mutex);
        QStringList sorted = m_leaks.values();
        sorted.sort();
        return sorted;
    }
    // The program names of every descendant seen.
    QSet<QString> programs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_programs;
    }

private:
    static QByteArray read(const QString &pid, const char *entry)
    {
        QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(entry)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void scan()
    {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QMap<QString, QString> parents;
        for (const QString &pid : pids) {
            bool number = false;
            pid.toInt(&number);
            if (!number)
                continue;
            // "pid (name) state ppid ...": the name may hold blanks and brackets.
            const QByteArray stat = read(pid, "stat");
            const qsizetype end = stat.lastIndexOf(')');
            if (end < 0)
                continue;
            const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
            if (fields.size() > 1)
                parents.insert(pid, QString::fromLatin1(fields[1]));
        }
        const QString self = QString::number(getpid());
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            QString ancestor = it.value();
            int depth = 0;
            while (ancestor != self && parents.contains(ancestor) && ++depth < 64)
                ancestor = parents.value(ancestor);
            if (ancestor != self)
                continue;
            const QByteArray commandLine = read(it.key(), "cmdline");
            const QByteArray environment = read(it.key(), "environ");
            const QString program =
                QString::fromLocal8Bit(commandLine.left(commandLine.indexOf('\0'))).section(QLatin1Char('/'), -1);
            const std::lock_guard lock(m_mutex);
            if (!program.isEmpty())
                m_programs.insert(program);
            if (commandLine.contains(m_secret))
                m_leaks << program + QStringLiteral(": command line");
            if (environment.contains(m_secret))
                m_leaks << program + QStringLiteral(": environment");
        }
    }

    const QByteArray m_secret;
    std::atomic_bool m_stop{false};
    mutable std::mutex m_mutex;
    QSet<QString> m_leaks;
    QSet<QString> m_programs;
    std::thread m_thread;
};
