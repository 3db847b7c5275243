// The mobile version of a published book: properties.xml / properties.json, the table of contents
// they carry, and the copy of the mobile viewer.
#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/xml_file.h"
#include "engine/publish/mobile_output.h"
#include "model/book.h"
#include "model/mobile_project.h"
#include "model/project_settings.h"
#include "storage/toc_file.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Creates the parent folders first, as the written files sit in nested folders (res/mobile,
// mobile/js) that may not exist yet; returns path so calls can pass it on.
QString writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    writeFileBytes(path, text);
    return path;
}

// The text is moved into page.elem, which owns it from then on; the raw pointer stays valid as
// long as the page does and lets callers set its position.
TMTxt *addText(TMPage &page, const QString &linktype, const QString &url)
{
    auto text = std::make_unique<TMTxt>(&page.elem);
    TMTxt *raw = text.get();
    raw->linktype = linktype;
    raw->url = url;
    page.elem.Add(std::move(text));
    return raw;
}

// Every page goes into the first chapter, created on the first call, so pages are kept in the
// order they are added.
TMPage *addPage(TMBook &book)
{
    if (book.Chapters.Count() == 0)
        book.Chapters.Add();
    return book.Chapters[0]->Pages.Add();
}

// ---- XML to JSON ----

struct JsonCase
{
    const char *name;
    const char *xml;
    const char *json;
};

const JsonCase JsonCases[] = {
    {"AttributesAreStrings", R"(<r n="1" b="true" e=""/>)", R"({"n":"1","b":"true","e":""})"},
    {"EmptyElementIsEmptyObject", "<r><c/></r>", R"({"c":{}})"},
    {"SingleChildIsAnObject", R"(<r><c x="1"/></r>)", R"({"c":{"x":"1"}})"},
    {"RepeatedChildrenAreAnArray", R"(<r><c x="1"/><c x="2"/></r>)", R"({"c":[{"x":"1"},{"x":"2"}]})"},
    {"RepeatsApartJoinOneArray", R"(<r><c x="1"/><d/><c x="2"/></r>)", R"({"c":[{"x":"1"},{"x":"2"}],"d":{}})"},
    {"NestingKeepsItsLevels", R"(<r><a><b v="x"><c/></b></a></r>)", R"({"a":{"b":{"v":"x","c":{}}}})"},
    {"AttributesAndChildren", R"(<r a="1"><c/><d/></r>)", R"({"a":"1","c":{},"d":{}})"},
    {"SlashIsEscaped", R"(<r u="http://a.example/b"/>)", R"({"u":"http:\/\/a.example\/b"})"},
    {"BackslashBeforeSlash", R"(<r u="a\/b"/>)", R"({"u":"a\\\/b"})"},
    {"QuoteIsEscaped", R"(<r t="say &quot;hi&quot;"/>)", R"({"t":"say \"hi\""})"},
    {"NonAsciiIsEscaped", "<r t=\"caf\xc3\xa9 \xe2\x82\xac\"/>", R"({"t":"caf\u00e9 \u20ac"})"},
    {"BeyondTheBasicPlaneIsASurrogatePair", "<r t=\"\xf0\x9f\x98\x80\"/>", R"({"t":"\ud83d\ude00"})"},
    {"NamedControlEscapes", R"(<r t="a&#9;b&#10;c&#13;"/>)", R"({"t":"a\tb\nc\r"})"},
    {"TextIsNotCarried", "<r>text<c/>more</r>", R"({"c":{}})"},
};

class MobileJsonRules : public ::testing::TestWithParam<JsonCase>
{
};

// The document element's attributes and children make the top-level object; its own name does not
// appear.
TEST_P(MobileJsonRules, Converts)
{
    pugi::xml_document doc;
    LoadXmlText(doc, GetParam().xml, QStringLiteral("case"));
    EXPECT_EQ(MobileXmlToJson(doc.document_element()), GetParam().json);
}

// Each instance is named after its case's name.
INSTANTIATE_TEST_SUITE_P(Cases, MobileJsonRules, ::testing::ValuesIn(JsonCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- table of contents ----

class MobileToc : public ::testing::Test
{
protected:
    // The log goes to dir/Log so log() can read Log/log1.txt; TearDown ends it so the next test
    // starts a new one.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StartAppLog(dir.filePath(QStringLiteral("Log")));
    }
    void TearDown() override { EndAppLog(); }

    // Wraps the entries in a toc root with an XML declaration, writes toc.xml and returns its
    // path.
    QString toc(const QByteArray &entries)
    {
        return writeText(dir.filePath(QStringLiteral("toc.xml")),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>" + entries + "</toc>\n");
    }
    QByteArray log() const { return readFileBytes(dir.filePath(QStringLiteral("Log/log1.txt"))); }

    QTemporaryDir dir;
    // Root entry with no parent; LoadMobileToc adds the file's top-level items as its children.
    TtocData root{nullptr};
};

// A missing file is not an error: nothing is thrown and nothing is added.
TEST_F(MobileToc, MissingFileLeavesTheRootAlone)
{
    LoadMobileToc(root, dir.filePath(QStringLiteral("none.xml")));
    EXPECT_TRUE(root.children.isEmpty());
}

// Nested items keep document order and depth; page 0 is accepted and kept as 0; the UTF-8 title
// must decode to its two CJK characters.
TEST_F(MobileToc, ReadsNestedEntriesInOrder)
{
    LoadMobileToc(root, toc("<item page=\"1\" value=\"One\"><item page=\"2\" value=\"\xe6\x97\xa5\xe6\x9c\xac\">"
                            "<item page=\"3\" value=\"Deep\"/></item></item><item page=\"0\" value=\"Heading\"/>"));
    ASSERT_EQ(root.children.Count(), 2);
    const TtocData *one = root.children[0];
    EXPECT_EQ(one->pageNumber, 1);
    EXPECT_EQ(one->title, QStringLiteral("One"));
    ASSERT_EQ(one->children.Count(), 1);
    EXPECT_EQ(one->children[0]->title, QStringLiteral("\u65e5\u672c")); // kept, not lost to a code page
    ASSERT_EQ(one->children[0]->children.Count(), 1);
    EXPECT_EQ(one->children[0]->children[0]->pageNumber, 3);
    EXPECT_EQ(root.children[1]->title, QStringLiteral("Heading"));
    EXPECT_EQ(root.children[1]->pageNumber, 0);
}

// An entry whose page is not a number, or is absent, is dropped with its whole subtree ("Under"
// never appears) and logged with its title and raw value; the sibling after it is still read.
TEST_F(MobileToc, EntryWithBadPageIsSkippedAndLogged)
{
    LoadMobileToc(root, toc("<item page=\"x\" value=\"Broken\"><item page=\"2\" value=\"Under\"/></item>"
                            "<item value=\"NoPage\"/><item page=\"3\" value=\"Good\"/>"));
    ASSERT_EQ(root.children.Count(), 1);
    EXPECT_EQ(root.children[0]->title, QStringLiteral("Good"));
    EXPECT_TRUE(log().contains("\"Broken\" has no valid page (\"x\")"));
    EXPECT_TRUE(log().contains("\"NoPage\" has no valid page"));
}

// One chain MaxMobileTocDepth + 3 items deep; walking first children counts the levels kept,
// exactly MaxMobileTocDepth, and the cut is logged once rather than once per dropped level.
TEST_F(MobileToc, EntriesBelowTheDepthLimitAreLeftOut)
{
    QByteArray entries;
    for (int i = 0; i < MaxMobileTocDepth + 3; ++i)
        entries += "<item page=\"1\" value=\"L\">";
    for (int i = 0; i < MaxMobileTocDepth + 3; ++i)
        entries += "</item>";
    LoadMobileToc(root, toc(entries));
    int depth = 0;
    for (const TtocData *entry = &root; entry->children.Count() > 0; entry = entry->children[0])
        ++depth;
    EXPECT_EQ(depth, MaxMobileTocDepth);
    EXPECT_EQ(log().count("below level"), 1);
}

// An unclosed tag throws instead of yielding an empty tree.
TEST_F(MobileToc, MalformedFileThrows)
{
    EXPECT_THROW(LoadMobileToc(root, toc("<item page=\"1\"")), TovexError);
}

// ---- properties.xml and properties.json ----

class MobileProperties : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Ends the log even though SetUp starts none; the failing-JSON test starts one itself.
    void TearDown() override { EndAppLog(); }

    // Output files folder with a trailing slash; file() names res/mobile/<name> below it, where
    // both properties files are expected.
    QString fd() const { return dir.filePath(QStringLiteral("out/files/")); }
    QString file(const char *name) const { return fd() + QStringLiteral("res/mobile/") + QLatin1String(name); }
    // Never created, so a book written with it has no table of contents.
    QString noToc() const { return dir.filePath(QStringLiteral("no-toc.xml")); }
    // The JSON of the book written without a table of contents.
    std::string json(const TMBook &book)
    {
        // Rewrites both files each call, so a test may change the book and call json() again.
        WriteMobileProperties(fd(), book, noToc());
        return readFileBytes(file("properties.json")).toStdString();
    }

    QTemporaryDir dir;
    TMBook book;
};

// A small book with every kind of link, a nested table of contents and non-ASCII text.
TEST_F(MobileProperties, SmallBookGivesTheExpectedFiles)
{
    book.title = QStringLiteral("Caf\u00e9 / Book");
    book.uid = QStringLiteral("{8F1C2D3E-0000-4000-8000-000000000001}");
    book.pagewidth = 600;
    book.pageheight = 800;
    book.slidedelay = 2.5;
    book.bgcolor = 0x112233;
    book.ltr = false;
    book.Buttons->search = true;
    book.Buttons->play = false;
    book.background.box.backgroundrepeat = true;

    TMPage *first = addPage(book);
    first->bgcolor = 0xFF445566;
    TMLink *link = first->links.Add();
    link->x = 10;
    link->y = 20;
    link->width = 30;
    link->height = 40;
    link->urls.Add()->src = QStringLiteral("http://a.example/");
    link->urls.Add()->src = QStringLiteral("http://b.example/?q=1&r=2");
    TMTxt *web = addText(*first, QStringLiteral("url"), QStringLiteral("http://t.example/"));
    web->left = 5;
    web->top = 6;
    web->width = 70;
    web->height = 80;
    addText(*first, QStringLiteral("page"), QString());
    // "URL" differs from "url" only in case.
    addText(*first, QStringLiteral("URL"), QStringLiteral("http://not-exactly-url.example/"));
    auto image = std::make_unique<TMImg>(&first->elem);
    image->linktype = QStringLiteral("url");
    image->url = QStringLiteral("http://image.example/");
    first->elem.Add(std::move(image));

    TMPage *second = addPage(book);
    second->links.Add()->urls.Add()->src = QStringLiteral("page2.html");

    const QString tocFile = writeText(
        dir.filePath(QStringLiteral("toc.xml")),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>\n  <item page=\"1\" value=\"Intro\" />\n"
        "  <item page=\"2\" value=\"Kapitel \xc3\x9c\">\n    <item page=\"2\" value=\"\xe6\x97\xa5\xe6\x9c\xac\" />\n"
        "  </item>\n</toc>\n");
    WriteMobileProperties(fd(), book, tocFile);

    EXPECT_EQ(readFileBytes(file("properties.xml")),
              readFileBytes(testDataPath(QStringLiteral("mobile/small_book_properties.xml"))));
    EXPECT_EQ(readFileBytes(file("properties.json")),
              readFileBytes(testDataPath(QStringLiteral("mobile/small_book_properties.json"))).trimmed());
}

// A book at its page and page element limits, every element a web link (the largest entry of the
// mobile description), with a table of contents at its limit nested as deep as the mobile version
// carries it: properties.xml, which the program reads back to make properties.json, stays within
// what it reads.
TEST_F(MobileProperties, ABookAtTheLimitsIsDescribedWithinWhatIsReadBack)
{
    // MaxBookPages pages, and MaxBookPageParts web-link texts dealt round-robin over them (text e
    // goes to page e % MaxBookPages).
    for (qsizetype p = 0; p < MaxBookPages; ++p)
        addPage(book);
    for (qsizetype e = 0; e < MaxBookPageParts; ++e)
        addText(*book.Page(int(e % MaxBookPages)), QStringLiteral("url"),
                QStringLiteral("https://www.example.com/catalogue/section/item?number=%1").arg(e));
    QByteArray toc = "<toc>";
    QByteArray closing;
    for (qsizetype t = 0; t < MaxTocEntries; ++t) {
        toc += "<item page=\"" + QByteArray::number(t % MaxBookPages + 1) + "\" value=\"Section " +
               QByteArray::number(t + 1) + ": a title as long as a catalogue's section titles are\"";
        // The first MaxMobileTocDepth - 1 entries stay open, each holding the next, so the entry
        // after them is the deepest level and every later entry is a leaf beside it; with a limit
        // of 3, entries 0 and 1 open and entry 2 onward sit inside entry 1.
        if (t + 1 < MaxMobileTocDepth) {
            toc += ">";
            closing += "</item>";
        } else {
            toc += "/>";
        }
    }
    const QString tocFile = writeText(dir.filePath(QStringLiteral("toc.xml")), toc + closing + "</toc>");
    WriteMobileProperties(fd(), book, tocFile);
    // Strictly under MaxXmlFileBytes, since properties.xml is read back to make the JSON.
    EXPECT_LT(QFileInfo(file("properties.xml")).size(), MaxXmlFileBytes);
    EXPECT_TRUE(QFileInfo(file("properties.json")).isFile());
}

TEST_F(MobileProperties, OnePageBookWithoutLinks)
{
    addPage(book);
    // Page ids are 1-based, and a page without links still gets an empty links object.
    EXPECT_NE(json(book).find(R"("elements":{"page":{"links":{},"id":{"value":"1"}}})"), std::string::npos);
}

TEST_F(MobileProperties, MappedValues)
{
    struct Case
    {
        const char *what;
        std::function<void(TMBook &)> change;
        const char *expected;
    };
    const Case cases[] = {
        {"half seconds", [](TMBook &b) { b.slidedelay = 2.5; }, R"("slideshowDelay":{"value":"2500"})"},
        {"delay rounds", [](TMBook &b) { b.slidedelay = 2.0004; }, R"("slideshowDelay":{"value":"2000"})"},
        {"repeat", [](TMBook &b) { b.background.box.backgroundrepeat = true; }, R"("scale":"")"},
        {"no repeat", [](TMBook &) {}, R"("scale":"scale")"},
        {"colour bytes", [](TMBook &b) { b.bgcolor = 0x112233; }, R"("color":"3351057")"}, // 0x332211
        {"left to right", [](TMBook &) {}, R"("rightToLeftMode":{"value":"false"})"},
        {"right to left", [](TMBook &b) { b.ltr = false; }, R"("rightToLeftMode":{"value":"true"})"},
        {"toc button", [](TMBook &b) { b.Buttons->toc = false; }, R"("tocVisible":{"value":"false"})"},
        {"page size", [](TMBook &b) { b.pagewidth = 612; }, R"("bookWidth":{"value":"612"})"},
        {"no chapter", [](TMBook &) {}, R"("elements":{})"},
    };
    for (const Case &c : cases) {
        TMBook subject;
        c.change(subject);
        EXPECT_NE(json(subject).find(c.expected), std::string::npos) << c.what;
    }
}

// Texts linked to a page or an email add no link; a url one adds its address, escaped as in the
// JSON rules.
TEST_F(MobileProperties, OnlyTextsLinkedToAnAddressAddLinks)
{
    TMPage *page = addPage(book);
    addText(*page, QStringLiteral("page"), QString());
    addText(*page, QStringLiteral("email"), QString());
    EXPECT_NE(json(book).find(R"("links":{})"), std::string::npos);

    addText(*page, QStringLiteral("url"), QStringLiteral("http://x.example/"));
    EXPECT_NE(json(book).find(R"("urls":{"url":{"src":"http:\/\/x.example\/"}})"), std::string::npos);
}

// A folder in place of properties.json makes its save fail: the call throws, the error is logged,
// and properties.xml, already written, remains.
TEST_F(MobileProperties, FailedJsonEndsTheStepWithAnErrorAndKeepsTheXml)
{
    StartAppLog(dir.filePath(QStringLiteral("Log")));
    QDir().mkpath(file("properties.json")); // a folder where the file should go
    EXPECT_THROW(WriteMobileProperties(fd(), book, noToc()), TovexError);
    EXPECT_TRUE(QFileInfo(file("properties.xml")).isFile());
    EXPECT_TRUE(
        readFileBytes(dir.filePath(QStringLiteral("Log/log1.txt"))).contains("Error: Failed to save json file."));
}

// ---- mobile viewer ----

class MobileViewerCopy : public ::testing::Test
{
protected:
    // Points the app folder into the temporary directory and gives it a mobile viewer of one
    // script; TearDown clears it so later tests do not see this folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetAppDir(dir.filePath(QStringLiteral("app/")));
        viewer = GetAppMobileDir(true);
        QDir().mkpath(viewer + QStringLiteral("js"));
        writeText(viewer + QStringLiteral("js/viewer.js"), "var a = 1;\n");
    }
    void TearDown() override { SetAppDir(QString()); }

    QString out() const { return dir.filePath(QStringLiteral("out/")); }

    QTemporaryDir dir;
    QString viewer;
    TFBProject project;
};

// The BOM is dropped, LF and CRLF both become CRLF with one added at the end, and each ###Title###
// becomes the escaped title: &, <, >, ", ' as entities, Ü kept as UTF-8. Other files are copied
// unchanged.
TEST_F(MobileViewerCopy, FillsTheEscapedTitleWithCrLfLines)
{
    writeText(viewer + QStringLiteral("index.html"),
              "\xef\xbb\xbf<html>\n<title>###Title###</title>\r\n<p data-t='###Title###'>x</p></html>");
    project.tag_title = QStringLiteral("A & <b> \"\u00dc\" 'q'");
    CopyPublishMobileHTMLFiles(out(), project);
    EXPECT_EQ(readFileBytes(out() + QStringLiteral("mobile/index.html")),
              QByteArray("<html>\r\n<title>A &amp; &lt;b&gt; &quot;\xc3\x9c&quot; &#39;q&#39;</title>\r\n"
                         "<p data-t='A &amp; &lt;b&gt; &quot;\xc3\x9c&quot; &#39;q&#39;'>x</p></html>\r\n"));
    EXPECT_EQ(readFileBytes(out() + QStringLiteral("mobile/js/viewer.js")), QByteArray("var a = 1;\n"));
}

// With false, index.html is copied as it is, placeholder and LF intact, replacing the older file
// there.
TEST_F(MobileViewerCopy, MacBundleKeepsThePlaceholder)
{
    writeText(viewer + QStringLiteral("index.html"), "<title>###Title###</title>\n");
    writeText(out() + QStringLiteral("mobile/index.html"), "old");
    CopyPublishMobileHTMLFiles(out(), project, false);
    EXPECT_EQ(readFileBytes(out() + QStringLiteral("mobile/index.html")), QByteArray("<title>###Title###</title>\n"));
}

// A viewer without index.html is still copied, and no index.html is made.
TEST_F(MobileViewerCopy, ViewerWithoutIndexIsCopied)
{
    CopyPublishMobileHTMLFiles(out(), project);
    EXPECT_TRUE(QFile::exists(out() + QStringLiteral("mobile/js/viewer.js")));
    EXPECT_FALSE(QFile::exists(out() + QStringLiteral("mobile/index.html")));
}

// An app folder with no viewer makes the copy throw.
TEST_F(MobileViewerCopy, MissingViewerThrows)
{
    SetAppDir(dir.filePath(QStringLiteral("elsewhere/")));
    EXPECT_THROW(CopyPublishMobileHTMLFiles(out(), project), TovexError);
}

// Checks that the viewer shipped with the program still has the placeholder the copy fills in.
TEST(MobileViewerShipped, IndexCarriesTheTitlePlaceholder)
{
    EXPECT_TRUE(readFileBytes(GetAppMobileDir(true) + QStringLiteral("index.html")).contains("###Title###"));
}

} // namespace
