// A stand-in for the desktop's opener (xdg-open), first on PATH while it lives: each start records
// the address it was handed and the descriptors it inherited, so that a test sees what the program
// opens and what it hands on, and no browser or mail program starts.
#pragma once

#include "test_support.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

class FakeDesktopOpener
{
public:
    FakeDesktopOpener() : m_path(qgetenv("PATH"))
    {
        const QString folder = m_folder.path();
        // ls lists the opener's descriptors (its output goes to the listing) and its own (the folder it
        // reads); the listing is renamed into place whole before the address is recorded.
        const auto file = [&folder](const char *name) { return "'" + QFile::encodeName(folder) + '/' + name + "'"; };
        const QByteArray script = "#!/bin/sh\nls -l /proc/self/fd/ > " + file("fds.part") + "\nmv " + file("fds.part") +
                                  ' ' + file("fds") + "\nprintf '%s\\n' \"$*\" >> " + file("opened") + '\n';
        const QString opener = m_folder.filePath(QStringLiteral("xdg-open"));
        writeFileBytes(opener, script);
        m_valid =
            m_folder.isValid() && QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_path);
    }
    ~FakeDesktopOpener() { qputenv("PATH", m_path); }
    FakeDesktopOpener(const FakeDesktopOpener &) = delete;
    FakeDesktopOpener &operator=(const FakeDesktopOpener &) = delete;

    bool valid() const { return m_valid; }

    // The addresses handed to the opener so far, in the order they came.
    QStringList opened() const
    {
        return QString::fromUtf8(readFileBytes(m_folder.filePath(QStringLiteral("opened"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the opener has been handed count addresses; false when it was not by the time.
    bool waitForOpened(qsizetype count, int timeoutMs = 20000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (opened().size() < count && !deadline.hasExpired())
            QThread::msleep(20);
        return opened().size() >= count;
    }
    // What the last opener inherited: its descriptors, each with what it names ("2 /dev/pts/0").
    QStringList inheritedDescriptors() const
    {
        static const QRegularExpression entry(QStringLiteral(" (\\d+) -> (.*)$"));
        static const QRegularExpression ownFolder(QStringLiteral("^/proc/\\d+/fd$"));
        QStringList result;
        const QStringList lines = QString::fromLocal8Bit(readFileBytes(m_folder.filePath(QStringLiteral("fds"))))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = entry.match(line);
            if (match.hasMatch() && !ownFolder.match(match.captured(2)).hasMatch())
                result << match.captured(1) + QLatin1Char(' ') + match.captured(2);
        }
        return result;
    }
    // The numbers of those descriptors alone.
    QStringList inheritedNumbers() const
    {
        QStringList numbers;
        for (const QString &descriptor : inheritedDescriptors())
            numbers << descriptor.section(QLatin1Char(' '), 0, 0);
        return numbers;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_path;
    bool m_valid = false;
};
