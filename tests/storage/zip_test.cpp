/*
 * Tests the archive routines of storage/zip.h on real archives: zipping folders and unzipping them
 * back, adding files into existing archives, flattening entries, reading archives written on
 * Windows, and refusing archives that reach outside the target, unpack too much, are damaged or
 * are cancelled. Archives the routines would not write are built entry by entry with libzip
 * through writeRawArchive, or byte by byte with HandMadeZip. Results are read back through
 * readArchive or compared as folder contents. Each test gets a fresh temporary folder from the
 * ZipTest fixture and builds its archives and targets there.
 */
#include "storage/zip.h"

#include "hand_made_zip.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

namespace {

// One entry for writeRawArchive. A name ending in '/' makes a folder entry whose content is
// ignored; otherwise content is the file's bytes, or the link's target when symlink is set.
struct RawEntry
{
    QByteArray name; // as stored
    QByteArray content;
    bool symlink = false;
    // Passed as the add flags, so it tells libzip which encoding the stored name is in;
    // ZIP_FL_ENC_CP437 writes it without the UTF-8 flag.
    zip_flags_t encoding = ZIP_FL_ENC_UTF_8;
};

// Writes an archive entry by entry with libzip, names as given, for archives our routines would never
// write (hostile names, links, names from Windows).
void writeRawArchive(const QString &path, const QList<RawEntry> &entries)
{
    int code = 0;
    // ZIP_TRUNCATE discards any archive already at path, so each call starts from an empty
    // archive.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const RawEntry &e : entries) {
        // With 0 as the last argument libzip neither frees nor copies the buffer and reads it only
        // when zip_close runs, so the entries must still live then, which they do for the whole
        // call.
        zip_source_t *source = zip_source_buffer(archive, e.content.constData(), e.content.size(), 0);
        const zip_int64_t index = e.name.endsWith('/') ? zip_dir_add(archive, e.name.constData(), e.encoding)
                                                       : zip_file_add(archive, e.name.constData(), source, e.encoding);
        // A folder entry takes no source, so the one made above is freed here; a file entry's
        // source belongs to the archive once it is added.
        if (e.name.endsWith('/'))
            zip_source_free(source);
        // An ASSERT inside a void helper returns from the helper only; the calling test goes on
        // and fails later on what it reads back.
        ASSERT_GE(index, 0) << zip_strerror(archive);
        // The Unix mode sits in the upper 16 bits of the external attributes; S_IFLNK marks the
        // entry as a link whose content is its target.
        if (e.symlink)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // Nothing reaches the disk until here, so a failed close means the archive was not produced as
    // asked.
    ASSERT_EQ(zip_close(archive), 0);
}

struct EntryInfo
{
    QByteArray content;
    // Stays -1 for a name readArchive never saw, so QMap::value on a missing name never equals a
    // real method such as ZIP_CM_STORE.
    int method = -1;
};

// Every entry of an archive by its stored name, with its content and compression method.
QMap<QString, EntryInfo> readArchive(const QString &path)
{
    QMap<QString, EntryInfo> result;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    // An archive that cannot be opened yields an empty map, so the tests' comparisons fail instead
    // of crashing.
    if (!archive)
        return result;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        // With flags 0, libzip hands back names stored as CP437 converted to UTF-8, which is why
        // fromUtf8 reads them below.
        zip_stat_index(archive, i, 0, &st);
        EntryInfo info;
        info.method = st.comp_method;
        // The buffer takes the declared size. If the entry cannot be opened it stays that many
        // zero bytes, and a short read leaves zeros at its end.
        info.content.resize(static_cast<qsizetype>(st.size));
        if (zip_file_t *f = zip_fopen_index(archive, i, 0)) {
            zip_fread(f, info.content.data(), st.size);
            zip_fclose(f);
        }
        // QMap keeps names sorted, so the tests' keys() comparisons are alphabetical rather than
        // archive order; a repeated name keeps the last entry.
        result.insert(QString::fromUtf8(st.name), info);
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return result;
}

QByteArray compressibleBytes(int size)
{
    QByteArray bytes;
    // Repeats one phrase until size is reached and cuts it off there, so deflate shrinks it to
    // little; size 0 gives an empty array.
    while (bytes.size() < size)
        bytes += "page text that repeats itself, ";
    bytes.truncate(size);
    return bytes;
}

QByteArray binaryBytes(int size)
{
    QByteArray bytes(size, '\0');
    // A fixed seed and a linear congruential step give the same bytes on every run. Taking the top
    // byte of each state makes data that barely compresses.
    quint32 x = 12345;
    for (char &c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// gtest builds a new fixture for each test, so m_dir is a fresh temporary folder that is removed
// when the test ends.
class ZipTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A work folder like the program's: nested folders, an empty one, a hidden file, binary data.
    QString makeWorkFolder()
    {
        const QString root = path(QStringLiteral("work"));
        writeFileBytes(root + QStringLiteral("/index.html"), compressibleBytes(5000));
        writeFileBytes(root + QStringLiteral("/files/mag.xml"), compressibleBytes(20000));
        writeFileBytes(root + QStringLiteral("/files/res/pages/page1.swf"), binaryBytes(30000));
        // A name with a blank and a non-ASCII letter; the round-trip test looks it up by its UTF-8
        // name.
        writeFileBytes(root + QStringLiteral("/files/res/pages/Seite ü.png"), binaryBytes(100));
        writeFileBytes(root + QStringLiteral("/.hidden"), QByteArray("secret"));
        writeFileBytes(root + QStringLiteral("/empty.txt"), QByteArray());
        // No file brings this folder into being, so it is made directly; it checks that a folder
        // holding nothing survives the round trip.
        QDir().mkpath(root + QStringLiteral("/files/res/empty"));
        return root;
    }

    QTemporaryDir m_dir;
};

TEST_F(ZipTest, ZipFolderAndUnzipRoundTripEveryFileAndFolder)
{
    const QString work = makeWorkFolder();
    // Level 0 stores and level 9 deflates, each into its own archive and target. In numbers:
    // index.html and mag.xml hold 5,000 + 20,000 compressible bytes, while the 30,100 binary bytes
    // hardly shrink, so level 9 must save more than 20,000 bytes.
    for (const int level : {0, 9}) {
        SCOPED_TRACE(level);
        const QString archive = path(QStringLiteral("project%1.tovex").arg(level));
        const QString target = path(QStringLiteral("out%1").arg(level));
        QString error;
        ASSERT_TRUE(ZipFolder(work, archive, level, &error)) << error.toStdString();
        ASSERT_TRUE(UnzipToFolder(archive, target, &error)) << error.toStdString();
        EXPECT_EQ(folderContents(target), folderContents(work));

        const QMap<QString, EntryInfo> entries = readArchive(archive);
        for (const QString &name : {QStringLiteral("files/"), QStringLiteral("files/res/"),
                                    QStringLiteral("files/res/pages/"), QStringLiteral("files/res/empty/"),
                                    QStringLiteral(".hidden"), QStringLiteral("files/res/pages/Seite ü.png")})
            EXPECT_TRUE(entries.contains(name)) << name.toStdString();
        // folderContents lists folders too, with a trailing '/', so the counts match only if every
        // file and every folder, empty ones included, has exactly one entry.
        EXPECT_EQ(entries.size(), folderContents(work).size());
        EXPECT_EQ(entries.value(QStringLiteral("files/mag.xml")).method, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
    }
    // The text files (25,000 bytes) shrink to little when deflated.
    EXPECT_LT(QFileInfo(path(QStringLiteral("project9.tovex"))).size(),
              QFileInfo(path(QStringLiteral("project0.tovex"))).size() - 20000);
}

TEST_F(ZipTest, ZipFolderKeepsEarlierEntriesAndReplacesOnesOfTheSameName)
{
    const QString archive = path(QStringLiteral("a.zip"));
    writeRawArchive(archive, {{"old.txt", "old"}, {"same.txt", "before"}});
    const QString folder = path(QStringLiteral("src"));
    writeFileBytes(folder + QStringLiteral("/same.txt"), "after");
    writeFileBytes(folder + QStringLiteral("/new.txt"), "new");

    ASSERT_TRUE(ZipFolder(folder, archive, 9));
    const QMap<QString, EntryInfo> entries = readArchive(archive);
    // Three keys, not four, show same.txt was replaced rather than added a second time, and
    // old.txt from the earlier archive survived.
    EXPECT_EQ(entries.keys(), (QStringList{"new.txt", "old.txt", "same.txt"}));
    EXPECT_EQ(entries.value(QStringLiteral("same.txt")).content, "after");
}

TEST_F(ZipTest, ZipFolderOfAnEmptyFolderWritesAnEmptyArchive)
{
    const QString folder = path(QStringLiteral("empty"));
    QDir().mkpath(folder);
    const QString archive = path(QStringLiteral("empty.zip"));
    ASSERT_TRUE(ZipFolder(folder, archive, 0));
    ASSERT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(UnzipToFolder(archive, path(QStringLiteral("out"))));
    EXPECT_TRUE(folderContents(path(QStringLiteral("out"))).isEmpty());
}

TEST_F(ZipTest, FailedZipFolderLeavesTheExistingFileAsItWas)
{
    const QString folder = makeWorkFolder();
    const QString notAnArchive = path(QStringLiteral("old.tovex"));
    // The user's file must come out byte for byte unchanged, even though ZipFolder cannot read it
    // as an archive.
    writeFileBytes(notAnArchive, "this is not a ZIP archive at all, but it is the user's file");
    QString error;
    EXPECT_FALSE(ZipFolder(folder, notAnArchive, 9, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFileBytes(notAnArchive), "this is not a ZIP archive at all, but it is the user's file");

    // A folder that does not exist fails, and the error names it.
    EXPECT_FALSE(ZipFolder(path(QStringLiteral("missing")), path(QStringLiteral("x.zip")), 9, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing")));
}

TEST_F(ZipTest, AddFilesToZipCreatesStoredArchiveAndReplacesEntriesOfTheSameName)
{
    const QString root = path(QStringLiteral("preview"));
    writeFileBytes(root + QStringLiteral("/mag.xml"), compressibleBytes(3000));
    writeFileBytes(root + QStringLiteral("/swf/framework.swf"), binaryBytes(500));
    const QString archive = path(QStringLiteral("style.swf"));

    // A new archive; even the compressible mag.xml is stored, not deflated.
    ASSERT_TRUE(AddFilesToZip(archive, {root + QStringLiteral("/mag.xml")}, root));
    QMap<QString, EntryInfo> entries = readArchive(archive);
    ASSERT_EQ(entries.keys(), QStringList{"mag.xml"});
    EXPECT_EQ(entries.value(QStringLiteral("mag.xml")).method, ZIP_CM_STORE);

    writeFileBytes(root + QStringLiteral("/mag.xml"), "<book/>");
    // mag.xml now holds other bytes and replaces its entry; framework.swf is named by its path
    // below root, with '/'.
    ASSERT_TRUE(
        AddFilesToZip(archive, {root + QStringLiteral("/mag.xml"), root + QStringLiteral("/swf/framework.swf")}, root));
    entries = readArchive(archive);
    EXPECT_EQ(entries.keys(), (QStringList{"mag.xml", "swf/framework.swf"}));
    EXPECT_EQ(entries.value(QStringLiteral("mag.xml")).content, "<book/>");
    EXPECT_EQ(entries.value(QStringLiteral("swf/framework.swf")).method, ZIP_CM_STORE);
}

TEST_F(ZipTest, AddFilesToZipReplacesAnEntryStoredWithBackslashes)
{
    const QString archive = path(QStringLiteral("style.swf"));
    // libzip keeps the backslash name as given, so the entry reads as Windows would have written
    // it.
    writeRawArchive(archive, {{"swf\\framework.swf", "old"}, {"keep.txt", "keep"}});
    const QString root = path(QStringLiteral("root"));
    writeFileBytes(root + QStringLiteral("/swf/framework.swf"), "new");
    ASSERT_TRUE(AddFilesToZip(archive, {root + QStringLiteral("/swf/framework.swf")}, root));
    const QMap<QString, EntryInfo> entries = readArchive(archive);
    // Two entries, with the backslash name now holding the new bytes, show the file was matched to
    // that entry and replaced in place, not added beside it.
    EXPECT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.value(QStringLiteral("keep.txt")).content, "keep");
    EXPECT_EQ(entries.value(QStringLiteral("swf\\framework.swf")).content, "new");
}

TEST_F(ZipTest, AddFilesToZipNamesEntriesRelativeToTheRootHoweverThePathsAreGiven)
{
    writeFileBytes(path(QStringLiteral("pub/book/files/mag.xml")), "<book/>");
    writeFileBytes(path(QStringLiteral("pub/book/files/swf/framework.swf")), "movie");
    // Relative roots and file paths resolve against the temporary folder while this object lives.
    const ScopedCurrentFolder current(m_dir.path());
    ASSERT_TRUE(current.entered());
    const QString relativeRoot = QStringLiteral("pub/book/files/");
    const QString absoluteRoot = path(relativeRoot);
    const struct
    {
        const char *what;
        QString root;
        QString prefix; // of the file paths
    } cases[] = {
        {"relative root and files", relativeRoot, relativeRoot},
        {"relative root, absolute files", relativeRoot, absoluteRoot},
        {"absolute root, relative files", absoluteRoot, relativeRoot},
        {"unclean relative root", QStringLiteral("./pub/../pub/book/files"), QStringLiteral("pub/book/./files/")},
    };
    // Every case, including the root "./pub/../pub/book/files" with files under
    // "pub/book/./files/", must name entries as paths below the cleaned root.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = path(QStringLiteral("style.swf"));
        // Removed each round so that the entries read back come from this call alone.
        QFile::remove(archive);
        ASSERT_TRUE(AddFilesToZip(
            archive, {c.prefix + QStringLiteral("mag.xml"), c.prefix + QStringLiteral("swf/framework.swf")}, c.root));
        const QMap<QString, EntryInfo> entries = readArchive(archive);
        EXPECT_EQ(entries.keys(), (QStringList{"mag.xml", "swf/framework.swf"}));
        EXPECT_EQ(entries.value(QStringLiteral("mag.xml")).content, "<book/>");
    }
    // A relative file outside a relative root is still refused.
    writeFileBytes(path(QStringLiteral("pub/outside.txt")), "x");
    // pub/outside.txt lies two folders above the root pub/book/files.
    EXPECT_FALSE(AddFilesToZip(path(QStringLiteral("other.zip")), {QStringLiteral("pub/outside.txt")}, relativeRoot));
}

TEST_F(ZipTest, AddFilesToZipRefusesAFileOutsideTheRoot)
{
    writeFileBytes(path(QStringLiteral("outside.txt")), "x");
    QString error;
    EXPECT_FALSE(AddFilesToZip(path(QStringLiteral("a.zip")), {path(QStringLiteral("outside.txt"))},
                               path(QStringLiteral("root")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("outside.txt")));
    // The refusal comes before the archive is created, so no empty a.zip is left behind.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.zip"))));
}

TEST_F(ZipTest, ExtractZipPutsEveryFileDirectlyIntoTheTarget)
{
    const QString archive = path(QStringLiteral("a.zip"));
    writeRawArchive(archive, {{"swf/", ""}, {"swf/framework.swf", "movie"}, {"mag.xml", "<book/>"}});
    writeFileBytes(path(QStringLiteral("out/mag.xml")), "older");
    ASSERT_TRUE(ExtractZip(archive, path(QStringLiteral("out"))));
    const QMap<QString, QByteArray> expected{{"framework.swf", "movie"}, {"mag.xml", "<book/>"}};
    EXPECT_EQ(folderContents(path(QStringLiteral("out"))), expected);
}

TEST_F(ZipTest, ReadsArchivesWrittenOnWindows)
{
    const QString archive = path(QStringLiteral("windows.tovex"));
    // "\x81" is u-umlaut in code page 437; the name carries no UTF-8 flag.
    writeRawArchive(archive, {{"files\\res\\pages\\", ""},
                              {"files\\res\\pages\\page1.png", "png"},
                              {"\x81"
                               "ber.txt",
                               "cp437", false, ZIP_FL_ENC_CP437}});
    ASSERT_TRUE(UnzipToFolder(archive, path(QStringLiteral("out"))));
    const QMap<QString, QByteArray> expected{{"files/", {}},
                                             {"files/res/", {}},
                                             {"files/res/pages/", {}},
                                             {"files/res/pages/page1.png", "png"},
                                             {QStringLiteral("über.txt"), "cp437"}};
    EXPECT_EQ(folderContents(path(QStringLiteral("out"))), expected);
}

TEST_F(ZipTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    const QString outside = path(QStringLiteral("outside"));
    const QByteArray absolute = QFile::encodeName(outside + QStringLiteral("/abs.txt"));
    // Each entry tries to land outside the target: by '..', by '..' after a folder, by '..' with a
    // backslash, by an absolute path, by a drive letter, or as a link to /etc/passwd.
    const QList<RawEntry> hostile{
        {"../escaped.txt", "x"}, {"a/../../escaped.txt", "x"}, {"..\\escaped.txt", "x"},
        {absolute, "x"},         {"C:/escaped.txt", "x"},      {"link", "/etc/passwd", true},
    };
    for (const RawEntry &bad : hostile) {
        SCOPED_TRACE(bad.name.toStdString());
        const QString archive = path(QStringLiteral("hostile.zip"));
        // good.txt comes first, so its absence afterwards shows that the whole archive was checked
        // before anything was written.
        writeRawArchive(archive, {{"good.txt", "fine"}, bad});
        // Two folders deep, so that '../escaped.txt' or 'a/../../escaped.txt' would land at
        // target/escaped.txt, which is checked below.
        const QString target = path(QStringLiteral("target/inner"));
        for (const bool keepFolders : {true, false}) {
            QString error;
            // UnzipToFolder keeps folders and ExtractZip flattens them; both must refuse and name
            // the entry.
            const bool ok = keepFolders ? UnzipToFolder(archive, target, &error) : ExtractZip(archive, target, &error);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(QString::fromUtf8(bad.name))) << error.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("target/escaped.txt"))));
        // Would exist only if the absolute entry had been written.
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/good.txt"))) << "nothing is written at all";
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/link")));
    }
}

TEST_F(ZipTest, LinksAlreadyInTheTargetDoNotLeadWritesOutside)
{
    const QString outside = path(QStringLiteral("outside"));
    writeFileBytes(outside + QStringLiteral("/victim.txt"), "untouched");
    const QString target = path(QStringLiteral("target"));
    QDir().mkpath(target);
    // dir leads to the outside folder and file.txt to victim.txt before any unpacking starts.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/dir")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), target + QStringLiteral("/file.txt")));

    const QString throughFolder = path(QStringLiteral("folder.zip"));
    writeRawArchive(throughFolder, {{"dir/victim.txt", "overwritten"}});
    QString error;
    // Writing dir/victim.txt would pass through the folder link, so the whole unpack is refused.
    EXPECT_FALSE(UnzipToFolder(throughFolder, target, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString throughFile = path(QStringLiteral("file.zip"));
    writeRawArchive(throughFile, {{"file.txt", "new content"}});
    // A name that is already a link in the target is replaced by a regular file instead of being
    // written through: the link goes and victim.txt keeps its bytes.
    EXPECT_TRUE(UnzipToFolder(throughFile, target, &error)) << error.toStdString();
    EXPECT_EQ(readFileBytes(target + QStringLiteral("/file.txt")), "new content");
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/file.txt")).isSymLink());

    EXPECT_EQ(readFileBytes(outside + QStringLiteral("/victim.txt")), "untouched");
}

TEST_F(ZipTest, DamagedArchivesGiveAClearError)
{
    const QString work = makeWorkFolder();
    const QString archive = path(QStringLiteral("good.tovex"));
    ASSERT_TRUE(ZipFolder(work, archive, 9));
    const QByteArray bytes = readFileBytes(archive);

    const QString truncated = path(QStringLiteral("truncated.tovex"));
    // Keeps the first half only, so the central directory at the end of the archive is lost.
    writeFileBytes(truncated, bytes.left(bytes.size() / 2));
    // The data of the first deflated file changed, its directory intact: the checksum catches it.
    QByteArray corrupt = bytes;
    // Flips 64 bytes with XOR, starting 40 bytes past the first place the name appears; the later
    // copy of the name in the central directory stays as it was.
    const qsizetype at = corrupt.indexOf(QByteArray("files/mag.xml")) + 40;
    for (qsizetype i = at; i < at + 64; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    const QString corrupted = path(QStringLiteral("corrupt.tovex"));
    writeFileBytes(corrupted, corrupt);
    const QString empty = path(QStringLiteral("empty.tovex"));
    writeFileBytes(empty, {});

    // A missing file counts as damaged too, and every error must name the archive's path.
    for (const QString &damaged : {truncated, corrupted, empty, path(QStringLiteral("missing.tovex"))}) {
        SCOPED_TRACE(damaged.toStdString());
        QString error;
        EXPECT_FALSE(UnzipToFolder(damaged, path(QStringLiteral("out")), &error));
        EXPECT_TRUE(error.contains(damaged)) << error.toStdString();
    }
}

TEST_F(ZipTest, ArchivesThatWouldUnpackTooMuchAreRefusedBeforeAnythingIsWritten)
{
    // One small stream that a thousand entries point at, each declaring 4 GB; one entry declaring
    // more than one entry may take.
    HandMadeStream shared{QByteArray(1000, 'z'), 0xFFFFFFF0u, {}};
    // 1000 names × 0xFFFFFFF0 (4,294,967,280) bytes declare about 4.3 TB in all, while the stream
    // holds only 1000 bytes.
    for (int i = 0; i < 1000; ++i)
        shared.names << "files/copy" + QByteArray::number(i) + ".bin";
    const QString bomb = path(QStringLiteral("bomb.zip"));
    // first.txt ("ok", 2 bytes) comes first and must not be written in any case.
    writeFileBytes(bomb, HandMadeZip({{QByteArray("ok"), 2, {"first.txt"}}, shared}));

    // Qt's storage information cannot tell the free space in a chroot without /proc: the file system
    // itself is asked then.
    const FreeSpaceProbe silent = [](const QString &) -> std::optional<qint64> { return std::nullopt; };
    // Lifts both size limits so that only the free-space check can refuse.
    UnzipLimits wide;
    wide.totalBytes = std::numeric_limits<qint64>::max();
    wide.entryBytes = std::numeric_limits<qint64>::max();
    UnzipLimits wideWithoutStorageInfo = wide;
    // The first probe knows nothing, so the file system's answer is used.
    wideWithoutStorageInfo.freeSpaceProbes = {silent, FileSystemFreeSpace};
    UnzipLimits narrowEntry;
    narrowEntry.entryBytes = 100;
    UnzipLimits narrowEntryWithoutFreeSpace = narrowEntry;
    // Neither probe knows the free space, yet the entry limit alone must still refuse.
    narrowEntryWithoutFreeSpace.freeSpaceProbes = {silent, silent};
    // The default limits refuse on the total. A 100-byte entry limit refuses at files/copy0.bin,
    // because first.txt's 2 bytes fit.
    const struct
    {
        const char *what;
        UnzipLimits limits;
        const char *says;
    } cases[] = {{"the default limits", UnzipLimits(), "more than the"},
                 {"one entry's limit", narrowEntry, "files/copy0.bin"},
                 {"one entry's limit, the free space unknown", narrowEntryWithoutFreeSpace, "files/copy0.bin"},
                 {"the free disk space", wide, "are free on the disk"},
                 {"the free disk space from the file system", wideWithoutStorageInfo, "are free on the disk"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = path(QStringLiteral("out"));
        QString error;
        EXPECT_FALSE(UnzipToFolder(bomb, target, &error, c.limits));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(bomb)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/first.txt"))) << "nothing is written at all";
    }
}

TEST_F(ZipTest, TheFreeSpaceComesFromTheFileSystemWhenQtCannotTell)
{
    // Both ways agree on this machine, give or take what other programs write meanwhile.
    const QString here = path(QStringLiteral("."));
    const std::optional<qint64> fromQt = StorageInfoFreeSpace(here);
    const std::optional<qint64> fromFileSystem = FileSystemFreeSpace(here);
    ASSERT_TRUE(fromFileSystem.has_value());
    ASSERT_GT(*fromFileSystem, 0);
    if (fromQt) {
        // The two may differ by up to 1 GiB (1 << 30 bytes) written meanwhile.
        EXPECT_NEAR(double(*fromQt), double(*fromFileSystem), double(qint64(1) << 30));
    }
    // A path that does not exist gives no value rather than a size.
    EXPECT_FALSE(FileSystemFreeSpace(path(QStringLiteral("not/there"))).has_value());

    // An archive that fits is unpacked whether or not the free space can be learned; a target not made
    // yet is measured at its nearest existing parent.
    const QString archive = path(QStringLiteral("work.zip"));
    ASSERT_TRUE(ZipFolder(makeWorkFolder(), archive, 9));
    UnzipLimits unknown;
    // Null probes leave the free space unknown; unpacking still goes ahead.
    unknown.freeSpaceProbes = {nullptr, nullptr};
    QString error;
    // out/deeper does not exist yet, so the space is measured at out's parent.
    EXPECT_TRUE(UnzipToFolder(archive, path(QStringLiteral("out/deeper")), &error, unknown)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/deeper/index.html"))));
}

TEST_F(ZipTest, AnEntryThatUnpacksToMoreThanItsHeaderSaysIsStopped)
{
    const QString liar = path(QStringLiteral("liar.zip"));
    // 4 << 20 is 4,194,304 zero bytes whose header claims only 1000.
    writeFileBytes(liar, HandMadeZip({{QByteArray(4 << 20, '\0'), 1000, {"small.bin"}}}));
    const QString target = path(QStringLiteral("out"));
    QString error;
    EXPECT_FALSE(UnzipToFolder(liar, target, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("small.bin"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("more than"))) << error.toStdString();
    // Unpacking is cut off after the entry outgrows its declared size, so at most 262,144 bytes (1
    // << 18) may be left on disk.
    EXPECT_LE(QFileInfo(target + QStringLiteral("/small.bin")).size(), 1 << 18) << "the entry was cut short";

    // The same stream with its true size unpacks whole.
    writeFileBytes(liar, HandMadeZip({{QByteArray(4 << 20, '\0'), 4u << 20, {"small.bin"}}}));
    // Same target: the cut-short small.bin from the first run is overwritten with all 4,194,304
    // bytes.
    EXPECT_TRUE(UnzipToFolder(liar, target, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/small.bin")).size(), 4 << 20);
}

TEST_F(ZipTest, ACancelledExtractionStopsWithItsOwnText)
{
    const QString archive = path(QStringLiteral("work.zip"));
    ASSERT_TRUE(ZipFolder(makeWorkFolder(), archive, 9));
    // Cancel is already set when unpacking begins, so it must stop before index.html is written,
    // and the error must be exactly UnzipCancelledText(), not some other failure.
    std::atomic_bool cancel{true};
    UnzipLimits limits;
    limits.cancel = &cancel;
    QString error;
    EXPECT_FALSE(UnzipToFolder(archive, path(QStringLiteral("out")), &error, limits));
    EXPECT_EQ(error, UnzipCancelledText());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/index.html"))));
}

} // namespace
