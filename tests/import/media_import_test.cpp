/*
 * Tests the media import worker, TImportImageThread. Each test writes input files into the
 * temporary "in" folder and runs the worker on its own thread. It waits for CM_PUBLISH_FINISH on a
 * RecordingReceiver, then checks the pages in the book's first chapter, the copies in the pages
 * folder, the TOC XML, the message order and the log. SetUp points the temp directory and the app
 * log into the QTemporaryDir, and TearDown undoes both. The parameterized cases call ApplyPageSize
 * directly on a book with one first page.
 */
#include "engine/import/media_import.h"

#include "engine/import/page_size.h"
#include "engine/import/video_preview.h"

#include "common/log.h"
#include "common/paths.h"
#include "media/swf_header.h"
#include "media/swf_movie.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/recording_receiver.h"
#include "test_support.h"
#include "video_maker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <thread>

namespace {

// Two frames of one pixel each, black then white, looping: the smallest animated GIF.
const QByteArray &AnimatedGif()
{
    // Static, so the file written to disk and the copy compared after import are the same bytes.
    static const QByteArray bytes = QByteArray::fromHex(
        // fromHex skips the blanks that group the blocks.
        "474946383961 01000100 800000 000000 ffffff "
        "21ff0b 4e45545343415045322e30 0301000000 "
        "21f904000a000000 2c 0000 0000 0100 0100 00 0202440100 "
        "21f904000a000000 2c 0000 0000 0100 0100 00 02024c0100 "
        "3b");
    return bytes;
}

// Encodes the picture as JPEG in memory, for embedding in a generated SWF movie.
QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// One TOC item, a page number and its title. operator== and PrintTo let EXPECT_EQ compare whole
// lists and print them readably when they differ.
struct TocEntry
{
    int page;
    QString title;
    bool operator==(const TocEntry &other) const { return page == other.page && title == other.title; }
};

// Googletest finds this overload by argument-dependent lookup, since it is declared in the same
// namespace as TocEntry.
void PrintTo(const TocEntry &entry, std::ostream *out)
{
    *out << entry.page << ":" << entry.title.toStdString();
}

class MediaImportTest : public ::testing::Test
{
protected:
    // The worker's scratch files go to tmp and the log goes to Log, both inside dir, so nothing
    // outlives the test.
    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        SetTempDir(dir.filePath(QStringLiteral("tmp")));
        StartAppLog(dir.filePath(QStringLiteral("Log")));
    }
    void TearDown() override
    {
        // Clears the temp directory setting so that no later code uses a folder that QTemporaryDir
        // is about to delete.
        EndAppLog();
        SetTempDir(QString());
    }

    QString source(const QString &name) const { return dir.filePath(QStringLiteral("in/") + name); }

    // A null format lets Qt choose the encoder from the file suffix. Here that suffix turns
    // scan.bmp into a BMP file, which the import later converts.
    QString picture(const QString &name, int width, int height, const char *format = nullptr)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = source(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    // The embedded picture is a tenth of the stage, at least 1 x 1, so a zero stage still carries
    // a valid JPEG. For example, a 550 x 400 stage gets a 55 x 40 picture.
    QString swf(const QString &name, int width, int height)
    {
        QImage face(std::max(width / 10, 1), std::max(height / 10, 1), QImage::Format_RGB32);
        face.fill(Qt::darkGreen);
        swfmovie::PageMovie movie;
        movie.stageTwips = QSize(width * swfmovie::TwipsPerPixel, height * swfmovie::TwipsPerPixel);
        movie.jpeg = jpegBytes(face);
        movie.pictureSize = face.size();
        const QString path = source(name);
        writeFileBytes(path, swfmovie::WritePageMovie(movie));
        return path;
    }

    // Runs the worker on its own thread to its end. Progress and thumbnails go to one receiver, so
    // their order shows.
    void runImport(const QStringList &files)
    {
        // The same handle serves as both targets, so progress and thumbnail messages land in one
        // list in the order they were sent.
        TImportImageThread worker(receiver.handle(), receiver.handle(), files, &project, &book);
        worker.start();
        ASSERT_TRUE(receiver.waitForMessage(CM_PUBLISH_FINISH, 60000));
        // Joins after the finish message so that reading the book afterwards cannot overlap the
        // worker's writes.
        worker.wait();
        skipped = worker.SkippedFiles();
    }

    // Gives 0 when there is no chapter. page() and element() assume chapter 0, the page and its
    // first element all exist.
    int pageCount() const { return book.Chapters.isEmpty() ? 0 : book.Chapters[0]->Pages.Count(); }
    TMPage &page(int i) const { return *book.Chapters[0]->Pages[i]; }
    TBasicVisualPageFileElement &element(int i) const
    {
        return *dynamic_cast<TBasicVisualPageFileElement *>(page(i).elem[0]);
    }

    QList<TocEntry> tocEntries() const
    {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(QFile::encodeName(GetTocFile(true)).constData()));
        QList<TocEntry> entries;
        // Reads every "item" child of the root, in document order, with its page and value
        // attributes.
        for (pugi::xml_node item : doc.document_element().children("item"))
            entries.append({item.attribute("page").as_int(), QString::fromUtf8(item.attribute("value").value())});
        return entries;
    }

    QString logText() const { return QString::fromUtf8(readFileBytes(dir.filePath(QStringLiteral("Log/log1.txt")))); }

    QStringList pagesFolderFiles() const { return QDir(GetPagesDir(true)).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    RecordingReceiver receiver;
    TMBook book;
    TFBProject project;
    QStringList skipped;
};

// A copy in the pages folder named base + "_" + braced GUID + extension.
void expectGuidName(const QString &path, const QString &base, const QString &extension)
{
    // Anchored, so the whole path must match: the escaped pages folder and base, then an uppercase
    // GUID in 8-4-4-4-12 groups inside braces, then the escaped extension.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(GetPagesDir(true) + base) +
        QStringLiteral("_\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}") + QRegularExpression::escape(extension)));
    EXPECT_TRUE(pattern.match(path).hasMatch()) << path.toStdString();
}

QSize pictureSize(const QString &path)
{
    // Reads the size from the image header through QImageReader.
    return QImageReader(path).size();
}

TEST_F(MediaImportTest, PicturesBecomePagesWithSizesTocAndMessagesInOrder)
{
    // 3000 x 1500 shrinks by 2000/3000 to 2000 x 1000. 400 x 300 doubles to 800 x 600. 1024 x 768
    // is inside both bounds and keeps its size.
    const QStringList files{picture(QStringLiteral("big.jpg"), 3000, 1500),
                            picture(QStringLiteral("small.png"), 400, 300),
                            picture(QStringLiteral("scan.bmp"), 1024, 768)};
    runImport(files);

    ASSERT_EQ(book.Chapters.Count(), 1); // the empty book gets its first chapter
    ASSERT_EQ(pageCount(), 3);
    EXPECT_TRUE(skipped.isEmpty());
    // Large pictures shrink into 2000 x 2000, small ones grow into 800 x 800, BMP becomes JPEG.
    expectGuidName(element(0).src(), QStringLiteral("big"), QStringLiteral(".jpg"));
    expectGuidName(element(1).src(), QStringLiteral("small"), QStringLiteral(".png"));
    expectGuidName(element(2).src(), QStringLiteral("scan"), QStringLiteral(".jpg"));
    EXPECT_EQ(pictureSize(element(0).src()), QSize(2000, 1000));
    EXPECT_EQ(pictureSize(element(1).src()), QSize(800, 600));
    EXPECT_EQ(pictureSize(element(2).src()), QSize(1024, 768));
    EXPECT_EQ(QImageReader(element(2).src()).format(), "jpeg");

    // The page size comes from the first picture, its longer side 800.
    EXPECT_EQ(book.pagewidth, 800);
    // The first picture, 2000 x 1000, scaled so its longer side is 800, gives 800 x 400.
    EXPECT_EQ(book.pageheight, 400);
    int editorWidth = 0;
    int editorHeight = 0;
    // The page editor's SWF is checked to carry the same 800 x 400 size as the book.
    GetSwfSize(GetPageEditorSwf(true), editorWidth, editorHeight);
    EXPECT_EQ(QSize(editorWidth, editorHeight), QSize(800, 400));

    QList<int> priorities;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page(i).print, element(i).src());
        EXPECT_EQ(element(i).NodeName(), QStringLiteral("img"));
        priorities.append(element(i).priority);
    }
    EXPECT_EQ(priorities, (QList<int>{1, 21, 22}));
    const TBasicVisualPageFileElement &first = element(0);
    EXPECT_EQ(QRect(first.left, first.top, first.width, first.height), QRect(0, 0, 800, 400));
    EXPECT_EQ(QSize(first.orgwd, first.orght), QSize(2000, 1000));
    // The scale is 800 / 2000 = 0.4, matching the stored original size.
    EXPECT_DOUBLE_EQ(first.scaleX, 0.4);
    EXPECT_DOUBLE_EQ(first.scaleY, 0.4);
    const TBasicVisualPageFileElement &second = element(1);
    // The 800 x 600 picture fits the 800 x 400 page by height, so its width is about 533. If the
    // width is 533, it is centred at left = (800 - 533 + 1) / 2 = 134.
    EXPECT_EQ(second.height, 400);
    EXPECT_DOUBLE_EQ(second.scaleX, double(second.width) / 800);
    EXPECT_EQ(second.left, (800 - second.width + 1) / 2);

    EXPECT_EQ(tocEntries(),
              (QList<TocEntry>{{1, QStringLiteral("big")}, {2, QStringLiteral("small")}, {3, QStringLiteral("scan")}}));

    // Expects one start message, then FILE, THUMB and STEP for each file, with the step carrying i
    // + 1 of 3, then one finish message.
    QList<RecordedMessage> expected{{CM_PROGRESS_START, 0, 0, {}, nullptr}};
    for (int i = 0; i < 3; ++i) {
        expected.append({CM_PROGRESS_FILE, 0, 0, QFileInfo(files[i]).fileName(), nullptr});
        expected.append({CM_ADD_PAGE_THUMB, 0, 0, element(i).src(), nullptr});
        expected.append({CM_PROGRESS_STEP, i + 1, 3, {}, nullptr});
    }
    expected.append({CM_PUBLISH_FINISH, 0, 0, {}, nullptr});
    EXPECT_EQ(receiver.messages(), expected);
    EXPECT_TRUE(logText().contains(QStringLiteral("Import image File:") + files[1]));
}

TEST_F(MediaImportTest, AnimatedGifIsCopiedByteForByte)
{
    const QString gif = source(QStringLiteral("anim.gif"));
    writeFileBytes(gif, AnimatedGif());
    // Makes sure the input really has two frames, so the test checks an animated GIF.
    ASSERT_EQ(QImageReader(gif).imageCount(), 2);
    runImport({gif});

    ASSERT_EQ(pageCount(), 1);
    expectGuidName(element(0).src(), QStringLiteral("anim"), QStringLiteral(".gif"));
    EXPECT_EQ(readFileBytes(element(0).src()), AnimatedGif());
    EXPECT_EQ(element(0).NodeName(), QStringLiteral("gif"));
    EXPECT_EQ(QSize(element(0).orgwd, element(0).orght), QSize(1, 1));
    // The 1 x 1 square first page scales to 800 x 800.
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(800, 800));
}

TEST_F(MediaImportTest, SwfMovieIsFittedOntoTheBooksPageWithAThumbnail)
{
    book.pagewidth = 800;
    book.pageheight = 582;
    // The existing page makes the movie page 2, at index 1. That gives it priority 21 rather than
    // 1 and leaves the book's size alone.
    book.Chapters.Add()->Pages.Add(); // a page the book already had
    runImport({swf(QStringLiteral("movie.swf"), 550, 400)});

    ASSERT_EQ(pageCount(), 2);
    const auto *movie = dynamic_cast<const TMImg *>(&element(1));
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->IsSwf());
    expectGuidName(movie->src(), QStringLiteral("movie"), QStringLiteral(".swf"));
    EXPECT_EQ(page(1).print, movie->src());
    EXPECT_EQ(QRect(movie->left, movie->top, movie->width, movie->height), QRect(0, 0, 800, 582));
    EXPECT_EQ(QSize(movie->orgwd, movie->orght), QSize(550, 400));
    EXPECT_EQ(movie->priority, 21);
    // The book's size stays: only a first page sets it.
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(800, 582));

    // chopped(4) drops ".swf", so the thumbnail is expected beside the copy with a ".png"
    // extension and at the 550 x 400 stage size.
    const QString thumbnail = movie->src().chopped(4) + QStringLiteral(".png");
    EXPECT_EQ(pictureSize(thumbnail), QSize(550, 400));
    const QList<RecordedMessage> messages = receiver.messages();
    EXPECT_TRUE(messages.contains(RecordedMessage{CM_ADD_PAGE_THUMB, 0, 0, thumbnail, nullptr}));
    EXPECT_EQ(tocEntries(), (QList<TocEntry>{{2, QStringLiteral("movie")}}));
}

TEST_F(MediaImportTest, SwfMovieWithAnEmptyStageKeepsFiniteScales)
{
    // The zero-stage movie comes first, so it is the page the book's size would be taken from.
    runImport({swf(QStringLiteral("empty.swf"), 0, 0), picture(QStringLiteral("after.png"), 1000, 500)});

    ASSERT_EQ(pageCount(), 2);
    const TBasicVisualPageFileElement &movie = element(0);
    EXPECT_EQ(QSize(movie.orgwd, movie.orght), QSize(0, 0));
    // With a 0 x 0 original size, the scales stay at 1.0 rather than coming from a division by
    // zero.
    EXPECT_DOUBLE_EQ(movie.scaleX, 1.0);
    EXPECT_DOUBLE_EQ(movie.scaleY, 1.0);
    // A first page without size leaves the book's size as it was.
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(0, 0));
    EXPECT_TRUE(receiver.hasMessage(CM_PUBLISH_FINISH));
}

TEST_F(MediaImportTest, VideosGetPreviewsAndAnUndecodableOneAFourByThreeElement)
{
    const QString mp4 = source(QStringLiteral("clip.mp4"));
    const QString mov = source(QStringLiteral("clip two.mov"));
    const QString broken = source(QStringLiteral("broken.mp4"));
    WriteTestVideo(mp4, 64, 48, 10);
    WriteTestVideo(mov, 32, 32, 10);
    // 2048 bytes that no decoder can read, to exercise the fallback element.
    writeFileBytes(broken, QByteArray(2048, 'x'));
    runImport({mp4, mov, broken});

    ASSERT_EQ(pageCount(), 3);
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(800, 600));
    for (int i = 0; i < 3; ++i) {
        const auto *video = dynamic_cast<const TMVid *>(&element(i));
        ASSERT_NE(video, nullptr) << i;
        const QString preview = video->src().chopped(4) + QStringLiteral(".png");
        EXPECT_EQ(page(i).print, preview) << i;
        EXPECT_TRUE(receiver.messages().contains(RecordedMessage{CM_ADD_PAGE_THUMB, 0, 0, preview, nullptr})) << i;
        // Every video, including the unreadable one, is copied byte for byte.
        EXPECT_EQ(readFileBytes(video->src()), readFileBytes(QStringList{mp4, mov, broken}[i])) << i;
    }
    const auto &first = dynamic_cast<const TMVid &>(element(0));
    expectGuidName(first.src(), QStringLiteral("clip"), QStringLiteral(".mp4"));
    EXPECT_EQ(pictureSize(first.preview), QSize(64, 48));
    EXPECT_EQ(QRect(first.left, first.top, first.width, first.height), QRect(0, 0, 800, 600));
    EXPECT_EQ(QSize(first.orgwd, first.orght), QSize(64, 48));
    EXPECT_EQ(first.priority, 1);

    const auto &second = dynamic_cast<const TMVid &>(element(1));
    expectGuidName(second.src(), QStringLiteral("clip two"), QStringLiteral(".mov"));
    EXPECT_EQ(pictureSize(second.preview), QSize(32, 32));

    const auto &third = dynamic_cast<const TMVid &>(element(2));
    // The unreadable video gets a 4 x 3 original size and no preview. Its print path names a
    // preview that is never written, as checked below.
    EXPECT_EQ(QSize(third.orgwd, third.orght), QSize(4, 3));
    EXPECT_TRUE(third.preview.isEmpty());

    // Neither test video plays in a browser (MPEG-4 part 2): the log says so for each, by name.
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Video clip.mp4 cannot be played by web browsers: its video codec mpeg4.")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Video clip two.mov cannot be played by web browsers: its video codec mpeg4.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Video broken.mp4 cannot be played by web browsers: it cannot be read.")));
    EXPECT_FALSE(QFile::exists(page(2).print));
}

TEST_F(MediaImportTest, FilesThatCannotBeImportedAreSkippedAndTheBatchGoesOn)
{
    const QString good = picture(QStringLiteral("a.jpg"), 900, 900);
    const QString damaged = source(QStringLiteral("b.jpg"));
    writeFileBytes(damaged, QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(500, '\x13'));
    const QString text = source(QStringLiteral("notes.txt"));
    writeFileBytes(text, "no picture at all");
    const QString missing = source(QStringLiteral("gone.png"));
    const QString damagedMovie = source(QStringLiteral("bad.swf"));
    writeFileBytes(damagedMovie, "FWS\x09\xff\xff\xff\x7f");
    const QString last = picture(QStringLiteral("c.png"), 900, 600);
    const QStringList files{good, damaged, text, missing, damagedMovie, last};
    runImport(files);

    ASSERT_EQ(pageCount(), 2);
    // Skipped files are reported in input order, and the batch goes on to the last file.
    EXPECT_EQ(skipped, (QStringList{damaged, text, missing, damagedMovie}));
    expectGuidName(element(0).src(), QStringLiteral("a"), QStringLiteral(".jpg"));
    expectGuidName(element(1).src(), QStringLiteral("c"), QStringLiteral(".png"));
    EXPECT_EQ(element(1).priority, 21);
    // Nothing of the skipped files stays in the pages folder.
    EXPECT_EQ(pagesFolderFiles(),
              (QStringList{QFileInfo(element(0).src()).fileName(), QFileInfo(element(1).src()).fileName()}));
    EXPECT_EQ(tocEntries(), (QList<TocEntry>{{1, QStringLiteral("a")}, {2, QStringLiteral("c")}}));

    QList<qint64> steps;
    for (const RecordedMessage &m : receiver.messages())
        if (m.message == CM_PROGRESS_STEP)
            steps.append(m.wParam * 100 + m.lParam);
    // Each step is packed as wParam * 100 + lParam, so 106 is step 1 of 6. Every file, skipped or
    // not, counts one step.
    EXPECT_EQ(steps, (QList<qint64>{106, 206, 306, 406, 506, 606}));
    EXPECT_EQ(receiver.messageNumbers().last(), CM_PUBLISH_FINISH);
    const QString log = logText();
    for (const QString &file : {damaged, text, missing, damagedMovie})
        EXPECT_TRUE(log.contains(QStringLiteral("[AddPage] Skipped file: ") + file)) << file.toStdString();
}

TEST_F(MediaImportTest, CancelStopsBetweenFilesAndStillFinishes)
{
    const QStringList files{picture(QStringLiteral("1.png"), 100, 100), picture(QStringLiteral("2.png"), 100, 100),
                            picture(QStringLiteral("3.png"), 100, 100)};
    TImportImageThread worker(receiver.handle(), receiver.handle(), files, &project, &book);
    // Runs on the receiving side when a message arrives. Cancelling on the first step lets exactly
    // one file finish.
    receiver.onMessage = [&](const RecordedMessage &m) {
        if (m.message == CM_PROGRESS_STEP && m.wParam == 1)
            worker.cancel();
    };
    worker.start();
    ASSERT_TRUE(receiver.waitForMessage(CM_PUBLISH_FINISH, 60000));
    worker.wait();

    EXPECT_EQ(pageCount(), 1);
    // After the cancel no further file starts, yet the finish message is still sent.
    EXPECT_EQ(receiver.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_FILE, CM_ADD_PAGE_THUMB,
                                                          CM_PROGRESS_STEP, CM_PUBLISH_FINISH}));
}

TEST_F(MediaImportTest, DestroyingTheWorkerStopsItBeforeTheBookCanGo)
{
    QStringList files;
    // Thirty files, so the import is still running when the worker is destroyed.
    for (int i = 0; i < 30; ++i)
        files << picture(QStringLiteral("p%1.png").arg(i), 300, 300);
    auto worker = std::make_unique<TImportImageThread>(receiver.handle(), receiver.handle(), files, &project, &book);
    worker->start();
    ASSERT_TRUE(receiver.waitForMessage(CM_ADD_PAGE_THUMB, 60000));
    // The worker may be waiting for this thread to take its next message while it is destroyed.
    worker.reset();

    const int pages = pageCount();
    // Fewer than thirty pages shows that the import stopped early.
    EXPECT_LT(pages, files.size());
    // Waits and drains queued events so that any late page addition would show in the second
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_EQ(pageCount(), pages);
    EXPECT_TRUE(receiver.hasMessage(CM_PUBLISH_FINISH));
}

// ---------------------------------------------------------------------------------------------
// The page-size rule on the files the media import makes (the arithmetic is tested with the
// document import)

struct PageSizeCase
{
    const char *name;
    int booksizetype;
    // An invalid QSize means no file is written, and the first page points at a path that does not
    // exist.
    QSize fileSize; // an invalid size: no file at all
    const char *extension;
    QSize expected;
};

// Reuses the media fixture's folders and file makers for the parameterized cases.
class ApplyPageSizeTest : public MediaImportTest, public ::testing::WithParamInterface<PageSizeCase>
{
};

TEST_P(ApplyPageSizeTest, ScalesTheFirstPagesLongerSideTo800)
{
    const PageSizeCase &c = GetParam();
    const QString extension = QString::fromLatin1(c.extension);
    QString file = source(QStringLiteral("first") + extension);
    if (c.fileSize.isValid()) {
        if (extension == QLatin1String(".swf"))
            file = swf(QStringLiteral("first.swf"), c.fileSize.width(), c.fileSize.height());
        else if (extension == QLatin1String(".mp4"))
            WriteTestVideo(file, c.fileSize.width(), c.fileSize.height(), 2);
        else
            file = picture(QStringLiteral("first") + extension, c.fileSize.width(), c.fileSize.height());
    }
    project.booksizetype = c.booksizetype;
    // 123 x 456 marks whether ApplyPageSize changed the size. The emptyStage case expects it
    // unchanged.
    book.pagewidth = 123;
    book.pageheight = 456;
    book.Chapters.Add()->Pages.Add()->print = file;
    // VideoPictureSize is passed in to measure the mp4 case's first page.
    ApplyPageSize(book, project, VideoPictureSize);
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyPageSizeTest,
                         ::testing::Values(PageSizeCase{"picture", 1, {300, 600}, ".jpg", {400, 800}},
                                           PageSizeCase{"spread", 2, {1000, 500}, ".png", {400, 400}},
                                           PageSizeCase{"movie", 1, {550, 400}, ".swf", {800, 581}},
                                           PageSizeCase{"emptyStage", 1, {0, 0}, ".swf", {123, 456}},
                                           PageSizeCase{"video", 1, {64, 48}, ".mp4", {800, 600}},
                                           PageSizeCase{"missing", 1, QSize(), ".png", {618, 800}}),
                         [](const ::testing::TestParamInfo<PageSizeCase> &info) {
                             // The case name becomes the test name suffix, so each name must be
                             // unique and a valid identifier.
                             return std::string(info.param.name);
                         });

TEST_F(MediaImportTest, PageSizeStaysWithoutAFirstPage)
{
    book.pagewidth = 123;
    book.pageheight = 456;
    // Called first with no chapter, then with a chapter that has no page. Neither call may touch
    // the size.
    ApplyPageSize(book, project);
    book.Chapters.Add();
    ApplyPageSize(book, project);
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(123, 456));
}

} // namespace
