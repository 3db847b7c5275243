/*
 * Answers questions about the user's folders and the machine from Qt's platform queries and from
 * /proc text. Every folder location passes through usableFolder, which turns an unusable one into
 * empty text. The memory figure comes from reading /proc/meminfo whole and picking its MemTotal
 * line with ProcInfoValue.
 */
#include "storage/system_info.h"

#include "common/folders.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

#include <array>
#include <utility>

namespace {

// A platform location as a user folder: cleaned, without a trailing "/"; empty when it is not an
// absolute path or is the root (Qt hands out texts such as "\"\"" for an empty XDG entry).
QString usableFolder(const QString &location)
{
    if (location.isEmpty() || !QDir::isAbsolutePath(location))
        return QString();
    const QString folder = QDir::cleanPath(location);
    // For example, "/home/u/Documents/" comes back as "/home/u/Documents", while "/" or "//"
    // cleans to the root and gives empty text.
    return QDir(folder).isRoot() ? QString() : folder;
}

QByteArray readProcFile(const char *name)
{
    QFile file(QString::fromLatin1(name));
    // /proc files report size 0: read until the end instead of by size.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QByteArray();
    return file.readAll();
}

} // namespace

QString ReadShellFolder(const QString &name)
{
    static constexpr std::array<std::pair<const char *, QStandardPaths::StandardLocation>, 5> folders{{
        {"Personal", QStandardPaths::DocumentsLocation},
        {"Desktop", QStandardPaths::DesktopLocation},
        {"My Pictures", QStandardPaths::PicturesLocation},
        {"My Music", QStandardPaths::MusicLocation},
        {"My Video", QStandardPaths::MoviesLocation},
    }};
    for (const auto &[valueName, location] : folders) {
        if (name.compare(QLatin1String(valueName), Qt::CaseInsensitive) != 0)
            continue;
        const QString folder = usableFolder(QStandardPaths::writableLocation(location));
        // Only the documents folder falls back to home, and home passes the same test, so a root
        // home folder still gives empty text.
        if (folder.isEmpty() && location == QStandardPaths::DocumentsLocation)
            return usableFolder(QDir::homePath());
        return folder;
    }
    return QString();
}

QString GetMyDocumentsDir()
{
    return WithTrailingSlash(ReadShellFolder(QStringLiteral("Personal")));
}

QString GetSystemVersionText()
{
    return QStringLiteral("%1 (%2 %3, %4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture());
}

qint64 GetTotalMemoryMB()
{
    // "MemTotal:       16318112 kB"
    const QString value = ProcInfoValue(readProcFile("/proc/meminfo"), "MemTotal");
    bool ok = false;
    const qint64 kilobytes = value.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    // Shifting by 10 divides by 1024 and drops the rest: 16318112 kB gives 15935 MB. A missing
    // line or a non-number leaves ok false, which gives 0.
    return ok ? kilobytes >> 10 : 0;
}

QString GetSystemLanguageName()
{
    const QLocale locale = QLocale::system();
    // The C locale would otherwise be reported by the name "C", which names no language.
    return locale.language() == QLocale::C ? QString() : QLocale::languageToString(locale.language());
}

QString GetSystemCountryName()
{
    return QLocale::system().nativeTerritoryName();
}

QString ProcInfoValue(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // A colon at index 0 or no colon at all (-1) skips the line, and the value is everything
        // after the first colon only.
        if (colon > 0 && line.left(colon).trimmed() == key)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return QString();
}
