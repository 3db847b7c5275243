/*
 * Gives portable forms of Windows-style program-file services: reading one value from an INI file,
 * the version text of the program's own executables, the program icon copied to a file, and an
 * autorun.inf with its icon for an output folder. The version text is the build's TOVEX_VERSION
 * constant, not data read from the file; the file only decides whether any text is returned. Icons
 * are looked up as "Ico.ico" beside the executable and then in the program folder.
 */
#include "common/program_files.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVersionNumber>

#include <algorithm>

namespace {

QString unquoted(QString text)
{
    // Surrounding spaces go first, then one matching pair of quotes, so "  'a b' " gives "a b"
    // while "\"x'" stays unchanged.
    text = text.trimmed();
    if (text.size() >= 2 && (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))) &&
        text.endsWith(text.at(0)))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool isOwnExecutable(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return false;
    // Files are compared by canonical path, so a link to the running program or to a
    // program-folder tool still counts as its own.
    const QString canonical = info.canonicalFilePath();
    if (QCoreApplication::instance() &&
        canonical == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return true;
    // The other programs of the build (tools, player stub) sit in the program folder beside it.
    return info.isExecutable() && info.canonicalPath() == QFileInfo(AppDir()).canonicalFilePath();
}

} // namespace

void ReadIniString(const QString &file, const QString &section, const QString &key, QString &value,
                   const QString &defaultValue)
{
    value = defaultValue;
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    bool inSection = false;
    while (!ini.atEnd()) {
        const QString line = QString::fromUtf8(ini.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // The name is taken between '[' and the first ']' and compared case-insensitively; a
            // header with no ']' leaves every following key outside any section.
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Lines starting with ';' are comments, and keys outside the wanted section are skipped.
        if (!inSection || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first matching key wins; lines without '=' or starting with it are skipped. If no
        // key matches, value keeps defaultValue.
        if (equals > 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            value = unquoted(line.mid(equals + 1));
            return;
        }
    }
}

QString GetFileVersionText(const QString &file, bool threeParts)
{
    if (!isOwnExecutable(file))
        return QString();
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(TOVEX_VERSION));
    QString text =
        QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
    if (!threeParts)
        text += QStringLiteral(".%1").arg(version.segmentCount() > 3 ? version.segmentAt(3) : 0);
    return text;
}

bool ExtractIconToFile(const QString &executable, const QString &iconFile)
{
    const QFileInfo program(executable);
    // The executable's own folder is tried before the program folder, and the first Ico.ico found
    // is copied.
    for (const QString &folder : {program.absolutePath() + QLatin1Char('/'), AppDir()}) {
        const QString icon = folder + QStringLiteral("Ico.ico");
        if (QFileInfo(icon).isFile())
            return CopyFileOverwrite(icon, iconFile);
    }
    return false;
}

void CreateAutorunFiles(const QString &folder, const QString &executable, const QString &iconFile)
{
    const QString icon = folder + QStringLiteral("ico.ico");
    // Without the given icon file, the program's own icon is used; failure there leaves the folder
    // without ico.ico and is not reported.
    if (QFileInfo(iconFile).isFile()) {
        CopyFileOverwrite(iconFile, icon);
    } else {
        ExtractIconToFile(QCoreApplication::applicationFilePath(), icon);
    }

    // The name after the last separator of either kind, so a path written on Windows works too.
    const QString name = executable.mid(
        std::max(executable.lastIndexOf(QLatin1Char('/')), executable.lastIndexOf(QLatin1Char('\\'))) + 1);
    // QSaveFile writes to a temporary file and replaces autorun.inf only on commit, so a failed
    // write leaves no partial file.
    QSaveFile autorun(folder + QStringLiteral("autorun.inf"));
    const QByteArray text = "[autorun]\r\nopen=" + name.toLocal8Bit() + "\r\nicon=ico.ico\r\n";
    if (!autorun.open(QIODevice::WriteOnly) || autorun.write(text) != text.size() || !autorun.commit())
        throw TovexError(QStringLiteral("Cannot write %1: %2")
                             .arg(QDir::toNativeSeparators(autorun.fileName()), autorun.errorString()));
}
