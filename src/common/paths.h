// Where the program's files live: the read-only program folder, the per-user folders and the work folder.
#pragma once

#include <QString>
#include <QStringList>

// Every folder returned here ends with "/"; every separator is "/". Getters that take `absolute`
// return the location relative to its tree's root when false (for references written into XML and
// for placing files under another root, such as a publishing output folder) and the full path
// when true. All getters may be called from any thread.

// The program folder (shipped data, read-only), with a trailing "/". Set by SetAppDir at start;
// until then the folder of the running executable.
QString AppDir();
void SetAppDir(const QString &folder);

// The per-user data folder for files the program writes about itself (configuration, log,
// templates), with a trailing "/". Created on first use.
QString UserDataDir();
// The log folder: "Log/" in the per-user data folder.
QString LogDir();

// Files the program writes that a Windows installation keeps in its program folder; here they
// live in the per-user data folder, so the program folder stays read-only.
QString ConfigFilePath(); // config.cfg
QString UpdateIniPath();  // update.ini
QString WhatsNewPath();   // whatsnew.xml
QString LangConfigPath(); // langcfg.xml, the viewer language choice copied beside the languages

// This user's private temporary folder (mode 0700, owned by the user), with a trailing "/": a
// folder under QDir::tempPath() named for the user id, so that the fixed names of the work
// folders collide with no other user. Created when missing; when the fixed name is taken by
// something this user does not own, a fresh private folder is made for the rest of the run. Throws
// TovexError when no private folder can be made: the shared folder itself is never used.
QString GetTempDir();
// Replaces the temporary folder (tests, or a caller that needs another root); empty restores it.
void SetTempDir(const QString &folder);

// This user's runtime folder, with a trailing "/": $XDG_RUNTIME_DIR when it is a folder of this
// user closed to everyone else; otherwise "run/" in the per-user data folder, made private. A name
// that no other user can take first. Empty when neither can be had. Needs no application object
// once the application name is set.
QString GetRuntimeDir();

// The session's work root: "TovexTemp/", or its full path under GetTempDir().
QString GetWorkRoot(bool absolute);
// base followed by "files/": the folder of the book inside a work root or an output folder.
QString AppendFilesDir(const QString &base);

// Program-folder locations (absolute = AppDir() + relative value).
QString GetAppTemplatesDir(bool absolute); // the absolute form is in the per-user data folder
QString GetAppBackgroundDir(bool absolute);
QString GetAppLanguagesDir(bool absolute);
QString GetAppFlagsDir(bool absolute);
QString GetAppFrameworkFile(bool absolute);
QString GetAppBookSwf(bool absolute);
QString GetAppPageEditorSwf(bool absolute);
QString GetAppStyleFile(bool absolute);
QString GetAppIndexFile(bool absolute);
QString GetAppExpressInstallFile(bool absolute);
QString GetAppSwfAddressFile(bool absolute);
QString GetAppSwfObjectFile(bool absolute);
QString GetAppFlipbookAppDir(bool absolute);
// The PDF library the viewer draws sharp zoom with, put there by scripts/vendor-viewer-packages.sh.
QString GetAppPdfjsDir(bool absolute);
// The player stub of the executable outputs, "TovexPlayer.exe", and the icon "Ico.ico" appended to
// them: both built into the program folder itself (they are made by the build, not shipped in res/).
QString GetAppPlayerStub(bool absolute);
QString GetAppIconFile(bool absolute);
// Relative "mobile/" (its place under an output's files folder); absolute AppDir() + "res/files/mobile/".
QString GetAppMobileDir(bool absolute);

// Work-files-folder locations of the session's work folder (absolute = GetWorkRoot(true) + "files/" +
// relative value). TWorkFolder::Files() + the relative value names one in another work folder.
QString GetResDir(bool absolute);
QString GetPagesDir(bool absolute);
QString GetThumbnailsDir(bool absolute);
QString GetLogoDir(bool absolute);
QString GetBackgroundDir(bool absolute);
QString GetOtherDir(bool absolute);
QString GetSoundsDir(bool absolute);
QString GetJsDir(bool absolute);
QString GetLanguagesDir(bool absolute);
QString GetFlagsDir(bool absolute);
QString GetDownloadsDir(bool absolute);
QString GetMobileResDir(bool absolute);
QString GetMobileDir(bool absolute);
QString GetMobileIndexFile(bool absolute);
QString GetFrameworkFile(bool absolute);
QString GetTocFile(bool absolute);
QString GetSearchFile(bool absolute);
QString GetMagFile(bool absolute);
QString GetStyleFile(bool absolute);
QString GetExpressInstallFile(bool absolute);
QString GetSwfAddressFile(bool absolute);
QString GetSwfObjectFile(bool absolute);

// The folders of the work folder's layout relative to the work root ("files/", "files/js/", ...),
// each after its parent.
QStringList WorkFolderLayout();

// Work-root locations of the session's work folder (absolute = GetWorkRoot(true) + relative value);
// TWorkFolder::Root(true) + the relative value in another work folder.
QString GetHtmlDir(bool absolute);
QString GetBookSwf(bool absolute);
QString GetPageEditorSwf(bool absolute);
QString GetIndexFile(bool absolute);

// The name of book page n's search-engine page (n from 1) in the published book's html folder.
QString SearchPageName(int n);

// A path as a reference for XML and HTML: unchanged when it is absolute (HasDrive), otherwise
// with every backslash turned into "/".
QString PathToUrl(const QString &path);
// A reference back into a path: backslashes (from references written on Windows) become "/".
QString UrlToPath(const QString &text);

// A work folder: a root under GetTempDir() with the layout above below it, where a book's files
// live while it is made. The session's is the default, "TovexTemp/"; a batch run works in one of its
// own, which it hands to whatever builds paths in it. A plain value, usable from any thread.
class TWorkFolder
{
public:
    TWorkFolder() = default;
    // A root named name under GetTempDir(); a name written the Windows way still names one folder.
    explicit TWorkFolder(const QString &name);

    // The root with a trailing "/": its name, or its full path under GetTempDir().
    QString Root(bool absolute) const;
    // The full path of the book's folder, "files/", in the root.
    QString Files() const;

    // The file a reference of the book names (an element's source, a video's preview, a page's
    // print or text file): a relative reference below Files(), an absolute one as it stands,
    // backslashes turned into "/"; empty for an empty reference.
    QString FilePath(const QString &reference) const;
    // FilePath of reference when that file lies inside this work folder, links followed; otherwise
    // empty, with a log line naming the reference. The book's files are copied into the work
    // folder when they are placed, so a file elsewhere comes from a crafted project and is never
    // read for the book nor published.
    QString BookFilePath(const QString &reference) const;

private:
    QString m_name = QStringLiteral("TovexTemp/");
};

// TWorkFolder().FilePath and TWorkFolder().BookFilePath: a reference in the session's work folder.
QString WorkFilePath(const QString &reference);
QString BookFilePath(const QString &reference);
