#include "engine/import/document_import.h"
#include "engine/import/tool_limits.h"

#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/import/media_import.h"
#include "engine/import/office_print.h"
#include "engine/import/page_size.h"
#include "engine/import/page_words.h"
#include "media/swf_header.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "office_documents.h"
#include "platform/recording_receiver.h"
#include "process_watcher.h"
#include "sample_pdf.h"
#include "storage/book_pages.h"
#include "storage/toc_file.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pugixml.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace {

const QString Token = QStringLiteral("{T}");

// ---------------------------------------------------------------------------------------------
// Page lists

struct RangeCase
{
    const char *text;
    int count;
    QStringList pages;
};

class PageListTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(PageListTest, NamesThePagesOfTheText)
{
    EXPECT_EQ(TImportFileThread::ParsePageList(QString::fromLatin1(GetParam().text), GetParam().count),
              GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PageListTest,
                         ::testing::Values(RangeCase{"1,3,6-10", 7, {"1", "3", "6", "7"}},
                                           RangeCase{"10-6", 20, {"6", "7", "8", "9", "10"}},
                                           RangeCase{"3,3,2-4", 9, {"3", "2", "4"}}, RangeCase{"0,2", 5, {"2"}},
                                           RangeCase{"5,1-3", 9, {"5", "1", "2", "3"}},
                                           RangeCase{" 2, 4", 9, {"2", "4"}},
                                           RangeCase{"quick", 4, {"1", "2", "3", "4"}},
                                           RangeCase{"quick", 30, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
                                           RangeCase{"odd", 5, {"1", "3", "5"}}, RangeCase{"even", 5, {"2", "4"}},
                                           RangeCase{"", 3, {"1", "2", "3"}}, RangeCase{"all", 2, {"1", "2"}},
                                           RangeCase{"11-30", 12, {"11", "12"}},
                                           RangeCase{"1-2000000000", 3, {"1", "2", "3"}}, RangeCase{"7-9", 0, {}}));

TEST(PageListErrorTest, NamesWhatIsWrongWithTheRange)
{
    const struct
    {
        const char *text;
        const char *says;
    } cases[] = {{"1,3,", "a page number is missing"},  {"5-", "a page number is missing"},
                 {",", "a page number is missing"},     {"1,x", "\"x\" is not a page number"},
                 {"2-b", "\"b\" is not a page number"}, {"ALL", "\"ALL\" is not a page number"}};
    for (const auto &c : cases) {
        try {
            TImportFileThread::ParsePageList(QString::fromLatin1(c.text), 10);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const TovexError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.says))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.text))) << error.message().toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Page size

TEST(BookPageSizeTest, ScalesTheLongerSideTo800)
{
    const QSize current(123, 456);
    EXPECT_EQ(BookPageSize({792, 612}, 1, current), QSize(800, 618));
    EXPECT_EQ(BookPageSize({792, 612}, 2, current), QSize(400, 618));
    EXPECT_EQ(BookPageSize({612, 792}, 1, current), QSize(618, 800));
    EXPECT_EQ(BookPageSize({500, 500}, 1, current), QSize(800, 800));
    EXPECT_EQ(BookPageSize({792, 612}, 3, current), current);
    EXPECT_EQ(BookPageSize({0, 612}, 1, current), current);
}

// ---------------------------------------------------------------------------------------------
// Whole imports without windows

// The user-interface side of an import: a progress "dialog" that runs an event loop until a
// closing message, scripted answers for the dialogs, and everything recorded.
class FakeUi : public DocumentImportUi
{
public:
    FakeUi()
    {
        progress.onMessage = [this](const RecordedMessage &m) {
            if (m.message == CM_PUBLISH_FINISH || m.message == CM_PRINT_DONE)
                closings.append(true);
            else if (m.message == CM_PROGRESS_CANCEL)
                closings.append(false);
            else if (m.message == CM_PROGRESS_STEP && m.wParam == cancelAtStep)
                closings.append(false);
            if (loop)
                loop->quit();
        };
    }

    WindowHandle ProgressWindow() override { return progress.handle(); }
    // How long a progress dialog waits to be closed before the test fails.
    int progressTimeoutMs = 60000;

    bool ShowProgress(const QString &text) override
    {
        progressTexts.append(text);
        QTimer timeout;
        timeout.setSingleShot(true);
        timeout.start(progressTimeoutMs);
        while (closings.size() <= consumed && timeout.isActive()) {
            QEventLoop wait;
            loop = &wait;
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
            loop = nullptr;
        }
        if (closings.size() <= consumed) {
            ADD_FAILURE() << "the progress dialog was never closed: " << text.toStdString();
            return false;
        }
        return closings.at(consumed++);
    }

    bool AskImport(const QString &source, bool quickEnabled, TImportFileThread &, Choice &answer) override
    {
        importAsked = true;
        askedSource = source;
        askedQuickEnabled = quickEnabled;
        answer = choice;
        if (answer.source.isEmpty())
            answer.source = source;
        return acceptImport;
    }

    bool AskPassword(const QString &, QString &password) override
    {
        ++passwordPrompts;
        if (passwords.isEmpty())
            return false;
        password = passwords.takeFirst();
        return true;
    }

    void ShowMessage(const QString &text) override { messages.append(text); }

    RecordingReceiver progress;
    Choice choice;
    bool acceptImport = true;
    QStringList passwords;
    qint64 cancelAtStep = -1;

    QStringList progressTexts;
    QStringList messages;
    bool importAsked = false;
    QString askedSource;
    bool askedQuickEnabled = false;
    int passwordPrompts = 0;

private:
    QList<bool> closings;
    qsizetype consumed = 0;
    QEventLoop *loop = nullptr;
};

// An office converter standing in for LibreOffice: "converts" by writing a PDF of its own.
class FakeOffice : public OfficeConverter
{
public:
    struct Record
    {
        QStringList checked;
        QStringList printed;
    };
    FakeOffice(Record &record, bool works) : m_record(record), m_works(works) {}

    bool EnsurePrinter(const QString &source) override
    {
        m_record.checked.append(source);
        return m_works;
    }
    bool PrintOfficeFile(const QString &source) override
    {
        m_record.printed.append(source);
        PdfMaker pdf;
        PdfPage page;
        page.lines = {"Converted office page"};
        pdf.pages = {page, page};
        pdf.save(TempPdfFile());
        return true;
    }
    QString ErrorText() const override { return m_works ? QString() : QStringLiteral("Word application is needed"); }
    void KillPrinterProcesses() override {}

private:
    Record &m_record;
    bool m_works;
};

PdfMaker pagesPdf(int count)
{
    PdfMaker pdf;
    for (int i = 1; i <= count; ++i) {
        PdfPage page;
        page.lines = {"Page number " + QByteArray::number(i)};
        pdf.pages.append(page);
    }
    return pdf;
}

// Three letter pages: links on page 1, text everywhere, an outline into pages 1 to 3.
PdfMaker linkedPdf()
{
    PdfMaker pdf = SamplePdf();
    PdfPage third;
    third.lines = {"Third page"};
    third.links = {{100, 100, 200, 150, "https://example.com/3", 0}};
    pdf.pages[1].width = 612;
    pdf.pages[1].height = 792;
    pdf.pages.append(third);
    pdf.outline.append({"Chapter Three", 3, {}});
    return pdf;
}

class DocumentImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(PdfToolPaths::Find().qorswf.isEmpty()) << "the page tools are not built";
        ASSERT_FALSE(PdfToolPaths::Find().pdfinfo.isEmpty()) << "poppler-utils is not installed";
        DeleteFolder(GetWorkRoot(true));
        QDir().mkpath(GetPagesDir(true));
        QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
        toc = std::make_unique<TTocXml>(GetTocFile(true));
        environment.parallelPages = 2;
        environment.toc = toc.get();
    }
    void TearDown() override
    {
        toc.reset();
        DeleteFolder(GetWorkRoot(true));
    }

    QString save(const PdfMaker &pdf, const QString &name) const
    {
        const QString path = folder.filePath(name);
        pdf.save(path);
        return path;
    }

    DocumentImportResult run(const QString &source, const QString &range = QString(), FakeUi *with = nullptr)
    {
        return RunDocumentImport(project, book, source, Token, mainWindow.handle(), range, with ? *with : ui,
                                 environment);
    }

    TMPages &pages() { return book.Chapters[0]->Pages; }
    const TMImg *image(int index) { return static_cast<const TMImg *>(pages()[index]->elem[0]); }

    QList<int> tocPages() const
    {
        QList<int> found;
        pugi::xml_document doc;
        if (!doc.load_file(GetTocFile(true).toUtf8().constData()))
            return found;
        for (const pugi::xpath_node &node : doc.select_nodes("//item"))
            found.append(node.node().attribute("page").as_int());
        return found;
    }

    QTemporaryDir folder;
    TFBProject project;
    TMBook book;
    RecordingReceiver mainWindow;
    FakeUi ui;
    std::unique_ptr<TTocXml> toc;
    DocumentImportEnvironment environment;
};

TEST_F(DocumentImportTest, ImportsEveryPageWithItsFilesLinksTextAndOutline)
{
    const QString source = save(linkedPdf(), QStringLiteral("report.pdf"));
    const DocumentImportResult result = run(source);
    ASSERT_EQ(result.result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result.pageCount, 3);
    EXPECT_FALSE(result.quick);
    EXPECT_TRUE(ui.askedQuickEnabled);
    EXPECT_EQ(ui.progressTexts, QStringList({"Checking printer", "Processing file: report.pdf"}));

    ASSERT_EQ(pages().Count(), 3);
    EXPECT_EQ(book.pagewidth, 618);
    EXPECT_EQ(book.pageheight, 800);
    for (int i = 0; i < 3; ++i) {
        const QString base = GetPagesDir(true) + QStringLiteral("report_%1_{T}").arg(i + 1);
        const TMPage *page = pages()[i];
        EXPECT_EQ(page->print, base + ".swf");
        EXPECT_EQ(page->searchtxt, base + ".txt");
        ASSERT_EQ(page->elem.Count(), 1);
        EXPECT_EQ(image(i)->src(), base + ".swf");
        EXPECT_TRUE(image(i)->IsSwf());
        EXPECT_EQ(image(i)->priority, i == 0 ? 1 : i + 1 + 20);
        for (const char *extension : {".swf", ".png", ".txt"})
            EXPECT_TRUE(QFileInfo::exists(base + extension)) << base.toStdString() << extension;
        EXPECT_TRUE(QFileInfo::exists(GetHtmlDir(true) + QStringLiteral("Page_%1.html").arg(i + 1)));
        // The page picture fills the page it was measured for.
        EXPECT_EQ(image(i)->orgwd, 612);
        EXPECT_EQ(image(i)->orght, 792);
        EXPECT_EQ(QRect(image(i)->left, image(i)->top, image(i)->width, image(i)->height), QRect(0, 0, 618, 800));
        EXPECT_DOUBLE_EQ(image(i)->scaleX, 618.0 / 612);
    }
    EXPECT_TRUE(readFileBytes(pages()[0]->searchtxt).contains("Hello Tovex page one"));
    EXPECT_TRUE(readFileBytes(pages()[2]->searchtxt).contains("Third page"));
    // The document stays beside its pages for the sharp zoom of the published book.
    EXPECT_EQ(readFileBytes(GetPagesDir(true) + QStringLiteral("report_{T}.pdf")), readFileBytes(source));

    ASSERT_EQ(pages()[0]->links.Count(), 2);
    EXPECT_EQ(pages()[1]->links.Count(), 0);
    ASSERT_EQ(pages()[2]->links.Count(), 1);
    const TMLink *web = pages()[0]->links[0];
    ASSERT_EQ(web->urls.Count(), 1);
    EXPECT_EQ(web->urls[0]->src, QStringLiteral("https://example.com/a?b=1"));
    EXPECT_NEAR(web->x, 72 * 618.0 / 612, 1);
    EXPECT_NEAR(web->y, (792 - 640) * 800.0 / 792, 1);
    EXPECT_NEAR(web->width, 200 * 618.0 / 612, 1);
    EXPECT_NEAR(web->height, 40 * 800.0 / 792, 1);
    EXPECT_EQ(pages()[0]->links[1]->urls[0]->src, QStringLiteral("#page=2"));

    // The heading that opens no page is left out by the table of contents import.
    EXPECT_EQ(tocPages(), QList<int>({1, 2, 2, 3}));

    // Messages in their order: the converter check, then the page loop.
    const QList<RecordedMessage> progress = ui.progress.messages();
    QList<RecordedMessage> expected{{CM_PUBLISH_FINISH, 0, 0, {}, nullptr}, {CM_PROGRESS_START, 0, 0, {}, nullptr}};
    for (int i = 1; i <= 3; ++i)
        expected.append({CM_PROGRESS_STEP, i, 3, {}, nullptr});
    expected.append({CM_PUBLISH_FINISH, 0, 0, {}, nullptr});
    EXPECT_EQ(progress, expected);
    QStringList thumbs;
    for (const RecordedMessage &m : mainWindow.messages()) {
        EXPECT_EQ(m.message, CM_ADD_PAGE_THUMB);
        thumbs.append(m.text);
    }
    EXPECT_EQ(thumbs, QStringList({GetPagesDir(true) + "report_1_{T}.png", GetPagesDir(true) + "report_2_{T}.png",
                                   GetPagesDir(true) + "report_3_{T}.png"}));
    // The page editor movie takes the page size.
    int width = 0;
    int height = 0;
    GetSwfSize(GetPageEditorSwf(true), width, height);
    EXPECT_EQ(QSize(width, height), QSize(618, 800));
}

TEST_F(DocumentImportTest, PagesConvertedTogetherGiveThePerPageToolsFiles)
{
    // Links on several pages, web and page links, and a book that already has a page.
    PdfMaker pdf;
    for (int p = 1; p <= 6; ++p) {
        PdfPage page;
        page.lines = {"Page " + QByteArray::number(p) + " text", "a second line of page " + QByteArray::number(p)};
        if (p != 3)
            page.links = {{72, 600, 300, 640, "https://example.com/" + QByteArray::number(p), 0},
                          {72, 500, 200, 540, {}, 7 - p}};
        pdf.pages << page;
    }
    const QString source = save(pdf, QStringLiteral("linked.pdf"));
    ASSERT_EQ(run(save(SamplePdf(), QStringLiteral("first.pdf")), QStringLiteral("1")).result, 1);
    environment.parallelPages = 4;
    ASSERT_EQ(run(source, QStringLiteral("all")).result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(pages().Count(), 7);

    // The same pages, one tool run per page and file, into a folder of their own.
    QTemporaryDir alone;
    TQuickPDF tools;
    tools.SetDocumentRuns(false);
    ASSERT_TRUE(tools.SetFileName(source));
    tools.SetHtmlDir(alone.path() + QLatin1Char('/'));
    for (int p = 1; p <= 6; ++p) {
        const int n = p + 1;
        const QString text = alone.filePath(QStringLiteral("page%1.txt").arg(p));
        ASSERT_TRUE(tools.ExportPageHtml(p, n));
        ASSERT_TRUE(tools.ExportPageLinks(p, n));
        ASSERT_TRUE(tools.ExtractText(text, p));
        for (const char *suffix : {".html", "s.html", "_ind.html", ".xml"}) {
            const QString name = QStringLiteral("Page_%1%2").arg(n).arg(QLatin1String(suffix));
            EXPECT_EQ(readFileBytes(GetHtmlDir(true) + name), readFileBytes(alone.filePath(name)))
                << name.toStdString();
        }
        EXPECT_EQ(readFileBytes(pages()[n - 1]->searchtxt), readFileBytes(text)) << p;
        EXPECT_EQ(pages()[n - 1]->links.Count(), p == 3 ? 0 : 2) << p;
    }
    EXPECT_FALSE(QFileInfo::exists(GetHtmlDir(true) + QStringLiteral("Page_8.html")));
}

// A document imported after a page of another one, and only a range of it: each link into the
// document opens the book page its target became; one to a page the book did not get goes, with
// one log line.
TEST_F(DocumentImportTest, PageLinksOpenTheBookPagesTheirTargetsBecame)
{
    PdfMaker pdf;
    for (int p = 1; p <= 6; ++p) {
        PdfPage page;
        page.lines = {"Page " + QByteArray::number(p) + " text"};
        page.links = {{72, 600, 300, 640, "https://example.com/" + QByteArray::number(p), 0},
                      {72, 500, 200, 540, {}, 7 - p}};
        pdf.pages << page;
    }
    StartAppLog(folder.filePath(QStringLiteral("Log")));
    // The first page of another document: its link to its second page goes, its web link stays.
    ASSERT_EQ(run(save(SamplePdf(), QStringLiteral("first.pdf")), QStringLiteral("1")).result, 1);
    ASSERT_EQ(pages()[0]->links.Count(), 1);
    EXPECT_EQ(pages()[0]->links[0]->urls[0]->src, QStringLiteral("https://example.com/a?b=1"));

    const QString source = save(pdf, QStringLiteral("linked.pdf"));
    ASSERT_EQ(run(source, QStringLiteral("3-6")).result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EndAppLog();
    ASSERT_EQ(pages().Count(), 5);
    // The targets of document pages 3 to 6, as book pages 2 to 5: 4 and 3 became 3 and 2; 2 and 1
    // are not in the book. The web links stay as they are.
    const struct
    {
        int bookPage;
        QStringList targets;
    } cases[] = {{2, {"https://example.com/3", "#page=3"}},
                 {3, {"https://example.com/4", "#page=2"}},
                 {4, {"https://example.com/5"}},
                 {5, {"https://example.com/6"}}};
    for (const auto &c : cases) {
        QStringList targets;
        const TMLinks &links = pages()[c.bookPage - 1]->links;
        for (int i = 0; i < links.Count(); ++i) {
            EXPECT_EQ(links[i]->urls.Count(), 1) << c.bookPage;
            targets << links[i]->urls[0]->src;
        }
        EXPECT_EQ(targets, c.targets) << c.bookPage;
    }
    EXPECT_EQ(pages()[0]->links.Count(), 1);
    const QString log = QString::fromUtf8(readFileBytes(folder.filePath(QStringLiteral("Log/log1.txt"))));
    // The first document's outline entries of its second page go too, with lines of their own.
    EXPECT_EQ(log.count(QRegularExpression(QStringLiteral(
                  "the link on page \\d+ to page \\d+ of .* is left out: that page is not in the book"))),
              3)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("the link on page 4 to page 2 of ") + source)) << log.toStdString();
}

// A quick import and the rest of the document after it are one import in two steps: a link from
// the first pages to a later one opens the page the rest put there, and one back from the rest
// opens the page the first step made.
TEST_F(DocumentImportTest, PageLinksReachAcrossAQuickImportAndItsRest)
{
    PdfMaker pdf = pagesPdf(12);
    pdf.pages[1].links = {{72, 500, 200, 540, {}, 11}};
    pdf.pages[11].links = {{72, 500, 200, 540, {}, 2}};
    const QString source = save(pdf, QStringLiteral("long.pdf"));
    ui.choice.range = QStringLiteral("quick");
    ui.choice.quick = true;
    ASSERT_TRUE(run(source).quick);
    ASSERT_EQ(run(source, QStringLiteral("11-12")).result, 1);
    ASSERT_EQ(pages().Count(), 12);
    for (const auto &[bookPage, target] : {std::pair{2, "#page=11"}, std::pair{12, "#page=2"}}) {
        ASSERT_EQ(pages()[bookPage - 1]->links.Count(), 1) << bookPage;
        EXPECT_EQ(pages()[bookPage - 1]->links[0]->urls[0]->src, QLatin1String(target)) << bookPage;
    }
}

// Pages of an imported book deleted and moved: every page link of the document still opens the page
// it opened before, and one to a deleted page goes, with a line in the log.
TEST_F(DocumentImportTest, PageLinksFollowTheirPagesWhenPagesAreDeletedOrMoved)
{
    PdfMaker pdf = pagesPdf(8);
    for (int p = 1; p <= 8; ++p)
        pdf.pages[p - 1].links = {{72, 500, 200, 540, {}, 9 - p}, {72, 400, 200, 440, {}, p == 8 ? 3 : p + 1}};
    ASSERT_EQ(run(save(SamplePdf(), QStringLiteral("first.pdf")), QStringLiteral("1")).result, 1);
    ASSERT_EQ(run(save(pdf, QStringLiteral("linked.pdf")), QStringLiteral("3-8")).result, 1);
    ASSERT_EQ(pages().Count(), 7);
    // The pages each page's links open, by page.
    const auto targets = [this] {
        std::map<const TMPage *, std::vector<const TMPage *>> result;
        for (int q = 0; q < pages().Count(); ++q) {
            std::vector<const TMPage *> &opened = result[pages()[q]];
            const TMLinks &links = pages()[q]->links;
            for (int i = 0; i < links.Count(); ++i) {
                const QString src = links[i]->urls[0]->src;
                const int number = src.startsWith(QLatin1String("#page=")) ? src.mid(6).toInt() : 0;
                // A target past the book opens no page.
                if (number > 0)
                    opened.push_back(number <= pages().Count() ? pages()[number - 1] : nullptr);
            }
        }
        return result;
    };
    int linksBefore = 0;
    for (const auto &[page, opened] : targets())
        linksBefore += int(opened.size());
    // Document pages 3 to 8 link to 6, 5, 4, 3 and to 4 to 8 and 3 (those to 1 and 2 were left out).
    ASSERT_EQ(linksBefore, 10);

    const std::pair<const char *, std::function<void()>> edits[] = {
        // Book page 4 is document page 5, which document page 4 (book page 3) links to twice.
        {"delete book page 4", [this] { DeleteBookPages(book, toc.get(), {3}); }},
        {"move the last page to the front", [this] { MoveBookPages(book, toc.get(), {5}, 0); }},
        {"move two pages to the end",
         [this] {
             MoveBookPages(book, toc.get(), {1, 3}, 6);
         }},
    };
    for (const auto &[name, edit] : edits) {
        std::map<const TMPage *, std::vector<const TMPage *>> expected = targets();
        StartAppLog(folder.filePath(QStringLiteral("Log")));
        std::vector<const TMPage *> before;
        for (int q = 0; q < pages().Count(); ++q)
            before.push_back(pages()[q]);
        edit();
        EndAppLog();
        int dropped = 0;
        for (const TMPage *page : before) {
            if (pages().IndexOf(page) >= 0)
                continue;
            expected.erase(page);
            for (auto &[holder, opened] : expected)
                dropped += int(std::erase(opened, page));
        }
        EXPECT_EQ(targets(), expected) << name;
        const QString log = QString::fromUtf8(readFileBytes(folder.filePath(QStringLiteral("Log/log1.txt"))));
        EXPECT_EQ(log.count(QStringLiteral("that page was deleted")), dropped) << name << log.toStdString();
        QDir(folder.filePath(QStringLiteral("Log"))).removeRecursively();
    }
}

// What comes between a quick import and its rest: the rest's pages then land elsewhere than the
// quick import foresaw.
enum class Between { Picture, Document, Deletion, Move };

class QuickImportRestTest : public DocumentImportTest, public ::testing::WithParamInterface<Between>
{
protected:
    static constexpr int Pages = 14;
    // Page 3 holds the contents, a link to every page; every other page links to the next one (the
    // last to the first); the outline leads to some pages of both runs.
    static PdfMaker contentsPdf()
    {
        PdfMaker pdf = pagesPdf(Pages);
        for (int p = 1; p <= Pages; ++p) {
            if (p != 3) {
                pdf.pages[p - 1].links = {{72, 500, 200, 540, {}, p % Pages + 1}};
                continue;
            }
            for (int t = 1; t <= Pages; ++t)
                pdf.pages[2].links.append({72, 760.0 - 20 * t, 300, 775.0 - 20 * t, {}, t});
        }
        for (const int t : {2, 5, 11, 14})
            pdf.outline.append({"Chapter " + QByteArray::number(t), t, {}});
        return pdf;
    }

    void importPicture()
    {
        const QString picture = folder.filePath(QStringLiteral("picture.png"));
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(picture));
        RecordingReceiver receiver;
        TImportImageThread worker(receiver.handle(), receiver.handle(), {picture}, &project, &book);
        worker.start();
        ASSERT_TRUE(receiver.waitForMessage(CM_PUBLISH_FINISH, 60000));
        worker.wait();
    }

    // The page of the document each book page shows; 0 for a page of something else.
    std::vector<int> documentPages()
    {
        static const QRegularExpression name(QStringLiteral("^contents_(\\d+)_\\{T\\}\\.swf$"));
        std::vector<int> shown;
        for (int q = 0; q < pages().Count(); ++q) {
            const QRegularExpressionMatch match = name.match(QFileInfo(pages()[q]->print).fileName());
            shown.push_back(match.hasMatch() ? match.captured(1).toInt() : 0);
        }
        return shown;
    }
};

// A quick import, then something that moves where the rest's pages land, then the rest: each page
// link of every page of the document, the first ones included, opens the book page its PDF page
// became, and each outline entry of every page's HTML leads there too. A link to a page that is no
// longer in the book goes, with a line in the log.
TEST_P(QuickImportRestTest, EveryLinkOfTheDocumentOpensThePageItsTargetBecame)
{
    const PdfMaker pdf = contentsPdf();
    const QString source = save(pdf, QStringLiteral("contents.pdf"));
    ui.choice.range = QStringLiteral("quick");
    ui.choice.quick = true;
    ASSERT_TRUE(run(source).quick);
    ASSERT_EQ(pages().Count(), 10);
    switch (GetParam()) {
    case Between::Picture:
        importPicture();
        ASSERT_EQ(pages().Count(), 11);
        break;
    case Between::Document:
        ASSERT_EQ(run(save(pagesPdf(3), QStringLiteral("other.pdf")), QStringLiteral("all")).result, 1);
        ASSERT_EQ(pages().Count(), 13);
        break;
    case Between::Deletion:
        DeleteBookPages(book, toc.get(), {4});
        break;
    case Between::Move:
        MoveBookPages(book, toc.get(), {2}, 10);
        break;
    }
    StartAppLog(folder.filePath(QStringLiteral("Log")));
    ASSERT_EQ(run(source, QStringLiteral("11-14")).result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EndAppLog();

    const std::vector<int> shown = documentPages();
    const auto inBook = [&shown](int page) { return std::find(shown.begin(), shown.end(), page) != shown.end(); };
    const int deleted = GetParam() == Between::Deletion ? 5 : 0;
    for (int p = 1; p <= Pages; ++p)
        EXPECT_EQ(inBook(p), p != deleted) << p;
    static const QRegularExpression outlineEntry(QStringLiteral("<a href=\"page_(\\d+)\\.html\">Chapter (\\d+)</a>"));
    for (int q = 1; q <= pages().Count(); ++q) {
        const int p = shown[q - 1];
        if (p == 0)
            continue;
        SCOPED_TRACE(QStringLiteral("book page %1, PDF page %2").arg(q).arg(p).toStdString());
        // The PDF pages the page's links open, in their order.
        QList<int> expected;
        for (const PdfLink &link : pdf.pages[p - 1].links)
            if (inBook(link.targetPage))
                expected << link.targetPage;
        QList<int> opened;
        const TMLinks &links = pages()[q - 1]->links;
        for (int i = 0; i < links.Count(); ++i) {
            ASSERT_EQ(links[i]->urls.Count(), 1);
            const int target = links[i]->urls[0]->src.mid(int(strlen("#page="))).toInt();
            opened << (target >= 1 && target <= int(shown.size()) ? shown[target - 1] : -target);
        }
        EXPECT_EQ(opened, expected);

        QList<int> entries;
        QList<int> entriesOpened;
        const QString html =
            QString::fromUtf8(readFileBytes(GetHtmlDir(true) + QStringLiteral("Page_%1s.html").arg(q)));
        for (const QRegularExpressionMatch &entry : outlineEntry.globalMatch(html)) {
            entries << entry.captured(2).toInt();
            const int target = entry.captured(1).toInt();
            entriesOpened << (target >= 1 && target <= int(shown.size()) ? shown[target - 1] : -target);
        }
        EXPECT_EQ(entriesOpened, entries);
        EXPECT_EQ(entries, deleted ? QList<int>({2, 11, 14}) : QList<int>({2, 5, 11, 14}));
    }
    const QString log = QString::fromUtf8(readFileBytes(folder.filePath(QStringLiteral("Log/log1.txt"))));
    EXPECT_EQ(log.contains(QStringLiteral("the link on page 3 to page 5 of %1 is left out").arg(source)), deleted != 0)
        << log.toStdString();
}

std::string betweenName(const ::testing::TestParamInfo<Between> &info)
{
    static const char *const names[] = {"Picture", "Document", "Deletion", "Move"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Between, QuickImportRestTest,
                         ::testing::Values(Between::Picture, Between::Document, Between::Deletion, Between::Move),
                         betweenName);

TEST_F(DocumentImportTest, LinksFollowAPagePlacedOnAHalfWidthSpread)
{
    project.booksizetype = 2;
    const QString source = save(linkedPdf(), QStringLiteral("spread.pdf"));
    // Both pages: the page link of page 1 needs its target in the book.
    ASSERT_EQ(run(source, QStringLiteral("1-2")).result, 1);
    ASSERT_EQ(pages().Count(), 2);
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(309, 800));
    const TMImg *img = image(0);
    const QRect placement(img->left, img->top, img->width, img->height);
    ASSERT_EQ(pages()[0]->links.Count(), 2);
    const TMLink *web = pages()[0]->links[0];
    const double scale = placement.width() / 612.0;
    EXPECT_NEAR(web->x, placement.left() + 72 * scale, 1);
    EXPECT_NEAR(web->y, placement.top() + (792 - 640) * scale, 1);
    EXPECT_NEAR(web->width, 200 * scale, 1);
}

TEST_F(DocumentImportTest, PngFormatPlacesThePicture)
{
    ui.choice.options.pageFormat = 1;
    ui.choice.options.extractToc = false;
    const QString source = save(pagesPdf(2), QStringLiteral("pictures.pdf"));
    ASSERT_EQ(run(source).result, 1);
    EXPECT_EQ(project.PageFormat(), 1);
    EXPECT_FALSE(project.settings.extracttoc);
    ASSERT_EQ(pages().Count(), 2);
    EXPECT_EQ(image(1)->src(), GetPagesDir(true) + "pictures_2_{T}.png");
    EXPECT_FALSE(image(1)->IsSwf());
    EXPECT_EQ(pages()[1]->print, GetPagesDir(true) + "pictures_2_{T}.swf");
    EXPECT_TRUE(tocPages().isEmpty());
}

TEST_F(DocumentImportTest, QuickImportTakesTenPagesAndTheRestFollows)
{
    ui.choice.range = QStringLiteral("quick");
    ui.choice.quick = true;
    const QString source = save(pagesPdf(15), QStringLiteral("long.pdf"));
    DocumentImportResult result = run(source);
    ASSERT_EQ(result.result, 1);
    EXPECT_TRUE(result.quick);
    EXPECT_EQ(result.pageCount, 15);
    ASSERT_EQ(pages().Count(), 10);

    const QSize size(book.pagewidth, book.pageheight);
    result = run(source, QStringLiteral("11-15"));
    ASSERT_EQ(result.result, 1);
    EXPECT_FALSE(result.quick);
    ASSERT_EQ(pages().Count(), 15);
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), size);
    EXPECT_EQ(pages()[10]->print, GetPagesDir(true) + "long_11_{T}.swf");
    EXPECT_EQ(image(14)->priority, 35);
    EXPECT_TRUE(readFileBytes(pages()[14]->searchtxt).contains("Page number 15"));
}

TEST_F(DocumentImportTest, QuickImportOfAShortDocumentIsNoQuickImport)
{
    ui.choice.range = QStringLiteral("quick");
    ui.choice.quick = true;
    const DocumentImportResult result = run(save(pagesPdf(4), QStringLiteral("short.pdf")));
    EXPECT_EQ(result.result, 1);
    EXPECT_FALSE(result.quick);
    EXPECT_EQ(pages().Count(), 4);
}

TEST_F(DocumentImportTest, ASecondDocumentKeepsThePageSizeAndNoQuickImport)
{
    ASSERT_EQ(run(save(pagesPdf(1), QStringLiteral("first.pdf"))).result, 1);
    PdfMaker wide = pagesPdf(2);
    for (PdfPage &page : wide.pages)
        std::swap(page.width, page.height);
    ASSERT_EQ(run(save(wide, QStringLiteral("wide.pdf")), QStringLiteral("2,1")).result, 1);
    EXPECT_EQ(QSize(book.pagewidth, book.pageheight), QSize(618, 800));
    ASSERT_EQ(pages().Count(), 3);
    EXPECT_EQ(pages()[1]->print, GetPagesDir(true) + "wide_2_{T}.swf");
    EXPECT_EQ(image(1)->priority, 22);
    EXPECT_EQ(image(2)->priority, 21);
    // A wide page is fitted into the tall book page.
    EXPECT_EQ(image(1)->width, 618);
    EXPECT_LT(image(1)->height, 800);

    ui.choice = {};
    ASSERT_EQ(run(save(pagesPdf(1), QStringLiteral("third.pdf"))).result, 1);
    EXPECT_FALSE(ui.askedQuickEnabled);
}

TEST_F(DocumentImportTest, EncryptedDocumentOpensWithTheRightPassword)
{
    const QString plain = save(linkedPdf(), QStringLiteral("plain.pdf"));
    const QString locked = folder.filePath(QStringLiteral("locked.pdf"));
    if (!EncryptPdf(plain, locked))
        GTEST_SKIP() << "qpdf is not installed";
    ui.passwords = {QStringLiteral("wrong"), SamplePassword()};
    ASSERT_EQ(run(locked).result, 1);
    EXPECT_EQ(ui.passwordPrompts, 2);
    ASSERT_EQ(pages().Count(), 3);
    EXPECT_TRUE(readFileBytes(pages()[0]->searchtxt).contains("Hello Tovex page one"));
    EXPECT_EQ(pages()[0]->links.Count(), 2);
    EXPECT_EQ(tocPages(), QList<int>({1, 2, 2, 3}));
    // Publishing could not open a protected document without its password: it is not kept.
    EXPECT_FALSE(QFileInfo::exists(GetPagesDir(true) + QStringLiteral("locked_{T}.pdf")));
}

TEST_F(DocumentImportTest, TheImportKeepsThePasswordOutOfEveryProcessList)
{
    const QString plain = save(linkedPdf(), QStringLiteral("plain.pdf"));
    const QString locked = folder.filePath(QStringLiteral("locked.pdf"));
    if (!EncryptPdf(plain, locked))
        GTEST_SKIP() << "qpdf is not installed";
    ui.passwords = {SamplePassword()};
    ProcessWatcher watcher(SamplePassword().toUtf8());
    ASSERT_EQ(run(locked).result, 1);
    watcher.stop();

    EXPECT_EQ(watcher.leaks(), QStringList());
    EXPECT_TRUE(watcher.programs().contains(QStringLiteral("pdfxml"))) << "the watcher saw no page tool";
    ASSERT_EQ(pages().Count(), 3);
    EXPECT_TRUE(readFileBytes(pages()[2]->searchtxt).contains("Third page"));
    EXPECT_TRUE(readFileBytes(GetHtmlDir(true) + QStringLiteral("Page_3s.html")).contains("Third page"));
}

// The words of the pages imported, with their boxes, beside each page's text; a page left out of
// the range gets none.
TEST_F(DocumentImportTest, EveryImportedPageKeepsItsWordPositionsBesideItsText)
{
    ASSERT_EQ(run(save(linkedPdf(), QStringLiteral("words.pdf")), QStringLiteral("3,1")).result, 1);
    ASSERT_EQ(pages().Count(), 2);
    const struct
    {
        int page;
        QStringList words;
    } expected[] = {{0, {"Third", "page"}}, {1, {"Hello", "Tovex", "page", "one", "Second", "line"}}};
    for (const auto &e : expected) {
        const std::optional<PageWords> words = LoadPageWords(PageWordsFile(pages()[e.page]->searchtxt));
        ASSERT_TRUE(words) << e.page;
        EXPECT_EQ(words->size, QSizeF(612, 792));
        QStringList texts;
        for (const PageWord &word : words->words)
            texts << word.text;
        EXPECT_EQ(texts, e.words);
        // The first word starts where the document sets its lines: 36 points in, 54 down to the baseline.
        EXPECT_NEAR(words->words[0].box.left(), 36, 1);
        EXPECT_GT(words->words[0].box.bottom(), 54);
        EXPECT_LT(words->words[0].box.top(), 54);
        // The page picture the import made shows the words inside their boxes: nearly all of its
        // ink lies in them, and every box holds some.
        const QImage picture(pages()[e.page]->searchtxt.chopped(4) + QStringLiteral(".png"));
        ASSERT_FALSE(picture.isNull());
        const double sx = picture.width() / words->size.width();
        const double sy = picture.height() / words->size.height();
        std::vector<QRect> boxes;
        for (const PageWord &word : words->words)
            boxes.push_back(
                QRectF(word.box.left() * sx, word.box.top() * sy, word.box.width() * sx, word.box.height() * sy)
                    .toAlignedRect()
                    .adjusted(-1, -1, 1, 1));
        int ink = 0;
        int inkInBoxes = 0;
        std::vector<int> inkPerBox(boxes.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qGray(picture.pixel(x, y)) >= 128)
                    continue;
                ++ink;
                bool inside = false;
                for (size_t i = 0; i < boxes.size(); ++i) {
                    if (boxes[i].contains(x, y)) {
                        ++inkPerBox[i];
                        inside = true;
                    }
                }
                inkInBoxes += inside ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_GE(inkInBoxes, ink * 97 / 100) << inkInBoxes << " of " << ink << " ink pixels lie in the word boxes";
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_GT(inkPerBox[i], boxes[i].width() * boxes[i].height() / 20) << words->words[i].text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(GetPagesDir(true) + QStringLiteral("words_2_{T}.words.xml")));
}

TEST(ProcessWatcherTest, SeesASecretOnACommandLineAndInAnEnvironment)
{
    const QByteArray secret = "pa ss\"wo'rd";
    ProcessWatcher watcher(secret);
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVEX_SECRET"), QString::fromUtf8(secret));
    shell.setProcessEnvironment(environment);
    // The shell waits for its input to end, which comes once the watcher has seen it.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat >/dev/null"), QStringLiteral("sh"),
                                       QString::fromUtf8(secret)});
    ASSERT_TRUE(shell.waitForStarted(10000));
    EXPECT_TRUE(watcher.waitUntilSeen(QStringLiteral("sh")));
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    watcher.stop();
    EXPECT_TRUE(watcher.leaks().contains(QStringLiteral("sh: command line")))
        << watcher.leaks().join(u',').toStdString();
    EXPECT_TRUE(watcher.leaks().contains(QStringLiteral("sh: environment")));
}

TEST(ProcessWatcherTest, AWatchThatSawNoChildProcessFails)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ProcessWatcher watcher("secret");
            watcher.stop();
        },
        "saw no child process");
}

TEST_F(DocumentImportTest, WrongPasswordThenCancelEndsTheImportSilently)
{
    const QString plain = save(linkedPdf(), QStringLiteral("plain.pdf"));
    const QString locked = folder.filePath(QStringLiteral("locked.pdf"));
    if (!EncryptPdf(plain, locked))
        GTEST_SKIP() << "qpdf is not installed";
    ui.passwords = {QStringLiteral("wrong")};
    EXPECT_EQ(run(locked).result, 2);
    EXPECT_EQ(ui.passwordPrompts, 2);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(book.Chapters.Count() == 0 ? 0 : pages().Count(), 0);
}

TEST_F(DocumentImportTest, DamagedOrUnreadableDocumentsGiveAClearMessageAndNoPrompt)
{
    writeFileBytes(folder.filePath(QStringLiteral("damaged.pdf")), "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
    EXPECT_EQ(run(folder.filePath(QStringLiteral("damaged.pdf"))).result, 2);
    EXPECT_EQ(ui.passwordPrompts, 0);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("The file may not be a right PDF file!")});

    ui.messages.clear();
    environment.tools.pdfinfo.clear();
    ui.passwords = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(run(save(pagesPdf(1), QStringLiteral("fine.pdf"))).result, 2);
    EXPECT_EQ(ui.passwordPrompts, 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("pdfinfo"))) << ui.messages[0].toStdString();
}

TEST_F(DocumentImportTest, BadRangeRaisesAClearErrorAndLeavesTheBook)
{
    ui.choice.range = QStringLiteral("1,3,");
    const QString source = save(pagesPdf(3), QStringLiteral("range.pdf"));
    try {
        run(source);
        FAIL() << "the range was accepted";
    } catch (const TovexError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("1,3,")));
    }
    EXPECT_EQ(book.Chapters.Count() == 0 ? 0 : pages().Count(), 0);
    EXPECT_THROW(run(source, QStringLiteral("5-")), TovexError);
}

TEST_F(DocumentImportTest, APageThatFailsIsLeftOutAndTheImportFinishes)
{
    // A converter that cannot convert page 2. It has no serve mode, so every page runs it once.
    const QString real = environment.tools.qorswf;
    const QString fake = folder.filePath(QStringLiteral("qorswf"));
    writeFileBytes(fake, "#!/bin/sh\n[ \"$1\" = --serve ] && exit 4\n"
                         "for a in \"$@\"; do [ \"$prev\" = -p ] && [ \"$a\" = 2 ] && exit 1; prev=$a; done\n"
                         "exec '" +
                             real.toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.tools.qorswf = fake;

    ASSERT_EQ(run(save(linkedPdf(), QStringLiteral("holey.pdf"))).result, 1);
    ASSERT_EQ(pages().Count(), 2);
    EXPECT_EQ(pages()[0]->print, GetPagesDir(true) + "holey_1_{T}.swf");
    EXPECT_EQ(pages()[1]->print, GetPagesDir(true) + "holey_3_{T}.swf");
    // The links and HTML of page 3 belong to book page 2.
    EXPECT_EQ(pages()[1]->links.Count(), 1);
    EXPECT_EQ(pages()[1]->links[0]->urls[0]->src, QStringLiteral("https://example.com/3"));
    EXPECT_TRUE(QFileInfo::exists(GetHtmlDir(true) + "Page_2.html"));
    EXPECT_FALSE(QFileInfo::exists(GetHtmlDir(true) + "Page_3.html"));
    // Outline entries of the missing page go; page 3 became book page 2.
    EXPECT_EQ(tocPages(), QList<int>({1, 2}));
    EXPECT_TRUE(ui.progress.messageNumbers().endsWith(CM_PUBLISH_FINISH));
    EXPECT_EQ(ui.progress.messageNumbers().count(CM_PROGRESS_STEP), 3);
}

// A document that asks the tools for more memory than any real one: they stop at their bounds (this
// one takes an unbounded pdftotext past 700 MB), the import ends with a message naming the document,
// and the book, its page size and its files stay as they were, also a book that was empty.
TEST_F(DocumentImportTest, ADocumentBeyondTheToolsBoundsLeavesTheBookAsItWas)
{
    if (!OwnToolsTakeAMemoryBound())
        GTEST_SKIP() << "our own tools of a sanitizer build take no address-space bound";
    const QString bomb = folder.filePath(QStringLiteral("states.pdf"));
    writeFileBytes(bomb, SavedStatesPdf(1500000));
    ASSERT_LT(QFileInfo(bomb).size(), 64 * 1024);
    const auto files = [] {
        return QDir(GetPagesDir(true)).entryList(QDir::Files) + QDir(GetHtmlDir(true)).entryList(QDir::Files);
    };

    for (const bool emptyBook : {true, false}) {
        SCOPED_TRACE(emptyBook ? "an empty book" : "a book with pages");
        if (!emptyBook) {
            ASSERT_EQ(run(save(pagesPdf(2), QStringLiteral("first.pdf"))).result, 1);
        }
        const int chapters = book.Chapters.Count();
        const int count = book.PageCount();
        const QSize size(book.pagewidth, book.pageheight);
        const QStringList before = files();
        ui.messages.clear();

        EXPECT_EQ(run(bomb).result, 2);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_THAT(ui.messages[0].toStdString(), ::testing::HasSubstr("states.pdf"));
        EXPECT_THAT(ui.messages[0].toStdString(), ::testing::HasSubstr("memory it may use"));
        EXPECT_EQ(book.Chapters.Count(), chapters);
        EXPECT_EQ(book.PageCount(), count);
        EXPECT_EQ(QSize(book.pagewidth, book.pageheight), size);
        EXPECT_EQ(files(), before);
        EXPECT_TRUE(ui.progress.messageNumbers().endsWith(CM_PROGRESS_CANCEL));
    }
}

// A book that saves must open again: a document whose chosen pages would take the book past the
// pages a book may hold adds none of them; one that just fits is imported.
TEST_F(DocumentImportTest, ADocumentThatWouldOverfillTheBookAddsNoPage)
{
    TMPages &list = book.EnsureFirstChapter().Pages;
    for (qsizetype p = 1; p < MaxBookPages; ++p)
        list.Add();
    const QString source = save(pagesPdf(3), QStringLiteral("three.pdf"));

    EXPECT_EQ(run(source, QStringLiteral("1-2")).result, 2);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], QStringLiteral("Nothing was imported: three.pdf would add 2 pages, each with its "
                                             "picture, and the book would then hold 10001 pages, more than the 10000 "
                                             "a book may have."));
    EXPECT_EQ(book.PageCount(), MaxBookPages - 1);
    EXPECT_TRUE(QDir(GetPagesDir(true)).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(ui.progressTexts.join('\n').contains(QStringLiteral("Processing file")));

    ui.messages.clear();
    EXPECT_EQ(run(source, QStringLiteral("3")).result, 1);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(book.PageCount(), MaxBookPages);
}

// A book near its most elements and links: pages whose pictures would not fit are refused, and of
// a document that fits with its pictures but not with all its links, the last links are left out,
// so that the saved project opens again.
TEST_F(DocumentImportTest, ADocumentIsImportedWithinTheElementsAndLinksABookMayHold)
{
    TMLink &held = *book.EnsureFirstChapter().Pages.Add()->links.Add();
    const auto fillTo = [&](qsizetype parts) {
        while (book.CountSize().parts < parts)
            held.urls.Add();
    };
    PdfMaker pdf = pagesPdf(3);
    for (int p = 1; p <= 3; ++p)
        pdf.pages[p - 1].links = {{72, 500, 200, 540, {}, 1}, {72, 400, 200, 440, {}, 2}};
    const QString source = save(pdf, QStringLiteral("linked.pdf"));

    // Three pictures fit, and two of the six links with their addresses.
    fillTo(MaxBookPageParts - 7);
    StartAppLog(folder.filePath(QStringLiteral("Log")));
    ASSERT_EQ(run(source, QStringLiteral("1-3")).result, 1);
    EndAppLog();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    ASSERT_EQ(book.PageCount(), 4);
    EXPECT_EQ(book.CountSize().parts, MaxBookPageParts);
    EXPECT_EQ(book.Page(1)->links.Count(), 2);
    EXPECT_EQ(book.Page(2)->links.Count(), 0);
    EXPECT_EQ(book.Page(3)->links.Count(), 0);

    // A full book takes no further page.
    EXPECT_EQ(run(source, QStringLiteral("1")).result, 2);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("more than the 100000 a book may have")))
        << ui.messages[0].toStdString();
    EXPECT_EQ(book.PageCount(), 4);
    const QString log = QString::fromUtf8(readFileBytes(folder.filePath(QStringLiteral("Log/log1.txt"))));
    EXPECT_EQ(log.count(QStringLiteral("4 links of")), 1) << log.toStdString();
}

TEST_F(DocumentImportTest, CancelStopsTheWorkerBeforeTheImportReturns)
{
    ui.cancelAtStep = 2;
    const QString source = save(pagesPdf(12), QStringLiteral("cancel.pdf"));
    EXPECT_EQ(run(source).result, 2);
    const int count = pages().Count();
    EXPECT_LE(count, 2);
    // Nothing changes the book after the import has returned.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(pages().Count(), count);
    // Only the converter check finished; the page loop was cancelled.
    EXPECT_EQ(ui.progress.messageNumbers().count(CM_PUBLISH_FINISH), 1);
    EXPECT_TRUE(ui.progress.messageNumbers().contains(CM_PROGRESS_CANCEL));
}

TEST_F(DocumentImportTest, DialogCancelEndsTheImport)
{
    ui.acceptImport = false;
    EXPECT_EQ(run(save(pagesPdf(2), QStringLiteral("no.pdf"))).result, 2);
    EXPECT_TRUE(ui.importAsked);
    EXPECT_EQ(book.Chapters.Count() == 0 ? 0 : pages().Count(), 0);
}

TEST_F(DocumentImportTest, OfficeDocumentIsConvertedThenImported)
{
    FakeOffice::Record record;
    environment.officeConverter = [&](const std::atomic_bool *) { return std::make_unique<FakeOffice>(record, true); };
    const QString source = folder.filePath(QStringLiteral("letter.docx"));
    writeFileBytes(source, "not really a document");
    ASSERT_EQ(run(source).result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(record.checked, QStringList{source});
    EXPECT_EQ(record.printed, QStringList{source});
    EXPECT_EQ(ui.progressTexts, QStringList({"Checking printer", "Print the file: letter.docx Please wait...",
                                             "Processing file: letter.docx"}));
    ASSERT_EQ(pages().Count(), 2);
    EXPECT_EQ(pages()[0]->print, GetPagesDir(true) + "letter_1_{T}.swf");
    EXPECT_TRUE(readFileBytes(pages()[1]->searchtxt).contains("Converted office page"));
}

TEST_F(DocumentImportTest, ConverterIsCheckedForTheDocumentChosenInTheDialog)
{
    FakeOffice::Record record;
    bool works = false;
    environment.officeConverter = [&](const std::atomic_bool *) { return std::make_unique<FakeOffice>(record, works); };
    const QString pdf = save(pagesPdf(1), QStringLiteral("start.pdf"));
    const QString docx = folder.filePath(QStringLiteral("chosen.docx"));
    writeFileBytes(docx, "x");
    ui.choice.source = docx;
    EXPECT_EQ(run(pdf).result, 2);
    EXPECT_EQ(record.checked, QStringList{docx});
    EXPECT_TRUE(record.printed.isEmpty());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Word application is needed")});

    FakeUi again;
    again.choice.source = docx;
    record = {};
    works = true;
    EXPECT_EQ(run(pdf, QString(), &again).result, 1);
    EXPECT_EQ(record.checked, QStringList{docx});
    EXPECT_EQ(pages().Count(), 2);
}

TEST_F(DocumentImportTest, OfficeDocumentWithoutAConverterSaysSo)
{
    environment.officeConverter = [](const std::atomic_bool *) { return std::unique_ptr<OfficeConverter>(); };
    const QString source = folder.filePath(QStringLiteral("sheet.xlsx"));
    writeFileBytes(source, "x");
    EXPECT_EQ(run(source).result, 2);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("converter")));
    EXPECT_FALSE(ui.importAsked);
}

TEST_F(DocumentImportTest, WordDocumentThroughLibreOffice)
{
    if (OfficeConverterPath().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString source = folder.filePath(QStringLiteral("letter.docx"));
    writePackage(source, wordDocument(2));
    ASSERT_EQ(run(source, QStringLiteral("all")).result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(pages().Count(), 2);
    EXPECT_EQ(pages()[1]->print, GetPagesDir(true) + "letter_2_{T}.swf");
    EXPECT_TRUE(readFileBytes(pages()[1]->searchtxt).contains("Page 2"));
    EXPECT_EQ(ui.progressTexts.value(1), QStringLiteral("Print the file: letter.docx Please wait..."));
}

// A long document as people write it, a few hundred pages of text printed by LibreOffice, imported
// with the program kept to one core: every page comes in, each with its picture and its text. The
// page tools' bounds are set for the cores the program may use, and the page server works with no
// more threads than there are such cores.
TEST_F(DocumentImportTest, LongWordDocumentThroughLibreOfficeOnOneCore)
{
    if (OfficeConverterPath().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    constexpr int Pages = 560;
    const QString source = folder.filePath(QStringLiteral("novel.docx"));
    writePackage(source, longWordDocument(Pages));

    // The threads and processes the import starts take the core of the thread that starts them.
    cpu_set_t cores;
    ASSERT_EQ(::sched_getaffinity(0, sizeof cores, &cores), 0);
    int core = 0;
    while (!CPU_ISSET(core, &cores))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const auto allCores = qScopeGuard([&cores] { ::sched_setaffinity(0, sizeof cores, &cores); });
    ASSERT_EQ(QThread::idealThreadCount(), 1);
    environment.parallelPages = 0;
    ui.progressTimeoutMs = 10 * 60 * 1000;

    const DocumentImportResult result = run(source, QStringLiteral("all"));
    ASSERT_EQ(result.result, 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.messages, QStringList());
    ASSERT_GE(pages().Count(), Pages);
    for (int i = 0; i < pages().Count(); ++i) {
        const TMPage *page = pages()[i];
        ASSERT_TRUE(QFileInfo(page->print).size() > 0 && QFileInfo::exists(page->print.chopped(4) + ".png"))
            << page->print.toStdString();
        ASSERT_FALSE(readFileBytes(page->searchtxt).trimmed().isEmpty()) << page->searchtxt.toStdString();
    }
    EXPECT_TRUE(
        readFileBytes(pages()[pages().Count() - 1]->searchtxt).contains("Chapter " + QByteArray::number(Pages)));
}

} // namespace
