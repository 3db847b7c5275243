/*
 * Checks how the program's paths are built. Each getter takes a flag: false gives a relative form,
 * and true joins a base onto it, either the program folder (AppDir) or the session work root
 * inside the temporary folder. TWorkFolder gives a second work root beside the session one. The
 * file also covers converting paths to URLs and back, the rules GetTempDir keeps for its private
 * per-user folder, and seeding templates into the user data folder. The PathLayout fixture pins
 * the program folder to "/App" and the temporary folder to "/T" so the expected strings are fixed;
 * the TempDir tests use the real system temporary folder instead.
 */
#include "common/paths.h"

#include "common/error.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fixed program folder and temporary folder, restored afterwards.
class PathLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current program folder is kept so TearDown can put it back for later tests.
        m_appDir = AppDir();
        SetAppDir(QStringLiteral("/App"));
        SetTempDir(QStringLiteral("/T"));
    }
    void TearDown() override
    {
        SetTempDir(QString());
        SetAppDir(m_appDir);
    }

private:
    QString m_appDir;
};

// One row of the getter table: a name for the failure trace, the getter, and its expected relative
// and absolute results.
struct GetterCase
{
    const char *name;
    QString (*getter)(bool);
    const char *relative;
    const char *absolute;
};

// The rows fall into three groups: program resources under "/App/", session files under the work
// root's "files/" folder, and items directly under the work root. For example, GetResDir(true) is
// "/T/" + "TovexTemp/" + "files/" + "res/". The absolute form is not always the base plus the
// relative form: GetAppMobileDir gives "mobile/" but "/App/res/files/mobile/". The logo,
// background and other getters share "res/other/".
const GetterCase getterCases[] = {
    {"GetAppBackgroundDir", GetAppBackgroundDir, "res/background/", "/App/res/background/"},
    {"GetAppLanguagesDir", GetAppLanguagesDir, "res/languages/", "/App/res/languages/"},
    {"GetAppFlagsDir", GetAppFlagsDir, "res/flags/", "/App/res/flags/"},
    {"GetAppFrameworkFile", GetAppFrameworkFile, "res/other/framework.swf", "/App/res/other/framework.swf"},
    {"GetAppBookSwf", GetAppBookSwf, "res/files/book.swf", "/App/res/files/book.swf"},
    {"GetAppPageEditorSwf", GetAppPageEditorSwf, "res/other/PageEditor.swf", "/App/res/other/PageEditor.swf"},
    {"GetAppStyleFile", GetAppStyleFile, "res/other/style.swf", "/App/res/other/style.swf"},
    {"GetAppIndexFile", GetAppIndexFile, "res/files/index.html", "/App/res/files/index.html"},
    {"GetAppExpressInstallFile", GetAppExpressInstallFile, "res/files/js/expressInstall.swf",
     "/App/res/files/js/expressInstall.swf"},
    {"GetAppSwfAddressFile", GetAppSwfAddressFile, "res/files/js/swfaddress.js", "/App/res/files/js/swfaddress.js"},
    {"GetAppSwfObjectFile", GetAppSwfObjectFile, "res/files/js/swfobject.js", "/App/res/files/js/swfobject.js"},
    {"GetAppFlipbookAppDir", GetAppFlipbookAppDir, "res/files/flipbook.app/", "/App/res/files/flipbook.app/"},
    {"GetAppPlayerStub", GetAppPlayerStub, "TovexPlayer.exe", "/App/TovexPlayer.exe"},
    {"GetAppIconFile", GetAppIconFile, "Ico.ico", "/App/Ico.ico"},
    {"GetAppMobileDir", GetAppMobileDir, "mobile/", "/App/res/files/mobile/"},

    {"GetResDir", GetResDir, "res/", "/T/TovexTemp/files/res/"},
    {"GetPagesDir", GetPagesDir, "res/pages/", "/T/TovexTemp/files/res/pages/"},
    {"GetThumbnailsDir", GetThumbnailsDir, "res/thumbnails/", "/T/TovexTemp/files/res/thumbnails/"},
    {"GetLogoDir", GetLogoDir, "res/other/", "/T/TovexTemp/files/res/other/"},
    {"GetBackgroundDir", GetBackgroundDir, "res/other/", "/T/TovexTemp/files/res/other/"},
    {"GetOtherDir", GetOtherDir, "res/other/", "/T/TovexTemp/files/res/other/"},
    {"GetSoundsDir", GetSoundsDir, "res/sounds/", "/T/TovexTemp/files/res/sounds/"},
    {"GetJsDir", GetJsDir, "js/", "/T/TovexTemp/files/js/"},
    {"GetLanguagesDir", GetLanguagesDir, "res/languages/", "/T/TovexTemp/files/res/languages/"},
    {"GetFlagsDir", GetFlagsDir, "res/flags/", "/T/TovexTemp/files/res/flags/"},
    {"GetDownloadsDir", GetDownloadsDir, "res/downloads/", "/T/TovexTemp/files/res/downloads/"},
    {"GetMobileResDir", GetMobileResDir, "res/mobile/", "/T/TovexTemp/files/res/mobile/"},
    {"GetMobileDir", GetMobileDir, "mobile/", "/T/TovexTemp/files/mobile/"},
    {"GetMobileIndexFile", GetMobileIndexFile, "mobile/index.html", "/T/TovexTemp/files/mobile/index.html"},
    {"GetFrameworkFile", GetFrameworkFile, "framework.swf", "/T/TovexTemp/files/framework.swf"},
    {"GetTocFile", GetTocFile, "res/other/toc.xml", "/T/TovexTemp/files/res/other/toc.xml"},
    {"GetSearchFile", GetSearchFile, "res/other/search.txt", "/T/TovexTemp/files/res/other/search.txt"},
    {"GetMagFile", GetMagFile, "mag.xml", "/T/TovexTemp/files/mag.xml"},
    {"GetStyleFile", GetStyleFile, "res/other/style.swf", "/T/TovexTemp/files/res/other/style.swf"},
    {"GetExpressInstallFile", GetExpressInstallFile, "js/expressInstall.swf",
     "/T/TovexTemp/files/js/expressInstall.swf"},
    {"GetSwfAddressFile", GetSwfAddressFile, "js/swfaddress.js", "/T/TovexTemp/files/js/swfaddress.js"},
    {"GetSwfObjectFile", GetSwfObjectFile, "js/swfobject.js", "/T/TovexTemp/files/js/swfobject.js"},

    {"GetHtmlDir", GetHtmlDir, "html/", "/T/TovexTemp/html/"},
    {"GetBookSwf", GetBookSwf, "files/book.swf", "/T/TovexTemp/files/book.swf"},
    {"GetPageEditorSwf", GetPageEditorSwf, "PageEditor.swf", "/T/TovexTemp/PageEditor.swf"},
    {"GetIndexFile", GetIndexFile, "index.html", "/T/TovexTemp/index.html"},
    {"GetWorkRoot", GetWorkRoot, "TovexTemp/", "/T/TovexTemp/"},
};

} // namespace

TEST_F(PathLayout, EveryGetterGivesItsRelativeAndAbsoluteForm)
{
    // The trace carries each getter's name, so a failure names the getter whose result is wrong.
    for (const GetterCase &c : getterCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.getter(false), QString::fromLatin1(c.relative));
        EXPECT_EQ(c.getter(true), QString::fromLatin1(c.absolute));
    }
}

TEST_F(PathLayout, AWorkFolderOfItsOwnHoldsTheLayoutAndLeavesTheSessionsAlone)
{
    // Three spellings of the folder name: with a slash, bare, and with a backslash. All must come
    // out as "TovexBatchTemp/".
    for (const char *name : {"TovexBatchTemp/", "TovexBatchTemp", "TovexBatchTemp\\"}) {
        SCOPED_TRACE(name);
        const TWorkFolder batch(QString::fromLatin1(name));
        EXPECT_EQ(batch.Root(false), QStringLiteral("TovexBatchTemp/"));
        // Files() is the absolute "files/" folder of this work root. Appending a getter's relative
        // form gives the same file inside it: "/T/TovexBatchTemp/files/" + "res/other/toc.xml".
        EXPECT_EQ(batch.Files() + GetTocFile(false), QStringLiteral("/T/TovexBatchTemp/files/res/other/toc.xml"));
        EXPECT_EQ(batch.Root(true) + GetIndexFile(false), QStringLiteral("/T/TovexBatchTemp/index.html"));
        // FilePath turns backslashes into slashes and places the result under Files().
        EXPECT_EQ(batch.FilePath(QStringLiteral("res\\pages\\a.jpg")),
                  QStringLiteral("/T/TovexBatchTemp/files/res/pages/a.jpg"));
        // Making a separate work folder must not change the session getters or the program-folder
        // getters.
        EXPECT_EQ(GetWorkRoot(false), QStringLiteral("TovexTemp/"));
        EXPECT_EQ(GetTocFile(true), QStringLiteral("/T/TovexTemp/files/res/other/toc.xml"));
        EXPECT_EQ(GetAppBookSwf(true), QStringLiteral("/App/res/files/book.swf"));
    }
    // A work folder made with no name is the session work root itself.
    EXPECT_EQ(TWorkFolder().Root(true), GetWorkRoot(true));

    // A book's files are taken from its own work folder only.
    const TWorkFolder batch(QStringLiteral("TovexBatchTemp"));
    const QString own = QStringLiteral("/T/TovexBatchTemp/files/res/pages/a.jpg");
    const QString session = QStringLiteral("/T/TovexTemp/files/res/pages/a.jpg");
    // BookFilePath keeps an absolute path inside its own files folder and resolves a relative one
    // against that folder. It returns an empty string for a path in another work root. The free
    // BookFilePath applies the same rule to the session work root, so each root refuses the
    // other's files.
    EXPECT_EQ(batch.BookFilePath(own), own);
    EXPECT_EQ(batch.BookFilePath(QStringLiteral("res/pages/a.jpg")), own);
    EXPECT_EQ(batch.BookFilePath(session), QString());
    EXPECT_EQ(BookFilePath(session), session);
    EXPECT_EQ(BookFilePath(own), QString());
}

TEST_F(PathLayout, AppendFilesDirAddsTheFilesFolder)
{
    // AppendFilesDir adds "files/" to the given folder. With no folder the result is the relative
    // "files/", so adding "book.swf" matches GetBookSwf(false).
    EXPECT_EQ(AppendFilesDir(QStringLiteral("/out/book/")), QStringLiteral("/out/book/files/"));
    EXPECT_EQ(AppendFilesDir(QString()) + QStringLiteral("book.swf"), GetBookSwf(false));
}

TEST(PathReferences, PathToUrlAndBack)
{
    struct Case
    {
        const char *path;
        const char *url;
    };
    // Only relative paths have their backslashes turned into slashes. A path with a drive letter,
    // a network share path starting with two backslashes, and an absolute Unix path all come back
    // unchanged, and an empty path stays empty.
    const Case cases[] = {
        {"res\\pages\\1.swf", "res/pages/1.swf"}, {"res/pages/1.swf", "res/pages/1.swf"},
        {"C:\\x\\y.jpg", "C:\\x\\y.jpg"},         {"\\\\srv\\share\\a.jpg", "\\\\srv\\share\\a.jpg"},
        {"/home/u/a.jpg", "/home/u/a.jpg"},       {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathToUrl(QString::fromLatin1(c.path)), QString::fromLatin1(c.url));
    }
    // UrlToPath gives forward slashes whichever separator it is given.
    EXPECT_EQ(UrlToPath(QStringLiteral("res/pages/1.swf")), QStringLiteral("res/pages/1.swf"));
    EXPECT_EQ(UrlToPath(QStringLiteral("res\\pages\\1.swf")), QStringLiteral("res/pages/1.swf"));
}

// Uses the real temporary folder. The folder must end in '/' and lie under the cleaned system
// temporary path. It must be a real folder owned by this user with mode exactly 0700, and the
// session work root is "TovexTemp/" inside it.
TEST(TempDir, IsAPrivateFolderOfThisUserUnderTheSystemTemporaryFolder)
{
    const QString temp = GetTempDir();
    ASSERT_TRUE(temp.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(temp.startsWith(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/'))) << temp.toStdString();
    struct stat info
    {
    };
    // lstat looks at the name itself, so a symbolic link standing at the name would not pass as a
    // folder.
    ASSERT_EQ(::lstat(QFile::encodeName(temp).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(GetWorkRoot(true), temp + QStringLiteral("TovexTemp/"));
}

TEST(TempDir, NarrowsWideRightsAndIsMadeAgainWhenRemoved)
{
    const QString temp = GetTempDir();
    // Widens the folder to 0755. The next call must return the same path with read and execute for
    // other users removed again.
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0755), 0);
    EXPECT_EQ(GetTempDir(), temp);
    EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadOther | QFile::ExeOther), QFile::Permissions());

    // A removed folder must be made again at the same path.
    ASSERT_TRUE(QDir(temp).removeRecursively());
    EXPECT_EQ(GetTempDir(), temp);
    EXPECT_TRUE(QFileInfo(temp).isDir());
}

TEST(TempDir, DoesNotUseALinkPlacedAtItsName)
{
    const QString temp = GetTempDir();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir(temp).removeRecursively());
    // Puts a link at the folder's own name (the path without its trailing slash) pointing to
    // another folder.
    ASSERT_TRUE(QFile::link(elsewhere.path(), temp.chopped(1)));

    const QString chosen = GetTempDir();
    // GetTempDir must pick a different path rather than follow the link. That path must not be a
    // link and must not be readable by group or others, nothing may be written into the link's
    // target, and the next call must return the same choice.
    EXPECT_NE(chosen, temp);
    EXPECT_FALSE(QFileInfo(chosen.chopped(1)).isSymLink());
    EXPECT_EQ(QFileInfo(chosen).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(GetTempDir(), chosen);

    // Removes the link so that later tests are not affected by it.
    QFile::remove(temp.chopped(1));
}

TEST(TempDir, IsNeverTheSharedFolderNorARelativeOneWhenNoPrivateOneCanBeMade)
{
    // A system temporary folder in which no folder can be made: a file, or a folder that does not
    // exist, named absolutely or relative to the current folder.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString blocked = folder.filePath(QStringLiteral("not-a-folder"));
    writeFileBytes(blocked, "x");
    // Each case gives a TMPDIR value and the absolute location the error message must name. A
    // relative TMPDIR is reported resolved against the current folder.
    const struct
    {
        const char *what;
        QString tmpdir;
        QString named; // what the message names
    } cases[] = {
        {"a file", blocked, blocked},
        {"a missing folder", folder.filePath(QStringLiteral("missing")), folder.filePath(QStringLiteral("missing"))},
        {"a missing folder named relatively", QStringLiteral("missing/tmp"),
         folder.filePath(QStringLiteral("missing/tmp"))},
    };
    // TMPDIR and the current folder are saved for restoring. The null check tells an unset TMPDIR
    // from one set to an empty value, so the original state is restored exactly.
    const QByteArray before = qgetenv("TMPDIR");
    const QString current = QDir::currentPath();
    // The current folder is set to the test folder, so anything made relative to it would show in
    // the listing checked below.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("TMPDIR", QFile::encodeName(c.tmpdir));
        QString message;
        QString chosen;
        try {
            chosen = GetTempDir();
        } catch (const TovexError &e) {
            message = e.message();
        }
        // The throw stops the assignment, so no folder is handed back.
        EXPECT_EQ(chosen, QString());
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("No private temporary folder"))) << message.toStdString();
        // The test folder must hold only the blocking file. No fallback folder is made relative to
        // the current folder.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("not-a-folder")})
            << "nothing is made in the current folder";
    }
    QDir::setCurrent(current);
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
    // With the real TMPDIR back, a later call finds a private folder under the system temporary
    // path again.
    EXPECT_TRUE(GetTempDir().startsWith(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/')));
}

TEST(UserFiles, TemplatesAreSeededFromTheProgramFolderIntoTheUserDataFolder)
{
    QTemporaryDir app;
    ASSERT_TRUE(app.isValid());
    const QString previous = AppDir();
    SetAppDir(app.path());
    // Places one template in the program folder's "res/templates/".
    writeFileBytes(app.path() + QStringLiteral("/res/templates/temp_book.xml"), "<book/>");

    // The absolute form is the user data folder's "res/templates/", and asking for it copies the
    // program's templates there. The relative form stays "res/templates/", and the configuration
    // file also lives under the user data folder.
    const QString templates = GetAppTemplatesDir(true);
    EXPECT_EQ(templates, UserDataDir() + QStringLiteral("res/templates/"));
    EXPECT_EQ(readFileBytes(templates + QStringLiteral("temp_book.xml")), QByteArray("<book/>"));
    EXPECT_EQ(GetAppTemplatesDir(false), QStringLiteral("res/templates/"));
    EXPECT_TRUE(ConfigFilePath().startsWith(UserDataDir()));
    SetAppDir(previous);
}
