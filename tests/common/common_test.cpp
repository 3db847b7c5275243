/*
 * Tests the common helpers: copying, deleting and listing folders, including read-only entries,
 * blocking files and symbolic links; path text helpers; file kinds by name and by content; the
 * text routines; colour byte swaps; box fitting; INI reading; version text; and autorun files. The
 * Folders fixture gives each test a temporary folder and tracks every folder whose rights a test
 * changed, so that TearDown can give them back before the folder is removed. Tests that depend on
 * permissions first check permissionsApply and skip when the process ignores them.
 */
#include "common/error.h"
#include "common/file_kinds.h"
#include "common/fitting.h"
#include "common/folders.h"
#include "common/program_files.h"
#include "common/text_routines.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <unistd.h>

namespace {

// Permissions do not stop the superuser, so read-only failure paths only show for other users.
class Folders : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Without this step, QTemporaryDir could not remove folders whose write or search rights a
    // test removed.
    void TearDown() override
    {
        // Give back rights a test took away so the temporary folder can go.
        for (const QString &path : m_lockedFolders)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A trailing slash in relative is kept, as the "src/" and "tree/" cases need.
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    void write(const QString &relative, const QByteArray &bytes) const { writeFileBytes(path(relative), bytes); }
    QByteArray read(const QString &relative) const { return readFileBytes(path(relative)); }
    // The path is recorded before its rights change, so TearDown restores it even if a later
    // assertion fails.
    void lock(const QString &relative, QFile::Permissions rights)
    {
        m_lockedFolders << path(relative);
        QFile::setPermissions(path(relative), rights);
    }

    QTemporaryDir m_dir;
    QStringList m_lockedFolders;
};

} // namespace

// CopyFolder leaves an existing target file alone (a.txt stays "changed") but still adds
// subfolders and hidden files; CopyFolderOverwrite replaces it.
TEST_F(Folders, CopyFolderKeepsExistingTargetFilesAndOverwriteReplacesThem)
{
    write("src/a.txt", "new");
    write("src/sub/b.txt", "new b");
    write("src/.hidden", "h");
    write("dst/a.txt", "changed");

    EXPECT_TRUE(CopyFolder(path("src"), path("dst")));
    EXPECT_EQ(read("dst/a.txt"), QByteArray("changed"));
    EXPECT_EQ(read("dst/sub/b.txt"), QByteArray("new b"));
    EXPECT_EQ(read("dst/.hidden"), QByteArray("h"));

    EXPECT_TRUE(CopyFolderOverwrite(path("src"), path("dst")));
    EXPECT_EQ(read("dst/a.txt"), QByteArray("new"));
}

// The content of "src/" goes directly into the target, and the missing parents out/deep are
// created.
TEST_F(Folders, CopyFolderWithTrailingSlashOnSourceOnlyPutsSubfoldersUnderTarget)
{
    write("src/sub/x.txt", "x");
    EXPECT_TRUE(CopyFolder(path("src/"), path("out/deep/target")));
    EXPECT_EQ(read("out/deep/target/sub/x.txt"), QByteArray("x"));
}

TEST_F(Folders, CopyFolderCopiesTheContentOfReadOnlySubfoldersAndFiles)
{
    write("src/ro/x.txt", "x");
    // x.txt becomes read-only, and src/ro keeps read and search rights but loses write.
    QFile::setPermissions(path("src/ro/x.txt"), QFile::ReadOwner);
    lock("src/ro", QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(CopyFolder(path("src"), path("dst")));
    EXPECT_EQ(read("dst/ro/x.txt"), QByteArray("x"));
    // The copy of a read-only folder is still ours to fill and to replace files in.
    write("src/ro2/y.txt", "y");
    EXPECT_TRUE(CopyFolderOverwrite(path("src"), path("dst")));
}

// A missing source throws before anything is created at the target.
TEST_F(Folders, CopyFolderOfAMissingSourceThrows)
{
    EXPECT_THROW(CopyFolder(path("missing"), path("dst")), TovexError);
    EXPECT_FALSE(QFileInfo::exists(path("dst")));
}

TEST_F(Folders, CopyFolderReportsFilesItCouldNotCopy)
{
    write("src/a.txt", "a");
    write("src/sub/b.txt", "b");
    // A file where the subfolder has to go: nothing can be copied into it.
    write("dst/sub", "in the way");
    // The blocking file makes the copy report false, but the other files are still copied.
    EXPECT_FALSE(CopyFolder(path("src"), path("dst")));
    EXPECT_EQ(read("dst/a.txt"), QByteArray("a")) << "the rest is still copied";

    // A folder where a file has to go cannot be overwritten.
    write("dst2/a.txt/inner", "i");
    EXPECT_FALSE(CopyFolderOverwrite(path("src"), path("dst2")));
    // After the overwrite fails on a.txt, the copy still goes on to the subfolder.
    EXPECT_EQ(read("dst2/sub/b.txt"), QByteArray("b"));
}

TEST_F(Folders, CopyFolderReportsAnUnreadableSubfolder)
{
    if (!permissionsApply())
        GTEST_SKIP() << "file permissions do not apply to this process";
    write("src/closed/x.txt", "x");
    write("src/open.txt", "o");
    // No rights at all, so the subfolder cannot be listed; the copy reports false but still copies
    // open.txt.
    lock("src/closed", QFile::Permissions());
    EXPECT_FALSE(CopyFolder(path("src"), path("dst")));
    EXPECT_EQ(read("dst/open.txt"), QByteArray("o"));
}

TEST_F(Folders, CopyFolderNeverFollowsLinksOutOfTheTree)
{
    write("outside/secret.txt", "secret");
    write("src/inside.txt", "inside");
    ASSERT_TRUE(QFile::link(path("outside"), path("src/dirlink")));
    ASSERT_TRUE(QFile::link(path("outside/secret.txt"), path("src/filelink")));
    ASSERT_TRUE(QFile::link(path("src/inside.txt"), path("src/innerlink")));

    // Links that lead out of the source are skipped. A link to a file inside it is copied as a
    // plain file holding the target's bytes.
    EXPECT_TRUE(CopyFolder(path("src"), path("dst")));
    EXPECT_FALSE(QFileInfo::exists(path("dst/dirlink")));
    EXPECT_FALSE(QFileInfo::exists(path("dst/filelink")));
    EXPECT_EQ(read("dst/innerlink"), QByteArray("inside"));
    EXPECT_FALSE(QFileInfo(path("dst/innerlink")).isSymLink());
}

// The target lies inside the source; the copy takes a.txt once and does not descend into its own
// copy again.
TEST_F(Folders, CopyFolderIntoItsOwnSubfolderEnds)
{
    write("src/a.txt", "a");
    EXPECT_TRUE(CopyFolder(path("src"), path("src/copy")));
    EXPECT_EQ(read("src/copy/a.txt"), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(path("src/copy/copy")));
}

// Read-only files, and a folder without write rights, are still deleted, and a trailing slash is
// accepted. Deleting a folder that is already gone counts as success.
TEST_F(Folders, DeleteFolderRemovesReadOnlyEntriesAndAcceptsAMissingFolder)
{
    write("tree/a.txt", "a");
    write("tree/ro/b.txt", "b");
    QFile::setPermissions(path("tree/a.txt"), QFile::ReadOwner);
    QFile::setPermissions(path("tree/ro/b.txt"), QFile::ReadOwner);
    lock("tree/ro", QFile::ReadOwner | QFile::ExeOwner);

    EXPECT_TRUE(DeleteFolder(path("tree/")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    EXPECT_TRUE(DeleteFolder(path("tree")));
}

TEST_F(Folders, DeleteFolderRemovesLinksWithoutFollowingThem)
{
    write("outside/keep.txt", "keep");
    write("tree/a.txt", "a");
    ASSERT_TRUE(QFile::link(path("outside"), path("tree/dirlink")));
    ASSERT_TRUE(QFile::link(path("outside/keep.txt"), path("tree/filelink")));
    ASSERT_TRUE(QFile::link(path("outside"), path("treelink")));

    EXPECT_TRUE(DeleteFolder(path("tree")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    // Deleting a link to a folder removes the link itself, and never the folder it points to.
    EXPECT_TRUE(DeleteFolder(path("treelink")));
    EXPECT_FALSE(QFileInfo(path("treelink")).isSymLink());
    EXPECT_EQ(read("outside/keep.txt"), QByteArray("keep"));
}

TEST_F(Folders, DeleteFolderReportsAFolderThatStays)
{
    write("file.txt", "not a folder");
    // A plain file is not a folder: the call reports false and leaves the file in place.
    EXPECT_FALSE(DeleteFolder(path("file.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("file.txt")));

    if (!permissionsApply())
        GTEST_SKIP() << "file permissions do not apply to this process";
    write("parent/tree/a.txt", "a");
    // With the parent read-only, tree cannot be removed from it, so the delete must report false.
    lock("parent", QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(DeleteFolder(path("parent/tree")));
}

// A missing folder counts as empty, and entries whose names start with a dot, whether folders or
// files, are ignored.
TEST_F(Folders, IsFolderEmptyIgnoresDotEntries)
{
    EXPECT_TRUE(IsFolderEmpty(path("missing")));
    QDir().mkpath(path("f/.svn"));
    write("f/.keep", "");
    EXPECT_TRUE(IsFolderEmpty(path("f")));
    write("f/x", "");
    EXPECT_FALSE(IsFolderEmpty(path("f")));
}

TEST_F(Folders, ListSubfoldersNamesSubfoldersOnlyAndKeepsTheListForAMissingFolder)
{
    for (const char *name : {"b", "a", ".svn", ".hidden"})
        QDir().mkpath(path(QStringLiteral("f/") + QLatin1String(name)));
    write("f/file.txt", "");
    QStringList list{QStringLiteral("old")};
    // A missing folder leaves the list untouched; otherwise the list is replaced, not extended.
    ListSubfolders(path("missing"), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("old")});
    ListSubfolders(path("f"), list);
    // Only subfolders are listed, sorted; .hidden stays in the result while .svn is left out.
    EXPECT_EQ(list, (QStringList{QStringLiteral(".hidden"), QStringLiteral("a"), QStringLiteral("b")}));
}

// GetParentFolder keeps the trailing slash and gives an empty text when there is no slash.
// RemovePrefix is case-sensitive and removes text only at the start. HasDrive accepts drive
// letters, server-and-share paths and Unix absolute paths; it rejects relative paths, a bare
// server, three leading backslashes, a digit before the colon and the empty text.
TEST(PathTexts, PartsPrefixesAndDrives)
{
    EXPECT_EQ(GetParentFolder(QStringLiteral("/a/b/")), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentFolder(QStringLiteral("/a/b.txt")), QStringLiteral("/a/"));
    EXPECT_EQ(GetParentFolder(QStringLiteral("b")), QString());
    EXPECT_EQ(GetFolderName(QStringLiteral("/a/b/")), QStringLiteral("b"));
    EXPECT_EQ(GetFolderName(QStringLiteral("/a/b")), QStringLiteral("b"));

    EXPECT_EQ(RemovePrefix(QStringLiteral("/t/TovexTemp/files/a.jpg"), QStringLiteral("/t/TovexTemp/")),
              QStringLiteral("files/a.jpg"));
    EXPECT_EQ(RemovePrefix(QStringLiteral("/x/t/a.jpg"), QStringLiteral("/t/")), QStringLiteral("/x/t/a.jpg"));
    EXPECT_EQ(RemovePrefix(QStringLiteral("/T/a"), QStringLiteral("/t/")), QStringLiteral("/T/a"));

    for (const char *yes : {"C:\\a", "c:", "\\\\srv\\share\\a.jpg", "//srv/share", "/home/a"})
        EXPECT_TRUE(HasDrive(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"res\\a", "a/b", "\\\\srv", "\\\\\\a", "1:", ""})
        EXPECT_FALSE(HasDrive(QString::fromLatin1(no))) << no;
}

// Extensions match in any case, and only the last path part counts, so "dir.png/a" is no image.
// TIF files are not images by name.
TEST(FileKinds, ByExtension)
{
    struct Case
    {
        const char *name;
        bool swf, video, image;
    };
    const Case cases[] = {
        {"a.PNG", false, false, true}, {"a.jpeg", false, false, true}, {"x/a.Gif", false, false, true},
        {"a.bmp", false, false, true}, {"a.tif", false, false, false}, {"a.SWF", true, false, false},
        {"a.mp4", false, true, false}, {"a.MOV", false, true, false},  {"a.f4v", false, true, false},
        {"a.flv", false, true, false}, {"a", false, false, false},     {"dir.png/a", false, false, false},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(IsSwfFile(name), c.swf) << c.name;
        EXPECT_EQ(IsVideoFileExt(name), c.video) << c.name;
        EXPECT_EQ(IsImageFile(name, true), c.image) << c.name;
    }
}

TEST(FileKinds, ImageByContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        QByteArray head;
        bool image;
    };
    // Each case writes only these leading bytes. The first nine heads must count as images; the
    // last four, among them a one-byte file and an empty file, must not.
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF", 3), true},
        {QByteArray("\x89PNG"), true},
        {QByteArray("GIF89a"), true},
        {QByteArray("BM.."), true},
        {QByteArray("II*\0", 4), true},
        {QByteArray("8BPS"), true},
        {QByteArray("\x0A\x05", 2), true},
        {QByteArray("\x59\xA6", 2), true},
        {QByteArray("\x01\xDA", 2), true},
        {QByteArray("MM"), false},
        {QByteArray("<?xml"), false},
        {QByteArray("B"), false},
        {QByteArray(), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString file = dir.filePath(QStringLiteral("f%1.dat").arg(n++));
        writeFileBytes(file, c.head);
        EXPECT_EQ(IsImageFile(file, false), c.image) << c.head.toHex().constData();
    }
    // Excluded kinds are decided by name alone: the file is not even read.
    EXPECT_FALSE(IsImageFile(dir.filePath(QStringLiteral("missing.swf")), false));
    EXPECT_FALSE(IsImageFile(dir.filePath(QStringLiteral("missing")), false));
    // A file with an unknown extension must be read, so a missing one throws.
    EXPECT_THROW(IsImageFile(dir.filePath(QStringLiteral("missing.dat")), false), TovexError);
}

// The scheme must be exactly lower-case http or https.
TEST(FileKinds, HttpUrls)
{
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("http://a")));
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("https://a")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("HTTP://a")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("ftp://a")));
}

// Empty pieces at the start or in the middle are dropped, but one trailing empty piece is kept:
// "a..b." gives a, b and "". Empty text gives one empty piece, matching is case-sensitive, and an
// empty delimiter leaves the text whole.
TEST(TextRoutines, SplitString)
{
    struct Case
    {
        const char *text;
        const char *delimiter;
        QStringList pieces;
    };
    const Case cases[] = {
        {"a..b.", ".", {"a", "b", ""}},
        {".a", ".", {"a"}},
        {"a.", ".", {"a", ""}},
        {"", ".", {""}},
        {"a", ".", {"a"}},
        {"1--2--", "--", {"1", "2", ""}},
        {"aXbxc", "x", {"aXb", "c"}},
        {"abc", "", {"abc"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitString(QString::fromLatin1(c.text), QString::fromLatin1(c.delimiter)), c.pieces) << c.text;
}

TEST(TextRoutines, TryParseInt)
{
    int value = 7;
    // The whole int range parses, the lowest value included, and a leading plus sign is accepted.
    EXPECT_TRUE(TryParseInt(QStringLiteral("-2147483648"), value));
    EXPECT_EQ(value, -2147483647 - 1);
    EXPECT_TRUE(TryParseInt(QStringLiteral("+12"), value));
    EXPECT_EQ(value, 12);
    for (const char *bad : {"", "2147483648", "1.5", "12a", "0x10", "a"}) {
        // value is reset before each bad case, so the check proves that a failed parse leaves it
        // untouched. Out-of-range text such as 2147483648 fails too.
        value = 7;
        EXPECT_FALSE(TryParseInt(QString::fromLatin1(bad), value)) << bad;
        EXPECT_EQ(value, 7);
    }
}

TEST(TextRoutines, CompareVersions)
{
    struct Case
    {
        const char *a;
        const char *b;
        int result;
    };
    // Results are 0 for equal, 1 when a is newer and 2 when b is newer. Parts are compared as
    // numbers, even beyond 64 bits (1.10 is after 1.9), and missing trailing zeros, leading zeros
    // and surrounding spaces make no difference. A plain version is newer than the same one with a
    // suffix.
    const Case cases[] = {
        {"2.0.0", "2.0.1", 2},
        {"", "1.0", 2},
        {"  ", "", 2},
        {"1.0", "   ", 1},
        {"1.2", "1.2", 0},
        {"1.10", "1.9", 1},
        {"2.0", "1.10", 1},
        {"2.0.10", "2.1.0", 2},
        {"2.0", "2.0.0", 0},
        {"2.0.1", "2.0", 1},
        {" 1.2 ", "1.2", 0},
        {"01.2", "1.02", 0},
        {"1.0", "1.0beta", 1},
        {"1.0a", "1.0b", 2},
        {"abc", "1.0", 2},
        {"abc", "abc", 0},
        {"99999999999999999999.1", "99999999999999999999.0", 1},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(CompareVersions(a, b), c.result) << c.a << " vs " << c.b;
        // Swapping the sides must turn 1 into 2 and 2 into 1, hence 3 - result. Blank sides are
        // left out because "  " against "" gives 2 even though neither is newer.
        if (c.result != 0 && !a.trimmed().isEmpty() && !b.trimmed().isEmpty()) {
            EXPECT_EQ(CompareVersions(b, a), 3 - c.result) << c.b << " vs " << c.a;
        }
    }
}

TEST(TextRoutines, CompareStringItemsOrdersNumbersByValue)
{
    const QStringList list{QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("b"), QStringLiteral("a"),
                           QStringLiteral("10")};
    // Items are compared by their index in the list; the two "10" entries at 1 and 4 compare
    // equal.
    EXPECT_EQ(CompareStringItems(list, 0, 1), 1);
    EXPECT_EQ(CompareStringItems(list, 1, 0), -1);
    EXPECT_EQ(CompareStringItems(list, 1, 4), 0);
    EXPECT_EQ(CompareStringItems(list, 3, 2), -1);
    // The sort comparison puts "2" before "10" by value.
    EXPECT_EQ(NumericSortCompare(list, 0, 1), -1);
}

TEST(TextRoutines, NumericSortIsAStrictWeakOrderingOnMixedLists)
{
    QStringList list;
    // The fixed seed keeps the 300-item list the same on every run; it holds duplicates, an empty
    // text, and mixed case and numbers.
    std::mt19937 random(7);
    const char *texts[] = {"b", "a", "B", "-3", "10", "2", "x1", "", "007", "2"};
    for (int n = 0; n < 300; ++n)
        list << QString::fromLatin1(texts[random() % std::size(texts)]);
    // Irreflexive, asymmetric and consistent for every pair the sort may meet.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(NumericSortCompare(list, i, i), 0);
        for (int j = 0; j < 30; ++j)
            EXPECT_EQ(NumericSortCompare(list, i, j), -NumericSortCompare(list, j, i));
    }
    NumericSort(list);
    for (int i = 0; i + 1 < list.size(); ++i)
        EXPECT_LE(NumericSortCompare(list, i, i + 1), 0) << i;
    EXPECT_EQ(list.first(), QStringLiteral("-3"));
    const QStringList numbersFirst{QStringLiteral("-3"), QStringLiteral("2"), QStringLiteral("007"),
                                   QStringLiteral("10")};
    QStringList distinct;
    for (const QString &item : list)
        if (distinct.isEmpty() || distinct.last() != item)
            distinct << item;
    // Neighbouring duplicates are collapsed so the first four distinct items are the numbers by
    // value: -3, 2, 007 (that is 7), then 10, ahead of all text.
    EXPECT_EQ(distinct.mid(0, 4), numbersFirst);
}

TEST(TextRoutines, DecimalSeparatorsFollowTheLocale)
{
    const QLocale previous;
    // Under German the comma is the decimal sign. The previous default is restored so later tests
    // see it again.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(DotToLocaleDecimal(QStringLiteral("1.5")), QStringLiteral("1,5"));
    EXPECT_EQ(LocaleDecimalToDot(QStringLiteral("1,5")), QStringLiteral("1.5"));
    QLocale::setDefault(previous);
    // NormalizeFloat removes the rounding noise of 0.1 + 0.2, so even exact equality with 0.3
    // holds.
    EXPECT_DOUBLE_EQ(NormalizeFloat(0.1 + 0.2), 0.3);
    EXPECT_EQ(NormalizeFloat(0.1 + 0.2), 0.3);
}

TEST(TextRoutines, GuidTextHasTheRegistryForm)
{
    const QString guid = NewGuidString();
    // Braces, upper-case hexadecimal and groups of 8-4-4-4-12 digits; a second call must give a
    // different text.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")).match(guid).hasMatch())
        << guid.toStdString();
    EXPECT_NE(NewGuidString(), guid);
}

TEST(TextRoutines, ReplaceAll)
{
    // Inserted text is not searched again, so each of the three a's becomes aa and the result has
    // six. Matching is case-sensitive, and an empty search text changes nothing.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("{T}x{t}"), QStringLiteral("{T}"), QStringLiteral("1")),
              QStringLiteral("1x{t}"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(Colours, SwapRedAndBlueAndClearTheTopByte)
{
    // Bytes 0 and 2 change places and the top byte is cleared, so swapping twice gives the value
    // back when the top byte was already zero.
    EXPECT_EQ(BgrToRgb(0x00112233u), 0x00332211u);
    EXPECT_EQ(RgbToBgr(0xFF112233u), 0x00332211u);
    EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x00ABCDEFu)), 0x00ABCDEFu);
}

TEST(Fitting, FitSizeInBox)
{
    struct Case
    {
        int cw, ch, bw, bh;
        QRect placement;
    };
    // The content is scaled to fit while keeping its shape, then centred. For example, 400x300 in
    // 200x200 scales by 0.5 to 200x150, with top (200-150)/2 = 25. A zero content side fills the
    // whole box, and a zero box gives an empty rectangle.
    const Case cases[] = {
        {400, 300, 200, 200, QRect(0, 25, 200, 150)},
        {300, 400, 200, 200, QRect(25, 0, 150, 200)},
        {100, 100, 200, 100, QRect(50, 0, 100, 100)},
        // Halves go to the even neighbour: left 66.5 -> 66, left 1.5 -> 2, height 2.5 -> 2, top 3.5 -> 4.
        {2, 3, 200, 101, QRect(66, 0, 67, 101)},
        {1, 1, 4, 1, QRect(2, 0, 1, 1)},
        {2, 1, 5, 9, QRect(0, 4, 5, 2)},
        {5, 1, 10, 3, QRect(0, 0, 10, 2)},
        {1, 5, 5, 10, QRect(2, 0, 2, 10)},
        {0, 300, 200, 100, QRect(0, 0, 200, 100)},
        {400, 0, 200, 100, QRect(0, 0, 200, 100)},
        {0, 0, 200, 100, QRect(0, 0, 200, 100)},
        {400, 300, 0, 0, QRect(0, 0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitSizeInBox(c.cw, c.ch, c.bw, c.bh), c.placement)
            << c.cw << "x" << c.ch << " in " << c.bw << "x" << c.bh;
    EXPECT_TRUE(ContentIsWider(400, 300, 200, 200));
    EXPECT_FALSE(ContentIsWider(200, 200, 400, 300));
}

TEST(Fitting, FitControlToPanelLeavesAOnePixelMargin)
{
    // FitControlToPanel needs only width, height and setGeometry, so this small struct is enough
    // to watch the placement it chooses.
    struct Widget
    {
        QRect geometry{1, 2, 3, 4};
        int w = 0, h = 0;
        int width() const { return w; }
        int height() const { return h; }
        void setGeometry(const QRect &r) { geometry = r; }
    };
    Widget panel{QRect(), 402, 302};
    Widget control;
    FitControlToPanel(&panel, &control, 800, 400);
    // Within the 1-pixel margin the panel leaves 400x300. 800x400 shrinks to 400x200, with top 1 +
    // (300-200)/2 = 51.
    EXPECT_EQ(control.geometry, QRect(1, 51, 400, 200));
    FitControlToPanel(&panel, &control, 100, 300);
    // 100x300 already fits, so it keeps its size and is centred: left 1 + (400-100)/2 = 151.
    EXPECT_EQ(control.geometry, QRect(151, 1, 100, 300));
    FitControlToPanel(&panel, &control, 0, 300);
    // A zero width leaves the control where it was; FitControlToBox does the same with a zero
    // width.
    EXPECT_EQ(control.geometry, QRect(151, 1, 100, 300));
    FitControlToBox(400, 300, &control, 0, 100);
    EXPECT_EQ(control.geometry, QRect(151, 1, 100, 300));
    EXPECT_EQ(FitControlRect(10, 10, 3, 7), QRect(1, 4, 10, 4));
}

TEST(ProgramFiles, ReadIniString)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("update.ini"));
    // CRLF line ends, a comment line and a second section with the same key, so the lookup must
    // keep to the right section.
    writeFileBytes(ini, "; comment\r\n[Other]\r\nversion=0.1\r\n[Update]\r\n Version = 2.1.0 \r\n"
                        "url=\"http://h/a,b%20c\"\r\n");
    QString value;
    // Section and key match in any case, and spaces around the value are trimmed.
    ReadIniString(ini, QStringLiteral("update"), QStringLiteral("version"), value, QStringLiteral("d"));
    EXPECT_EQ(value, QStringLiteral("2.1.0"));
    ReadIniString(ini, QStringLiteral("Update"), QStringLiteral("url"), value, QStringLiteral("d"));
    // Surrounding quotes are removed, but the comma and the percent escape inside stay as written.
    EXPECT_EQ(value, QStringLiteral("http://h/a,b%20c"));
    ReadIniString(ini, QStringLiteral("Update"), QStringLiteral("missing"), value, QStringLiteral("d"));
    EXPECT_EQ(value, QStringLiteral("d"));
    // A missing key or a missing file gives the default value.
    ReadIniString(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("Update"), QStringLiteral("version"), value,
                  QStringLiteral("none"));
    EXPECT_EQ(value, QStringLiteral("none"));
}

TEST(ProgramFiles, FileVersionTextIsTheBuildsVersionForOurProgramOnly)
{
    const QString self = QCoreApplication::applicationFilePath();
    // With true the text is the build's version; with false ".0" is appended. Other programs and
    // missing files give an empty text.
    EXPECT_EQ(GetFileVersionText(self, true), QStringLiteral(TOVEX_VERSION));
    EXPECT_EQ(GetFileVersionText(self, false), QStringLiteral(TOVEX_VERSION ".0"));
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/sh"), true), QString());
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/no/such/file"), false), QString());
}

TEST(ProgramFiles, CreateAutorunFilesWritesTheIconAndThreeLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    writeFileBytes(folder + QStringLiteral("source.ico"), "icon");
    // Only the file name of a Windows-style path goes into open=, and the icon is copied to
    // ico.ico beside autorun.inf.
    CreateAutorunFiles(folder, QStringLiteral("D:\\out\\book.exe"), folder + QStringLiteral("source.ico"));
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("autorun.inf")),
              QByteArray("[autorun]\r\nopen=book.exe\r\nicon=ico.ico\r\n"));
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("ico.ico")), QByteArray("icon"));

    // A missing icon source does not stop the call from rewriting autorun.inf with the new program
    // name.
    CreateAutorunFiles(folder, QStringLiteral("/out/other.exe"), folder + QStringLiteral("missing.ico"));
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("autorun.inf")),
              QByteArray("[autorun]\r\nopen=other.exe\r\nicon=ico.ico\r\n"));

    // A target folder that does not exist makes the call throw.
    EXPECT_THROW(CreateAutorunFiles(folder + QStringLiteral("missing/"), QStringLiteral("a.exe"), QString()),
                 TovexError);
}
