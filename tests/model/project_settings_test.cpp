// The project settings: defaults of every class, project.xml round trips, bad files and copies.
#include "common/error.h"
#include "common/xml_file.h"
#include "model/home_page.h"
#include "model/project_settings.h"

#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text of the element at a slash-separated path under the document element.
std::string textAt(const pugi::xml_document &doc, const char *path)
{
    // Walks one segment per pass. For "title/color" the first pass takes child "title" and leaves
    // "color", and the second takes "color" and leaves nothing. Once a child is missing, node is
    // null, the loop stops, and the rest of the path goes unused.
    pugi::xml_node node = doc.document_element();
    std::string rest(path);
    while (!rest.empty() && node) {
        const std::size_t slash = rest.find('/');
        node = node.child(rest.substr(0, slash).c_str());
        // With no further slash the segment was the last one, so rest is emptied and the loop ends
        // after this step.
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    // A missing element is reported with its path. pugixml then gives an empty text for the null
    // node, so the caller's comparison fails as well, unless an empty text is what it expected.
    EXPECT_TRUE(node) << path;
    return node.text().get();
}

// Names of the direct children in document order, so comparing the vector checks order as well as
// presence.
std::vector<std::string> childNames(pugi::xml_node node)
{
    std::vector<std::string> names;
    for (pugi::xml_node child : node.children())
        names.emplace_back(child.name());
    return names;
}

// Each test gets its own temporary folder, removed with the fixture, so files written by one test
// never reach another.
class ProjectFileTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Writes a project.xml whose root holds body.
    QString writeProject(const char *body, const char *name = "project.xml")
    {
        const QString file = path(name);
        // The body is pasted in unchanged, which lets tests hand in malformed, odd-cased or
        // unknown elements; only the declaration and the <project> root are fixed.
        writeFileBytes(file,
                       QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>") + body + "</project>\n");
        return file;
    }

    // Saves to saved.xml and parses it back, so a test checks the written XML rather than the
    // object. A second call in the same test overwrites the same file.
    pugi::xml_document saved(const TFBProject &project)
    {
        const QString file = path("saved.xml");
        project.SaveToFile(file);
        pugi::xml_document doc;
        LoadXmlDocument(doc, file);
        return doc;
    }

    QTemporaryDir dir;
};

// A project with every kind of value away from its default.
void changeEverything(TFBProject &p)
{
    // Covers a negative int, a negative 64-bit value, an unsigned value with its top bit set,
    // non-ASCII text, the XML special characters < & > " in text and URL, and cleared strings. A
    // round trip therefore has to get escaping, signs and emptiness right.
    p.booksizetype = 3;
    p.swfwd = 1024;
    p.swfht = -768;
    p.templatename = QStringLiteral("Классика");
    p.videoskincolor = -1234567890123LL;
    p.title.value = QStringLiteral("Книга 書 <&> \"quoted\"");
    p.title.color = 0xFF00FF00;
    p.title.url = QStringLiteral("https://example.org/?a=1&b=ü");
    p.pagination.usepagination = false;
    p.hardcover = true;
    p.canclose = false;
    p.navbar.alpha = 40;
    // Cleared away from the default "15,1,85,34", so the round trip shows an empty value is
    // written and read back as empty instead of falling back to the default.
    p.navbar.scale9grid.clear();
    p.background.usegradient = true;
    p.background.gradienttype = QStringLiteral("linear-vertical");
    p.background.alpha = 0.25;
    p.background.anchors = QStringLiteral("(pw-w)/2, (ph-h)/2");
    p.layoutfile = QStringLiteral("layout.xml");
    p.logo.usefile = true;
    p.logo.position = QStringLiteral("logo_right_top");
    p.toc.filename = QStringLiteral("files/toc.xml");
    p.tag_title.clear();
    p.exetitle = QStringLiteral("My Book");
    p.settings.genmobile = false;
    p.settings.extracttoc = false;
    // 2^31 is the smallest unsigned value that the signed writing rule shown in
    // NumbersAreWrittenPortably turns negative, so reading must turn it back into 0x80000000.
    p.size_thumbswf_ = 0x80000000u;
}

// Saves an untouched project and compares the text of each listed element, one case per default,
// so a changed default fails with its own path.
TEST(ProjectDefaults, NewProjectIsWrittenWithTheDefaultsOfEveryClass)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("project.xml"));
    TFBProject().SaveToFile(file);
    pugi::xml_document doc;
    LoadXmlDocument(doc, file);
    ASSERT_STREQ(doc.document_element().name(), "project");

    struct Case
    {
        const char *path;
        std::string text;
    };
    // Booleans appear as "true"/"false", and the double alpha 1.0 as "1". "3425907507" is the
    // decimal form of 0xCC333333, the value NonPersistentMembers reads from the object. The title
    // texts come from HomePageText and HomePageUrl, so this table follows them.
    const Case cases[] = {
        {"booksizetype", "1"},
        {"swfwd", "900"},
        {"swfht", "600"},
        {"templatename", ""},
        {"videoskin", "01"},
        {"videoskincolor", "3425907507"},
        {"title/value", HomePageText().toStdString()},
        {"title/color", "16777215"},
        {"title/font", "Tahoma"},
        {"title/url", HomePageUrl().toStdString()},
        {"pagination/usepagination", "true"},
        {"pagination/size", "12"},
        {"right2left", "false"},
        {"canclose", "true"},
        {"navbar/usebottom", "true"},
        {"navbar/color", "3355443"},
        {"navbar/scale9grid", "15,1,85,34"},
        {"navbar/height", "45"},
        {"navbar/alpha", "100"},
        {"navbar/anchors_bottom", "0,ph-h,pw"},
        {"background/gradienttype", "radial"},
        {"background/color", "1"},
        {"background/color2", "10066329"},
        {"background/alpha", "1"},
        {"logo/position", "logo_left_bottom"},
        {"toc/filename", ""},
        {"bgsound", "true"},
        {"tag_title", "Tovex"},
        {"exetitle", "Flash Player"},
        {"settings/genmobile", "true"},
        {"settings/extracttoc", "true"},
        {"size_thumbswf_", "0"},
    };
    // Each case reports its path, so several wrong defaults show up in one run instead of stopping
    // at the first.
    for (const Case &c : cases)
        EXPECT_EQ(textAt(doc, c.path), c.text) << c.path;
}

TEST(ProjectDefaults, ElementsFollowTheTableOrder)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("project.xml"));
    TFBProject().SaveToFile(file);
    pugi::xml_document doc;
    LoadXmlDocument(doc, file);
    const pugi::xml_node root = doc.document_element();

    // The top-level order is fixed. Reordering or renaming an entry changes every saved file and
    // fails here, even if loading would still accept it.
    const std::vector<std::string> expected = {
        "booksizetype",   "swfwd",      "swfht",        "templatename",  "videoskin",
        "videoskincolor", "title",      "pagination",   "right2left",    "hardcover",
        "hardpage",       "landscape",  "canclose",     "navbar",        "background",
        "usepassword",    "layoutfile", "preloader",    "logo",          "toc",
        "bgsound",        "pagesound",  "tag_title",    "tag_keywords",  "tag_description",
        "tag_generator",  "exetitle",   "settings",     "pos_bookinfo_", "size_bookinfo_",
        "pos_mag_",       "size_mag_",  "pos_toolbar_", "size_toolbar_", "pos_input_",
        "size_input_",    "pos_vs_",    "size_vs_",     "pos_thumbswf_", "size_thumbswf_"};
    EXPECT_EQ(childNames(root), expected);

    EXPECT_EQ(childNames(root.child("title")),
              (std::vector<std::string>{"value", "color", "size", "font", "bold", "italic", "underline", "url"}));
    EXPECT_EQ(childNames(root.child("background")),
              (std::vector<std::string>{"usefile", "usegradient", "gradienttype", "color", "color2", "filename",
                                        "filenamesrc", "backgroundrepeat", "scale9grid", "filltype", "width", "height",
                                        "alpha", "anchors", "pos_", "size_"}));
    // For these groups only the number of children is checked: 7 under pagination, 17 under
    // navbar, and so on. A field added or dropped there fails, but a reorder does not.
    const std::pair<const char *, std::size_t> counts[] = {{"pagination", 7}, {"navbar", 17}, {"preloader", 3},
                                                           {"logo", 8},       {"toc", 3},     {"settings", 4}};
    for (const auto &[name, count] : counts)
        EXPECT_EQ(childNames(root.child(name)).size(), count) << name;
}

// These values are not written to the file. The test pins their defaults, which Assign and a
// failed load must also leave alone.
TEST(ProjectDefaults, NonPersistentMembers)
{
    const TFBProject p;
    EXPECT_EQ(p.PageFormat(), 0);
    EXPECT_EQ(p.RasterizeMode(), 0);
    EXPECT_EQ(p.Quality(), 85);
    EXPECT_FALSE(p.ExeVersion());
    EXPECT_FALSE(p.ZipVersion());
    EXPECT_TRUE(p.ProjectFile().isEmpty());
    // The constructor makes the project the owner of its title group.
    EXPECT_EQ(p.title.Owner, &p);
    EXPECT_EQ(p.videoskincolor, 0xCC333333LL);
}

// A changed project is saved, loaded into a fresh one and saved again. Identical bytes show that
// no value, element or number format changes on the way.
TEST_F(ProjectFileTest, SaveLoadSaveGivesTheSameBytes)
{
    TFBProject original;
    changeEverything(original);
    const QString first = path("first.xml");
    original.SaveToFile(first);

    TFBProject loaded;
    loaded.LoadFromFile(first);
    EXPECT_EQ(loaded.title.value, original.title.value);
    EXPECT_EQ(loaded.title.url, original.title.url);
    EXPECT_EQ(loaded.title.color, 0xFF00FF00u);
    EXPECT_EQ(loaded.videoskincolor, -1234567890123LL);
    EXPECT_EQ(loaded.swfht, -768);
    EXPECT_EQ(loaded.background.alpha, 0.25);
    EXPECT_TRUE(loaded.navbar.scale9grid.isEmpty());
    EXPECT_TRUE(loaded.tag_title.isEmpty());
    EXPECT_FALSE(loaded.settings.genmobile);
    // genthumbnail is not touched by changeEverything, so it keeps its default through the round
    // trip.
    EXPECT_TRUE(loaded.settings.genthumbnail);
    EXPECT_EQ(loaded.size_thumbswf_, 0x80000000u);

    const QString second = path("second.xml");
    loaded.SaveToFile(second);
    EXPECT_EQ(readFileBytes(second), readFileBytes(first));
}

TEST_F(ProjectFileTest, NumbersAreWrittenPortably)
{
    TFBProject p;
    p.background.alpha = 0.5;
    p.title.color = 0xFFFFFFFFu;
    const pugi::xml_document doc = saved(p);
    // A decimal point in any locale, so the file reads the same on every machine.
    EXPECT_EQ(textAt(doc, "background/alpha"), "0.5");
    // Unsigned values of 2^31 and more are written as the signed number of their bits.
    EXPECT_EQ(textAt(doc, "title/color"), "-1");
}

// Reading is more lenient than writing: booleans in any letter case, and a decimal comma as well
// as a point.
TEST_F(ProjectFileTest, ReadsBooleansInAnyLetterCaseAndDecimalCommas)
{
    TFBProject p;
    p.LoadFromFile(writeProject("<hardcover>True</hardcover><hardpage>TRUE</hardpage><canclose>False</canclose>"
                                "<background><alpha>0,75</alpha></background>"));
    EXPECT_TRUE(p.hardcover);
    EXPECT_TRUE(p.hardpage);
    EXPECT_FALSE(p.canclose);
    EXPECT_EQ(p.background.alpha, 0.75);
}

// A value that cannot be read becomes 0 instead of raising an error. The cases are a word, a hex
// prefix, a unit suffix, an empty element and a number too large for the field.
TEST_F(ProjectFileTest, BadNumbersReadAsZero)
{
    TFBProject p;
    p.LoadFromFile(writeProject("<swfwd>wide</swfwd><videoskincolor>0xCC</videoskincolor><title><size>12pt</size>"
                                "<color></color></title><background><alpha>opaque</alpha></background>"
                                "<swfht>99999999999</swfht>"));
    EXPECT_EQ(p.swfwd, 0);
    // 99999999999 is out of range for swfht. It is read as 0, neither clipped nor wrapped.
    EXPECT_EQ(p.swfht, 0);
    EXPECT_EQ(p.videoskincolor, 0);
    EXPECT_EQ(p.title.size, 0);
    EXPECT_EQ(p.title.color, 0u);
    EXPECT_EQ(p.background.alpha, 0.0);
}

// Element names match in any letter case, so SWFWD sets swfwd and Size sets title.size. Unknown
// elements such as foo and bar are skipped, and fields with no element keep the values they had.
TEST_F(ProjectFileTest, MissingElementsKeepTheirValuesAndUnknownOnesAreIgnored)
{
    TFBProject p;
    p.LoadFromFile(writeProject("<foo>1</foo><SWFWD>800</SWFWD><title><bar/><Size>20</Size></title>"));
    EXPECT_EQ(p.swfwd, 800);
    EXPECT_EQ(p.title.size, 20);
    EXPECT_EQ(p.title.font, QStringLiteral("Tahoma"));
    EXPECT_TRUE(p.settings.genmobile && p.settings.genthumbnail && p.settings.extractpdflink && p.settings.extracttoc);
    EXPECT_EQ(p.swfht, 600);
}

// The root's name is not checked. Its attributes are read as properties, just like the child
// elements, and both kinds apply in one load.
TEST_F(ProjectFileTest, ReadsAttributesOfTheRootWhateverItsName)
{
    const QString file = path("other.xml");
    writeFileBytes(file, "<settings swfwd=\"640\" canclose=\"false\"><swfht>480</swfht></settings>");
    TFBProject p;
    p.LoadFromFile(file);
    EXPECT_EQ(p.swfwd, 640);
    EXPECT_FALSE(p.canclose);
    EXPECT_EQ(p.swfht, 480);
}

// Each bad file raises a TovexError that names the file. Nothing is applied: a value set before
// the load, an untouched default and the non-persistent quality all survive. In the bad-attribute
// case, even the valid swfht child is not applied.
TEST_F(ProjectFileTest, BadInputRaisesAndLeavesTheProjectAsItWas)
{
    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"not well-formed", "<project><swfwd>1</project>"},
        {"empty", ""},
        {"Boolean that is no name", "<project><swfwd>1</swfwd><title><bold>yes</bold></title></project>"},
        {"bad attribute", "<project swfwd=\"many\"><swfht>1</swfht></project>"},
    };
    for (const auto &c : cases) {
        const QString file = path("bad.xml");
        writeFileBytes(file, c.content);
        TFBProject p;
        // Values set before the load, which a failed load must not change.
        p.swfwd = 333;
        p.SetQuality(40);
        try {
            p.LoadFromFile(file);
            // Reached only if LoadFromFile returned without raising.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const TovexError &e) {
            EXPECT_TRUE(e.message().contains(file)) << c.name << ": " << e.what();
        }
        EXPECT_EQ(p.swfwd, 333) << c.name;
        EXPECT_EQ(p.swfht, 600) << c.name;
        EXPECT_EQ(p.Quality(), 40) << c.name;
        // Loading never writes to the file it reads, even on failure.
        EXPECT_EQ(readFileBytes(file), c.content) << c.name;
    }
    TFBProject p;
    // A file that does not exist raises the same error type.
    EXPECT_THROW(p.LoadFromFile(path("missing.xml")), TovexError);
}

// Two failing saves: one whose parent path is a regular file, one whose parent folder does not
// exist. Both raise, the blocker keeps its bytes, and no partial or temporary file is left in the
// folder.
TEST_F(ProjectFileTest, FailedSaveLeavesNothingBehind)
{
    const QString blocker = path("blocker");
    writeFileBytes(blocker, "keep");
    EXPECT_THROW(TFBProject().SaveToFile(blocker + QStringLiteral("/project.xml")), TovexError);
    EXPECT_THROW(TFBProject().SaveToFile(path("missing/project.xml")), TovexError);
    EXPECT_EQ(readFileBytes(blocker), QByteArray("keep"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("blocker")});
}

TEST_F(ProjectFileTest, SaveReplacesTheWholeFile)
{
    const QString file = path("project.xml");
    // A file of 100000 bytes, far larger than a saved project, would leave trailing bytes if the
    // save only wrote over its start.
    writeFileBytes(file, QByteArray(100000, 'x'));
    TFBProject().SaveToFile(file);
    TFBProject p;
    p.LoadFromFile(file);
    // 900 is the default width, so the load parsed the new file. The folder listing then shows no
    // leftover file beside project.xml.
    EXPECT_EQ(p.swfwd, 900);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("project.xml")});
}

// Assign copies everything the file holds, so both projects save to the same bytes. Copies are
// independent, and the project-level state (page format, quality, project file and the like) is
// not copied.
TEST(ProjectAssign, CopiesEveryPersistentPropertyDeeplyAndNothingElse)
{
    TFBProject source;
    changeEverything(source);
    source.SetPageFormat(1);
    source.SetRasterizeMode(2);
    source.SetQuality(50);
    source.SetExeVersion(true);
    source.SetZipVersion(true);
    source.SetProjectFile(QStringLiteral("/tmp/a.tovex"));

    TFBProject target;
    target.Assign(source);
    QTemporaryDir dir;
    source.SaveToFile(dir.filePath(QStringLiteral("a.xml")));
    target.SaveToFile(dir.filePath(QStringLiteral("b.xml")));
    EXPECT_EQ(readFileBytes(dir.filePath(QStringLiteral("b.xml"))),
              readFileBytes(dir.filePath(QStringLiteral("a.xml"))));

    // The copied title group belongs to the target, not to the source it came from.
    EXPECT_EQ(target.title.Owner, &target);
    // A later change to the source does not show in the target.
    source.title.value = QStringLiteral("changed later");
    EXPECT_NE(target.title.value, source.title.value);

    // These were set on the source but stay at the target's defaults.
    EXPECT_EQ(target.PageFormat(), 0);
    EXPECT_EQ(target.RasterizeMode(), 0);
    EXPECT_EQ(target.Quality(), 85);
    EXPECT_FALSE(target.ExeVersion());
    EXPECT_FALSE(target.ZipVersion());
    EXPECT_TRUE(target.ProjectFile().isEmpty());
}

// ---- lists of the settings tree ----

class TListItem : public TFBBasicProject
{
public:
    using TFBBasicProject::TFBBasicProject;
    TOVEX_PERSISTENT(TListItem)
    QString caption;
};

// The subclass adds a field after the base's. The list tests use it to check that a copy keeps
// each item's own class.
class TWideListItem : public TListItem
{
public:
    using TListItem::TListItem;
    TOVEX_PERSISTENT(TWideListItem)
    qint32 width = 0;
};

class TListItems : public TFBObjectList<TListItem>
{
public:
    using TFBObjectList::TFBObjectList;
    TOVEX_PERSISTENT_LIST(TListItems)
};

// Holds an owned list followed by a plain flag, the smallest shape that shows how a list is copied
// and written inside a settings object.
class TListHolder : public TFBBasicProject
{
public:
    explicit TListHolder(PersistentNode *owner = nullptr) : TFBBasicProject(owner) {}
    TOVEX_PERSISTENT(TListHolder)
    TListItems items{this};
    bool flag = false;
};

// The table is built once, on the first call, by copying the base class's table and appending this
// class's fields. TWideListItem therefore has the TFBBasicProject entries, then caption, then
// width.
const PropTable &TListItem::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("caption", &TListItem::caption);
        return t;
    }();
    return t;
}

const PropTable &TWideListItem::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TListItem::staticProps());
        t.field("width", &TWideListItem::width);
        return t;
    }();
    return t;
}

const PropTable &TListHolder::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        // items comes before flag. The written XML at the end of SettingsList shows this order in
        // the file.
        t.owned("items", &TListHolder::items).field("flag", &TListHolder::flag);
        return t;
    }();
    return t;
}

TEST(SettingsList, CopyKeepsEachItemsClass)
{
    TListHolder source;
    source.items.Add()->caption = QStringLiteral("plain");
    auto wide = std::make_unique<TWideListItem>(nullptr);
    wide->caption = QStringLiteral("wide");
    wide->width = 7;
    source.items.Add(std::move(wide));
    source.flag = true;

    TListHolder target;
    // The target starts with three items. After Assign it holds the source's two, so the copy
    // replaces the list rather than appending to or merging with it.
    target.items.Add()->caption = QStringLiteral("old");
    target.items.Add();
    target.items.Add();
    target.Assign(source);

    ASSERT_EQ(target.items.Count(), 2);
    EXPECT_TRUE(target.flag);
    const char *classes[] = {"TListItem", "TWideListItem"};
    for (int i = 0; i < 2; ++i) {
        // Each copy is made with the same class as the source item, so the wide item keeps its
        // extra field.
        EXPECT_STREQ(target.items[i]->className(), classes[i]);
        // The copies are new objects, not the source's pointers.
        EXPECT_NE(target.items[i], source.items[i]);
        EXPECT_EQ(target.items[i]->caption, source.items[i]->caption);
        // Each copied item is owned by the target's list.
        EXPECT_EQ(target.items[i]->Owner, &target.items);
    }
    // width arrives through TWideListItem's own table, which plain TListItem copying would not
    // include.
    EXPECT_EQ(static_cast<TWideListItem *>(target.items[1])->width, 7);

    // An emptied list copies as empty and is written as an empty element.
    target.Assign(TListHolder());
    EXPECT_EQ(target.items.Count(), 0);
    pugi::xml_document doc;
    target.SaveToXML(doc.append_child("holder"));
    // An empty list is still written, as <items/>, rather than left out.
    EXPECT_EQ(XmlNodeText(doc.document_element()), QStringLiteral("<holder><items/><flag>false</flag></holder>"));
}

} // namespace
