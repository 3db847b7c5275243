/*
 * Resolves the program folder and the per-user folders, each given with one trailing slash; the
 * program folder is whatever SetAppDir stored, or the executable's folder while nothing is stored.
 */
#include "storage/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString withSlash(QString folder)
{
    // An empty folder stays empty rather than becoming "/".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString &appDirValue()
{
    static QString value;
    return value;
}

} // namespace

QString AppDir()
{
    // With nothing stored and no application object, the empty stored value comes back.
    if (appDirValue().isEmpty() && QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return appDirValue();
}

void SetAppDir(const QString &folder)
{
    appDirValue() = withSlash(QDir::cleanPath(folder));
}

QString UserDataDir()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Tovex");
    QDir().mkpath(folder);
    return withSlash(folder);
}

QString LogDir()
{
    return UserDataDir() + QStringLiteral("Log/");
}
