/*
 * Tests for the publishing routines that pack a book into a standalone movie, a Windows executable
 * or screen saver, a ZIP archive or a Mac bundle, and for the native player that later unpacks and
 * serves such an executable. ContainersTest points the program folder at a temporary tree of small
 * shipped files and runs each publish routine against FakeJob, which writes a fixed book and
 * records progress. Helpers then take the output apart byte by byte, checking the size-prefixed
 * tails and the ZIP entry lists. PlayerStubTest swaps in the real player built beside the tests,
 * runs the published file as a child process and talks to its loopback server over raw HTTP.
 */
#include "engine/publish/containers.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/paths.h"
#include "engine/publish/file_tails.h"
#include "model/project_settings.h"
#include "storage/zip.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <stdexcept>

namespace {

// Distinct contents for the shipped loader, player and icon, so each can be found again inside
// published output.
const QByteArray Loader("LOADER-MOVIE");
const QByteArray Stub("PLAYER-STUB");
const QByteArray Icon("ICON-BYTES");

// Creates the parent folders first, so callers can write deep paths into a folder that does not
// exist yet.
void writeText(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    writeFileBytes(file, bytes);
}

// Publishing steps as the publishing job runs them, writing a small book.
class FakeJob : public TContainerJob
{
public:
    // Counts its runs so the missing-file test can show that no publishing started. The style
    // archive is built from mag.xml and framework.swf and then those two loose files are deleted,
    // so both exist only inside style.swf.
    void PublishCommonFiles(const QString &root) override
    {
        ++commonRuns;
        const QString fd = root + QStringLiteral("files/");
        writeText(fd + QStringLiteral("book.swf"), "PUBLISHED-LOADER");
        writeText(fd + QStringLiteral("res/pages/page_0000.jpg"), "JPEG");
        writeText(fd + QStringLiteral("res/languages/en/viewer.json"), "{}");
        writeText(fd + QStringLiteral("res/other/toolbardata.xml"), "<toolbar/>");
        QDir().mkpath(fd + QStringLiteral("res/downloads"));
        // The book description lives in the style archive, as publishing leaves it.
        writeText(fd + QStringLiteral("mag.xml"), "<book/>");
        writeText(fd + QStringLiteral("framework.swf"), "FRAMEWORK");
        EXPECT_TRUE(AddFilesToZip(fd + QStringLiteral("res/other/style.swf"),
                                  {fd + QStringLiteral("mag.xml"), fd + QStringLiteral("framework.swf")}, fd));
        QFile::remove(fd + QStringLiteral("mag.xml"));
        QFile::remove(fd + QStringLiteral("framework.swf"));
        // Steps 1 to 19 mark the common files. The standalone movie test checks this exact run, so
        // changing the range breaks it.
        for (int step = 1; step <= 19; ++step)
            PostProgress(step);
    }
    // Posts 21 to 30 after the common files. The standalone movie test expects only 20, 21, 25 and
    // 30 after step 19, which shows that the movie path does not call this method.
    void HtmlPublishFiles(const QString &root) override
    {
        PublishCommonFiles(root);
        writeText(root + QStringLiteral("index.html"), "<html/>");
        writeText(root + QStringLiteral("files/js/swfobject.js"), "js");
        writeText(root + QStringLiteral("files/html/page_1.html"), "page");
        for (int step = 21; step <= 30; ++step)
            PostProgress(step);
        // This hook runs once the HTML folder is complete. The failed-archive test uses it to cap
        // file sizes only after publishing has written its files.
        if (afterHtml)
            afterHtml();
    }
    void PostProgress(int step) override { progress.push_back(step); }
    const QString &bookName() const override { return name; }
    const TFBProject &project() const override { return settings; }
    bool MobileVersionRequested() const override { return mobile; }
    bool CdAutorunRequested() const override { return cdAutorun; }

    // These values are read back by the publish routines. Tests change exetitle, mobile and
    // cdAutorun between runs on the same fixture.
    QString name = QStringLiteral("Book");
    TFBProject settings;
    bool mobile = false;
    bool cdAutorun = false;
    std::vector<int> progress;
    int commonRuns = 0;
    std::function<void()> afterHtml;
};

// The files of the book's archive in a standalone movie.
const QStringList MovieArchiveNames = {
    QStringLiteral("framework.swf"),
    QStringLiteral("mag.xml"),
    QStringLiteral("res/"),
    QStringLiteral("res/downloads/"),
    QStringLiteral("res/languages/"),
    QStringLiteral("res/languages/en/"),
    QStringLiteral("res/languages/en/viewer.json"),
    QStringLiteral("res/other/"),
    QStringLiteral("res/other/toolbardata.xml"),
    QStringLiteral("res/pages/"),
    QStringLiteral("res/pages/page_0000.jpg"),
};

// An executable split into the stub in front and its three size-prefixed blocks.
struct ExeTail
{
    QByteArray front, title, icon, movie;
};

struct MovieTail
{
    QByteArray loader, archive;
};

// Walks an executable's tail back from its end: movie, icon, title, each after its little-endian size.
ExeTail readExeTail(const QByteArray &file)
{
    qsizetype end = file.size();
    auto take = [&] {
        if (end < 4)
            throw std::runtime_error("no size");
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + end - 4);
        // The comparison is widened to 64 bits so that a size near 4 GiB cannot wrap around. end -
        // 4 is never negative here because of the check above.
        if (size > quint64(end - 4))
            throw std::runtime_error("size beyond the file");
        end -= 4 + qsizetype(size);
        return file.mid(end, size);
    };
    ExeTail tail;
    tail.movie = take();
    tail.icon = take();
    tail.title = take();
    tail.front = file.left(end);
    return tail;
}

// A movie is the loader, then the archive, then the archive's size as a big-endian 32-bit number.
// For a 50-byte movie ending in size 20, the loader is bytes 0 to 25 and the archive is bytes 26
// to 45.
MovieTail readMovieTail(const QByteArray &movie)
{
    if (movie.size() < 4)
        throw std::runtime_error("no size");
    const quint32 size = qFromBigEndian<quint32>(movie.constData() + movie.size() - 4);
    if (size > quint64(movie.size() - 4))
        throw std::runtime_error("size beyond the movie");
    return {movie.left(movie.size() - 4 - size), movie.mid(movie.size() - 4 - size, size)};
}

// Entry names of a ZIP archive in its order; allStored tells whether every file is stored.
QStringList archiveNames(const QByteArray &archive, bool *allStored = nullptr)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), archive.size(), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        // When open fails, the buffer source is still owned here and must be freed. Once
        // zip_open_from_source succeeds, zip_discard releases it together with the archive.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw std::runtime_error("not a ZIP archive");
    }
    QStringList names;
    if (allStored)
        *allStored = true;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        names.append(QString::fromUtf8(stat.name));
        if (allStored && stat.comp_method != ZIP_CM_STORE)
            *allStored = false;
    }
    zip_discard(zip);
    zip_error_fini(&error);
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Paths are relative to folder and sorted, with folders ending in "/", as the expected lists in
// the tests show.
QStringList entriesOf(const QString &folder)
{
    return sorted(folderContents(folder).keys());
}

// A program folder of small stand-ins for the shipped files, and an output root.
class ContainersTest : public ::testing::Test
{
protected:
    // AppDir is saved and restored in TearDown, so the fixture's program folder never leaks into
    // later tests. Every test publishes into out/Book/, which starts empty. The two ###Title###
    // files let tests see whether the title placeholder was filled.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldAppDir = AppDir();
        m_app = m_dir.filePath(QStringLiteral("app/"));
        writeText(m_app + QStringLiteral("res/files/book.swf"), Loader);
        writeText(m_app + QStringLiteral("TovexPlayer.exe"), Stub);
        writeText(m_app + QStringLiteral("Ico.ico"), Icon);
        writeText(m_app + QStringLiteral("res/files/index.html"), "<title>###Title###</title>");
        writeText(m_app + QStringLiteral("res/files/js/swfaddress.js"), "address");
        writeText(m_app + QStringLiteral("res/files/js/swfobject.js"), "object");
        writeText(m_app + QStringLiteral("res/files/mobile/index.html"), "mobile ###Title###");
        writeText(m_app + QStringLiteral("res/files/flipbook.app/Contents/Info.plist"), "<plist/>");
        writeText(m_app + QStringLiteral("res/files/flipbook.app/Contents/MacOS/flipbook"), "#!/bin/sh\n");
        SetAppDir(m_app);
        m_root = m_dir.filePath(QStringLiteral("out/Book/"));
        QDir().mkpath(m_root);
    }
    void TearDown() override { SetAppDir(m_oldAppDir); }

    QString rootFile(const QString &name) const { return m_root + name; }

    // Checks a standalone movie: the loader, the book's archive of stored files, its size.
    static void expectMovie(const QByteArray &movie)
    {
        MovieTail tail;
        ASSERT_NO_THROW(tail = readMovieTail(movie));
        EXPECT_EQ(tail.loader, Loader);
        bool stored = false;
        QStringList names;
        ASSERT_NO_THROW(names = archiveNames(tail.archive, &stored));
        EXPECT_EQ(sorted(names), MovieArchiveNames);
        EXPECT_TRUE(stored);
    }

    QTemporaryDir m_dir;
    QString m_oldAppDir;
    QString m_app;
    QString m_root;
    FakeJob m_job;
};

TEST_F(ContainersTest, StandaloneMovieIsTheLoaderWithTheBooksArchiveAndItsBigEndianSize)
{
    SWFPublishFiles(m_root, m_job);

    const QByteArray movie = readFileBytes(rootFile(QStringLiteral("Book.swf")));
    expectMovie(movie);
    // The last four bytes must equal the archive length in big-endian order. A little-endian size
    // would only match by chance for a symmetric value.
    const QByteArray archive = readMovieTail(movie).archive;
    const quint32 size = quint32(archive.size());
    char bigEndian[4];
    qToBigEndian(size, bigEndian);
    EXPECT_EQ(movie.right(4), QByteArray(bigEndian, 4));
    // The working folder and the temporary archive are gone.
    EXPECT_EQ(entriesOf(m_root), QStringList{QStringLiteral("Book.swf")});
    std::vector<int> expected;
    for (int step = 1; step <= 19; ++step)
        expected.push_back(step);
    // These four steps are posted by the movie routine itself after the common files, because
    // FakeJob never posts 20.
    expected.insert(expected.end(), {20, 21, 25, 30});
    EXPECT_EQ(m_job.progress, expected);
}

TEST_F(ContainersTest, ExecutableTailWalksBackToMovieIconAndTitle)
{
    // The cases cover executable and screen saver extensions, an empty exetitle that falls back to
    // the book name, and a non-ASCII title expected in the local 8-bit encoding rather than UTF-8.
    struct Case
    {
        bool screenSaver;
        QString exetitle;
        QString fileName;
        QByteArray title;
    } cases[] = {
        {false, QStringLiteral("Flash Player"), QStringLiteral("Book.exe"), "Flash Player"},
        {true, QStringLiteral("Flash Player"), QStringLiteral("Book.scr"), "Flash Player"},
        {false, QString(), QStringLiteral("Book.exe"), "Book"},
        {false, QStringLiteral("Büchlein"), QStringLiteral("Book.exe"), QStringLiteral("Büchlein").toLocal8Bit()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString() + " " + c.title.toStdString());
        // The root is emptied for each case, so the check that only one file exists cannot be
        // confused by the previous case's output.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        m_job.settings.exetitle = c.exetitle;

        EXEPublishFiles(m_root, c.screenSaver, m_job);

        EXPECT_EQ(entriesOf(m_root), QStringList{c.fileName});
        const QByteArray file = readFileBytes(rootFile(c.fileName));
        ExeTail tail;
        ASSERT_NO_THROW(tail = readExeTail(file));
        EXPECT_EQ(tail.front, Stub);
        EXPECT_EQ(tail.title, c.title);
        EXPECT_EQ(tail.icon, Icon);
        expectMovie(tail.movie);
        const quint32 size = quint32(tail.movie.size());
        char littleEndian[4];
        qToLittleEndian(size, littleEndian);
        // The outer executable tail is little-endian, unlike the movie's inner big-endian archive
        // size, so each layer is checked in its own byte order.
        EXPECT_EQ(file.right(4), QByteArray(littleEndian, 4));
    }
}

TEST_F(ContainersTest, CdOptionWritesTheIconAndAutorunBesideTheExecutable)
{
    m_job.cdAutorun = true;
    EXEPublishFiles(m_root, false, m_job);

    EXPECT_EQ(entriesOf(m_root),
              (QStringList{QStringLiteral("Book.exe"), QStringLiteral("Ico.ico"), QStringLiteral("autorun.inf")}));
    EXPECT_EQ(readFileBytes(rootFile(QStringLiteral("Ico.ico"))), Icon);
    // The exact bytes expected, with CRLF line ends, the executable's file name on the open line
    // and a lower-case icon name.
    EXPECT_EQ(readFileBytes(rootFile(QStringLiteral("autorun.inf"))),
              QByteArray("[autorun]\r\nopen=Book.exe\r\nicon=ico.ico\r\n"));
}

// Each case removes or empties one shipped file and expects a TovexError before FakeJob runs and
// before anything is written to the root. A missing file's message must contain MissingFileText
// for its full path, and an empty icon must be reported as empty.
TEST_F(ContainersTest, MissingOrEmptyShippedFilesEndTheJobBeforeAnyWork)
{
    struct Case
    {
        const char *what;
        QString file;
        bool makeEmpty;
        bool executable;
        QString message;
    } cases[] = {
        {"missing stub", QStringLiteral("TovexPlayer.exe"), false, true, {}},
        {"missing icon", QStringLiteral("Ico.ico"), false, true, {}},
        {"empty icon", QStringLiteral("Ico.ico"), true, true, QStringLiteral("is empty")},
        {"missing loader", QStringLiteral("res/files/book.swf"), false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_app + c.file;
        // The original bytes are saved so the file can be restored at the end of the loop. Without
        // that, every later case would also fail on this file.
        const QByteArray saved = readFileBytes(file);
        if (c.makeEmpty)
            writeFileBytes(file, {});
        else
            QFile::remove(file);
        m_job.commonRuns = 0;
        try {
            if (c.executable)
                EXEPublishFiles(m_root, false, m_job);
            else
                SWFPublishFiles(m_root, m_job);
            // This is reached only if publishing returned normally, which counts as a failure,
            // since each case must throw.
            ADD_FAILURE() << "no error";
        } catch (const TovexError &e) {
            const QString expected = c.message.isEmpty() ? MissingFileText(file) : c.message;
            EXPECT_TRUE(e.message().contains(expected)) << e.message().toStdString();
        }
        EXPECT_EQ(m_job.commonRuns, 0);
        EXPECT_TRUE(entriesOf(m_root).isEmpty());
        writeFileBytes(file, saved);
    }
}

// Publishing into a folder that already holds other files and an older Book.zip must keep those
// files, replace the archive and leave nothing beside the Book folder.
TEST_F(ContainersTest, ZipArchiveHoldsThePublishedFolderAndReplacesAnOlderOne)
{
    // Kept from an earlier publish into the same folder.
    writeText(rootFile(QStringLiteral("keep.txt")), "kept");
    writeText(rootFile(QStringLiteral("Book.zip")), "OLD ARCHIVE");

    ZipPublishFiles(m_root, m_job);

    // keep.txt survives beside the new archive, which shows the root folder is archived rather
    // than replaced.
    EXPECT_EQ(entriesOf(m_root), (QStringList{QStringLiteral("Book.zip"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(entriesOf(m_dir.filePath(QStringLiteral("out"))),
              (QStringList{QStringLiteral("Book/"), QStringLiteral("Book/Book.zip"), QStringLiteral("Book/keep.txt")}));
    bool stored = false;
    const QStringList names = archiveNames(readFileBytes(rootFile(QStringLiteral("Book.zip"))), &stored);
    EXPECT_TRUE(stored);
    for (const char *name :
         {"Book/", "Book/index.html", "Book/keep.txt", "Book/files/book.swf", "Book/files/js/swfobject.js",
          "Book/files/res/other/style.swf", "Book/files/res/pages/page_0000.jpg"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
    // Every entry is rooted at "Book/", and no .zip is nested, so neither the old archive nor the
    // one being written was packed into itself.
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith(QStringLiteral("Book/")) && !name.endsWith(QStringLiteral(".zip")))
            << name.toStdString();
}

// The file-size limit is lowered only after the HTML is written, so publishing succeeds and the
// archive step alone fails. The 1500-byte page makes the archive certainly larger than the
// 1024-byte limit. SIGXFSZ is ignored so that an oversized write fails with an error instead of
// killing the test process.
TEST_F(ContainersTest, FailedZipArchiveKeepsThePublishedFolderAndReportsTheFailure)
{
    // Writes past a small size fail once the HTML folder is in place: the archive cannot be written.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    m_job.afterHtml = [&] {
        writeText(rootFile(QStringLiteral("files/res/pages/big.jpg")), QByteArray(1500, 'x'));
        rlimit small = saved;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
    };
    bool failed = false;
    try {
        ZipPublishFiles(m_root, m_job);
    } catch (const TovexError &e) {
        failed = true;
        EXPECT_TRUE(e.message().contains(QStringLiteral("could not be written"))) << e.message().toStdString();
    }
    // The limit and the handler are restored before any assertion, because the later checks and
    // tests need normal writes again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(failed);
    // A failed archive must leave the published HTML folder in place, so the user keeps a usable
    // result.
    EXPECT_TRUE(QFile::exists(rootFile(QStringLiteral("index.html"))));
    EXPECT_TRUE(QFile::exists(rootFile(QStringLiteral("files/res/other/style.swf"))));
    EXPECT_FALSE(QFile::exists(rootFile(QStringLiteral("Book.zip"))));
    // No temporary archive is left beside the folder.
    EXPECT_EQ(
        QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("Book")});
}

// The first run asks for the mobile viewer. The second, after the root is cleared, must produce a
// bundle without one.
TEST_F(ContainersTest, MacBundleHoldsTheTemplateTheMovieAndTheViewers)
{
    // A bundle from an earlier publish: its movie is replaced by the new book.
    writeText(rootFile(QStringLiteral("Book.app/Contents/Resources/movie.swf")), "OLD MOVIE");
    m_job.mobile = true;

    APPPublishFiles(m_root, m_job);

    const QString resources = rootFile(QStringLiteral("Book.app/Contents/Resources/"));
    EXPECT_EQ(entriesOf(rootFile(QStringLiteral("Book.app"))),
              (QStringList{QStringLiteral("Contents/"), QStringLiteral("Contents/Info.plist"),
                           QStringLiteral("Contents/MacOS/"), QStringLiteral("Contents/MacOS/flipbook"),
                           QStringLiteral("Contents/Resources/"), QStringLiteral("Contents/Resources/mobile/"),
                           QStringLiteral("Contents/Resources/mobile/index.html"),
                           QStringLiteral("Contents/Resources/movie.swf"), QStringLiteral("Contents/Resources/viewer/"),
                           QStringLiteral("Contents/Resources/viewer/files/"),
                           QStringLiteral("Contents/Resources/viewer/files/js/"),
                           QStringLiteral("Contents/Resources/viewer/files/js/swfaddress.js"),
                           QStringLiteral("Contents/Resources/viewer/files/js/swfobject.js"),
                           QStringLiteral("Contents/Resources/viewer/index.html")}));
    expectMovie(readFileBytes(resources + QStringLiteral("movie.swf")));
    // The bundle's mobile viewer keeps its title placeholder.
    EXPECT_EQ(readFileBytes(resources + QStringLiteral("mobile/index.html")), QByteArray("mobile ###Title###"));
    // Book.app must sort first in the root, which shows no other entry sorting before it was left
    // there.
    EXPECT_EQ(entriesOf(m_root).first(), QStringLiteral("Book.app/"));

    m_job.mobile = false;
    QDir(m_root).removeRecursively();
    QDir().mkpath(m_root);
    APPPublishFiles(m_root, m_job);
    EXPECT_FALSE(QFile::exists(resources + QStringLiteral("mobile")));
}

// Only the top-level index.html and files/ folder count as leftovers. The archive and an
// index.html inside a user's own subfolder must survive.
TEST_F(ContainersTest, RemovingHtmlLeftoversKeepsEverythingElse)
{
    writeText(rootFile(QStringLiteral("index.html")), "<html/>");
    writeText(rootFile(QStringLiteral("files/res/pages/page_0000.jpg")), "JPEG");
    writeText(rootFile(QStringLiteral("Book.zip")), "ZIP");
    writeText(rootFile(QStringLiteral("notes/index.html")), "mine");

    RemoveHtmlLeftovers(m_root);

    EXPECT_EQ(entriesOf(m_root),
              (QStringList{QStringLiteral("Book.zip"), QStringLiteral("notes/"), QStringLiteral("notes/index.html")}));
}

// The player stub built for this system, in the build's program folder beside the tests.
QString nativePlayerStub()
{
    // The test binary's own folder, where the build places the native player.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/TovexPlayer");
}

struct HttpReply
{
    int status = 0;
    QByteArray headers, body;
};

// Sends one request with a Host header and reads until the server closes or stays silent for five
// seconds. The status is taken from characters 9 to 11, the code after "HTTP/1.1 ". If the
// connection cannot be made, status stays 0.
HttpReply httpGet(const QUrl &url)
{
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    HttpReply reply;
    if (!socket.waitForConnected(5000))
        return reply;
    socket.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                 " HTTP/1.1\r\nHost: " + url.host().toUtf8() + "\r\n\r\n");
    QByteArray all;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        all += socket.readAll();
    all += socket.readAll();
    const qsizetype split = all.indexOf("\r\n\r\n");
    reply.headers = all.left(split);
    reply.body = all.mid(split + 4);
    reply.status = all.mid(9, 3).toInt();
    return reply;
}

// A stored (or deflated) ZIP archive of one entry, written by libzip.
QByteArray oneEntryArchive(const QString &folder, const char *name, const QByteArray &content, bool stored)
{
    const QString path = folder + QStringLiteral("/one.zip");
    QFile::remove(path);
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, nullptr);
    zip_source_t *source = zip_source_buffer(zip, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(zip, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    zip_close(zip);
    return readFileBytes(path);
}

// Appends the 4-byte length after the block, in either byte order, matching the layout that
// readExeTail and readMovieTail take apart.
QByteArray withSize(const QByteArray &block, bool bigEndian)
{
    char size[4];
    if (bigEndian)
        qToBigEndian(quint32(block.size()), size);
    else
        qToLittleEndian(quint32(block.size()), size);
    return block + QByteArray(size, 4);
}

// Runs the Linux player stub on built executables, as a user starting the output would.
class PlayerStubTest : public ContainersTest
{
protected:
    void SetUp() override
    {
        ContainersTest::SetUp();
        ASSERT_TRUE(QFile::exists(nativePlayerStub())) << "the player is built with the tests";
        QFile::remove(m_app + QStringLiteral("TovexPlayer.exe"));
        ASSERT_TRUE(QFile::copy(nativePlayerStub(), m_app + QStringLiteral("TovexPlayer.exe")));
        m_temp = m_dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(m_temp);
    }

    // Starts program (with arguments before the player's own) with the temporary folder of the test.
    void start(QProcess &player, const QString &program, const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_temp);
        player.setProcessEnvironment(environment);
        player.start(program, arguments + QStringList{QStringLiteral("--no-browser"), QStringLiteral("--idle-exit"),
                                                      QStringLiteral("60")});
    }

    // The book's address and folder, the two lines a player started with --no-browser prints.
    static bool readAddress(QProcess &player, QUrl &page, QString &folder)
    {
        if (!player.waitForStarted(5000))
            return false;
        QByteArray out;
        while (out.count('\n') < 2 && player.waitForReadyRead(10000))
            out += player.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        if (lines.size() < 3) {
            ADD_FAILURE() << player.readAllStandardError().toStdString();
            return false;
        }
        page = QUrl(QString::fromUtf8(lines[0]));
        folder = QString::fromUtf8(lines[1]);
        return true;
    }

    // Starts the published Book.exe and reads its address and folder.
    bool startBook(QProcess &player, QUrl &page, QString &folder)
    {
        start(player, rootFile(QStringLiteral("Book.exe")));
        return readAddress(player, page, folder);
    }

    QString m_temp;
};

// A stored archive of one file, and a second directory record that points at the same data.
QByteArray overlappingArchive(const QString &folder)
{
    QByteArray archive = oneEntryArchive(folder, "mag.xml", "<book/>", true);
    const qsizetype end = archive.size() - 22;
    const qsizetype directory = qsizetype(qFromLittleEndian<quint32>(archive.constData() + end + 16));
    QByteArray record = archive.mid(directory, end - directory);
    record.replace("mag.xml", "mbg.xml");
    QByteArray endRecord = archive.mid(end);
    qToLittleEndian(quint16(2), endRecord.data() + 8);
    qToLittleEndian(quint16(2), endRecord.data() + 10);
    qToLittleEndian(quint32(2 * record.size()), endRecord.data() + 12);
    return archive.left(end) + record + endRecord;
}

TEST_F(PlayerStubTest, ServesTheBookOverLoopbackAndRemovesItsFolderWhenStopped)
{
    // The ampersand checks that the title is HTML-escaped when placed in the page.
    m_job.settings.exetitle = QStringLiteral("Tom & Jerry");
    EXEPublishFiles(m_root, false, m_job);

    QProcess player;
    QUrl page;
    QString folder;
    ASSERT_TRUE(startBook(player, page, folder));
    EXPECT_EQ(page.host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(folder.startsWith(m_temp + QLatin1Char('/'))) << folder.toStdString();

    const HttpReply index = httpGet(page);
    EXPECT_EQ(index.status, 200);
    EXPECT_TRUE(index.body.contains("<title>Tom &amp; Jerry</title>")) << index.body.left(300).toStdString();
    EXPECT_TRUE(index.body.contains("files/js/swfobject.js"));

    const HttpReply mag = httpGet(page.resolved(QUrl(QStringLiteral("files/mag.xml"))));
    EXPECT_EQ(mag.status, 200);
    EXPECT_EQ(mag.body, QByteArray("<book/>"));
    const HttpReply picture = httpGet(page.resolved(QUrl(QStringLiteral("files/res/pages/page_0000.jpg"))));
    EXPECT_EQ(picture.body, QByteArray("JPEG"));
    EXPECT_TRUE(picture.headers.contains("Content-Type: image/jpeg"));
    EXPECT_EQ(httpGet(page.resolved(QUrl(QStringLiteral("files/js/swfaddress.js")))).status, 200);

    // Nothing outside the book's folder, and nothing without the page's secret path.
    const QString token = page.path().section(QLatin1Char('/'), 1, 1);
    QUrl other = page;
    for (const QString &path : {QStringLiteral("/%1/files/%2e%2e/%2e%2e/%2e%2e/etc/passwd").arg(token),
                                QStringLiteral("/%1/..%2f..%2f..%2fetc%2fpasswd").arg(token),
                                QStringLiteral("/%1/files%5cmag.xml").arg(token), QStringLiteral("/wrong/index.html"),
                                QStringLiteral("/index.html")}) {
        other.setPath(path, QUrl::TolerantMode);
        EXPECT_EQ(httpGet(other).status, 404) << path.toStdString();
    }

    // terminate sends SIGTERM. The player must exit with code 0 and remove its unpacked folder.
    player.terminate();
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(folder));
}

// Each case writes a crafted executable and expects exit code 1, a matching message on stderr and
// nothing left in the temporary folder. The cases are a missing tail, sizes larger than what
// precedes them, entries whose names lead out of the folder, a deflated entry and two entries
// sharing bytes.
TEST_F(PlayerStubTest, RefusesDamagedTailsAndEntriesThatLeaveItsFolder)
{
    const QByteArray stub = readFileBytes(nativePlayerStub());
    const QByteArray title = withSize("T", false);
    const QByteArray icon = withSize(Icon, false);
    auto executable = [&](const QByteArray &archive) {
        // The same nesting as a published executable: title, icon and movie each followed by a
        // little-endian size, and the archive inside the movie followed by a big-endian size.
        return stub + title + icon + withSize(Loader + withSize(archive, true), false);
    };
    struct Case
    {
        const char *what;
        QByteArray file;
        const char *message;
    } cases[] = {
        {"no tail", stub, "holds no book"},
        {"size beyond the file", stub + QByteArray("\xff\xff\xff\x7f", 4), "holds no book"},
        {"archive size beyond the movie", stub + title + icon + withSize(Loader + QByteArray("\0\0\xff\xff", 4), false),
         "holds no book"},
        {"entry climbing out", executable(oneEntryArchive(m_dir.path(), "../../evil.txt", "evil", true)),
         "outside its folder"},
        {"absolute entry", executable(oneEntryArchive(m_dir.path(), "/tmp/evil.txt", "evil", true)),
         "outside its folder"},
        {"compressed entry", executable(oneEntryArchive(m_dir.path(), "mag.xml", QByteArray(100, 'x'), false)),
         "cannot read"},
        {"entries sharing their bytes", executable(overlappingArchive(m_dir.path())), "overlap"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = rootFile(QStringLiteral("Book.exe"));
        writeFileBytes(program, c.file);
        // Writing the file anew can drop the execute bit, so it is set before each start.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        QProcess player;
        start(player, program);
        ASSERT_TRUE(player.waitForFinished(10000));
        EXPECT_EQ(player.exitCode(), 1);
        const QByteArray error = player.readAllStandardError();
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        EXPECT_TRUE(entriesOf(m_temp).isEmpty()) << entriesOf(m_temp).join(QLatin1Char(' ')).toStdString();
    }
}

// The player is started without --no-browser. The fake xdg-open earlier on PATH records its
// arguments, the permission bits of the file it gets and that file's text. It writes through a
// .part file and renames it, so the poll below only ever sees a complete record.
TEST_F(PlayerStubTest, TheBrowserIsHandedAPrivatePageNotTheAddress)
{
    EXEPublishFiles(m_root, false, m_job);
    // A browser opener that notes what it was given: its arguments, and the rights and text of the
    // file it was handed.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString record = m_dir.filePath(QStringLiteral("opened.txt"));
    writeFileBytes(bin + QStringLiteral("/xdg-open"),
                   "#!/bin/sh\n{ printf '%s\\n' \"$@\"; stat -c %a \"$1\"; cat \"$1\"; } > '" + record.toUtf8() +
                       ".part'\n"
                       "mv '" +
                       record.toUtf8() + ".part' '" + record.toUtf8() + "'\n");
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_temp);
    environment.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    player.setProcessEnvironment(environment);
    player.start(rootFile(QStringLiteral("Book.exe")), {QStringLiteral("--idle-exit"), QStringLiteral("60")});
    // The poll waits up to 500 times 20 ms, ten seconds, for the opener to run.
    for (int i = 0; i < 500 && !QFile::exists(record); ++i)
        QThread::msleep(20);
    const QStringList lines = QString::fromUtf8(readFileBytes(record)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(m_temp + QLatin1Char('/'))) << lines[0].toStdString();
    // The address must not appear in the opener's arguments, only inside a file readable by its
    // owner alone, mode 600.
    EXPECT_FALSE(lines[0].contains(QStringLiteral("http"))) << "the address is on the opener's command line";
    EXPECT_EQ(lines[1], QStringLiteral("600"));
    const QRegularExpressionMatch address =
        QRegularExpression(QStringLiteral("url=(http://127\\.0\\.0\\.1:\\d+/\\w+/index\\.html)"))
            .match(lines.join(u'\n'));
    ASSERT_TRUE(address.hasMatch()) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(httpGet(QUrl(address.captured(1))).status, 200);

    // A closed terminal ends the player, and its folder goes with it.
    const QString folder = QFileInfo(lines[0]).path();
    ::kill(pid_t(player.processId()), SIGHUP);
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(PlayerStubTest, IdleSlowAndForeignRequestsShutOutNoOne)
{
    EXEPublishFiles(m_root, false, m_job);
    QProcess player;
    QUrl page;
    QString folder;
    ASSERT_TRUE(startBook(player, page, folder));
    // A 32 MiB file gives the stalled reader far more data than socket buffers hold, so its
    // download blocks.
    writeFileBytes(folder + QStringLiteral("/files/big.bin"), QByteArray(32 << 20, 'b'));

    // Connections that send nothing, one that sends half a request, one that never reads its answer.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(page.host(), quint16(page.port()));
    }
    for (const auto &socket : idle)
        socket->waitForConnected(5000);
    idle.front()->write("GET " + page.path().toUtf8() + " HTTP/1.1\r\nHo");
    idle.front()->waitForBytesWritten(1000);
    QTcpSocket stalled;
    stalled.connectToHost(page.host(), quint16(page.port()));
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.setReadBufferSize(1);
    stalled.write("GET " + page.resolved(QUrl(QStringLiteral("files/big.bin"))).path().toUtf8() +
                  " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    stalled.waitForBytesWritten(1000);

    QElapsedTimer clock;
    clock.start();
    const HttpReply index = httpGet(page);
    EXPECT_EQ(index.status, 200);
    EXPECT_LT(clock.elapsed(), 3000);

    // Only requests for the loopback names are answered.
    const auto withHost = [&](const QByteArray &host) {
        QTcpSocket socket;
        socket.connectToHost(page.host(), quint16(page.port()));
        socket.waitForConnected(5000);
        socket.write("GET " + page.path().toUtf8() + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        QByteArray all;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            all += socket.readAll();
        return (all + socket.readAll()).mid(9, 3).toInt();
    };
    const QByteArray port = QByteArray::number(page.port());
    EXPECT_EQ(withHost("evil.example:" + port), 421);
    EXPECT_EQ(withHost("127.0.0.1.evil.example"), 421);
    EXPECT_EQ(withHost("localhost:" + port), 200);
    EXPECT_EQ(withHost("127.0.0.1:" + port), 200);

    // No link inside the unpacked book is followed, to a file or to a folder.
    const QString secret = m_dir.filePath(QStringLiteral("secret/private.txt"));
    writeFileBytes(secret, "private");
    ASSERT_TRUE(QFile::link(secret, folder + QStringLiteral("/files/link.txt")));
    ASSERT_TRUE(QFile::link(QFileInfo(secret).path(), folder + QStringLiteral("/files/linked")));
    EXPECT_EQ(httpGet(page.resolved(QUrl(QStringLiteral("files/link.txt")))).status, 404);
    EXPECT_EQ(httpGet(page.resolved(QUrl(QStringLiteral("files/linked/private.txt")))).status, 404);

    player.terminate();
    ASSERT_TRUE(player.waitForFinished(10000));
}

// The bundle's launcher is a Perl script (macOS ships Perl and unzip); it runs here the same way.
TEST_F(PlayerStubTest, MacBundleLauncherServesTheBundledBook)
{
    // The launcher needs perl and /usr/bin/unzip, so the test is skipped where either is missing.
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    if (perl.isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/unzip")))
        GTEST_SKIP() << "perl or /usr/bin/unzip missing";
    // The shipped bundle template from the build folder replaces the fixture's copy, so the real
    // launcher script is published and run.
    const QString shippedTemplate = QCoreApplication::applicationDirPath() + QStringLiteral("/res/files/flipbook.app/");
    ASSERT_TRUE(QDir(m_app + QStringLiteral("res/files/flipbook.app")).removeRecursively());
    ASSERT_TRUE(CopyFolder(shippedTemplate, m_app + QStringLiteral("res/files/flipbook.app/")));
    APPPublishFiles(m_root, m_job);

    QProcess run;
    start(run, perl, {rootFile(QStringLiteral("Book.app/Contents/MacOS/flipbook"))});
    QUrl page;
    QString folder;
    ASSERT_TRUE(readAddress(run, page, folder));

    // The served page shows the book's name in place of the title placeholder, and the viewer's
    // files are served from the bundle.
    EXPECT_EQ(httpGet(page).body, QByteArray("<title>Book</title>"));
    EXPECT_EQ(httpGet(page.resolved(QUrl(QStringLiteral("files/mag.xml")))).body, QByteArray("<book/>"));
    EXPECT_EQ(httpGet(page.resolved(QUrl(QStringLiteral("files/js/swfobject.js")))).body, QByteArray("object"));
    QUrl outside = page;
    outside.setPath(
        QStringLiteral("/%1/files/%2e%2e/%2e%2e/etc/passwd").arg(page.path().section(QLatin1Char('/'), 1, 1)),
        QUrl::TolerantMode);
    EXPECT_EQ(httpGet(outside).status, 404);

    run.terminate();
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_FALSE(QFile::exists(folder));
}

} // namespace
