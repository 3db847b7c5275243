/*
 * Tests TQuickPDF, which runs the pdfinfo, text, HTML, link, outline, converter and renderer tools
 * on a document, along with TLinkPos, which reads link XML, and the page thumbnail functions.
 * QuickPdfTest builds the shared documents once per suite: a sample, an encrypted copy when qpdf
 * exists, and broken, truncated and recoverable files. Each test then gets a fresh work folder
 * that holds its HTML folder. Several tests replace a tool with a shell script that writes down
 * its runs and, where the output still matters, then runs the real tool, so the number, order,
 * arguments and standard input of the runs can be checked. The password tests open a document with
 * OpenInfo before any export, since the exports after it use that password.
 */
#include "engine/import/pdf_tools.h"

#include "common/log.h"
#include "media/page_thumbnail.h"
#include "media/swf_movie.h"
#include "sample_pdf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes an executable script standing in for a tool.
QString writeFakeTool(const QString &path, const QByteArray &script)
{
    // The shebang is added here, so callers pass only the script body. Permissions are set to
    // owner read, write and execute only, which is enough for the test to run the script.
    writeFileBytes(path, "#!/bin/sh\n" + script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Reading pdfinfo's output

struct InfoCase
{
    // Holds the test name suffix, the pdfinfo text to parse, and the expected page count and page
    // size in whole points.
    const char *name;
    const char *output;
    int pages, width, height;
};

class ParseInfoTest : public ::testing::TestWithParam<InfoCase>
{
};

// A German default locale uses a decimal comma and would break a parser that reads numbers through
// the default locale. The default is reset to C before the checks, so no later test inherits it.
TEST_P(ParseInfoTest, ReadsPageCountAndRoundedSize)
{
    // Numbers use "." whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::German));
    // No tool paths are needed, because ParseInfo only reads the given text.
    TQuickPDF pdf(PdfToolPaths{});
    pdf.ParseInfo(QString::fromLatin1(GetParam().output));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(pdf.PageCount(), GetParam().pages);
    EXPECT_EQ(pdf.PageWidth(), GetParam().width);
    EXPECT_EQ(pdf.PageHeight(), GetParam().height);
}

// The cases cover Windows line ends and padded values, and sizes rounded to the nearest point
// (595.276 to 595, 841.89 to 842). Halves go to the even neighbour (612.5 to 612, 791.5 to 792).
// Keys inside the title line are ignored, and output without any of the keys gives zero for all
// three. Each instance takes its name field as its test name.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ParseInfoTest,
    ::testing::Values(InfoCase{"PagesWithBlanks",
                               "Pages:          12\r\nEncrypted:      no\r\nPage size:      612 x 792 pts (letter)\r\n",
                               12, 612, 792},
                      InfoCase{"A4",
                               "Pages:           3\nEncrypted:       no\nPage size:       595.276 x 841.89 pts (A4)\n",
                               3, 595, 842},
                      InfoCase{"HalvesToEven", "Pages: 1\nPage size: 612.5 x 791.5 pts\n", 1, 612, 792},
                      InfoCase{"TitleHoldsTheKeys",
                               "Title:           Pages: 99 Encrypted: no Page size: 1 x 1 pts\nPages:           2\n"
                               "Encrypted:       no\nPage size:       842 x 595.276 pts\n",
                               2, 842, 595},
                      InfoCase{"NothingKnown", "Syntax Error: nothing\n", 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A page count that is no number, a width that is no number and a size without its second value
// each raise TovexError.
TEST(ParseInfoErrorTest, RaisesOnNumbersItCannotRead)
{
    TQuickPDF pdf(PdfToolPaths{});
    EXPECT_THROW(pdf.ParseInfo(QStringLiteral("Pages: many\n")), TovexError);
    EXPECT_THROW(pdf.ParseInfo(QStringLiteral("Page size: wide x 792 pts\n")), TovexError);
    EXPECT_THROW(pdf.ParseInfo(QStringLiteral("Page size: 612 pts\n")), TovexError);
}

// ---------------------------------------------------------------------------------------------
// The tools on real files

class QuickPdfTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so the documents are built a single time and shared; the
    // tests only read them.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        SamplePdf().save(path("sample.pdf"));
        // Records whether qpdf made the encrypted copy, so the tests that need it can skip.
        encrypted = EncryptPdf(path("sample.pdf"), path("encrypted.pdf"));
        writeFileBytes(path("broken.pdf"), "this is no PDF file at all\n");
        // Starts like a PDF but stops inside its first object.
        writeFileBytes(path("truncated.pdf"), "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
        // More than 1 KB before the header: poppler warns, then finds the document.
        writeFileBytes(path("recoverable.pdf"), "%" + QByteArray(1200, 'x') + "\n" + SamplePdf().build());
    }
    // Deleting the folder removes the shared documents after the last test.
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override
    {
        // Every test here runs real poppler tools, so a missing pdfinfo fails the setup with a
        // message saying so.
        ASSERT_FALSE(PdfToolPaths::Find().pdfinfo.isEmpty()) << "poppler-utils is not installed";
        // A fresh work folder per test keeps each test's outputs apart; the HTML folder lives
        // inside it.
        work = std::make_unique<QTemporaryDir>();
        pdf.SetHtmlDir(work->filePath(QStringLiteral("html")));
    }

    static QString path(const QString &name) { return folder->filePath(name); }
    QString workPath(const QString &name) const { return work->filePath(name); }

    // SetFileName is expected to fail on the encrypted copy, and OpenInfo with the right password
    // then opens it. GTEST_SKIP here returns only from this helper, which is why its callers check
    // IsSkipped themselves.
    void openEncrypted()
    {
        if (!encrypted)
            GTEST_SKIP() << "qpdf is not installed";
        ASSERT_FALSE(pdf.SetFileName(path("encrypted.pdf")));
        ASSERT_EQ(pdf.OpenInfo(SamplePassword()), TQuickPDF::OpenOk);
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline bool encrypted = false;
    std::unique_ptr<QTemporaryDir> work;
    // Default-constructed; the tests expect it to run the installed tools, unlike the objects
    // built from an empty PdfToolPaths.
    TQuickPDF pdf;
};

TEST_F(QuickPdfTest, OpensAPdfAndReadsItsFirstPage)
{
    // The sample has two pages, and the reported size is that of its first page, 612 x 792 points;
    // an unencrypted document keeps an empty password.
    EXPECT_TRUE(pdf.SetFileName(path("sample.pdf")));
    EXPECT_EQ(pdf.PageCount(), 2);
    EXPECT_EQ(pdf.PageWidth(), 612);
    EXPECT_EQ(pdf.PageHeight(), 792);
    EXPECT_EQ(pdf.Password(), QString());
}

TEST_F(QuickPdfTest, TellsDamagedFilesFromWrongPasswords)
{
    // A file that is no PDF, one cut short and one that does not exist are all reported as
    // damaged, while a file with junk before its header still opens. SetFileName returns true only
    // for the files that open.
    const struct
    {
        const char *file;
        int result;
    } cases[] = {{"broken.pdf", TQuickPDF::OpenDamaged},
                 {"truncated.pdf", TQuickPDF::OpenDamaged},
                 {"missing.pdf", TQuickPDF::OpenDamaged},
                 {"recoverable.pdf", TQuickPDF::OpenOk}};
    for (const auto &c : cases) {
        TQuickPDF fresh;
        // Each case starts from a new object with an empty password, so no earlier case's state
        // reaches it.
        fresh.SetPassword(QString());
        EXPECT_EQ(fresh.SetFileName(path(QString::fromLatin1(c.file))), c.result == TQuickPDF::OpenOk) << c.file;
        EXPECT_EQ(fresh.OpenInfo(QString()), c.result) << c.file;
    }
    // The page count shows the recovered file was actually read, not just accepted.
    TQuickPDF recovered;
    recovered.SetFileName(path("recoverable.pdf"));
    EXPECT_EQ(recovered.PageCount(), 2);
}

TEST_F(QuickPdfTest, OpensAnEncryptedPdfOnlyWithItsPassword)
{
    if (!encrypted)
        GTEST_SKIP() << "qpdf is not installed";
    // Opening without the password fails, and an empty or wrong password is told apart from
    // damage. The page count stays 0 until the right password is given, and that password is then
    // kept.
    EXPECT_FALSE(pdf.SetFileName(path("encrypted.pdf")));
    EXPECT_EQ(pdf.OpenInfo(QString()), TQuickPDF::OpenWrongPassword);
    EXPECT_EQ(pdf.OpenInfo(QStringLiteral("pa ss")), TQuickPDF::OpenWrongPassword);
    EXPECT_EQ(pdf.PageCount(), 0);
    EXPECT_EQ(pdf.OpenInfo(SamplePassword()), TQuickPDF::OpenOk);
    EXPECT_EQ(pdf.Password(), SamplePassword());
    EXPECT_EQ(pdf.PageCount(), 2);
    EXPECT_EQ(pdf.PageWidth(), 612);
}

TEST_F(QuickPdfTest, OpenInfoWithoutFileOrToolReportsWrongPassword)
{
    // With no file set, and with no pdfinfo path, OpenInfo gives the wrong-password result rather
    // than the damaged one.
    EXPECT_EQ(pdf.OpenInfo(QString()), TQuickPDF::OpenWrongPassword);
    TQuickPDF withoutTools(PdfToolPaths{});
    EXPECT_FALSE(withoutTools.SetFileName(path("sample.pdf")));
    EXPECT_EQ(withoutTools.OpenInfo(QString()), TQuickPDF::OpenWrongPassword);
}

TEST_F(QuickPdfTest, NotAPdfWinsOverAWrongPassword)
{
    PdfToolPaths tools;
    // The fake pdfinfo reports both problems and fails; the not-a-PDF warning decides the result.
    tools.pdfinfo = writeFakeTool(workPath("pdfinfo"), "echo 'Syntax Warning: May not be a PDF file'\n"
                                                       "echo 'Command Line Error: Incorrect password'\nexit 1\n");
    TQuickPDF fake(tools);
    fake.SetFileName(path("sample.pdf"));
    EXPECT_EQ(fake.OpenInfo(QString()), TQuickPDF::OpenDamaged);
}

TEST_F(QuickPdfTest, ExtractsTheTextOfOnePage)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    const QString target = workPath("text/page2.txt");
    QDir().mkpath(workPath("text"));
    // Only page 2's text is written, so the first page's text must not appear.
    ASSERT_TRUE(pdf.ExtractText(target, 2));
    const QString text = QString::fromUtf8(readFileBytes(target));
    EXPECT_TRUE(text.contains(QStringLiteral("Landscape page two")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hello Tovex")));
    // Page 9 is past the sample's two pages, and the failure also removes the page-2 text left at
    // the same path.
    EXPECT_FALSE(pdf.ExtractText(target, 9)) << "a page beyond the end is no success";
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(QuickPdfTest, ExportsThePageHtmlWithItsContentFile)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    // PDF page 1 is exported as book page 3, so the files are named after 3: the page file and the
    // content file with the s suffix.
    ASSERT_TRUE(pdf.ExportPageHtml(1, 3));
    EXPECT_TRUE(QFile::exists(workPath("html/Page_3.html")));
    const QString content = QString::fromUtf8(readFileBytes(workPath("html/Page_3s.html")));
    EXPECT_TRUE(content.contains(QStringLiteral("Hello Tovex page one")));
}

TEST_F(QuickPdfTest, ConvertsAPageToAMovieAndItsPicture)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    // Page 1 is 612 x 792 points at 20 twips each. Page 2 is 842 x 595.276 points, whose height of
    // 11905.52 twips is kept as 11906.
    const struct
    {
        int page;
        QSize stage;
    } cases[] = {{1, QSize(612 * 20, 792 * 20)}, {2, QSize(842 * 20, 11906)}};
    for (const auto &c : cases) {
        const QString movie = workPath(QStringLiteral("pages/page_%1.swf").arg(c.page));
        QDir().mkpath(workPath("pages"));
        ASSERT_TRUE(pdf.PageToSwf(movie, c.page, 0, true, 85));
        const QByteArray bytes = readFileBytes(movie);
        ASSERT_GE(bytes.size(), 8);
        // The movie is written uncompressed with version 9, and its length field equals the file's
        // size.
        EXPECT_EQ(bytes.left(3), QByteArray("FWS"));
        EXPECT_EQ(int(bytes[3]), 9);
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size()));
        const auto frame = swfmovie::ReadFirstFrame(bytes);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->stageTwips, c.stage);
        EXPECT_EQ(frame->frameCount, 1);
        const QImage picture = QImage::fromData(frame->picture, "JPEG");
        // The larger side of the embedded JPEG is 1600 pixels, whatever the page's orientation.
        EXPECT_EQ(std::max(picture.width(), picture.height()), 1600) << "rendered large enough for publishing";

        // The renderer writes the PNG beside the movie, under the same name.
        pdf.RenderSwfToPng(movie);
        const QImage png(workPath(QStringLiteral("pages/page_%1.png").arg(c.page)));
        // The PNG is the stage in pixels with the height rounded to nearest: (15840 + 10) / 20 =
        // 792 and (11906 + 10) / 20 = 595.
        EXPECT_EQ(png.size(), QSize(c.stage.width() / 20, (c.stage.height() + 10) / 20));
    }
}

TEST_F(QuickPdfTest, QualityChangesThePicture)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    // The two conversions differ only in quality, 10 against 95, and the lower quality must give
    // the smaller file.
    ASSERT_TRUE(pdf.PageToSwf(workPath("low.swf"), 1, 2, false, 10));
    ASSERT_TRUE(pdf.PageToSwf(workPath("high.swf"), 1, 2, false, 95));
    EXPECT_LT(QFileInfo(workPath("low.swf")).size(), QFileInfo(workPath("high.swf")).size());
}

TEST_F(QuickPdfTest, AFailedConversionLeavesNoMovie)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    const QString movie = workPath("stale.swf");
    // A stale movie at the target must not survive a failed conversion of page 7, which the sample
    // lacks.
    writeFileBytes(movie, "left over from an earlier import");
    EXPECT_FALSE(pdf.PageToSwf(movie, 7, 0, true, 85));
    EXPECT_FALSE(QFile::exists(movie));
}

TEST_F(QuickPdfTest, ExportsThePageLinksInBookPageUnits)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    // Page 1 exported as book page 4 writes Page_4.xml in the HTML folder.
    const std::unique_ptr<TLinkPos> links = pdf.ExportPageLinks(1, 4);
    ASSERT_TRUE(links);
    EXPECT_EQ(links->FileName(), workPath("html/Page_4.xml"));
    ASSERT_EQ(links->Count(), 2);
    // Before SetIndex the index is -1, so the accessors give an empty URL and 0.
    EXPECT_EQ(links->Src(), QString());
    EXPECT_EQ(links->Left(), 0);
    // The page is 612 x 792 points; the book page's longer side is 800.
    links->SetIndex(0);
    EXPECT_EQ(links->Src(), QStringLiteral("https://example.com/a?b=1"));
    EXPECT_EQ(links->Left(), 73);
    EXPECT_EQ(links->Right(), 275);
    EXPECT_EQ(links->Top(), 154);
    EXPECT_EQ(links->Bottom(), 194);
    links->SetIndex(1);
    // The second link points inside the document and comes back as a page anchor.
    EXPECT_EQ(links->Src(), QStringLiteral("#page=2"));
    EXPECT_EQ(links->Top(), 275);

    // A page without links still gives an object, with no items.
    EXPECT_EQ(pdf.ExportPageLinks(2, 5)->Count(), 0);
}

// A document with web and page links on several pages (none on page 3), an outline, and text
// that HTML must escape.
PdfMaker linkedPages(const QByteArray &title)
{
    // Six pages whose first lines hold <, & and quotes. Every page but 3 has a web link whose
    // query holds & and a page link to page 7 - p, so page 1 links to 6 and page 6 links to 1.
    PdfMaker pdf;
    for (int p = 1; p <= 6; ++p) {
        PdfPage page;
        page.lines = {"Page " + QByteArray::number(p) + ": <fish> & \"chips\"",
                      "a second line of page " + QByteArray::number(p)};
        if (p != 3)
            page.links = {{72, 700, 300, 730, "https://example.com/?page=" + QByteArray::number(p) + "&x=1", 0},
                          {72, 670, 200, 690, {}, 7 - p}};
        pdf.pages << page;
    }
    // A nested outline, with an & in a child title.
    pdf.outline = {{"Start", 1, {{"Middle & more", 3, {}}}}, {"End", 6, {}}};
    pdf.title = title;
    return pdf;
}

TEST_F(QuickPdfTest, OneRunOverThePagesGivesEachPageTheFilesOfItsOwnRun)
{
    // Without a title poppler names the document after the path of the files it writes.
    const QByteArray untitled = linkedPages({}).build().replace("/Title () ", "          ");
    writeFileBytes(workPath("untitled.pdf"), untitled);
    // A title with &, < and >, which the HTML title must escape.
    linkedPages("Links & <pages>").save(workPath("titled.pdf"));
    const bool encrypted = EncryptPdf(workPath("titled.pdf"), workPath("encrypted.pdf"));

    // Our tools and poppler's, each run written down.
    const QString runs = workPath("runs.txt");
    const PdfToolPaths real = PdfToolPaths::Find();
    PdfToolPaths recorded = real;
    // Wraps the text, HTML and link tools in scripts that write down their name and then run the
    // real tool. pdfinfo is left alone, so opening a document is not counted.
    for (QString *tool : {&recorded.pdftotext, &recorded.pdftohtml, &recorded.pdfxml})
        *tool =
            writeFakeTool(workPath(QFileInfo(*tool).fileName()), "echo \"$(basename \"$0\")\" >> '" + runs.toUtf8() +
                                                                     "'\nexec '" + tool->toUtf8() + "' \"$@\"\n");
    // Sorted, since only which tools ran matters and not their order. The record is removed so the
    // next count starts empty.
    const auto toolRuns = [&] {
        QStringList names = QString::fromUtf8(readFileBytes(runs)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        names.sort();
        QFile::remove(runs);
        return names;
    };

    // The untitled case leaves pages 1 and 6 outside the range, so page 6 can test a page the
    // document run did not cover. The encrypted case is skipped when qpdf is missing.
    const struct
    {
        const char *file;
        bool password;
        int first, last;
    } cases[] = {{"titled.pdf", false, 1, 6}, {"untitled.pdf", false, 2, 5}, {"encrypted.pdf", true, 1, 6}};
    for (const auto &c : cases) {
        if (c.password && !encrypted)
            continue;
        SCOPED_TRACE(c.file);
        // Sets the HTML folder and the document, and for the encrypted case opens it with the
        // password so later runs pass it on.
        const auto open = [&](TQuickPDF &tools) {
            tools.SetHtmlDir(workPath("html"));
            tools.SetFileName(workPath(QLatin1String(c.file)));
            if (c.password) {
                ASSERT_EQ(tools.OpenInfo(SamplePassword()), TQuickPDF::OpenOk);
            }
        };
        // Every file of a page as one tool run per page writes it, as book page p + 10.
        const auto pageFiles = [&](TQuickPDF &tools, int p) {
            // Each page's files are read and then removed, so the next call cannot read another
            // object's files and the HTML folder ends empty.
            QList<QByteArray> files;
            const QString text = workPath("page.txt");
            EXPECT_TRUE(tools.ExportPageHtml(p, p + 10));
            EXPECT_TRUE(tools.ExportPageLinks(p, p + 10));
            // The text goes to the same path on every call, so each call overwrites the last.
            EXPECT_TRUE(tools.ExtractText(text, p));
            for (const char *suffix : {".html", "_ind.html", "s.html", ".xml"}) {
                const QString name = workPath(QStringLiteral("html/Page_%1%2").arg(p + 10).arg(QLatin1String(suffix)));
                files << readFileBytes(name);
                QFile::remove(name);
            }
            files << readFileBytes(text);
            return files;
        };
        TQuickPDF alone(real);
        // Runs each tool page by page, which gives the reference output.
        alone.SetDocumentRuns(false);
        open(alone);
        TQuickPDF together(recorded);
        open(together);
        together.SetPageRange(c.first, c.last);
        QFile::remove(runs);
        // Reads the range with one run per tool; the expected list counts two link-tool runs, one
        // of them for the outline.
        together.ReadDocument(true);
        // An encrypted document is read with the link tool only, four times. Otherwise HTML and
        // text each run once, next to the two link-tool runs.
        const QStringList expected = c.password ? QStringList{"pdfxml", "pdfxml", "pdfxml", "pdfxml"}
                                                : QStringList{"pdftohtml", "pdftotext", "pdfxml", "pdfxml"};
        EXPECT_EQ(toolRuns(), expected) << "one run of each tool, the outline's included";
        ASSERT_TRUE(alone.ExportOutline(workPath("alone-toc.xml")));
        ASSERT_TRUE(together.ExportOutline(workPath("toc.xml")));
        // The outline from the document run must match the per-page object's byte for byte.
        EXPECT_EQ(readFileBytes(workPath("toc.xml")), readFileBytes(workPath("alone-toc.xml")));
        for (int p = c.first; p <= c.last; ++p) {
            const QList<QByteArray> want = pageFiles(alone, p);
            // The content file carries an anchor named after the PDF page.
            EXPECT_TRUE(want[2].contains("<a name=" + QByteArray::number(p) + "></a>")) << p;
            if (QLatin1String(c.file) == QLatin1String("untitled.pdf")) {
                // Without a title, the HTML title holds the path of the files written, so the
                // document run has to write to the same place as the per-page run.
                EXPECT_TRUE(want[0].contains("<title>" + workPath("html/Page_").toUtf8())) << want[0].toStdString();
            }
            EXPECT_EQ(pageFiles(together, p), want) << "page " << p;
        }
        // After ReadDocument, exporting the pages in the range runs no tool at all.
        EXPECT_TRUE(toolRuns().isEmpty()) << "the pages came from the runs";
        // A page outside the range runs its tools on its own and gives the same.
        if (c.last < 6) {
            EXPECT_EQ(pageFiles(together, 6), pageFiles(alone, 6));
            // The three runs are HTML, links and text for page 6.
            EXPECT_EQ(toolRuns().size(), 3);
        }
        // The runs' own files are gone from the HTML folder.
        EXPECT_EQ(QDir(workPath("html")).entryList(QDir::Files), QStringList()) << c.file;
    }
}

TEST_F(QuickPdfTest, ExportPageLinksWithoutTheToolGivesNoObject)
{
    PdfToolPaths tools = PdfToolPaths::Find();
    tools.pdfxml.clear();
    TQuickPDF withoutTool(tools);
    withoutTool.SetHtmlDir(workPath("html"));
    ASSERT_TRUE(withoutTool.SetFileName(path("sample.pdf")));
    // Without the link tool there is no link object and no outline, but the HTML folder still
    // exists afterwards.
    EXPECT_EQ(withoutTool.ExportPageLinks(1, 1), nullptr);
    EXPECT_FALSE(withoutTool.ExportOutline(workPath("toc.xml")));
    EXPECT_TRUE(QDir(workPath("html")).exists());
}

TEST_F(QuickPdfTest, ExportsTheOutline)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    const QString target = workPath("html/toc.xml");
    ASSERT_TRUE(pdf.ExportOutline(target));
    const QString xml = QString::fromUtf8(readFileBytes(target));
    EXPECT_TRUE(xml.contains(QStringLiteral("<toc>")));
    // The positions prove the nesting: Section 1.1 sits inside Chapter One, before its closing
    // tag. Heading, with page 0, and Chapter Two follow at the top level.
    const qsizetype one = xml.indexOf(QStringLiteral("<item page=\"1\" value=\"Chapter One\">"));
    const qsizetype section = xml.indexOf(QStringLiteral("<item page=\"2\" value=\"Section 1.1\"/>"));
    const qsizetype close = xml.indexOf(QStringLiteral("</item>"));
    const qsizetype heading = xml.indexOf(QStringLiteral("<item page=\"0\" value=\"Heading\"/>"));
    const qsizetype two = xml.indexOf(QStringLiteral("<item page=\"2\" value=\"Chapter Two\"/>"));
    EXPECT_GE(one, 0);
    EXPECT_TRUE(one < section && section < close && close < heading && heading < two) << qPrintable(xml);
}

TEST_F(QuickPdfTest, AFailedOutlineExportReportsFailure)
{
    TQuickPDF broken;
    broken.SetFileName(path("broken.pdf"));
    // The outline export fails on a file that is no PDF and leaves no output.
    EXPECT_FALSE(broken.ExportOutline(workPath("toc.xml")));
    EXPECT_FALSE(QFile::exists(workPath("toc.xml")));
}

TEST_F(QuickPdfTest, EveryToolGetsThePasswordOfAnEncryptedPdf)
{
    openEncrypted();
    // A skip inside the helper only leaves the helper, so the test has to return itself.
    if (IsSkipped())
        return;
    const QString text = workPath("page1.txt");
    // Each export below succeeds only if it passes the password to its tool.
    ASSERT_TRUE(pdf.ExtractText(text, 1));
    EXPECT_TRUE(QString::fromUtf8(readFileBytes(text)).contains(QStringLiteral("Hello Tovex")));
    EXPECT_TRUE(pdf.ExportPageHtml(1, 1));
    EXPECT_EQ(pdf.ExportPageLinks(1, 1)->Count(), 2);
    EXPECT_TRUE(pdf.ExportOutline(workPath("toc.xml")));
    EXPECT_TRUE(pdf.PageToSwf(workPath("page1.swf"), 1, 0, true, 80));
}

TEST_F(QuickPdfTest, PasswordsNeverReachTheLog)
{
    openEncrypted();
    if (IsSkipped())
        return;
    // Logs into a folder inside the work folder; the log file is read back after EndAppLog closes
    // it.
    StartAppLog(workPath("Log"));
    // Failing runs are logged with their command line.
    EXPECT_FALSE(pdf.ExtractText(workPath("page9.txt"), 9));
    // Page 9 makes both runs fail, so their command lines go to the log.
    EXPECT_FALSE(pdf.PageToSwf(workPath("page9.swf"), 9, 0, true, 80));
    EndAppLog();
    const QString log = QString::fromUtf8(readFileBytes(workPath("Log/log1.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("pdftotext"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("wo'rd"))) << qPrintable(log);
}

TEST_F(QuickPdfTest, ConverterGetsThePartsInOrderAndFallsBackToBitmaps)
{
    const QString record = workPath("runs.txt");
    // The fake converter writes each argument on its own line, then --, then whatever it got on
    // standard input, and it never writes a movie.
    PdfToolPaths tools = PdfToolPaths::Find();
    // A converter that never writes a movie and records each run's arguments and input.
    tools.qorswf =
        writeFakeTool(workPath("qorswf"), "printf '%s\\n' \"$@\" >> '" + record.toUtf8() + "'\necho -- >> '" +
                                              record.toUtf8() + "'\ncat >> '" + record.toUtf8() + "'\n");
    TQuickPDF fake(tools);
    // The command lines of one converter run per page (the page server's requests are tested apart).
    fake.SetPageServer(false);
    ASSERT_TRUE(fake.SetFileName(path("sample.pdf")));
    const QString movie = workPath("out.swf");
    // With no movie written, PageToSwf tries its fallbacks and then reports failure.
    EXPECT_FALSE(fake.PageToSwf(movie, 3, 0, true, 85));

    const QString pdfPath = QFileInfo(path("sample.pdf")).absoluteFilePath();
    // -j85 joins the quality to its option; this head is the same in every run.
    const QStringList head{"-q", "-t", "-f", "-T", "9", "-j85", "-s", "internallinkfunction=true", "-G"};
    const QStringList tail{"-p", "3", "-f", pdfPath, movie, "--"};
    // Three runs: plain, then with poly2bitmap, then with bitmap. Each ends with the page, the
    // document, the output and the -- marker, and no password line follows because none was set.
    const QStringList expected =
        head + tail + head + QStringList{"-s", "poly2bitmap"} + tail + head + QStringList{"-s", "bitmap"} + tail;
    EXPECT_EQ(QString::fromUtf8(readFileBytes(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);

    // A password goes to the converter's standard input, not into its arguments.
    QFile::remove(record);
    fake.SetPassword(SamplePassword());
    // Level 1, the flag off and quality 70 on page 1, this time with a password set.
    EXPECT_FALSE(fake.PageToSwf(movie, 1, 1, false, 70));
    const QStringList runs = QString::fromUtf8(readFileBytes(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // -P - sits among the first arguments and points the converter at its standard input.
    EXPECT_EQ(runs.mid(0, 8), (QStringList{"-q", "-t", "-f", "-T", "9", "-j70", "-P", "-"}));
    EXPECT_EQ(runs.count(QStringLiteral("poly2bitmap")), 2) << "mode 1 runs its command twice before the bitmap run";
    // The password arrives three times, once on the input of each of the three runs.
    EXPECT_EQ(runs.count(SamplePassword()), 3);
}

// ---------------------------------------------------------------------------------------------
// Reading the link XML

// The outline pdftohtml writes after the pages, cut down in a page's HTML file to the pages in the
// book: the shapes the document run does not make (a single entry, a document without outline, a
// list not written the tool's way), and a page without HTML, which stays without.
TEST_F(QuickPdfTest, KeepPageOutlineKeepsTheEntriesOfBookPagesOrNone)
{
    // A page's HTML up to its outline, and the lines that end the file.
    const QByteArray pages = "<body>\n<a name=3></a>Three<br/>\n<hr/>\n";
    const QByteArray heading = "<a name=\"outline\"></a><h1>Document Outline</h1>\n";
    const QByteArray end = "<hr/>\n</body>\n</html>\n";
    // PDF page 3 becomes book page 7; no other PDF page is in the book.
    const std::map<int, int> bookPages{{3, 7}};
    // A kept entry links to the book page's file, and an entry for a page outside the book is
    // dropped and handed back in leftOut. When no entry is left, or the list has an unknown shape
    // or no end, the heading, the list and the rule before the end are all removed. The entries of
    // an unknown or unended list are not handed back.
    const struct
    {
        const char *name;
        QByteArray html; // none: the page has no HTML
        QByteArray expected;
        QList<int> leftOut;
    } cases[] = {
        {"no outline", pages + end, pages + end, {}},
        {"one entry kept",
         pages + heading + "<ul>\n<li><a href=\"Page_7s.html#3\">Three &amp; more</a></li>\n</ul>\n" + end,
         pages + heading + "<ul>\n<li><a href=\"page_7.html\">Three &amp; more</a></li>\n</ul>\n" + end,
         {}},
        {"none kept",
         pages + heading + "<ul>\n<li><a href=\"Page_7s.html#1\">One</a></li>\n</ul>\n" + end,
         pages + "</body>\n</html>\n",
         {1}},
        {"not the tool's shape",
         pages + heading + "<ol><li><a href=\"Page_7s.html#1\">One</a></ol>\n" + end,
         pages + "</body>\n</html>\n",
         {}},
        {"list not ended",
         pages + heading + "<ul>\n<li><a href=\"Page_7s.html#3\">Three</a></li>\n" + end,
         pages + "</body>\n</html>\n",
         {}},
        {"no page HTML", {}, {}, {}},
    };
    const QString file = workPath("html/Page_7s.html");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so the no-HTML case starts with none.
        QFile::remove(file);
        if (!c.html.isNull())
            writeFileBytes(file, c.html);
        std::vector<TOutlineEntry> leftOut;
        // leftOut is a fresh vector in each case, so it holds only that case's entries.
        pdf.KeepPageOutline(7, bookPages, leftOut);
        if (c.html.isNull())
            EXPECT_FALSE(QFileInfo::exists(file));
        else
            EXPECT_EQ(readFileBytes(file), c.expected);
        QList<int> leftPages;
        for (const TOutlineEntry &entry : leftOut)
            leftPages << entry.page;
        EXPECT_EQ(leftPages, c.leftOut);
    }
}

TEST(TLinkPosTest, ReadsItemsWhateverTheirNames)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("links.xml"));
    // Two items under differently named elements. The first has padded and negative numbers and an
    // unknown element, the second a capitalised Src.
    writeFileBytes(file, "<?xml version=\"1.0\"?><root>"
                         "<a><src>http://x.test/</src><left>2.5</left><right>3.5</right><top>-1.5</top>"
                         "<bottom> 10 </bottom><note>ignored</note></a>"
                         "<b><Src>ignored</Src><left>7</left></b></root>");
    // Items are taken from the root's children, whatever their tag.
    TLinkPos links(file);
    ASSERT_EQ(links.Count(), 2);
    // Before any SetIndex the index is -1.
    EXPECT_EQ(links.Index(), -1);
    links.SetIndex(0);
    EXPECT_EQ(links.Src(), QStringLiteral("http://x.test/"));
    EXPECT_EQ(links.Left(), 2); // halves go to the even neighbour
    EXPECT_EQ(links.Right(), 4);
    EXPECT_EQ(links.Top(), -2);
    EXPECT_EQ(links.Bottom(), 10);
    links.SetIndex(1);
    // Src is matched with its exact case, so the capitalised element gives nothing.
    EXPECT_EQ(links.Src(), QString());
    EXPECT_EQ(links.Left(), 7);
    // An index past the items sets the index back to -1, and the values then read as 0.
    links.SetIndex(5);
    EXPECT_EQ(links.Index(), -1);
    EXPECT_EQ(links.Left(), 0);
}

TEST(TLinkPosTest, KeepsTheItemsReadBeforeDamage)
{
    QTemporaryDir folder;
    // Items are read in order until one fails. A number that does not parse or that overflows
    // stops the reading and keeps the items before it. XML that does not parse, an empty root and
    // a missing file give none.
    const struct
    {
        const char *xml;
        int count;
    } cases[] = {
        {"<l><i><left>1</left></i><i><left>x</left></i><i><left>3</left></i></l>", 1},
        {"<l><i><left>1</left></i><i><left>1e999</left></i></l>", 1},
        {"<l><i><left>1</left></i>", 0},
        {"not xml", 0},
        {"<l/>", 0},
    };
    for (const auto &c : cases) {
        const QString file = folder.filePath(QStringLiteral("links.xml"));
        writeFileBytes(file, c.xml);
        EXPECT_EQ(TLinkPos(file).Count(), c.count) << c.xml;
    }
    EXPECT_EQ(TLinkPos(folder.filePath(QStringLiteral("missing.xml"))).Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

class ThumbnailTest : public QuickPdfTest
{
};

TEST_F(ThumbnailTest, FitsTheThumbnailToThePageShape)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    const QString movie = workPath("page.swf");
    // The sample's first page gives the movie, and an 800 x 600 picture gives a second shape.
    ASSERT_TRUE(pdf.PageToSwf(movie, 1, 0, true, 85));
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(workPath("picture.png")));

    // Each thumbnail fits within 120 pixels: a 612 x 792 page gives 92 x 120 and 800 x 600 gives
    // 120 x 90. With no size given, the page movie gives 93 x 120 and the picture keeps its own
    // shape.
    const struct
    {
        const char *source, *target;
        int width, height;
        QSize expected;
    } cases[] = {
        {"page.swf", "thumb_a.png", 612, 792, QSize(92, 120)},    {"page.swf", "thumb_b.jpg", 612, 792, QSize(92, 120)},
        {"picture.png", "thumb_c.png", 800, 600, QSize(120, 90)}, {"page.swf", "thumb_d.png", 0, 0, QSize(93, 120)},
        {"picture.png", "thumb_e.jpg", 0, 792, QSize(120, 90)},
    };
    for (const auto &c : cases) {
        const QString target = workPath(QString::fromLatin1(c.target));
        MakePageThumbnail(workPath(QString::fromLatin1(c.source)), target, c.width, c.height, 120);
        EXPECT_EQ(QImageReader(target).size(), c.expected) << c.target;
    }
    // A JPEG thumbnail is made through a PNG of the same name, which is removed afterwards.
    EXPECT_FALSE(QFile::exists(workPath("thumb_b.png"))) << "the PNG step is removed after conversion";
}

TEST_F(ThumbnailTest, ScalingInProcessWritesWhatTheRendererWrites)
{
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    const QString movie = workPath("page.swf");
    ASSERT_TRUE(pdf.PageToSwf(movie, 1, 0, true, 85));
    // A movie without a page picture gives the renderer's placeholder.
    writeFileBytes(workPath("empty.swf"), swfmovie::WritePageMovie({QSize(2000, 1000), QByteArray(), QSize(1, 1)}));
    // Sizes of 120, 800 and 1600 in both formats, with and without the page size, plus the
    // placeholder of a movie without a picture.
    const struct
    {
        const char *source, *extension;
        int width, height, size;
    } cases[] = {
        {"page.swf", ".png", 612, 792, 120}, {"page.swf", ".jpg", 612, 792, 800}, {"page.swf", ".jpg", 612, 792, 1600},
        {"page.swf", ".png", 0, 0, 120},     {"page.swf", ".jpg", 0, 0, 800},     {"empty.swf", ".jpg", 612, 792, 800},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString label =
            QStringLiteral("%1 %2 %3x%4 %5").arg(c.source, c.extension).arg(c.width).arg(c.height).arg(c.size);
        const QString rendered = workPath(QStringLiteral("rendered_%1%2").arg(n).arg(QLatin1String(c.extension)));
        const QString scaled = workPath(QStringLiteral("scaled_%1%2").arg(n++).arg(QLatin1String(c.extension)));
        MakePageThumbnail(workPath(QString::fromLatin1(c.source)), rendered, c.width, c.height, c.size);
        ScalePagePicture(workPath(QString::fromLatin1(c.source)), scaled, c.width, c.height, c.size);
        ASSERT_TRUE(QFile::exists(rendered)) << label.toStdString();
        // The in-process scaling must give the same bytes as the renderer path, not just the same
        // size.
        EXPECT_EQ(readFileBytes(scaled), readFileBytes(rendered)) << label.toStdString();
    }
}

TEST_F(ThumbnailTest, DoesNothingWithoutSourceOrRenderer)
{
    // A missing source writes nothing.
    MakePageThumbnail(workPath("missing.png"), workPath("t1.png"), 612, 792, 120);
    EXPECT_FALSE(QFile::exists(workPath("t1.png")));
    writeFileBytes(workPath("movie.swf"), swfmovie::WritePageMovie({QSize(2000, 2000), QByteArray(), QSize(1, 1)}));
    // Empty tool paths mean there is no renderer, so the movie cannot be turned into a picture.
    PdfToolPaths tools;
    MakePageThumbnail(workPath("movie.swf"), workPath("t2.png"), 612, 792, 120, tools);
    EXPECT_FALSE(QFile::exists(workPath("t2.png")));
}

TEST_F(ThumbnailTest, NoRendererRunsOnAMovieTheProgramWouldRefuse)
{
    // A movie whose header claims 4 GB, and a renderer that notes every run.
    QByteArray movie = swfmovie::WritePageMovie({QSize(2000, 2000), QByteArray(), QSize(1, 1)});
    // The movie is well formed except for its length field.
    qToLittleEndian<quint32>(0xFFFFFFF0u, movie.data() + 4);
    writeFileBytes(workPath("huge.swf"), movie);
    PdfToolPaths tools;
    tools.swfrender = writeFakeTool(workPath("swfrender"), "echo run >> '" + workPath("runs.txt").toUtf8() + "'\n");
    MakePageThumbnail(workPath("huge.swf"), workPath("t.png"), 612, 792, 120, tools);
    // The refusal comes before the renderer is started, so the renderer never writes its record.
    EXPECT_FALSE(QFile::exists(workPath("runs.txt")));
    EXPECT_FALSE(QFile::exists(workPath("t.png")));

    // The same renderer runs on a movie the program reads.
    writeFileBytes(workPath("fine.swf"), swfmovie::WritePageMovie({QSize(2000, 2000), QByteArray(), QSize(1, 1)}));
    MakePageThumbnail(workPath("fine.swf"), workPath("t.png"), 612, 792, 120, tools);
    // The record shows the renderer ran; this fake writes no picture.
    EXPECT_TRUE(QFile::exists(workPath("runs.txt")));
}

} // namespace
