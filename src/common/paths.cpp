/*
 * Builds every path the program uses from three roots: the program folder (AppDir), the per-user
 * data folder (UserDataDir) and the private temporary folder (GetTempDir), below which TWorkFolder
 * places a work root and its "files/" folder. Each getter taking `absolute` returns only its
 * relative tail when false and prefixes the matching root when true. The temporary folder is
 * resolved again on every call, in this order: the override from SetTempDir, the fallback
 * remembered for this run, the fixed per-user folder, then a fresh mkdtemp folder. Every absolute
 * work-folder getter passes through that resolution, so it can take the mutex, create folders or
 * throw TovexError.
 */
#include "common/paths.h"

#include "common/error.h"

#include "common/folders.h"
#include "common/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The layout's process-wide values. The program folder is set once at start; the others change
// rarely (tests) and are read by workers through every work-folder getter, so they are read and
// written under the mutex.
struct LayoutState
{
    // Only resolveTempDir and SetTempDir lock this mutex; AppDir and SetAppDir read and write
    // appDir without it.
    QMutex mutex;
    QString appDir;
    QString tempDirOverride;
    QString tempDirFallback; // the private folder chosen for this run when the fixed name could not be used
};

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// no getter can see the state before it exists.
LayoutState &layout()
{
    static LayoutState state;
    return state;
}

// True when path is a real folder (not a link) owned by this user and closed to everyone else.
// A folder of ours with wider rights is narrowed when narrow is set, and refused otherwise.
bool isPrivateFolder(const QString &path, bool narrow = true)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {
    };
    // lstat does not follow links, so a symlink, even one to a private folder, fails the S_ISDIR
    // test. A folder owned by another uid is refused outright.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // No group or other permission bits set, for example mode 0700 or 0500, means already private.
    if ((info.st_mode & 077) == 0)
        return true;
    // A folder of ours with mode 0755 becomes 0700 and counts as private only if chmod succeeds;
    // with narrow false it is refused unchanged.
    return narrow && ::chmod(native.constData(), 0700) == 0;
}

QString makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing name is not an error here; it is left to isPrivateFolder, so a name already
    // taken by another user or by a link gives an empty result.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(path) ? path : QString();
}

// The system's temporary folder, always absolute. Qt names no folder (an empty path) when TMPDIR
// names one that does not exist; that is said here, naming it, rather than working relative to the
// current folder.
QString systemTempDir()
{
    const QString system = QDir::tempPath();
    if (!system.isEmpty())
        return WithTrailingSlash(QDir::cleanPath(system));
    // TMPDIR is resolved against the current folder only to name it in the message; nothing is
    // created there.
    const QString named = QDir::cleanPath(QDir::current().absoluteFilePath(qEnvironmentVariable("TMPDIR")));
    throw TovexError(QStringLiteral("No private temporary folder can be made in %1 (the folder does not exist). Set "
                                    "TMPDIR to a folder that exists and can be written.")
                         .arg(QDir::toNativeSeparators(named)));
}

QString resolveTempDir()
{
    // The lock is held through folder creation too, so two threads that both find no folder cannot
    // each make their own mkdtemp folder.
    QMutexLocker lock(&layout().mutex);
    if (!layout().tempDirOverride.isEmpty())
        return layout().tempDirOverride;
    const QString system = systemTempDir();
    // The remembered fallback is reused only while it still lies under the current system folder
    // and is still private. After TMPDIR changes, a new folder is chosen.
    if (!layout().tempDirFallback.isEmpty() && layout().tempDirFallback.startsWith(system) &&
        isPrivateFolder(layout().tempDirFallback))
        return layout().tempDirFallback;
    // system already ends with "/", so uid 1000 under /tmp gives "/tmp/tovex-1000".
    const QString fixed = system + QStringLiteral("tovex-%1").arg(::getuid());
    if (!makePrivateFolder(fixed).isEmpty())
        return WithTrailingSlash(fixed);
    // The fixed name belongs to someone else (or is a link): take a fresh private folder instead
    // of writing into a place another user controls.
    QByteArray pattern = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
    // mkdtemp replaces the six X characters in pattern in place and creates the folder with mode
    // 0700, so the name it writes back is the folder that was made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        // Never the shared folder itself: there other users could read and replace our files.
        throw TovexError(QStringLiteral("No private temporary folder can be made in %1 (%2). Check that the folder "
                                        "exists and can be written, or set TMPDIR to one that can.")
                             .arg(QDir::toNativeSeparators(system), QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Remembered so later calls return the same folder instead of making a new one for each path.
    layout().tempDirFallback = WithTrailingSlash(QFile::decodeName(pattern));
    return layout().tempDirFallback;
}

QString workFiles(const QString &relative, bool absolute)
{
    // With the default work folder an absolute value is GetTempDir() + "TovexTemp/files/" +
    // relative.
    return absolute ? TWorkFolder().Files() + relative : relative;
}

QString workRoot(const QString &relative, bool absolute)
{
    // Unlike workFiles, relative here is below the work root itself, not below "files/".
    return absolute ? GetWorkRoot(true) + relative : relative;
}

QString appFile(const QString &relative, bool absolute)
{
    return absolute ? AppDir() + relative : relative;
}

QString userDataFile(const QString &name)
{
    return UserDataDir() + name;
}

} // namespace

QString AppDir()
{
    // Nothing is cached: until SetAppDir runs, each call asks the application object again. With
    // neither set, the result is empty and "absolute" program paths come out relative.
    if (layout().appDir.isEmpty() && QCoreApplication::instance())
        return WithTrailingSlash(QCoreApplication::applicationDirPath());
    return layout().appDir;
}

void SetAppDir(const QString &folder)
{
    // cleanPath runs before the slash is added, so "/opt/a/../b" is stored as "/opt/b/".
    layout().appDir = WithTrailingSlash(QDir::cleanPath(folder));
}

QString UserDataDir()
{
    // The folder is created on every call; the home-based name is used only when Qt reports no
    // writable location.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Tovex");
    QDir().mkpath(folder);
    return WithTrailingSlash(folder);
}

QString LogDir()
{
    return UserDataDir() + QStringLiteral("Log/");
}

QString ConfigFilePath()
{
    return userDataFile(QStringLiteral("config.cfg"));
}

QString UpdateIniPath()
{
    return userDataFile(QStringLiteral("update.ini"));
}

QString WhatsNewPath()
{
    return userDataFile(QStringLiteral("whatsnew.xml"));
}

QString LangConfigPath()
{
    return userDataFile(QStringLiteral("langcfg.xml"));
}

QString GetTempDir()
{
    return resolveTempDir();
}

QString GetRuntimeDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // narrow is false here: a session folder with wider rights is refused, never chmod'ed, since
    // it is not this program's to change.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, false))
        return WithTrailingSlash(QDir::cleanPath(runtime));
    // Without a runtime folder of the session: one of our own in this user's data folder, where no
    // other user can make the name first.
    const QString own = makePrivateFolder(UserDataDir() + QStringLiteral("run"));
    return own.isEmpty() ? QString() : WithTrailingSlash(own);
}

void SetTempDir(const QString &folder)
{
    QMutexLocker lock(&layout().mutex);
    // The override is stored as given, cleaned and with a slash added, and is returned later
    // without being checked or created.
    layout().tempDirOverride = folder.isEmpty() ? QString() : WithTrailingSlash(QDir::cleanPath(folder));
}

// Backslashes are turned into "/" before the trailing slash is added, so "Batch\One" becomes
// "Batch/One/".
TWorkFolder::TWorkFolder(const QString &name)
    : m_name(WithTrailingSlash(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))))
{
}

QString TWorkFolder::Root(bool absolute) const
{
    // Each absolute call resolves the temporary folder again, so it may throw.
    return absolute ? GetTempDir() + m_name : m_name;
}

QString TWorkFolder::Files() const
{
    return AppendFilesDir(Root(true));
}

QString TWorkFolder::FilePath(const QString &reference) const
{
    if (reference.isEmpty())
        return reference;
    const QString path = UrlToPath(reference);
    // A relative reference such as "res/pages/p1.jpg" becomes Files() + "res/pages/p1.jpg"; an
    // absolute path is returned unchanged.
    return HasDrive(path) ? path : Files() + path;
}

QString TWorkFolder::BookFilePath(const QString &reference) const
{
    const QString path = FilePath(reference);
    // The containment test is against the whole root, not only "files/", so a file elsewhere in
    // the root is accepted.
    if (path.isEmpty() || IsInsideFolder(path, Root(true), true))
        return path;
    AppLog().Write(QStringLiteral("[Book]: %1 lies outside the work folder and is not used").arg(reference));
    return QString();
}

QString GetWorkRoot(bool absolute)
{
    return TWorkFolder().Root(absolute);
}

QString AppendFilesDir(const QString &base)
{
    return base + QStringLiteral("files/");
}

QString GetAppTemplatesDir(bool absolute)
{
    const QString relative = QStringLiteral("res/templates/");
    if (!absolute)
        return relative;
    // The settings dialog writes its templates here, so the folder is the user's, seeded once from
    // the templates shipped with the program.
    const QString folder = UserDataDir() + relative;
    // Seeding happens only while the folder is missing, so shipped templates added later are never
    // copied into an existing user folder.
    if (!QDir(folder).exists()) {
        const QString shipped = AppDir() + relative;
        if (QDir(shipped).exists())
            CopyFolder(shipped, folder);
        else
            QDir().mkpath(folder);
    }
    return folder;
}

QString GetAppBackgroundDir(bool absolute)
{
    return appFile(QStringLiteral("res/background/"), absolute);
}
QString GetAppLanguagesDir(bool absolute)
{
    return appFile(QStringLiteral("res/languages/"), absolute);
}
QString GetAppFlagsDir(bool absolute)
{
    return appFile(QStringLiteral("res/flags/"), absolute);
}
QString GetAppFrameworkFile(bool absolute)
{
    return appFile(QStringLiteral("res/other/framework.swf"), absolute);
}
QString GetAppBookSwf(bool absolute)
{
    return appFile(QStringLiteral("res/files/book.swf"), absolute);
}
QString GetAppPageEditorSwf(bool absolute)
{
    return appFile(QStringLiteral("res/other/PageEditor.swf"), absolute);
}
QString GetAppStyleFile(bool absolute)
{
    return appFile(QStringLiteral("res/other/style.swf"), absolute);
}
QString GetAppIndexFile(bool absolute)
{
    return appFile(QStringLiteral("res/files/index.html"), absolute);
}
QString GetAppExpressInstallFile(bool absolute)
{
    return appFile(QStringLiteral("res/files/js/expressInstall.swf"), absolute);
}
QString GetAppSwfAddressFile(bool absolute)
{
    return appFile(QStringLiteral("res/files/js/swfaddress.js"), absolute);
}
QString GetAppSwfObjectFile(bool absolute)
{
    return appFile(QStringLiteral("res/files/js/swfobject.js"), absolute);
}
QString GetAppFlipbookAppDir(bool absolute)
{
    return appFile(QStringLiteral("res/files/flipbook.app/"), absolute);
}
QString GetAppPdfjsDir(bool absolute)
{
    return appFile(QStringLiteral("res/pdfjs/"), absolute);
}
QString GetAppPlayerStub(bool absolute)
{
    return appFile(QStringLiteral("TovexPlayer.exe"), absolute);
}
QString GetAppIconFile(bool absolute)
{
    return appFile(QStringLiteral("Ico.ico"), absolute);
}

QString GetAppMobileDir(bool absolute)
{
    // The two forms differ in shape: the relative form is the folder's place in an output, the
    // absolute form the shipped source under res/files/.
    return absolute ? AppDir() + QStringLiteral("res/files/mobile/") : QStringLiteral("mobile/");
}

QString GetResDir(bool absolute)
{
    return workFiles(QStringLiteral("res/"), absolute);
}
QString GetPagesDir(bool absolute)
{
    return workFiles(QStringLiteral("res/pages/"), absolute);
}
QString GetThumbnailsDir(bool absolute)
{
    return workFiles(QStringLiteral("res/thumbnails/"), absolute);
}
QString GetLogoDir(bool absolute)
{
    // The logo and background folders are both the "other" folder.
    return GetOtherDir(absolute);
}
QString GetBackgroundDir(bool absolute)
{
    return GetOtherDir(absolute);
}
QString GetOtherDir(bool absolute)
{
    return workFiles(QStringLiteral("res/other/"), absolute);
}
QString GetSoundsDir(bool absolute)
{
    return workFiles(QStringLiteral("res/sounds/"), absolute);
}
QString GetJsDir(bool absolute)
{
    return workFiles(QStringLiteral("js/"), absolute);
}
QString GetLanguagesDir(bool absolute)
{
    return workFiles(QStringLiteral("res/languages/"), absolute);
}
QString GetFlagsDir(bool absolute)
{
    return workFiles(QStringLiteral("res/flags/"), absolute);
}
QString GetDownloadsDir(bool absolute)
{
    return workFiles(QStringLiteral("res/downloads/"), absolute);
}
QString GetMobileResDir(bool absolute)
{
    return workFiles(QStringLiteral("res/mobile/"), absolute);
}
QString GetMobileDir(bool absolute)
{
    return workFiles(QStringLiteral("mobile/"), absolute);
}
QString GetMobileIndexFile(bool absolute)
{
    return GetMobileDir(absolute) + QStringLiteral("index.html");
}
QString GetFrameworkFile(bool absolute)
{
    return workFiles(QStringLiteral("framework.swf"), absolute);
}
QString GetTocFile(bool absolute)
{
    return workFiles(QStringLiteral("res/other/toc.xml"), absolute);
}
QString GetSearchFile(bool absolute)
{
    return workFiles(QStringLiteral("res/other/search.txt"), absolute);
}
QString GetMagFile(bool absolute)
{
    return workFiles(QStringLiteral("mag.xml"), absolute);
}
QString GetStyleFile(bool absolute)
{
    return workFiles(QStringLiteral("res/other/style.swf"), absolute);
}
QString GetExpressInstallFile(bool absolute)
{
    return workFiles(QStringLiteral("js/expressInstall.swf"), absolute);
}
QString GetSwfAddressFile(bool absolute)
{
    return workFiles(QStringLiteral("js/swfaddress.js"), absolute);
}
QString GetSwfObjectFile(bool absolute)
{
    return workFiles(QStringLiteral("js/swfobject.js"), absolute);
}

QString GetHtmlDir(bool absolute)
{
    return workRoot(QStringLiteral("html/"), absolute);
}
QString GetBookSwf(bool absolute)
{
    // This is "files/book.swf" below the work root.
    return workRoot(AppendFilesDir(QString()) + QStringLiteral("book.swf"), absolute);
}
QString GetPageEditorSwf(bool absolute)
{
    return workRoot(QStringLiteral("PageEditor.swf"), absolute);
}
QString GetIndexFile(bool absolute)
{
    return workRoot(QStringLiteral("index.html"), absolute);
}

QString SearchPageName(int n)
{
    return QStringLiteral("page_%1.html").arg(n);
}

QString PathToUrl(const QString &path)
{
    // An absolute path keeps any backslashes it has; only relative references are normalized.
    if (HasDrive(path))
        return path;
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString UrlToPath(const QString &text)
{
    return QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QStringList WorkFolderLayout()
{
    // Each entry is prefixed with "files/", for example "files/res/pages/". The list order puts
    // "files/res/" before the folders inside it.
    const QString files = AppendFilesDir(QString());
    QStringList folders{files};
    for (const QString &folder : {GetJsDir(false), GetResDir(false), GetMobileResDir(false), GetMobileDir(false),
                                  GetDownloadsDir(false), GetFlagsDir(false), GetOtherDir(false), GetPagesDir(false),
                                  GetThumbnailsDir(false), GetSoundsDir(false), GetLanguagesDir(false)})
        folders.append(files + folder);
    return folders;
}

QString WorkFilePath(const QString &reference)
{
    // A default TWorkFolder, so the reference is resolved in the session's "TovexTemp/" root.
    return TWorkFolder().FilePath(reference);
}

QString BookFilePath(const QString &reference)
{
    return TWorkFolder().BookFilePath(reference);
}
