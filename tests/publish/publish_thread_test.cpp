#include "../import/video_maker.h"
#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "crafted_pdfs.h"
#include "engine/import/document_import.h"
#include "engine/import/media_import.h"
#include "engine/import/page_words.h"
#include "engine/import/pdf_tools.h"
#include "engine/publish/html_page.h"
#include "engine/publish/publish_thread.h"
#include "engine/publish/zoom_pictures.h"
#include "media/image_file.h"
#include "media/swf_header.h"
#include "media/swf_movie.h"
#include "pdf_maker.h"
#include "platform/recording_receiver.h"
#include "storage/book_pages.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "storage/zip.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <optional>

#include <gtest/gtest.h>

namespace {

void makePicture(const QString &path, int width, int height, QRgb colour = 0xFF3366CC)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

QSize pictureSize(const QString &path)
{
    return QImageReader(path).size();
}

// A document of six pages, each telling of its bird: "<bird> flies over the marsh".
const QList<QByteArray> Birds = {"Kestrel", "Heron", "Osprey", "Plover", "Curlew", "Bittern"};

PdfMaker birdsPdf()
{
    PdfMaker pdf;
    for (const QByteArray &bird : Birds) {
        PdfPage page;
        page.lines = {bird + " flies over the marsh"};
        pdf.pages << page;
    }
    return pdf;
}

// Answers the output question as told and remembers what it was asked.
class FakePrompt : public TPublishPrompt
{
public:
    explicit FakePrompt(TOutputAnswer answer) : m_answer(answer) {}
    TOutputAnswer AskReplaceOutput(const QString &outputRoot) override
    {
        asked += outputRoot;
        if (onAsk)
            onAsk();
        return m_answer;
    }
    QStringList asked;
    std::function<void()> onAsk;

private:
    TOutputAnswer m_answer;
};

// A work folder as the import and the preview build leave it, a book of three pages on it, and an
// output folder. The program folder is the build's own (res/ beside the test binary).
class Publishing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetTempDir(tmp.filePath(QStringLiteral("sys")));
        work = AppendFilesDir(GetWorkRoot(true));
        output = tmp.filePath(QStringLiteral("out")) + QLatin1Char('/');
        QDir().mkpath(output);
        makeWorkFolder();
        makeBook();
    }
    void TearDown() override { SetTempDir(QString()); }

    void makeWorkFolder()
    {
        for (const QString &dir : {GetPagesDir(true), GetOtherDir(true), GetLanguagesDir(true), GetFlagsDir(true),
                                   GetSoundsDir(true), GetHtmlDir(true)})
            QDir().mkpath(dir);
        QFile::copy(GetAppBookSwf(true), GetBookSwf(true));
        writeFileBytes(GetSearchFile(true), "one\r\n\x0c\r\ntwo\r\n\x0c\r\nthree\r\n\x0c\r\n");
        writeFileBytes(GetTocFile(true), "<?xml version=\"1.0\"?>\n<toc/>\n");
        writeFileBytes(GetOtherDir(true) + QStringLiteral("toolbardata.xml"), "<template/>\n");
        writeFileBytes(GetLanguagesDir(true) + QStringLiteral("English.xml"), "<lang/>\n");
        writeFileBytes(GetFlagsDir(true) + QStringLiteral("en.png"), "flag");
        writeFileBytes(GetSoundsDir(true) + QStringLiteral("music.mp3"), "ID3 sound");
        writeFileBytes(GetHtmlDir(true) + QStringLiteral("Page_1s.html"), "<p>page one</p>");
        writeFileBytes(GetHtmlDir(true) + QStringLiteral("Page_3s.html"), "<p>page three</p>");
        makePicture(GetPagesDir(true) + QStringLiteral("page.jpg"), 595, 842);
        makePicture(GetPagesDir(true) + QStringLiteral("second.png"), 600, 800);
        makePicture(GetPagesDir(true) + QStringLiteral("sticker.png"), 40, 30);
        writeFileBytes(GetPagesDir(true) + QStringLiteral("clip.mp4"), "video bytes");
        makePicture(GetPagesDir(true) + QStringLiteral("clip.png"), 640, 360);
    }

    TMPage *addPage()
    {
        TMPage *page = book.Chapters[0]->Pages.Add();
        page->print = GetPagesDir(true) + QStringLiteral("unused.swf");
        page->searchtxt = GetPagesDir(true) + QStringLiteral("page.txt");
        return page;
    }

    template <class Element> Element *addElement(TMPage *page, const QString &src, int width = 0, int height = 0)
    {
        auto element = std::make_unique<Element>(nullptr);
        element->SetSrc(src);
        element->orgwd = width;
        element->orght = height;
        Element *raw = element.get();
        page->elem.Add(std::move(element));
        return raw;
    }

    void makeBook()
    {
        book.pagewidth = 595;
        book.pageheight = 842;
        book.thumbscale = 0.5;
        TMChapter *chapter = book.Chapters.Add();
        chapter->bgsound = GetSoundsDir(true) + QStringLiteral("music.mp3");

        TMPage *first = addPage();
        first->print = GetPagesDir(true) + QStringLiteral("page.jpg");
        addElement<TMImg>(first, GetPagesDir(true) + QStringLiteral("page.jpg"), 595, 842);

        TMPage *second = addPage();
        addElement<TMImg>(second, GetPagesDir(true) + QStringLiteral("second.png"), 600, 800);
        addElement<TMImg>(second, GetPagesDir(true) + QStringLiteral("sticker.png"), 40, 30);
        addElement<TMSnd>(second, QStringLiteral("http://example.com/sound.mp3"));
        addElement<TMImg>(second, GetPagesDir(true) + QStringLiteral("gone.png"), 10, 10);

        TMPage *third = addPage();
        third->print = GetPagesDir(true) + QStringLiteral("clip.png");
        auto *video = addElement<TMVid>(third, GetPagesDir(true) + QStringLiteral("clip.mp4"), 640, 360);
        video->preview = GetPagesDir(true) + QStringLiteral("clip.png");

        project.tag_title = QStringLiteral("Tom & Jerry <b>\"1\"</b>");
        project.tag_keywords = QStringLiteral("cats, mice");
        project.tag_description = QStringLiteral("A \"book\"");
        project.swfwd = 640;
        project.swfht = 480;
    }

    // Appends count pages converted from one PDF of letter-sized pages the way the import leaves
    // them: page movies named doc_<n>_{Z}.swf beside the document kept as doc_{Z}.pdf.
    void addConvertedPages(int count)
    {
        PdfMaker pdf;
        for (int p = 1; p <= count; ++p) {
            PdfPage page;
            for (int line = 1; line <= 30; ++line)
                page.lines << "Page " + QByteArray::number(p) + ", line " + QByteArray::number(line) +
                                  ": sharp letters";
            pdf.pages << page;
        }
        const QString document = GetPagesDir(true) + QStringLiteral("doc_{Z}.pdf");
        pdf.save(document);
        const QString converter = PdfToolPaths::Find().qorswf;
        ASSERT_FALSE(converter.isEmpty() || PdfToolPaths::Find().swfrender.isEmpty()) << "the page tools are not built";
        for (int p = 1; p <= count; ++p) {
            const QString movie = GetPagesDir(true) + QStringLiteral("doc_%1_{Z}.swf").arg(p);
            ASSERT_EQ(QProcess::execute(converter, {QStringLiteral("-p"), QString::number(p), document, movie}), 0);
            // The picture beside the movie, which thumbnails are made from.
            ASSERT_EQ(QProcess::execute(
                          PdfToolPaths::Find().swfrender,
                          {movie, QStringLiteral("-o"), GetPagesDir(true) + QStringLiteral("doc_%1_{Z}.png").arg(p)}),
                      0);
            TMPage *page = addPage();
            page->print = movie;
            addElement<TMImg>(page, movie, 612, 792);
        }
    }

    // Imports the pages range names of the PDF document as the program does, token naming the files.
    void importPages(const QString &document, const QString &range, const QString &token)
    {
        RecordingReceiver progress;
        RecordingReceiver mainWindow;
        TImportFileThread worker(mainWindow.handle(), progress.handle(), &project, &book, document, token);
        ASSERT_TRUE(progress.waitForMessage(CM_PUBLISH_FINISH, 60000));
        ASSERT_TRUE(worker.OpenSource());
        worker.BuildPageList(range);
        worker.Release();
        worker.waitForEnd();
        ASSERT_EQ(worker.ImportedPages(), worker.PageList());
    }

    // The output of a command-line tool run to its end.
    static QByteArray toolOutput(const QString &tool, const QStringList &arguments)
    {
        const QString program = QStandardPaths::findExecutable(tool);
        EXPECT_FALSE(program.isEmpty()) << tool.toStdString() << " is not installed";
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << " " << arguments.join(' ').toStdString();
        return process.readAllStandardOutput();
    }

    // Every file of the published book by its path, with its bytes; PDF files read uncompressed.
    QMap<QString, QByteArray> publishedFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator found(root(), QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString file = found.next();
            files.insert(file, file.endsWith(QLatin1String(".pdf"))
                                   ? toolOutput(QStringLiteral("qpdf"),
                                                {QStringLiteral("--stream-data=uncompress"),
                                                 QStringLiteral("--object-streams=disable"), file, QStringLiteral("-")})
                                   : readFileBytes(file));
        }
        return files;
    }

    // Runs a job to its end and delivers its messages.
    void run(TPublishThread &job)
    {
        job.start();
        ASSERT_TRUE(job.wait(60000));
        QCoreApplication::processEvents();
    }

    void publish(const QString &name = QStringLiteral("Book"), TPublishPrompt *prompt = nullptr)
    {
        options.openOutput = false;
        TPublishThread job(receiver.handle(), project, book, output, name, options, prompt);
        run(job);
        errorText = job.errorText();
        published.AssignBook(job.book());
    }

    QList<qint64> steps() const
    {
        QList<qint64> values;
        for (const RecordedMessage &m : receiver.messages())
            if (m.message == CM_PROGRESS_STEP) {
                EXPECT_EQ(m.lParam, 30);
                values += m.wParam;
            }
        return values;
    }

    bool finished() const { return receiver.hasMessage(CM_PUBLISH_FINISH) && !receiver.hasMessage(CM_PROGRESS_CANCEL); }
    bool cancelled() const
    {
        return receiver.hasMessage(CM_PROGRESS_CANCEL) && !receiver.hasMessage(CM_PUBLISH_FINISH);
    }
    QString root() const { return output + QStringLiteral("Book/"); }
    QString fd() const { return root() + QStringLiteral("files/"); }
    bool exists(const QString &relative) const { return QFileInfo::exists(root() + relative); }

    // mag.xml as it stands inside the published style archive.
    pugi::xml_node readMag()
    {
        const QString unpacked = tmp.filePath(QStringLiteral("style"));
        EXPECT_TRUE(ExtractZip(fd() + QStringLiteral("res/other/style.swf"), unpacked));
        EXPECT_TRUE(mag.load_file(QString(unpacked + QStringLiteral("/mag.xml")).toUtf8().constData()));
        return mag.child("book");
    }

    QTemporaryDir tmp;
    QString work;
    QString output;
    TMBook book;
    TFBProject project;
    TPublishOptions options;
    RecordingReceiver receiver;
    QString errorText;
    TMBook published;
    pugi::xml_document mag;
};

// Pages converted from a kept PDF: the document goes into the book once, beside the library that
// draws it; the description names each such page's document and page. Each page movie gets the picture it shows beside
// it, which a book opened from disk shows. Pages that are pictures of their own get neither.
TEST_F(Publishing, PublishesTheDocumentAndPicturesOfPagesConvertedFromAPdf)
{
    addConvertedPages(2);
    book.zoommaxscale = 2.5;
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    const QString zoom = fd() + QStringLiteral("res/zoom/");
    EXPECT_EQ(QDir(zoom).entryList(QDir::Files, QDir::Name),
              QStringList({"LICENSE", "doc_1.pdf", "pdf.min.js", "pdf.worker.min.js", "zoom.json"}));
    EXPECT_EQ(readFileBytes(zoom + QStringLiteral("doc_1.pdf")),
              readFileBytes(GetPagesDir(true) + QStringLiteral("doc_{Z}.pdf")));
    EXPECT_EQ(readFileBytes(zoom + QStringLiteral("pdf.min.js")),
              readFileBytes(GetAppPdfjsDir(true) + QStringLiteral("pdf.min.js")));
    EXPECT_EQ(readFileBytes(zoom + QStringLiteral("zoom.json")),
              QByteArray("{\"pages\":{\"4\":{\"document\":\"res/zoom/doc_1.pdf\",\"page\":1},"
                         "\"5\":{\"document\":\"res/zoom/doc_1.pdf\",\"page\":2}}}"));

    for (int index : {3, 4}) {
        const QString movie = fd() + QStringLiteral("res/pages/page_%1.swf").arg(index, 4, 10, QLatin1Char('0'));
        const std::optional<swfmovie::FirstFrame> frame = swfmovie::ReadFirstFrame(readFileBytes(movie));
        ASSERT_TRUE(frame && frame->picture.startsWith("\xFF\xD8")) << movie.toStdString();
        EXPECT_EQ(readFileBytes(movie.chopped(4) + QStringLiteral(".jpg")), frame->picture) << movie.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(fd() + QStringLiteral("res/pages/page_0000.png")));
}

// A range imported, the same document imported again, a page deleted: the book carries one
// document holding just the pages it shows, in its order, and nothing of the pages it does not show.
TEST_F(Publishing, PublishesOnlyThePagesTheBookShowsOfAnImportedDocument)
{
    PdfMaker pdf = birdsPdf();
    const QString document = tmp.filePath(QStringLiteral("birds.pdf"));
    pdf.save(document);
    book.zoommaxscale = 2.5;
    project.settings.extracttoc = false;
    importPages(document, QStringLiteral("2-4"), QStringLiteral("{A}"));
    importPages(document, QStringLiteral("6,4"), QStringLiteral("{B}"));
    // Book pages 4 to 8 show Heron, Osprey, Plover, Bittern, Plover; Osprey goes.
    DeleteBookPages(book, nullptr, {4});
    ASSERT_EQ(book.PageCount(), 7);
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    const QString zoom = fd() + QStringLiteral("res/zoom/");
    EXPECT_EQ(QDir(zoom).entryList(QDir::Files, QDir::Name),
              QStringList({"LICENSE", "doc_1.pdf", "pdf.min.js", "pdf.worker.min.js", "zoom.json"}));
    EXPECT_EQ(readFileBytes(zoom + QStringLiteral("zoom.json")),
              QByteArray("{\"pages\":{\"4\":{\"document\":\"res/zoom/doc_1.pdf\",\"page\":1},"
                         "\"5\":{\"document\":\"res/zoom/doc_1.pdf\",\"page\":2},"
                         "\"6\":{\"document\":\"res/zoom/doc_1.pdf\",\"page\":3},"
                         "\"7\":{\"document\":\"res/zoom/doc_1.pdf\",\"page\":2}}}"));
    const QString published = zoom + QStringLiteral("doc_1.pdf");
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("\\nPages: +(\\d+)\\n"))
            .match(QString::fromUtf8(toolOutput(QStringLiteral("pdfinfo"), {published})));
    EXPECT_EQ(pages.captured(1), QStringLiteral("3"));
    // Each page of the document has the text of the book page it is zoomed for.
    for (const auto &[bookPage, page] : std::vector<std::pair<int, int>>{{4, 1}, {5, 2}, {6, 3}, {7, 2}}) {
        SCOPED_TRACE(bookPage);
        const QString number = QString::number(page);
        EXPECT_EQ(toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                                           published, QStringLiteral("-")})
                      .trimmed(),
                  readFileBytes(book.Page(bookPage - 1)->searchtxt).trimmed());
    }
    // No file of the book holds the text of a page it does not show.
    const QMap<QString, QByteArray> files = publishedFiles();
    for (auto file = files.begin(); file != files.end(); ++file)
        for (const QByteArray word : {"Kestrel", "Osprey", "Curlew"})
            EXPECT_FALSE(file.value().contains(word)) << file.key().toStdString() << " holds " << word.constData();
}

// Pages that draw from the same resources (one dictionary inherited from the page tree or named by
// each page, or dictionaries of their own naming the same pictures or forms), the pages of one
// picture imported of each document: the book's zoom documents hold that picture and text, and no
// file of the book anything of the page left out.
TEST_F(Publishing, PublishesNothingOfAPageLeftOutWhosePagesShareResources)
{
    book.zoommaxscale = 2.5;
    project.settings.extracttoc = false;
    const struct
    {
        SharedResources sharing;
        QByteArray kept, leftOut;
    } cases[] = {{SharedResources::Inherited, "KeptInherited", "LeftOutInherited"},
                 {SharedResources::Dictionary, "KeptNamed", "LeftOutNamed"},
                 {SharedResources::Pictures, "KeptPictures", "LeftOutPictures"},
                 {SharedResources::Forms, "KeptForms", "LeftOutForms"}};
    for (const auto &c : cases) {
        const QString document = tmp.filePath(QString::fromLatin1(c.kept) + QStringLiteral(".pdf"));
        writeFileBytes(document, SharedResourcesPdf(c.sharing, c.kept, c.leftOut));
        importPages(document, QStringLiteral("1,3"), QStringLiteral("{%1}").arg(QLatin1String(c.kept)));
    }
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    const QString zoom = fd() + QStringLiteral("res/zoom/");
    EXPECT_EQ(QDir(zoom).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name),
              QStringList({"doc_1.pdf", "doc_2.pdf", "doc_3.pdf", "doc_4.pdf"}));
    const QMap<QString, QByteArray> files = publishedFiles();
    for (auto file = files.begin(); file != files.end(); ++file) {
        for (const auto &c : cases)
            EXPECT_FALSE(file.value().contains(c.leftOut))
                << file.key().toStdString() << " holds " << c.leftOut.constData();
        if (file.key().endsWith(QLatin1String(".pdf"))) {
            // The kept pages' picture and text are there.
            const int document = file.key().section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0).toInt();
            ASSERT_TRUE(document >= 1 && document <= int(std::size(cases))) << file.key().toStdString();
            EXPECT_GE(file.value().count(cases[document - 1].kept), 2) << file.key().toStdString();
        }
    }
}

// A kept document the page subset cannot read (here one whose page tree is nested deep enough to
// overflow a reader's stack): the book is published without its zoom document, and its pages keep
// their pictures; the log says which document was left out.
TEST_F(Publishing, PublishesTheBookWithoutTheZoomDocumentOfAPdfThePageSubsetCannotRead)
{
    addConvertedPages(2);
    const QString document = GetPagesDir(true) + QStringLiteral("doc_{Z}.pdf");
    writeFileBytes(document, DeepPageTreePdf(30000));
    book.zoommaxscale = 2.5;
    const QString logFolder = tmp.filePath(QStringLiteral("log"));
    StartAppLog(logFolder);
    publish();
    EndAppLog();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    const QString zoom = fd() + QStringLiteral("res/zoom/");
    EXPECT_EQ(QDir(zoom).entryList(QDir::Files, QDir::Name),
              QStringList({"LICENSE", "pdf.min.js", "pdf.worker.min.js", "zoom.json"}));
    EXPECT_EQ(readFileBytes(zoom + QStringLiteral("zoom.json")), QByteArray("{\"pages\":{}}"));
    for (const char *page : {"res/pages/page_0003.swf", "res/pages/page_0003.jpg", "res/pages/page_0004.swf"})
        EXPECT_TRUE(QFileInfo::exists(fd() + QLatin1String(page))) << page;
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    EXPECT_EQ(log.count(QStringLiteral("zoom document left out: ") + document), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("CM_PUBLISH_FINISH")));
}

// A range of a document with an outline, imported behind the book's own pages and published: the
// search pages carry the outline entries of the pages the book shows, each leading to the search
// page of its book page, and none of a page left out; each entry left out is logged once.
TEST_F(Publishing, SearchPagesCarryOnlyTheOutlineOfThePagesTheBookShows)
{
    const QList<QByteArray> &words = Birds;
    PdfMaker pdf = birdsPdf();
    pdf.outline = {{"Kestrel chapter", 1, {{"Heron part", 2, {}}, {"Osprey part", 3, {{"Plover part", 4, {}}}}}},
                   {"Waders", 0, {{"Curlew chapter", 5, {}}}},
                   {"Marsh heading", 0, {}},
                   {"Bittern chapter", 6, {}}};
    const QString document = tmp.filePath(QStringLiteral("birds.pdf"));
    pdf.save(document);
    const QString logFolder = tmp.filePath(QStringLiteral("log"));
    StartAppLog(logFolder);
    importPages(document, QStringLiteral("2-3"), QStringLiteral("{A}"));
    EndAppLog();
    ASSERT_EQ(book.PageCount(), 5);
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    // Document pages 2 and 3 are book pages 4 and 5; the headings kept lead there, the heading of the
    // entries kept stays, those of the pages left out and the heading of those alone go.
    static const QRegularExpression entry(QStringLiteral("<li>(?:<a href=\"([^\"]*)\">)?([^<]*)"));
    for (const int n : {4, 5}) {
        SCOPED_TRACE(n);
        const QString html = QString::fromUtf8(readFileBytes(fd() + QStringLiteral("html/page_%1.html").arg(n)));
        EXPECT_TRUE(html.contains(QString::fromLatin1(words[n - 3]) + QStringLiteral(" flies"))) << html.toStdString();
        QStringList entries;
        for (const QRegularExpressionMatch &match : entry.globalMatch(html))
            entries << match.captured(1) + QLatin1Char(' ') + match.captured(2);
        EXPECT_EQ(entries, QStringList({"page_4.html Heron part", "page_5.html Osprey part", " Marsh heading"}))
            << html.toStdString();
        for (const char *word : {"Kestrel", "Plover", "Curlew", "Bittern", "Waders", "#"})
            EXPECT_FALSE(html.contains(QLatin1String(word))) << word << "\n" << html.toStdString();
    }
    // Each entry kept leads to the page it heads.
    for (const auto &[file, word] : {std::pair{"page_4.html", "Heron"}, std::pair{"page_5.html", "Osprey"}})
        EXPECT_TRUE(readFileBytes(fd() + QStringLiteral("html/") + QLatin1String(file)).contains(word)) << file;
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    for (const char *left : {"\"Kestrel chapter\" to page 1 ", "\"Plover part\" to page 4 ",
                             "\"Curlew chapter\" to page 5 ", "\"Bittern chapter\" to page 6 "})
        EXPECT_EQ(log.count(QStringLiteral("the outline entry ") + QLatin1String(left) + QStringLiteral("of ") +
                            document + QStringLiteral(" is left out: that page is not in the book")),
                  1)
            << left << "\n"
            << log.toStdString();
}

// Without a zoom in, or without the kept document, no document goes into the book and the book is
// still published; the description says so.
TEST_F(Publishing, PublishesNoZoomDocumentWithoutZoomOrKeptDocument)
{
    const struct
    {
        double zoomMaxScale;
        bool keepDocument;
    } cases[] = {{1, true}, {5, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zoomMaxScale);
        book.Chapters[0]->Pages.Clear();
        addConvertedPages(1);
        if (!c.keepDocument) {
            ASSERT_TRUE(QFile::remove(GetPagesDir(true) + QStringLiteral("doc_{Z}.pdf")));
        }
        book.zoommaxscale = c.zoomMaxScale;
        const QString name = c.keepDocument ? QStringLiteral("NoZoom") : QStringLiteral("NoDocument");
        publish(name);
        ASSERT_TRUE(finished()) << errorText.toStdString();
        EXPECT_TRUE(QFileInfo::exists(output + name + QStringLiteral("/files/res/pages/page_0000.swf")));
        const QString zoom = output + name + QStringLiteral("/files/res/zoom/");
        EXPECT_EQ(QDir(zoom).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"zoom.json"}));
        EXPECT_EQ(readFileBytes(zoom + QStringLiteral("zoom.json")), QByteArray("{\"pages\":{}}"));
    }
}

TEST_F(Publishing, BuildsTheFolderLayout)
{
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    for (const char *file : {"index.html",
                             "files/book.swf",
                             "files/js/expressInstall.swf",
                             "files/js/swfaddress.js",
                             "files/js/swfobject.js",
                             "files/html/index.html",
                             "files/html/page_1.html",
                             "files/html/page_3.html",
                             "files/res/flags/en.png",
                             "files/res/languages/English.xml",
                             "files/res/downloads/",
                             "files/res/sounds/bg.mp3",
                             "files/res/other/toolbardata.xml",
                             "files/res/other/toc.xml",
                             "files/res/other/search.txt",
                             "files/res/other/style.swf",
                             "files/res/pages/page_0000.jpg",
                             "files/res/pages/page_0001.png",
                             "files/res/pages/page_0001_elem_1.png",
                             "files/res/pages/page_0002.mp4",
                             "files/res/pages/preview_0002_elem_0.png",
                             "files/res/pages/page_0002.png",
                             "files/res/thumbnails/thumb_0.png",
                             "files/res/thumbnails/thumb_2.png",
                             "files/res/mobile/page0001_i1.jpg",
                             "files/res/mobile/page0003_i2.jpg"})
        EXPECT_TRUE(exists(QLatin1String(file))) << file;
    for (const char *file : {"files/mag.xml", "files/framework.swf", "files/html/page_2.html", "files/mobile",
                             "files/res/pages/page_0001_elem_3.png", "files/res/mobile/properties.xml"})
        EXPECT_FALSE(exists(QLatin1String(file))) << file;

    int width = 0;
    int height = 0;
    GetSwfSize(fd() + QStringLiteral("book.swf"), width, height);
    EXPECT_EQ(QSize(width, height), QSize(640, 480));
    // 595 x 0.5 = 297.5 and 842 x 0.5 = 421: halves go to the even neighbour.
    EXPECT_EQ(pictureSize(fd() + QStringLiteral("res/thumbnails/thumb_0.png")), QSize(298, 421));
    // A video page's thumbnail comes from the picture beside it, stretched to the page's shape.
    EXPECT_EQ(pictureSize(fd() + QStringLiteral("res/thumbnails/thumb_2.png")), QSize(298, 421));
    // The page's shape in a box of the long side: 565 x 800 and 1130 x 1600, the picture fitted
    // into each keeping its own aspect ratio (842 x 1130 / 595 = 1599.1).
    EXPECT_EQ(pictureSize(fd() + QStringLiteral("res/mobile/page0001_i1.jpg")), QSize(565, 800));
    EXPECT_EQ(pictureSize(fd() + QStringLiteral("res/mobile/page0001_i2.jpg")), QSize(1130, 1599));
    EXPECT_EQ(pictureSize(fd() + QStringLiteral("res/mobile/page0003_i1.jpg")), QSize(800, 450));
    EXPECT_EQ(readFileBytes(fd() + QStringLiteral("html/page_1.html")), QByteArray("<p>page one</p>"));
    EXPECT_EQ(readFileBytes(fd() + QStringLiteral("res/other/search.txt")), readFileBytes(GetSearchFile(true)));
}

TEST_F(Publishing, ARelativeOutputFolderIsTakenFromTheCurrentFolder)
{
    // The output folder as the configuration may hold it, relative to where the program runs.
    const ScopedCurrentFolder current(tmp.path());
    ASSERT_TRUE(current.entered());
    output = QStringLiteral("relative/out");
    QDir().mkpath(output);
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    const QString bookRoot = tmp.filePath(QStringLiteral("relative/out/Book/"));
    EXPECT_TRUE(QFileInfo::exists(bookRoot + QStringLiteral("index.html")));
    // The style archive names mag.xml at its top, where the viewer looks for it.
    const QString unpacked = tmp.filePath(QStringLiteral("style"));
    ASSERT_TRUE(UnzipToFolder(bookRoot + QStringLiteral("files/res/other/style.swf"), unpacked));
    const QStringList entries = folderContents(unpacked).keys();
    EXPECT_TRUE(entries.contains(QStringLiteral("mag.xml"))) << entries.join(' ').toStdString();
    for (const QString &entry : entries)
        EXPECT_FALSE(entry.startsWith(QStringLiteral("relative"))) << entry.toStdString();

    // The ZIP archive likewise holds the book's folder at its top.
    options.publishType = PublishZip;
    publish(QStringLiteral("Packed"));
    ASSERT_TRUE(errorText.isEmpty()) << errorText.toStdString();
    const QString zipped = tmp.filePath(QStringLiteral("zipped"));
    ASSERT_TRUE(UnzipToFolder(tmp.filePath(QStringLiteral("relative/out/Packed/Packed.zip")), zipped));
    EXPECT_TRUE(QFileInfo::exists(zipped + QStringLiteral("/Packed/index.html")))
        << folderContents(zipped).keys().join(' ').toStdString();
}

TEST_F(Publishing, PostsEveryStepInOrderThenFinishes)
{
    publish();
    EXPECT_EQ(steps(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 19, 21, 22, 22, 23, 24, 30}));
    ASSERT_FALSE(receiver.messages().isEmpty());
    EXPECT_EQ(receiver.messages().last().message, CM_PUBLISH_FINISH);
    EXPECT_EQ(receiver.messageNumbers().count(CM_PUBLISH_FINISH), 1);
}

TEST_F(Publishing, PageProgressFollowsTheBookSize)
{
    struct Case
    {
        int pages;
        QList<qint64> pageSteps;   // after the step's own 8
        QList<qint64> searchSteps; // after the step's own 22
    };
    const Case cases[] = {
        {5, {8, 9, 10, 11, 12}, {22, 23, 24, 25, 26}},
        {25,
         {8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20},
         {22, 22, 22, 23, 23, 23, 24, 24, 24, 25, 25, 25, 26, 26, 26, 27, 27, 27, 28, 28, 28, 29, 29, 29, 30}},
    };
    project.settings.genthumbnail = false;
    project.settings.genmobile = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pages);
        book.Chapters[0]->Pages.Clear();
        for (int i = 0; i < c.pages; ++i)
            addPage();
        RecordingReceiver fresh;
        options.openOutput = false;
        TPublishThread job(fresh.handle(), project, book, output, QStringLiteral("P%1").arg(c.pages), options);
        run(job);
        QList<qint64> values;
        for (const RecordedMessage &m : fresh.messages())
            if (m.message == CM_PROGRESS_STEP)
                values += m.wParam;
        const qsizetype pagesAt = values.indexOf(8) + 1;
        const qsizetype searchAt = values.indexOf(22) + 1;
        EXPECT_EQ(values.mid(pagesAt, c.pages), c.pageSteps);
        EXPECT_EQ(values.mid(searchAt, c.pages), c.searchSteps);
        EXPECT_TRUE(fresh.hasMessage(CM_PUBLISH_FINISH));
    }
}

TEST_F(Publishing, RewritesReferencesOfPublishedFilesOnly)
{
    book.Buttons->print = true;
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    const pugi::xml_node magBook = readMag();
    ASSERT_TRUE(magBook);
    EXPECT_STREQ(magBook.child("chapter").attribute("bgsound").value(), "res/sounds/bg.mp3");

    const TMPages &pages = published.Chapters[0]->Pages;
    ASSERT_EQ(pages.Count(), 3);
    const auto src = [&](int page, int element) {
        return static_cast<TBasicVisualPageFileElement *>(pages[page]->elem[element])->src();
    };
    EXPECT_EQ(src(0, 0), QStringLiteral("res/pages/page_0000.jpg"));
    EXPECT_EQ(src(1, 1), QStringLiteral("res/pages/page_0001_elem_1.png"));
    EXPECT_EQ(src(1, 2), QStringLiteral("http://example.com/sound.mp3"));
    // A file that is gone is not published, and nothing points at a file that is not there.
    EXPECT_EQ(src(1, 3), GetPagesDir(true) + QStringLiteral("gone.png"));
    EXPECT_EQ(static_cast<TMVid *>(pages[2]->elem[0])->preview, QStringLiteral("res/pages/preview_0002_elem_0.png"));
    EXPECT_EQ(pages[0]->pagethumb, QStringLiteral("res/thumbnails/thumb_0.png"));
    EXPECT_EQ(pages[0]->photoviewthumb, QStringLiteral("res/thumbnails/thumb_0.png"));
    EXPECT_EQ(pages[0]->mobilefile1, QStringLiteral("res/mobile/page0001_i1.jpg"));
    EXPECT_EQ(pages[2]->mobilefile2, QStringLiteral("res/mobile/page0003_i2.jpg"));
    // Page 1 prints its own picture; page 2's print movie is missing; page 3 prints its preview.
    EXPECT_EQ(pages[0]->print, QStringLiteral("res/pages/page_0000.jpg"));
    EXPECT_EQ(pages[1]->print, QString());
    EXPECT_EQ(pages[2]->print, QStringLiteral("res/pages/page_0002.png"));
    for (int i = 0; i < pages.Count(); ++i)
        EXPECT_TRUE(pages[i]->searchtxt.isEmpty());
    for (int i = 0; i < pages.Count(); ++i)
        for (const QString &reference :
             {pages[i]->pagethumb, pages[i]->mobilefile1, pages[i]->mobilefile2, pages[i]->print})
            if (!reference.isEmpty()) {
                EXPECT_TRUE(QFileInfo::exists(fd() + reference)) << reference.toStdString();
            }

    // The same values stand in the archived mag.xml; the caller's book is untouched.
    const pugi::xml_node firstPage = magBook.child("chapter").first_child();
    EXPECT_STREQ(firstPage.attribute("pagethumb").value(), "res/thumbnails/thumb_0.png");
    EXPECT_EQ(static_cast<TBasicVisualPageFileElement *>(book.Chapters[0]->Pages[0]->elem[0])->src(),
              GetPagesDir(true) + QStringLiteral("page.jpg"));
}

TEST_F(Publishing, CopiesNoFileFromOutsideTheWorkFolderNorThroughALinkOutOfIt)
{
    const QString secret = tmp.filePath(QStringLiteral("home/ann/.ssh/id_rsa"));
    writeFileBytes(secret, "PRIVATE KEY");
    const QString link = GetPagesDir(true) + QStringLiteral("innocent.png");
    ASSERT_TRUE(QFile::link(secret, link));
    const QString escape = QDir(work).relativeFilePath(secret);
    ASSERT_TRUE(escape.startsWith(QStringLiteral("../")));
    book.Buttons->print = true;
    book.Chapters[0]->bgsound = link;
    TMPage *page = addPage();
    page->print = secret;
    page->searchtxt = link;
    addElement<TMImg>(page, GetPagesDir(true) + QStringLiteral("second.png"), 600, 800);
    addElement<TMImg>(page, secret, 10, 10);
    addElement<TMSnd>(page, escape);
    addElement<TMImg>(page, link, 10, 10);
    addElement<TMVid>(page, GetPagesDir(true) + QStringLiteral("clip.mp4"), 640, 360)->preview = link;

    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    const QMap<QString, QByteArray> files = folderContents(root());
    for (auto file = files.begin(); file != files.end(); ++file)
        EXPECT_FALSE(file.value().contains("PRIVATE KEY")) << file.key().toStdString();
    const TMPage &published4 = *published.Chapters[0]->Pages[3];
    const auto src = [&](int e) { return static_cast<TBasicVisualPageFileElement *>(published4.elem[e])->src(); };
    EXPECT_EQ(src(0), QStringLiteral("res/pages/page_0003.png"));
    EXPECT_EQ(src(1), secret);
    EXPECT_EQ(src(2), escape);
    EXPECT_EQ(src(3), link);
    EXPECT_EQ(src(4), QStringLiteral("res/pages/page_0003_elem_4.mp4"));
    EXPECT_EQ(static_cast<TMVid *>(published4.elem[4])->preview, link);
    EXPECT_EQ(published4.print, QString());
    EXPECT_EQ(published.Chapters[0]->bgsound, link);
}

TEST_F(Publishing, PrintButtonOffLeavesNoPrintFile)
{
    book.Buttons->print = false;
    publish();
    ASSERT_TRUE(finished());
    EXPECT_EQ(published.Chapters[0]->Pages[0]->print, QString());
}

TEST_F(Publishing, FillsTheHtmlPage)
{
    book.gaaccount = QStringLiteral("UA-1234-5");
    project.background.alpha = 0.5;
    publish();
    ASSERT_TRUE(finished());
    const QByteArray page = readFileBytes(root() + QStringLiteral("index.html"));
    EXPECT_FALSE(page.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(page.contains("###"));
    EXPECT_TRUE(page.contains("<title>Tom &amp; Jerry &lt;b&gt;&quot;1&quot;&lt;/b&gt;</title>"));
    EXPECT_TRUE(page.contains("content=\"cats, mice\""));
    EXPECT_TRUE(page.contains("content=\"A &quot;book&quot;\""));
    EXPECT_TRUE(page.contains("data-wmode=\"transparent\""));
    EXPECT_TRUE(page.contains("('UA-1234-5')"));
    EXPECT_TRUE(page.contains("[Tovex version "));
    // Every line ends with CR LF.
    EXPECT_EQ(page.count("\n"), page.count("\r\n"));
    EXPECT_TRUE(page.endsWith("\r\n"));
}

TEST(HtmlPage, FillsPlaceholders)
{
    THtmlPageValues values;
    values.title = QStringLiteral("T");
    values.wmode = QStringLiteral("window");
    const QString block = QStringLiteral("<!-- ga -->x('UA-xxxx-yy')<!-- ga end -->");
    struct Case
    {
        const char *name;
        QString account;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"every occurrence", {}, QStringLiteral("###Title###/###Title###/###WMODE###"), QStringLiteral("T/T/window")},
        {"case-sensitive", {}, QStringLiteral("###title###"), QStringLiteral("###title###")},
        {"blank account removes the block",
         {},
         QStringLiteral("a") + block + QStringLiteral("b") + block,
         QStringLiteral("ab")},
        {"blanks only are blank", QStringLiteral("   "), QStringLiteral("a") + block + QStringLiteral("b"),
         QStringLiteral("ab")},
        {"no end marker keeps the rest", {}, QStringLiteral("a<!-- ga -->b"), QStringLiteral("a<!-- ga -->b")},
        {"end marker before the start",
         {},
         QStringLiteral("<!-- ga end -->a<!-- ga -->b"),
         QStringLiteral("<!-- ga end -->a<!-- ga -->b")},
        {"account replaces the sample, untrimmed", QStringLiteral(" UA-9-1"), block,
         QStringLiteral("<!-- ga -->x(' UA-9-1')<!-- ga end -->")},
        {"account cannot leave its string", QStringLiteral("a'</script>"), QStringLiteral("'UA-xxxx-yy'"),
         QStringLiteral("'a\\u0027\\u003c\\u002fscript\\u003e'")},
    };
    for (const Case &c : cases) {
        values.gaAccount = c.account;
        EXPECT_EQ(FillHtmlText(c.text, values), c.expected) << c.name;
    }
}

TEST(HtmlPage, OpaqueBackgroundGivesWindow)
{
    TFBProject project;
    TMBook book;
    project.background.alpha = 1;
    EXPECT_EQ(HtmlPageValues(project, book).wmode, QStringLiteral("window"));
    project.background.alpha = 0.999;
    EXPECT_EQ(HtmlPageValues(project, book).wmode, QStringLiteral("transparent"));
}

TEST_F(Publishing, WritesTheSearchEnginePages)
{
    publish();
    ASSERT_TRUE(finished());
    const QByteArray index = readFileBytes(fd() + QStringLiteral("html/index.html"));
    // The second page has no search page of its own, so no link.
    EXPECT_EQ(index, QByteArray("<html><head><title>Tovex index</title></head><body>\r\n"
                                "<a href=\"page_1.html\" target=\"_self\">page_1.html</a><br/>\r\n"
                                "<a href=\"page_3.html\" target=\"_self\">page_3.html</a><br/>\r\n"
                                "</body></html>\r\n"));
}

// A book of document pages with pictures between them: the search index links every page that has
// a search page (the document's) and no other, so that none of its links leads nowhere.
TEST_F(Publishing, SearchIndexLinksOnlyThePagesThatHaveASearchPage)
{
    book.Chapters[0]->Pages.Clear();
    for (const QString &name : {QStringLiteral("Page_1s.html"), QStringLiteral("Page_3s.html")})
        QFile::remove(GetHtmlDir(true) + name);
    const QString document = tmp.filePath(QStringLiteral("birds.pdf"));
    birdsPdf().save(document);
    const QString pictures = tmp.filePath(QStringLiteral("pictures/"));
    makePicture(pictures + QStringLiteral("cover.png"), 300, 400);
    makePicture(pictures + QStringLiteral("map.jpg"), 400, 300);
    const auto importPictures = [&](const QStringList &files) {
        RecordingReceiver progress;
        TImportImageThread worker(progress.handle(), progress.handle(), files, &project, &book);
        worker.start();
        ASSERT_TRUE(progress.waitForMessage(CM_PUBLISH_FINISH, 60000));
        worker.wait();
    };
    importPictures({pictures + QStringLiteral("cover.png")});
    importPages(document, QStringLiteral("1-2"), QStringLiteral("{A}"));
    importPictures({pictures + QStringLiteral("map.jpg")});
    importPages(document, QStringLiteral("5-6"), QStringLiteral("{B}"));
    ASSERT_EQ(book.PageCount(), 6);
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    const QString index = QString::fromUtf8(readFileBytes(fd() + QStringLiteral("html/index.html")));
    QStringList linked;
    for (const QRegularExpressionMatch &link :
         QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(index)) {
        linked += link.captured(1);
        EXPECT_TRUE(QFileInfo(fd() + QStringLiteral("html/") + link.captured(1)).isFile())
            << link.captured(1).toStdString();
    }
    // Book pages 2, 3, 5 and 6 are the document's.
    EXPECT_EQ(linked, QStringList({"page_2.html", "page_3.html", "page_5.html", "page_6.html"}));
}

TEST_F(Publishing, RefusesNamesThatAreNoFolderName)
{
    writeFileBytes(output + QStringLiteral("keep.txt"), "mine");
    FakePrompt replace(TOutputAnswer::Replace);
    for (const char *name : {"", "  ", ".", "..", "a/b", "a\\b", "../out"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CheckPublishBookName(QString::fromLatin1(name)), TovexError);
        RecordingReceiver fresh;
        options.openOutput = false;
        TPublishThread job(fresh.handle(), project, book, output, QString::fromLatin1(name), options, &replace);
        run(job);
        EXPECT_TRUE(fresh.hasMessage(CM_PROGRESS_CANCEL));
        EXPECT_FALSE(fresh.hasMessage(CM_PUBLISH_FINISH));
        EXPECT_FALSE(fresh.hasMessage(CM_PROGRESS_STEP));
        EXPECT_FALSE(job.errorText().isEmpty());
    }
    EXPECT_TRUE(replace.asked.isEmpty());
    EXPECT_EQ(readFileBytes(output + QStringLiteral("keep.txt")), QByteArray("mine"));
    EXPECT_NO_THROW(CheckPublishBookName(QStringLiteral("My book.v2")));
    EXPECT_THROW(PublishOutputRoot(QString(), QStringLiteral("Book")), TovexError);
}

TEST_F(Publishing, AsksOnlyWhenTheOutputHoldsFiles)
{
    QDir().mkpath(root());
    writeFileBytes(root() + QStringLiteral(".hidden"), "x");
    FakePrompt cancel(TOutputAnswer::Cancel);
    publish(QStringLiteral("Book"), &cancel);
    EXPECT_TRUE(cancel.asked.isEmpty());
    EXPECT_TRUE(finished());
}

TEST_F(Publishing, OutputQuestionAnswers)
{
    struct Case
    {
        TOutputAnswer answer;
        bool oldFileStays;
        bool publishes;
    };
    const Case cases[] = {
        {TOutputAnswer::Cancel, true, false},
        {TOutputAnswer::Keep, true, true},
        {TOutputAnswer::Replace, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        DeleteFolder(root());
        QDir().mkpath(root() + QStringLiteral("files/res/pages"));
        writeFileBytes(root() + QStringLiteral("files/res/pages/page_0099.jpg"), "old");
        FakePrompt prompt(c.answer);
        RecordingReceiver fresh;
        options.openOutput = false;
        TPublishThread job(fresh.handle(), project, book, output, QStringLiteral("Book"), options, &prompt);
        run(job);
        EXPECT_EQ(prompt.asked, QStringList{root()});
        EXPECT_EQ(QFileInfo::exists(root() + QStringLiteral("files/res/pages/page_0099.jpg")), c.oldFileStays);
        EXPECT_EQ(QFileInfo::exists(root() + QStringLiteral("index.html")), c.publishes);
        EXPECT_EQ(fresh.hasMessage(CM_PUBLISH_FINISH), c.publishes);
        EXPECT_EQ(fresh.hasMessage(CM_PROGRESS_CANCEL), !c.publishes);
        EXPECT_TRUE(job.errorText().isEmpty());
    }
}

TEST_F(Publishing, UnwritableOutputCancels)
{
    // A file where the output folder should be: nothing can be created below it.
    writeFileBytes(tmp.filePath(QStringLiteral("blocked")), "file");
    output = tmp.filePath(QStringLiteral("blocked")) + QLatin1Char('/');
    publish();
    EXPECT_TRUE(cancelled());
    EXPECT_FALSE(receiver.hasMessage(CM_PROGRESS_STEP));
    EXPECT_TRUE(errorText.contains(QStringLiteral("Book"))) << errorText.toStdString();
}

TEST_F(Publishing, MissingPageFilesEndTheJobWithTheirNames)
{
    // The page files of a project opened from another work folder, as they were before paths moved.
    QFile::remove(GetPagesDir(true) + QStringLiteral("second.png"));
    QFile::remove(GetPagesDir(true) + QStringLiteral("clip.mp4"));
    publish();
    EXPECT_TRUE(cancelled());
    EXPECT_TRUE(errorText.contains(QStringLiteral("page 2: ") + GetPagesDir(true) + QStringLiteral("second.png")))
        << errorText.toStdString();
    EXPECT_TRUE(errorText.contains(QStringLiteral("page 3: ") + GetPagesDir(true) + QStringLiteral("clip.mp4")))
        << errorText.toStdString();
    EXPECT_FALSE(errorText.contains(QStringLiteral("page 1:"))) << errorText.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("index.html")));
}

TEST_F(Publishing, AnUnknownFormatEndsTheJobBeforeAnythingIsWritten)
{
    for (const int publishType : {-1, PublishScreenSaver + 1}) {
        options.publishType = publishType;
        publish();
        EXPECT_TRUE(cancelled()) << publishType;
        EXPECT_FALSE(receiver.hasMessage(CM_PUBLISH_FINISH)) << publishType;
        EXPECT_TRUE(errorText.contains(QStringLiteral("no known output format"))) << errorText.toStdString();
        EXPECT_FALSE(QFileInfo::exists(PublishOutputRoot(output, QStringLiteral("Book")))) << publishType;
    }
}

TEST_F(Publishing, FailingStepCancels)
{
    // A program folder without the page template: the job stops at that step.
    QTemporaryDir app;
    QDir().mkpath(app.filePath(QStringLiteral("res/other")));
    QFile::copy(GetAppStyleFile(true), app.filePath(QStringLiteral("res/other/style.swf")));
    const QString appDir = AppDir();
    SetAppDir(app.path() + QLatin1Char('/'));
    publish();
    SetAppDir(appDir);
    EXPECT_TRUE(cancelled());
    EXPECT_TRUE(errorText.contains(QStringLiteral("index.html"))) << errorText.toStdString();
    EXPECT_EQ(steps().last(), 21);
}

TEST_F(Publishing, CancelStopsTheJob)
{
    options.openOutput = false;
    {
        TPublishThread job(receiver.handle(), project, book, output, QStringLiteral("Book"), options);
        job.cancel();
        run(job);
        EXPECT_TRUE(job.errorText().isEmpty());
    }
    EXPECT_TRUE(cancelled());
    EXPECT_FALSE(receiver.hasMessage(CM_PROGRESS_STEP));

    // Cancelled while the output question is open: nothing is deleted or written.
    QDir().mkpath(root());
    writeFileBytes(root() + QStringLiteral("old.txt"), "old");
    RecordingReceiver second;
    FakePrompt prompt(TOutputAnswer::Replace);
    TPublishThread job(second.handle(), project, book, output, QStringLiteral("Book"), options, &prompt);
    prompt.onAsk = [&job] { job.cancel(); };
    run(job);
    EXPECT_TRUE(second.hasMessage(CM_PROGRESS_CANCEL));
    EXPECT_FALSE(second.hasMessage(CM_PUBLISH_FINISH));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("old.txt")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("files")));
}

TEST_F(Publishing, DestroyingARunningJobWaitsForIt)
{
    options.openOutput = false;
    auto job =
        std::make_unique<TPublishThread>(receiver.handle(), project, book, output, QStringLiteral("Book"), options);
    job->start();
    job.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.messageNumbers().count(CM_PUBLISH_FINISH) + receiver.messageNumbers().count(CM_PROGRESS_CANCEL),
              1);
}

TEST_F(Publishing, WithoutMobileNothingGoesToAMobileFolder)
{
    project.settings.genmobile = false;
    options.mobileVersion = true;
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("files/res/mobile")));
    EXPECT_FALSE(exists(QStringLiteral("files/mobile")));
    EXPECT_TRUE(published.Chapters[0]->Pages[0]->mobilefile1.isEmpty());
    EXPECT_EQ(steps().indexOf(20), -1);
}

TEST_F(Publishing, MobileVersionWhenRequested)
{
    options.mobileVersion = true;
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    for (const char *file :
         {"files/mobile/index.html", "files/res/mobile/properties.xml", "files/res/mobile/properties.json"})
        EXPECT_TRUE(exists(QLatin1String(file))) << file;
    EXPECT_EQ(steps().mid(steps().indexOf(19), 3), (QList<qint64>{19, 20, 21}));
}

TEST_F(Publishing, WritesEveryStepToTheLog)
{
    const QString logFolder = tmp.filePath(QStringLiteral("log"));
    StartAppLog(logFolder);
    publish();
    writeFileBytes(tmp.filePath(QStringLiteral("blocked")), "file");
    output = tmp.filePath(QStringLiteral("blocked")) + QLatin1Char('/');
    publish();
    EndAppLog();
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    qsizetype at = 0;
    for (const char *line :
         {"Output:", "HtmlPublishFiles", "CreateFolders", "CopyPublishPreloader", "CopyPublishDownloads",
          "CopyPublishSounds", "CopyPublishOtherFiles", "CopyLanguageFiles", "CopyFlags", "CopyPublishPages",
          "CreatePublishMagXML", "BasePath:", "CopyPublishIndexFile", "CopyHtmlFiles", "CopyPublishHTMLFiles",
          "CM_PUBLISH_FINISH", "Output:", "Publish: Error: Cannot create"}) {
        const qsizetype next = log.indexOf(QLatin1String(line), at);
        EXPECT_GE(next, 0) << line << " after " << at;
        at = next < 0 ? at : next;
    }
}

TEST_F(Publishing, WithoutThumbnailsNoThumbnailFolder)
{
    project.settings.genthumbnail = false;
    book.Chapters[0]->Pages[0]->pagethumb = QStringLiteral("res/thumbnails/thumb_0.png");
    publish();
    ASSERT_TRUE(finished());
    EXPECT_FALSE(exists(QStringLiteral("files/res/thumbnails")));
    EXPECT_TRUE(published.Chapters[0]->Pages[0]->pagethumb.isEmpty());
}

TEST_F(Publishing, PublishesTheLogo)
{
    struct Case
    {
        const char *source;
        QSize size;
        const char *published;
        QSize expected;
    };
    const Case cases[] = {
        {"logo.BMP", {30, 20}, "logo.jpg", {30, 20}},
        {"big.png", {200, 100}, "logo.png", {100, 50}},
        {"small.png", {40, 20}, "logo.png", {40, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // The settings dialog placed the chosen logo in the work folder.
        const QString source = GetOtherDir(true) + QLatin1String(c.source);
        QDir().mkpath(GetOtherDir(true));
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(source, QFileInfo(source).suffix().toLower().toLatin1().constData()));
        project.logo.usefile = true;
        project.logo.filename = source;
        project.logo.width = 100;
        project.logo.height = 100;
        DeleteFolder(root());
        publish();
        ASSERT_TRUE(finished()) << errorText.toStdString();
        const QString logo = fd() + QStringLiteral("res/other/") + QLatin1String(c.published);
        EXPECT_EQ(pictureSize(logo), c.expected);
        EXPECT_EQ(QImageReader(logo).format(), QFileInfo(logo).suffix() == QLatin1String("jpg") ? "jpeg" : "png");
        pugi::xml_document toolbar;
        ASSERT_TRUE(
            toolbar.load_file(QString(fd() + QStringLiteral("res/other/toolbardata.xml")).toUtf8().constData()));
        EXPECT_EQ(QString::fromUtf8(toolbar.child("template").child("logo").child_value("filename")),
                  QStringLiteral("res/other/") + QLatin1String(c.published));
    }
}

TEST_F(Publishing, BackgroundFileOrItsFallback)
{
    project.background.usefile = true;
    project.background.anchors = QStringLiteral("1,2,pw,ph");
    project.background.filename = GetOtherDir(true) + QStringLiteral("bg.PNG");
    makePicture(project.background.filename, 8, 8);
    publish();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(exists(QStringLiteral("files/res/other/background.PNG")));
    EXPECT_EQ(published.background.box.background, QStringLiteral("image(res/other/background.PNG)"));
    EXPECT_EQ(published.background.box.anchors, QStringLiteral("1,2,pw,ph"));

    // A background file that is gone: the program's picture, and the box names that picture.
    QTemporaryDir app;
    const QString appDir = AppDir();
    ASSERT_TRUE(CopyFolder(appDir + QStringLiteral("res/"), app.filePath(QStringLiteral("res/"))));
    makePicture(app.filePath(QStringLiteral("res/background/background.jpg")), 8, 8);
    SetAppDir(app.path() + QLatin1Char('/'));
    QFile::remove(project.background.filename);
    DeleteFolder(root());
    publish();
    SetAppDir(appDir);
    ASSERT_TRUE(finished()) << errorText.toStdString();
    EXPECT_TRUE(exists(QStringLiteral("files/res/other/background.jpg")));
    EXPECT_EQ(published.background.box.background, QStringLiteral("image(res/other/background.jpg)"));
}

// A logo or background picture outside the work folder comes from a crafted project: nothing of it
// reaches the published book.
TEST_F(Publishing, ALogoOrBackgroundOutsideTheWorkFolderIsNeverPublished)
{
    const QString secret = tmp.filePath(QStringLiteral("home/.ssh/id_rsa"));
    writeFileBytes(secret, "PRIVATE KEY");
    project.logo.usefile = true;
    project.logo.filename = secret;
    project.background.usefile = true;
    project.background.filename = QStringLiteral("res/other/../../../../home/.ssh/id_rsa");
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("files/res/other/logo")));
    EXPECT_FALSE(exists(QStringLiteral("files/res/other/background")));
    QDirIterator it(output, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(readFileBytes(file).contains("PRIVATE KEY")) << file.toStdString();
    }
}

// The pages' word positions go beside the book as res/other/words.json, in page coordinates; every
// file published before is as it was, and the offline bundle carries the new file too.
TEST_F(Publishing, PublishesTheWordPositionsBesideTheBookAndLeavesEveryOtherFileAsItWas)
{
    auto *picture = static_cast<TMImg *>(book.Chapters[0]->Pages[0]->elem[0]);
    picture->left = 10;
    picture->top = 21;
    picture->width = 575;
    picture->height = 800;
    publish(QStringLiteral("Plain"));
    ASSERT_TRUE(finished()) << errorText.toStdString();
    // As the import keeps them beside the page's text: boxes on a document page of 612 x 792 points.
    // The other pages name the same text, but their pictures have no area to place words on.
    writeFileBytes(PageWordsFile(book.Chapters[0]->Pages[0]->searchtxt),
                   "<page number=\"1\" width=\"612\" height=\"792\">"
                   "<word left=\"36\" top=\"41\" right=\"77\" bottom=\"58\">Hello</word>"
                   "<word left=\"306\" top=\"396\" right=\"612\" bottom=\"792\">w\xc3\xa4lrus</word></page>");
    publish(QStringLiteral("Words"));
    ASSERT_TRUE(finished()) << errorText.toStdString();

    QMap<QString, QByteArray> plain = folderContents(output + QStringLiteral("Plain"));
    QMap<QString, QByteArray> words = folderContents(output + QStringLiteral("Words"));
    const QString wordFile = QStringLiteral("files/res/other/words.json");
    EXPECT_EQ(plain.take(wordFile), QByteArray(R"({"pages":{}})"));
    // 10 + 36 x 575 / 612 = 43.82, 21 + 41 x 800 / 792 = 62.41, 41 x 575 / 612 = 38.52, 17 x 800 / 792 = 17.17.
    EXPECT_EQ(words.take(wordFile), QByteArray(R"({"pages":{"1":[["Hello",43.8,62.4,38.5,17.2],)"
                                               R"(["w\u00e4lrus",297.5,421.0,287.5,400.0]]}})"));
    const QString bundle = QStringLiteral("files/bookdata.js");
    EXPECT_TRUE(words.take(bundle).contains("\"res/other/words.json\":\"eyJwYWdlcyI6eyIxIjpbWyJIZWxsbyIs"));
    plain.remove(bundle);
    // The style archive by its entries: an archive's bytes carry the time its entries were written.
    const QString style = QStringLiteral("files/res/other/style.swf");
    ASSERT_TRUE(ExtractZip(output + QStringLiteral("Plain/") + style, tmp.filePath(QStringLiteral("plainstyle"))));
    ASSERT_TRUE(ExtractZip(output + QStringLiteral("Words/") + style, tmp.filePath(QStringLiteral("wordstyle"))));
    EXPECT_EQ(folderContents(tmp.filePath(QStringLiteral("plainstyle"))),
              folderContents(tmp.filePath(QStringLiteral("wordstyle"))));
    plain.remove(style);
    words.remove(style);
    EXPECT_EQ(plain.keys(), words.keys());
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
        EXPECT_TRUE(words.value(it.key()) == it.value()) << it.key().toStdString();
}

// The published page in a real browser, served over loopback http as a web server would serve it.
TEST_F(Publishing, OpensInAHeadlessBrowserWithoutScriptErrors)
{
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString python = systemPython();
    if (browser.isEmpty() || python.isEmpty())
        GTEST_SKIP() << "chromium or python3 is not installed";
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(python,
                 {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), root()});
    ASSERT_TRUE(server.waitForStarted());
    QString banner;
    const QRegularExpression portPattern(QStringLiteral("port (\\d+)"));
    while (!portPattern.match(banner).hasMatch() && server.waitForReadyRead(30000))
        banner += QString::fromUtf8(server.readAll());
    const QString port = portPattern.match(banner).captured(1);
    ASSERT_FALSE(port.isEmpty()) << banner.toStdString();

    QProcess chrome;
    chrome.start(browser,
                 {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                  QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
                  QStringLiteral("--user-data-dir=") + tmp.filePath(QStringLiteral("chrome")),
                  QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                  QStringLiteral("http://127.0.0.1:%1/index.html").arg(port)});
    const bool done = chrome.waitForFinished(180000);
    server.kill();
    server.waitForFinished();
    ASSERT_TRUE(done);
    const QString dom = QString::fromUtf8(chrome.readAllStandardOutput());
    const QString log = QString::fromUtf8(chrome.readAllStandardError());
    // The viewer read the published book: it shows the first page from its published file.
    EXPECT_TRUE(dom.contains(QStringLiteral("Page 1 of 3"))) << dom.toStdString();
    EXPECT_TRUE(dom.contains(QStringLiteral("src=\"files/res/pages/page_0000.jpg\"")));
    EXPECT_FALSE(dom.mid(dom.indexOf(QStringLiteral("<body"))).contains(QStringLiteral("tv-error")));
    EXPECT_TRUE(dom.contains(QStringLiteral("Tom &amp; Jerry")));
    // The page is quiet: no script error and no console message at all.
    for (const QString &line : log.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.contains(QStringLiteral(":CONSOLE"))) << line.toStdString();
}

// A six-page book published by the job and read in Chromium, driven by tests/browser/viewer_browser.js.
class ViewerInBrowser : public Publishing
{
protected:
    void TearDown() override
    {
        FreeNavTemplate();
        Publishing::TearDown();
    }

    QString artifactDir() const
    {
        const QString artifacts = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
        return artifacts.isEmpty() ? tmp.filePath(QStringLiteral("artifacts")) : artifacts;
    }

    // Runs tests/browser/<script> with node on the arguments; it must pass.
    static void expectBrowserScriptPasses(const QString &script, const QStringList &arguments)
    {
        const BrowserScriptRun run = runBrowserScript(script, arguments);
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    }

    // Publishes a book of count pages converted from a PDF of US Letter pages, with its navigation
    // bar and the viewer's texts.
    void publishConvertedPages(int count)
    {
        book.Chapters[0]->Pages.Clear();
        book.pagewidth = 612;
        book.pageheight = 792;
        ASSERT_NO_FATAL_FAILURE(addConvertedPages(count));
        ASSERT_TRUE(SaveNavTemplate(GetOtherDir(true) + QStringLiteral("toolbardata.xml")));
        ASSERT_TRUE(CopyFolder(GetAppLanguagesDir(true), GetLanguagesDir(true)));
        publish();
        ASSERT_TRUE(finished()) << errorText.toStdString();
    }

    // Publishes the book with its navigation bar, the viewer's texts (as the preview build leaves
    // them in the work folder) and the mobile version.
    void publishWithViewer()
    {
        ASSERT_TRUE(SaveNavTemplate(GetOtherDir(true) + QStringLiteral("toolbardata.xml")));
        ASSERT_TRUE(CopyFolder(GetAppLanguagesDir(true), GetLanguagesDir(true)));
        options.mobileVersion = true;
        publish();
        ASSERT_TRUE(finished()) << errorText.toStdString();
    }

    // A link area across the lower part of page that turns to page `target`.
    static void addPageLink(TMPage *page, int target)
    {
        auto link = std::make_unique<TMArea>(nullptr);
        link->left = 100;
        link->top = 600;
        link->width = 395;
        link->height = 120;
        link->linktype = QStringLiteral("page");
        link->page = target;
        page->elem.Add(std::move(link));
    }

    // A page picture that shows its number, so that the pictures of the run show which page is where.
    void makeNumberedPage(int number)
    {
        const QString file = GetPagesDir(true) + QStringLiteral("numbered_%1.png").arg(number);
        QImage image(595, 842, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((number * 55) % 360, 60, 240));
        // Without a GUI application there are no fonts: the number is told by as many dark blocks.
        QPainter painter(&image);
        for (int block = 0; block < number; ++block)
            painter.fillRect(60 + block * 80, 80, 60, 60, QColor(40, 40, 40));
        painter.end();
        ASSERT_TRUE(image.save(file));
        TMPage *page = addPage();
        page->print = file;
        addElement<TMImg>(page, file, 595, 842);
    }
};

TEST_F(ViewerInBrowser, TurnsFindsAndLinksPagesInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    // Pages 1 to 3 converted from a PDF (movies with the picture inside), 4 to 6 pictures.
    book.Chapters[0]->Pages.Clear();
    ASSERT_NO_FATAL_FAILURE(addConvertedPages(3));
    for (int number = 4; number <= 6; ++number)
        makeNumberedPage(number);
    addPageLink(book.Chapters[0]->Pages[1], 5);
    // A video in a format browsers do not play (MPEG-4 part 2) on page 4.
    const QString video = GetPagesDir(true) + QStringLiteral("clip.mp4");
    WriteTestVideo(video, 64, 48, 5);
    TMVid *clip = addElement<TMVid>(book.Chapters[0]->Pages[3], video, 64, 48);
    clip->left = 100;
    clip->top = 300;
    clip->width = 320;
    clip->height = 240;
    clip->autoplay = false;
    // The links a document import keeps on page 3: a web, an e-mail and a page link.
    const struct
    {
        int y;
        const char *src;
    } documentLinks[] = {{100, "https://example.com/tovex"}, {250, "mailto:reader@example.com"}, {400, "#page=6"}};
    for (const auto &documentLink : documentLinks) {
        TMLink *area = book.Chapters[0]->Pages[2]->links.Add();
        area->x = 100;
        area->y = documentLink.y;
        area->width = 300;
        area->height = 80;
        area->urls.Add()->src = QString::fromLatin1(documentLink.src);
    }
    writeFileBytes(GetSearchFile(true), "one\r\n\x0c\r\ntwo\r\n\x0c\r\nthree\r\n\x0c\r\nfour\r\n\x0c\r\n"
                                        "five\r\n\x0c\r\nsix and a walrus\r\n\x0c\r\n");
    AddTocItem(GetTocFile(true), QStringLiteral("Chapter Four"), 4);
    ASSERT_NO_FATAL_FAILURE(publishWithViewer());

    const QString artifacts = artifactDir();
    expectBrowserScriptPasses(QStringLiteral("viewer_browser.js"), {root(), artifacts});
    EXPECT_TRUE(QFileInfo::exists(artifacts + QStringLiteral("/viewer_spread.png")));
    EXPECT_TRUE(QFileInfo::exists(artifacts + QStringLiteral("/viewer_mobile.png")));
}

// A document imported with its own links, one of them a mail address with a bare per cent sign: the
// book shows every link of the page in Chromium, that one too, by the address the document gives.
TEST_F(ViewerInBrowser, ShowsEveryLinkOfAnImportedDocumentBesideAMailAddressWithAPerCentSign)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    PdfMaker pdf;
    PdfPage first;
    first.lines = {"Links of the first page"};
    first.links = {{40, 600, 300, 640, "https://example.com/tovex"},
                   {40, 500, 300, 540, "mailto:100%sure@example.org"},
                   {40, 400, 300, 440, "mailto:reader@example.com"},
                   {40, 300, 300, 340, {}, 2}};
    pdf.pages << first << PdfPage();
    const QString document = tmp.filePath(QStringLiteral("links.pdf"));
    pdf.save(document);
    book.Chapters[0]->Pages.Clear();
    book.pagewidth = 612;
    book.pageheight = 792;
    project.settings.extracttoc = false;
    ASSERT_NO_FATAL_FAILURE(importPages(document, QStringLiteral("all"), QStringLiteral("{A}")));
    ASSERT_NO_FATAL_FAILURE(publishWithViewer());

    expectBrowserScriptPasses(QStringLiteral("viewer_links.js"),
                              {root(), QStringLiteral("2"),
                               QStringLiteral("[\"https://example.com/tovex\", \"100%sure@example.org\", "
                                              "\"reader@example.com\", \"Page 2\"]")});
}

// A six-page book with hard covers (pages 2, 5 and 6 stiff, as the preview build makes them),
// turned by drag, keys and clicks, driven by tests/browser/viewer_turn.js: its pages curl inside the
// book, the stiff ones turn flat.
TEST_F(ViewerInBrowser, CurlsPagesInsideTheBookAndTurnsStiffOnesFlatInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    book.Chapters[0]->Pages.Clear();
    for (int number = 1; number <= 6; ++number)
        makeNumberedPage(number);
    for (const int stiff : {1, 4, 5})
        book.Chapters[0]->Pages[stiff]->stiff = true;
    ASSERT_NO_FATAL_FAILURE(publishWithViewer());

    const QString artifacts = artifactDir();
    expectBrowserScriptPasses(QStringLiteral("viewer_turn.js"), {root(), artifacts});
    EXPECT_TRUE(QFileInfo::exists(artifacts + QStringLiteral("/viewer_turn_curl.png")));
    EXPECT_TRUE(QFileInfo::exists(artifacts + QStringLiteral("/viewer_turn_stiff.png")));
}

// A book whose third page carries the positions of the words its picture shows, read in Chromium
// by tests/browser/viewer_words.js: a search marks its hits over the words, the text layer's words
// cover them and select as the words they are, and screen readers still read them.
TEST_F(ViewerInBrowser, MarksSearchHitsOverTheWordsOfThePagePicture)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    book.Chapters[0]->Pages.Clear();
    for (int number = 1; number <= 3; ++number)
        makeNumberedPage(number);
    // Words in pixels of the page picture, which is as large as the book's page and fills it.
    const struct
    {
        const char *text;
        int left, top, width, height;
    } words[] = {{"Seven", 60, 300, 120, 40},
                 {"walrus", 200, 300, 140, 40},
                 {"tusks", 60, 400, 110, 40},
                 {"walruses", 190, 400, 140, 40}};
    TMPage *page = book.Chapters[0]->Pages[2];
    auto *picture = static_cast<TMImg *>(page->elem[0]);
    picture->width = 595;
    picture->height = 842;
    QImage image(picture->src());
    QPainter painter(&image);
    QByteArray wordXml = "<page number=\"1\" width=\"595\" height=\"842\">";
    QStringList wordList;
    for (const auto &word : words) {
        painter.fillRect(word.left, word.top, word.width, word.height, QColor(140, 140, 140));
        wordXml += QStringLiteral("<word left=\"%1\" top=\"%2\" right=\"%3\" bottom=\"%4\">%5</word>")
                       .arg(word.left)
                       .arg(word.top)
                       .arg(word.left + word.width)
                       .arg(word.top + word.height)
                       .arg(QLatin1String(word.text))
                       .toUtf8();
        wordList << QStringLiteral("[\"%1\",%2,%3,%4,%5]")
                        .arg(QLatin1String(word.text))
                        .arg(word.left)
                        .arg(word.top)
                        .arg(word.width)
                        .arg(word.height);
    }
    painter.end();
    ASSERT_TRUE(image.save(picture->src()));
    page->searchtxt = GetPagesDir(true) + QStringLiteral("numbered_3.txt");
    writeFileBytes(page->searchtxt, "Seven walrus tusks walruses\r\n");
    writeFileBytes(PageWordsFile(page->searchtxt), wordXml + "</page>");
    writeFileBytes(GetSearchFile(true), "one\r\n\x0c\r\ntwo\r\n\x0c\r\nSeven walrus tusks walruses\r\n\x0c\r\n");
    ASSERT_TRUE(SaveNavTemplate(GetOtherDir(true) + QStringLiteral("toolbardata.xml")));
    ASSERT_TRUE(CopyFolder(GetAppLanguagesDir(true), GetLanguagesDir(true)));
    publish();
    ASSERT_TRUE(finished()) << errorText.toStdString();

    const QString artifacts = artifactDir();
    expectBrowserScriptPasses(
        QStringLiteral("viewer_words.js"),
        {root(), artifacts, QLatin1Char('[') + wordList.join(QLatin1Char(',')) + QLatin1Char(']')});
    EXPECT_TRUE(QFileInfo::exists(artifacts + QStringLiteral("/viewer_search_hits.png")));
}

// A sixty-page book read from the keyboard and turned fifty times, driven by
// tests/browser/viewer_reader.js: the focus stays on a control and the viewer holds only the
// pictures of the pages around the open one.
TEST_F(ViewerInBrowser, KeepsFocusAndFreesPagesInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    const int pageCount = 60;
    book.Chapters[0]->Pages.Clear();
    for (int number = 1; number <= pageCount; ++number)
        makeNumberedPage(number % 7 + 1);
    // Page 2 carries a link to page 30.
    addPageLink(book.Chapters[0]->Pages[1], 30);
    ASSERT_NO_FATAL_FAILURE(publishWithViewer());

    expectBrowserScriptPasses(QStringLiteral("viewer_reader.js"), {root(), QString::number(pageCount), artifactDir()});
}

// A sixty-page book made from a PDF of seven pages of forty lines, each page with the positions of
// its words (as the import keeps them), turned fifty times by tests/browser/viewer_long_read.js: the
// viewer holds no more elements and DOM nodes than after the first spread, give or take the pages'
// own, and no page it let go stays alive.
TEST_F(ViewerInBrowser, StaysAsLightAfterFiftyTurnsOfPagesWithTheirWordsInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    const int pageCount = 60;
    const int documentPages = 7;
    PdfMaker pdf;
    QList<QByteArray> texts;
    for (int p = 1; p <= documentPages; ++p) {
        PdfPage page;
        QByteArray text;
        for (int line = 1; line <= 40; ++line) {
            page.lines << "Page " + QByteArray::number(p) + " line " + QByteArray::number(line) +
                              " carries a few more words to read across";
            text += page.lines.last() + "\r\n";
        }
        pdf.pages << page;
        texts << text;
    }
    const QString document = GetPagesDir(true) + QStringLiteral("long.pdf");
    pdf.save(document);
    const PdfToolPaths tools = PdfToolPaths::Find();
    ASSERT_FALSE(tools.qorswf.isEmpty() || tools.swfrender.isEmpty()) << "the page tools are not built";
    TQuickPDF reader;
    ASSERT_TRUE(reader.SetFileName(document));
    std::map<int, QString> words;
    for (int p = 1; p <= documentPages; ++p) {
        // The movie, the picture beside it, the page's text and its words, as the import leaves them.
        const QString base = GetPagesDir(true) + QStringLiteral("long_%1").arg(p);
        ASSERT_EQ(QProcess::execute(tools.qorswf, {QStringLiteral("-p"), QString::number(p), document, base + ".swf"}),
                  0);
        ASSERT_EQ(QProcess::execute(tools.swfrender, {base + ".swf", QStringLiteral("-o"), base + ".png"}), 0);
        writeFileBytes(base + ".txt", texts[p - 1]);
        words[p] = PageWordsFile(base + ".txt");
    }
    ASSERT_EQ(ExportPageWords(reader, words, nullptr), documentPages);

    book.Chapters[0]->Pages.Clear();
    book.pagewidth = 612;
    book.pageheight = 792;
    book.zoommaxscale = 1; // no zoom pictures: they take long and play no part here
    QByteArray searchText;
    for (int number = 1; number <= pageCount; ++number) {
        const int p = (number - 1) % documentPages + 1;
        const QString base = GetPagesDir(true) + QStringLiteral("long_%1").arg(p);
        TMPage *page = addPage();
        page->print = base + ".swf";
        page->searchtxt = base + ".txt";
        // The movie fills the page, as the import places it.
        TMImg *picture = addElement<TMImg>(page, page->print, 612, 792);
        picture->width = 612;
        picture->height = 792;
        searchText += texts[p - 1] + "\x0c\r\n";
    }
    writeFileBytes(GetSearchFile(true), searchText);
    ASSERT_NO_FATAL_FAILURE(publishWithViewer());

    expectBrowserScriptPasses(QStringLiteral("viewer_long_read.js"), {root(), QString::number(pageCount)});
}

// A book of pages converted from a PDF, published with its document and zoomed into step by step in
// Chromium in two window sizes at device pixel ratio 1 and 2, driven by tests/browser/viewer_zoom.js:
// every step is sharp, the document is read once, after the page texts and before the first zoom in,
// and drawn only where in view.
TEST_F(ViewerInBrowser, ZoomsSharplyInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    ASSERT_NO_FATAL_FAILURE(publishConvertedPages(6));
    expectBrowserScriptPasses(QStringLiteral("viewer_zoom.js"), {root(), QStringLiteral("6"), artifactDir()});
    EXPECT_TRUE(QFileInfo::exists(artifactDir() + QStringLiteral("/viewer_zoom_1920_dpr2.png")));
}

// A book of pages converted from a PDF whose zoom documents are large (a picture of 1.3 MB a page),
// read in Chromium over a server that answers range requests by tests/browser/viewer_zoom_reads.js:
// a reader who never zooms gets at most a few hundred kB of the document, one saving data or on a
// slow link no zoom file at all, and each first zoom in draws the page having read a part of it.
TEST_F(ViewerInBrowser, ReadsOfALargeZoomDocumentOnlyWhatTheZoomNeedsInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    ASSERT_NO_FATAL_FAILURE(publishConvertedPages(6));
    expectBrowserScriptPasses(QStringLiteral("viewer_zoom_reads.js"), {root(), QStringLiteral("6")});
}

// Books published with their logo in each corner the settings offer (the template's positions 0 left
// top, 1 right top, 2 left bottom, 3 right bottom), read in Chromium by tests/browser/viewer_logo.js:
// each shows its logo in that corner of the viewer, clear of the book and the bar.
TEST_F(ViewerInBrowser, ShowsTheLogoInTheCornerOfItsSettingInChromium)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    book.Chapters[0]->Pages.Clear();
    for (int number = 1; number <= 2; ++number)
        ASSERT_NO_FATAL_FAILURE(makeNumberedPage(number));
    // The settings dialog placed the chosen logo in the work folder.
    const QString source = GetOtherDir(true) + QStringLiteral("logo.png");
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    ASSERT_TRUE(picture.save(source));
    project.logo.usefile = true;
    project.logo.filename = source;
    project.logo.width = 120;
    project.logo.height = 60;
    ASSERT_TRUE(CreateNavTemplate());
    TLogo &logo = NavTemplate()->logo;
    logo.SetVisible(true);
    logo.width = 120;
    logo.height = 60;
    ASSERT_TRUE(CopyFolder(GetAppLanguagesDir(true), GetLanguagesDir(true)));
    QStringList books;
    for (int position = 0; position < 4; ++position) {
        logo.position = position;
        const QString name = QStringLiteral("Corner%1").arg(position);
        publish(name);
        ASSERT_TRUE(finished()) << errorText.toStdString();
        books << output + name;
    }
    expectBrowserScriptPasses(QStringLiteral("viewer_logo.js"), books + QStringList{artifactDir()});
    EXPECT_TRUE(QFileInfo::exists(artifactDir() + QStringLiteral("/viewer_logo_right_bottom.png")));
}

// A document whose font carries script in its font matrix (tests/browser/font_script_pdf.js, put in
// place of the book's zoom documents by tests/browser/viewer_font_script.js) is drawn by the sharp
// zoom without running the script; the same pdf.js left to compile glyphs into script runs it.
TEST_F(ViewerInBrowser, ScriptInADocumentFontNeverRunsWhenZoomed)
{
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();

    ASSERT_NO_FATAL_FAILURE(publishConvertedPages(2));
    expectBrowserScriptPasses(QStringLiteral("viewer_font_script.js"), {root(), QStringLiteral("2")});
}

} // namespace

namespace {

struct ContainerCase
{
    int publishType;
    const char *entry; // what the output root holds afterwards
};

// Every output kind built around the published book by the job, from the program's own files.
class PublishingContainers : public Publishing, public ::testing::WithParamInterface<ContainerCase>
{
};

TEST_P(PublishingContainers, LeavesOnlyTheContainer)
{
    options.publishType = GetParam().publishType;
    publish();
    EXPECT_TRUE(finished()) << errorText.toStdString();
    EXPECT_EQ(steps().last(), 30);
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QString::fromUtf8(GetParam().entry)});
}

INSTANTIATE_TEST_SUITE_P(Kinds, PublishingContainers,
                         ::testing::Values(ContainerCase{PublishZip, "Book.zip"}, ContainerCase{PublishExe, "Book.exe"},
                                           ContainerCase{PublishApp, "Book.app"}, ContainerCase{PublishSwf, "Book.swf"},
                                           ContainerCase{PublishScreenSaver, "Book.scr"}));

} // namespace
