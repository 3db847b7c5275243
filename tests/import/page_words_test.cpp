// The words of PDF pages with their boxes: read by our PDF tool in one run over the document, kept
// beside each page's text in the work folder and saved with the project.
#include "engine/import/page_words.h"

#include "common/paths.h"
#include "engine/import/pdf_tools.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"
#include "process_watcher.h"
#include "sample_pdf.h"
#include "storage/project_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The test documents set their text in Helvetica at 18 points, each line 20 points below the one
// before, the first line's baseline 54 points below the page's top, from 36 points in.
constexpr double FontSize = 18;
constexpr double FirstBaseline = 54;
constexpr double LineGap = 20;
constexpr double LineStart = 36;
// How far a box may lie from the place the font's metrics give it.
constexpr double Tolerance = 2.5;

// A text's width in Helvetica at 1 point, from the font's published metrics.
double helveticaWidth(const QByteArray &text)
{
    static const QMap<char, int> widths{{' ', 278}, {'H', 722}, {'L', 556}, {'S', 667}, {'T', 611},
                                        {'a', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'g', 556},
                                        {'i', 222}, {'l', 222}, {'n', 556}, {'o', 556}, {'p', 556},
                                        {'s', 500}, {'t', 278}, {'v', 500}, {'w', 722}, {'x', 500}};
    double width = 0;
    for (const char c : text) {
        EXPECT_TRUE(widths.contains(c)) << "no width for " << c;
        width += widths.value(c);
    }
    return width / 1000;
}

// The words of the test document's lines as its fonts place them: left and right edges exact,
// top and bottom from the baseline by Helvetica's ascent and descent.
std::vector<PageWord> expectedWords(const QList<QByteArray> &lines)
{
    std::vector<PageWord> words;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        const double baseline = FirstBaseline + LineGap * row;
        qsizetype start = 0;
        for (const QByteArray &word : lines[row].split(' ')) {
            const double left = LineStart + FontSize * helveticaWidth(lines[row].left(start));
            const double right = left + FontSize * helveticaWidth(word);
            words.push_back({QString::fromLatin1(word), QRectF(QPointF(left, baseline - 0.718 * FontSize),
                                                               QPointF(right, baseline + 0.207 * FontSize))});
            start += word.size() + 1;
        }
    }
    return words;
}

void expectWords(const std::optional<PageWords> &read, QSizeF size, const QList<QByteArray> &lines)
{
    ASSERT_TRUE(read);
    EXPECT_NEAR(read->size.width(), size.width(), 0.01);
    EXPECT_NEAR(read->size.height(), size.height(), 0.01);
    const std::vector<PageWord> expected = expectedWords(lines);
    ASSERT_EQ(read->words.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        const QRectF &box = read->words[i].box;
        const QRectF &want = expected[i].box;
        EXPECT_EQ(read->words[i].text, expected[i].text);
        EXPECT_NEAR(box.left(), want.left(), Tolerance);
        EXPECT_NEAR(box.right(), want.right(), Tolerance);
        EXPECT_NEAR(box.top(), want.top(), Tolerance);
        EXPECT_NEAR(box.bottom(), want.bottom(), Tolerance);
    }
}

class PageWordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        SamplePdf().save(path("sample.pdf"));
        // Our tool behind a script that notes each run's arguments, so that the runs can be counted.
        tools = PdfToolPaths::Find();
        ASSERT_FALSE(tools.pdfxml.isEmpty());
        const QString script = path("pdfxml");
        writeFileBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + path("runs.txt").toUtf8() + "'\nexec '" +
                                   tools.pdfxml.toUtf8() + "' \"$@\"\n");
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tools.pdfxml = script;
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    QStringList runs() const
    {
        return QString::fromUtf8(readFileBytes(path("runs.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    PdfToolPaths tools;
};

TEST_F(PageWordsTest, EveryPageGetsItsWordsAtTheirPlacesFromOneRun)
{
    TQuickPDF pdf(tools);
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    writeFileBytes(path("two.words.xml"), "left from an earlier import");

    EXPECT_EQ(ExportPageWords(pdf, {{1, path("one.words.xml")}, {2, path("two.words.xml")}}, nullptr), 2);

    EXPECT_EQ(runs().size(), 1);
    expectWords(LoadPageWords(path("one.words.xml")), QSizeF(612, 792), {"Hello Tovex page one", "Second line"});
    // The landscape page keeps its own size.
    expectWords(LoadPageWords(path("two.words.xml")), QSizeF(842, 595.276), {"Landscape page two"});
}

TEST_F(PageWordsTest, OnlyThePagesAskedForGetAFile)
{
    TQuickPDF pdf(tools);
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    EXPECT_EQ(ExportPageWords(pdf, {{2, path("two.words.xml")}}, nullptr), 1);
    ASSERT_EQ(runs().size(), 1);
    EXPECT_TRUE(runs()[0].startsWith(QStringLiteral("-f 2 -l 2 "))) << runs()[0].toStdString();
    expectWords(LoadPageWords(path("two.words.xml")), QSizeF(842, 595.276), {"Landscape page two"});
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.words.xml")}),
              QStringList{QStringLiteral("two.words.xml")});
}

TEST_F(PageWordsTest, AnEncryptedDocumentsPasswordReachesTheToolOnlyThroughItsInput)
{
    const QString locked = path("locked.pdf");
    if (!EncryptPdf(path("sample.pdf"), locked))
        GTEST_SKIP() << "qpdf is not installed";
    TQuickPDF pdf(tools);
    pdf.SetFileName(locked);
    ASSERT_EQ(pdf.OpenInfo(SamplePassword()), TQuickPDF::OpenOk);
    pdf.SetPassword(SamplePassword());

    // Opening the document ran the tool already (for the page count).
    const qsizetype before = runs().size();
    ProcessWatcher watcher(SamplePassword().toUtf8());
    EXPECT_EQ(ExportPageWords(pdf, {{1, path("one.words.xml")}}, nullptr), 1);
    watcher.stop();

    EXPECT_EQ(watcher.leaks(), QStringList());
    ASSERT_EQ(runs().size(), before + 1);
    const QString run = runs().last();
    EXPECT_TRUE(run.contains(QStringLiteral("-upw - -wordxml "))) << run.toStdString();
    EXPECT_FALSE(run.contains(SamplePassword()));
    expectWords(LoadPageWords(path("one.words.xml")), QSizeF(612, 792), {"Hello Tovex page one", "Second line"});

    // Without the password the tool cannot read the document: no file, and no file left over.
    TQuickPDF withoutPassword(tools);
    withoutPassword.SetFileName(locked);
    EXPECT_EQ(ExportPageWords(withoutPassword, {{1, path("one.words.xml")}}, nullptr), 0);
    EXPECT_FALSE(QFile::exists(path("one.words.xml")));
}

TEST_F(PageWordsTest, WithoutTheToolNoPageGetsWordsAndOldFilesGo)
{
    writeFileBytes(path("one.words.xml"), "<page width=\"1\" height=\"1\"><word left=\"0\" top=\"0\" right=\"1\" "
                                          "bottom=\"1\">old</word></page>");
    tools.pdfxml.clear();
    TQuickPDF pdf(tools);
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    EXPECT_EQ(ExportPageWords(pdf, {{1, path("one.words.xml")}}, nullptr), 0);
    EXPECT_FALSE(QFile::exists(path("one.words.xml")));
}

TEST_F(PageWordsTest, ACancelledImportStopsTheTool)
{
    TQuickPDF pdf(tools);
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    const std::atomic_bool cancel = true;
    EXPECT_THROW(ExportPageWords(pdf, {{1, path("one.words.xml")}}, &cancel), RunCancelled);
    EXPECT_FALSE(QFile::exists(path("one.words.xml")));
}

TEST(PageWordsFile, SitsBesideThePageText)
{
    const struct
    {
        const char *text;
        const char *words;
    } cases[] = {{"/work/files/res/pages/report_3_{T}.txt", "/work/files/res/pages/report_3_{T}.words.xml"},
                 {"/work/a.b/page", "/work/a.b/page.words.xml"},
                 {"res/pages/x.TXT", "res/pages/x.words.xml"},
                 {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(PageWordsFile(QString::fromUtf8(c.text)), QString::fromUtf8(c.words)) << c.text;
}

TEST(PageWordsFile, AFileThatCannotBeReadGivesNoWords)
{
    QTemporaryDir folder;
    const struct
    {
        const char *name;
        const char *bytes; // nullptr: the file is missing
    } cases[] = {{"missing.words.xml", nullptr},
                 {"damaged.words.xml", "<page width=\"612\" height=\"792\"><word"},
                 {"sizeless.words.xml", "<page><word left=\"1\" top=\"1\" right=\"2\" bottom=\"2\">a</word></page>"},
                 {"other.words.xml", "<words/>"}};
    for (const auto &c : cases) {
        const QString file = folder.filePath(QString::fromUtf8(c.name));
        if (c.bytes)
            writeFileBytes(file, c.bytes);
        EXPECT_FALSE(LoadPageWords(file)) << c.name;
    }
    // Words without text or without area are left out; the rest keep their order.
    const QString file = folder.filePath(QStringLiteral("page.words.xml"));
    writeFileBytes(file, "<page number=\"1\" width=\"100\" height=\"200\">"
                         "<word left=\"1\" top=\"2\" right=\"11\" bottom=\"7\">b&amp;c</word>"
                         "<word left=\"1\" top=\"2\" right=\"1\" bottom=\"7\">flat</word>"
                         "<word left=\"1\" top=\"2\" right=\"5\" bottom=\"7\"> </word>"
                         "<word left=\"20\" top=\"30\" right=\"25\" bottom=\"40\">\xc3\xa9t\xc3\xa9</word></page>");
    const std::optional<PageWords> words = LoadPageWords(file);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->size, QSizeF(100, 200));
    ASSERT_EQ(words->words.size(), 2u);
    EXPECT_EQ(words->words[0].text, QStringLiteral("b&c"));
    EXPECT_EQ(words->words[0].box, QRectF(1, 2, 10, 5));
    EXPECT_EQ(words->words[1].text, QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(words->words[1].box, QRectF(20, 30, 5, 10));
}

// The word files lie in the work folder beside the page texts, so the project file carries them.
TEST(PageWordsFile, IsSavedAndOpenedWithTheProject)
{
    QTemporaryDir temp;
    SetTempDir(temp.filePath(QStringLiteral("tmp")));
    const QString text = GetPagesDir(true) + QStringLiteral("report_1_{T}.txt");
    const QByteArray words =
        "<page number=\"1\" width=\"612\" height=\"792\"><word left=\"36\" top=\"41\" right=\"77\" "
        "bottom=\"58\">Hello</word></page>";
    writeFileBytes(text, "Hello");
    writeFileBytes(PageWordsFile(text), words);
    TMBook book;
    TFBProject project;
    TMPage *page = book.Chapters.Add()->Pages.Add();
    page->searchtxt = text;
    const QString file = temp.filePath(QStringLiteral("book.tovex"));
    TProjectSaver(&project, &book).Save(file, GetWorkRoot(true));
    ASSERT_TRUE(QDir(GetWorkRoot(true)).removeRecursively());

    TMBook opened;
    TFBProject openedProject;
    TProjectOpener(&openedProject, &opened).Open(file);
    EXPECT_EQ(readFileBytes(PageWordsFile(opened.Chapters[0]->Pages[0]->searchtxt)), words);
    SetTempDir(QString());
}

} // namespace
