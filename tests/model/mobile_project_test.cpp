// The mobile tree: its defaults and the XML style of properties.xml.
#include "common/error.h"
#include "model/mobile_project.h"

#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Wraps the object in a new root element and prints it with no indentation, line breaks or XML
// declaration. This lets each test compare the whole output as one exact string.
std::string xmlOf(const TBasicMobileProject &object, const char *rootName)
{
    pugi::xml_document doc;
    WriteObjectToXml(object, doc.append_child(rootName));
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Gives each test its own empty temporary directory, which QTemporaryDir deletes again when the
// fixture is destroyed.
class MobileProjectFile : public ::testing::Test
{
protected:
    // Writes the project as properties.xml inside the temporary directory and returns that path,
    // so a test can read the bytes back or compare them.
    QString save(const TMobileProject &project)
    {
        const QString file = dir.filePath(QStringLiteral("properties.xml"));
        project.SaveToFile(file);
        return file;
    }

    QTemporaryDir dir;
};

TEST_F(MobileProjectFile, FreshProjectWritesEveryElementWithItsDefaults)
{
    const TMobileProject project;
    // A default-built project must match the stored reference file byte for byte. Any change in
    // element order, a default value or formatting fails here.
    EXPECT_EQ(readFileBytes(save(project)), readFileBytes(testDataPath(QStringLiteral("mobile/fresh_properties.xml"))));
}

TEST_F(MobileProjectFile, UnwritableFolderThrows)
{
    const TMobileProject project;
    // The "missing" subfolder is never created, so the file cannot be opened and SaveToFile must
    // raise TovexError rather than return.
    EXPECT_THROW(project.SaveToFile(dir.filePath(QStringLiteral("missing/properties.xml"))), TovexError);
}

// A link's page is written as an id attribute, while the page's own id is written as a value
// attribute. A link's children come out in the order x, y, width, height, urls, page, and the
// page's links come before its id.
TEST(MobileProjectXml, LinkPageIsAnIdWhilePageIdIsAValue)
{
    Tpage page(nullptr);
    page.id = 7;
    Tlink *link = page.links.Add();
    link->x = 1;
    link->y = 2;
    link->width = 30;
    link->height = 40;
    // The page is held as the string "3" but still comes out as id="3".
    link->page = QStringLiteral("3");
    // The "&" in the URL must come out escaped as &amp; in the attribute.
    link->urls.Add()->src = QStringLiteral("http://a.example/x?y=1&z");
    EXPECT_EQ(xmlOf(page, "page"),
              "<page><links><link><x value=\"1\"/><y value=\"2\"/><width value=\"30\"/><height value=\"40\"/>"
              "<urls><url src=\"http://a.example/x?y=1&amp;z\"/></urls><page id=\"3\"/></link></links>"
              "<id value=\"7\"/></page>");
}

TEST(MobileProjectXml, BackgroundAndHardCoverValuesAreAttributesInTableOrder)
{
    TbookProperties props(nullptr);
    // The cleared scale still appears, as scale="", so empty strings are not dropped.
    props.bookBG.scale.clear();
    props.bookBG.color = 0xFFFFFFFF; // the signed decimal of the bits
    // Only value is set here. The border, color, width and height in the expected text are
    // hardCover's own defaults.
    props.hardCover.value = true;
    pugi::xml_document doc;
    WriteObjectToXml(props, doc.append_child("bookProperties"));
    std::ostringstream bg, cover;
    // print is called on the child node itself, so only that element's text is compared.
    doc.child("bookProperties").child("bookBG").print(bg, "", pugi::format_raw);
    doc.child("bookProperties").child("hardCover").print(cover, "", pugi::format_raw);
    EXPECT_EQ(bg.str(), "<bookBG src=\"\" scale=\"\" width=\"0\" height=\"0\" color=\"-1\"/>");
    EXPECT_EQ(cover.str(),
              "<hardCover value=\"true\" border=\"false\" color=\"16100206\" width=\"15\" height=\"15\"/>");
}

// Three links with x = 5, 6, 7 must come back under a single links element, in the same order,
// giving "567".
TEST(MobileProjectXml, ListsKeepTheirOrder)
{
    Tpage page(nullptr);
    for (int x : {5, 6, 7})
        page.links.Add()->x = x;
    pugi::xml_document doc;
    WriteObjectToXml(page, doc.append_child("page"));
    const pugi::xml_node links = doc.child("page").child("links");
    std::string xs;
    int count = 0;
    for (pugi::xml_node link : links.children()) {
        EXPECT_STREQ(link.name(), "link");
        xs += link.child("x").attribute("value").value();
        ++count;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(xs, "567");
    // There must be no second links element after the first.
    EXPECT_EQ(links.next_sibling("links"), pugi::xml_node());
}

TEST(MobileProjectXml, NestedEntriesWriteChildrenToAnyDepth)
{
    TtocData root(nullptr);
    TtocData *entry = &root;
    // This builds a chain five entries deep, one child per level. The non-ASCII letter checks that
    // titles keep their UTF-8 encoding.
    for (int level = 1; level <= 5; ++level) {
        entry = entry->children.Add();
        entry->pageNumber = level;
        entry->title = QStringLiteral("Level %1 \u00e9").arg(level);
    }
    pugi::xml_document doc;
    WriteObjectToXml(root, doc.append_child("tocData"));
    pugi::xml_node node = doc.child("tocData");
    for (int level = 1; level <= 5; ++level) {
        node = node.child("children").child("tocData");
        // Stops at the first missing level and reports its number, instead of checking attributes
        // on an empty node.
        ASSERT_TRUE(node) << "level " << level;
        EXPECT_EQ(node.child("pageNumber").attribute("value").as_int(), level);
        EXPECT_EQ(QString::fromUtf8(node.child("title").attribute("value").value()),
                  QStringLiteral("Level %1 \u00e9").arg(level));
    }
    // The deepest entry must have no child entries.
    EXPECT_FALSE(node.child("children").first_child());
}

// Only the first letter of the class name is dropped. The next letter keeps its case, so TSkin
// gives "Skin", not "skin".
TEST(MobileProjectTree, NodeNamesDropTheFirstLetterOnly)
{
    EXPECT_EQ(TtocData(nullptr).NodeName(), QStringLiteral("tocData"));
    EXPECT_EQ(Tpage(nullptr).NodeName(), QStringLiteral("page"));
    EXPECT_EQ(TSkin(nullptr).NodeName(), QStringLiteral("Skin"));
}

TEST(MobileProjectTree, AssignCopiesTheWholeTreeApart)
{
    TMobileProject source;
    source.bookProperties.bookName = QStringLiteral("Book");
    source.bookProperties.hardCover.width = 3;
    TtocData *entry = source.tableOfContent.tocData.children.Add();
    entry->title = QStringLiteral("One");
    entry->children.Add()->title = QStringLiteral("One.One");
    source.bookProperties.pages.elements.Add()->links.Add()->urls.Add()->src = QStringLiteral("u");

    TMobileProject copy;
    copy.Assign(source);
    // The source's grandchild is changed after the copy. The copy must still read "One.One", which
    // shows the nested entries were duplicated rather than shared.
    entry->children.GetItem(0)->title = QStringLiteral("changed");

    EXPECT_EQ(copy.bookProperties.bookName, QStringLiteral("Book"));
    EXPECT_EQ(copy.bookProperties.hardCover.width, 3);
    const TtocData *copied = copy.tableOfContent.tocData.children[0];
    EXPECT_EQ(copied->title, QStringLiteral("One"));
    EXPECT_EQ(copied->children[0]->title, QStringLiteral("One.One"));
    // The copied entry belongs to the copy's list, not to the source's list.
    EXPECT_EQ(copied->Owner, &copy.tableOfContent.tocData.children);
    EXPECT_EQ(copy.bookProperties.pages.elements[0]->links[0]->urls[0]->src, QStringLiteral("u"));
}

} // namespace
