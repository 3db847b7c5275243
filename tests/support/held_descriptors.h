// Descriptors this test program holds open without close-on-exec, as libraries do (a connected
// socket pair and a file): a started child that lists one of them has inherited it.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

class HeldDescriptors
{
public:
    HeldDescriptors()
    {
        const QByteArray name = QFile::encodeName(m_folder.filePath(QStringLiteral("held")));
        m_file = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
        m_valid = m_folder.isValid() && m_file >= 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, m_sockets) == 0;
    }
    ~HeldDescriptors()
    {
        for (const int fd : {m_file, m_sockets[0], m_sockets[1]})
            if (fd >= 0)
                ::close(fd);
    }
    HeldDescriptors(const HeldDescriptors &) = delete;
    HeldDescriptors &operator=(const HeldDescriptors &) = delete;

    bool valid() const { return m_valid; }
    // What the links under /proc/<pid>/fd/ name for the held descriptors.
    QStringList targets() const
    {
        QStringList result;
        for (const int fd : {m_file, m_sockets[0], m_sockets[1]})
            result << linkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        return result;
    }
    // The descriptor numbers of process pid, each with what it names ("3 socket:[123]").
    static QStringList listOf(qint64 pid)
    {
        const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
        QStringList result;
        for (const QString &fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            result << fd + QLatin1Char(' ') + linkTarget(folder + QLatin1Char('/') + fd);
        return result;
    }
    // What a link names, as it stands ("socket:[123]" stays so).
    static QString linkTarget(const QString &link)
    {
        char target[4096];
        const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
        return size < 0 ? QString() : QFile::decodeName(QByteArray(target, int(size)));
    }

private:
    QTemporaryDir m_folder;
    int m_file = -1;
    int m_sockets[2] = {-1, -1};
    bool m_valid = false;
};
