// The processes a benchmark started, found in /proc, so that their memory counts with its own.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

#include <map>

// The processes started under this one, directly or through others (the web engine's zygote starts
// its renderers, a page server its workers), as they stand at this moment.
inline QList<int> DescendantProcesses()
{
    std::map<int, int> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The parent is the second field after the command name, which ends at the last ')'.
        const QByteArray line = stat.readAll();
        parents[pid] = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toInt();
    }
    const int self = int(getpid());
    QList<int> found;
    for (const auto &[pid, parent] : parents) {
        int ancestor = parent;
        for (int depth = 0; depth < 64 && ancestor > 1 && ancestor != self; ++depth)
            ancestor = parents.count(ancestor) ? parents[ancestor] : 0;
        if (ancestor == self)
            found << pid;
    }
    return found;
}

// A memory field of /proc/<process>/status ("VmRSS:", "VmHWM:") in megabytes; 0 when the process
// has gone.
inline double ProcessStatusMegabytes(const QString &process, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
