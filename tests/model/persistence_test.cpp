// The property walk and the attribute style of the book tree, on a small tree of test classes
// that uses every kind of property.
#include "common/error.h"
#include "common/log.h"
#include "common/xml_file.h"
#include "model/book_object.h"
#include "model/settings_object.h"

#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both name arrays are indexed by position. Shape::Round writes "Round", and bit 0 of styles is
// fsBold while bit 2 is fsUnderline.
enum class Shape { Square, Round, Star };
const char *const ShapeNames[] = {"Square", "Round", "Star"};
const char *const StyleNames[] = {"fsBold", "fsItalic", "fsUnderline"};

class TMLeaf : public TMBasicObject
{
public:
    TOVEX_PERSISTENT(TMLeaf)
    explicit TMLeaf(PersistentNode *owner) : TMBasicObject(owner) {}
    qint32 x = 0;
    QString label;
};

// Derives from TMLeaf, so tests can check that list items keep their exact class, and that a
// property declared again stays in its first position.
class TMOther : public TMLeaf
{
public:
    TOVEX_PERSISTENT(TMOther)
    explicit TMOther(PersistentNode *owner) : TMLeaf(owner) {}
    double weight = 1.5;
};

// These three list types hold the same item class. They are registered as Items, links and
// bookmarks, which publish mode writes in three different ways.
class TMLeafs : public TMObjectList<TMLeaf>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMLeafs)
};

class TMLinks : public TMObjectList<TMLeaf>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMLinks)
};

class TMBookmarks : public TMObjectList<TMLeaf>
{
public:
    using TMObjectList::TMObjectList;
    TOVEX_PERSISTENT_LIST(TMBookmarks)
};

// Covers each property kind once. Several defaults are not zero, so tests can see which values get
// written and which are skipped.
class TMRoot : public TMBasicObject
{
public:
    TOVEX_PERSISTENT(TMRoot)
    explicit TMRoot(PersistentNode *owner = nullptr) : TMBasicObject(owner) {}

    qint32 count = -7;
    quint32 color = 0xFF000000u;
    bool isSimplePage = false;
    Shape shape = Shape::Round;
    double zoominit = 0.5;
    QString title = QStringLiteral("Ä book <&>");
    QString password;
    qint64 spine = 0xFFCCCCCCLL;
    quint32 styles = 0b101;
    qint32 startpage = 1;
    QString flag = QStringLiteral("True");
    TMLeaf box{this};
    TMLeafs items{this};
    TMLinks links{this};
    TMBookmarks bookmarks{this};
};

// The table is built once, in a function-local static, from a copy of the parent's table. The
// parent's entries therefore come first, in parent order, followed by this class's entries.
const PropTable &TMLeaf::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TMBasicObject::staticProps());
        t.field("x", &TMLeaf::x).field("label", &TMLeaf::label);
        return t;
    }();
    return t;
}

const PropTable &TMOther::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TMLeaf::staticProps());
        t.field("weight", &TMOther::weight);
        // declared again: keeps the ancestor's place
        t.ansi("x", &TMOther::label);
        return t;
    }();
    return t;
}

const PropTable &TMRoot::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TMBasicObject::staticProps());
        // The order of declaration here is the attribute order in the output. Owned members are
        // written as child elements after all attributes.
        t.field("count", &TMRoot::count)
            .field("color", &TMRoot::color)
            .field("isSimplePage", &TMRoot::isSimplePage)
            .enumeration("shape", &TMRoot::shape, ShapeNames)
            .field("zoominit", &TMRoot::zoominit)
            .field("title", &TMRoot::title)
            .ansi("password", &TMRoot::password)
            .field("spine", &TMRoot::spine)
            .set("styles", &TMRoot::styles, StyleNames)
            .field("startpage", &TMRoot::startpage)
            .field("flag", &TMRoot::flag)
            .owned("box", &TMRoot::box)
            .owned("Items", &TMRoot::items)
            .owned("links", &TMRoot::links)
            .owned("bookmarks", &TMRoot::bookmarks);
        return t;
    }();
    return t;
}

QString toXml(const TMBasicObject &object, BookWriteMode mode)
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    object.SaveToXML(doc.append_child("root"), mode);
    return XmlNodeText(doc.document_element());
}

// Parses the XML and loads it into the object. If parsing fails, ASSERT_TRUE returns from this
// helper only, so nothing is loaded.
void fromXml(TMBasicObject &object, const char *xml)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml));
    object.LoadFromXML(doc.document_element());
}

// Add() with no argument creates a TMLeaf. The TMOther item is built first with no owner and then
// handed to the list, which becomes its owner.
TMRoot &filled(TMRoot &root)
{
    TMLeaf *a = root.items.Add();
    a->x = 1;
    a->label = QStringLiteral("one");
    auto other = std::make_unique<TMOther>(nullptr);
    other->weight = -0.25;
    other->label = QStringLiteral("two");
    root.items.Add(std::move(other));
    root.links.Add()->x = 5;
    root.bookmarks.Add()->label = QStringLiteral("mark");
    return root;
}

TEST(BookTreeXml, ProjectModeWritesEveryKindInDeclarationOrder)
{
    TMRoot root;
    filled(root);
    // The color 0xFF000000 is written as its signed 32-bit value, -16777216, while spine, a 64-bit
    // value, stays positive at 4291611852. Bits 0 and 2 of styles give "fsBold,fsUnderline". In
    // the title, < and & are escaped but > is not. zoominit, password and startpage are left out
    // at their defaults.
    EXPECT_EQ(toXml(root, BookWriteMode::Project).toStdString(),
              "<root count=\"-7\" color=\"-16777216\" isSimplePage=\"false\" shape=\"Round\" "
              "title=\"Ä book &lt;&amp;>\" spine=\"4291611852\" styles=\"fsBold,fsUnderline\" flag=\"True\">"
              "<box x=\"0\" label=\"\"/>"
              "<Items><leaf x=\"1\" label=\"one\"/><other x=\"two\" label=\"two\" weight=\"-0.25\"/></Items>"
              "<links><leaf x=\"5\" label=\"\"/></links>"
              "<bookmarks><leaf x=\"0\" label=\"mark\"/></bookmarks>"
              "</root>");
}

TEST(BookTreeXml, PublishModeDropsLinksAndUnwrapsOtherLists)
{
    TMRoot root;
    filled(root);
    // In publish mode the links list is left out. The items of Items follow box directly, with no
    // wrapper, while bookmarks keep their wrapper element.
    const std::string xml = toXml(root, BookWriteMode::Publish).toStdString();
    EXPECT_EQ(xml.find("<links"), std::string::npos);
    EXPECT_NE(xml.find("<box x=\"0\" label=\"\"/><leaf x=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<bookmarks><leaf"), std::string::npos) << xml;

    TMRoot empty;
    const std::string emptyXml = toXml(empty, BookWriteMode::Publish).toStdString();
    // Even with no items, bookmarks is still written, as an empty element. An empty Items list
    // leaves no trace, and project mode still writes an empty links element.
    EXPECT_NE(emptyXml.find("<bookmarks/>"), std::string::npos) << emptyXml;
    EXPECT_EQ(emptyXml.find("Items"), std::string::npos) << emptyXml;
    EXPECT_NE(toXml(empty, BookWriteMode::Project).toStdString().find("<links/>"), std::string::npos);
}

// Once changed from their defaults, zoominit, startpage and password are written.
TEST(BookTreeXml, DefaultsAreSkippedOnlyForTheirValues)
{
    TMRoot root;
    root.zoominit = 0.75;
    root.startpage = 3;
    root.password = QStringLiteral("secret");
    const std::string xml = toXml(root, BookWriteMode::Project).toStdString();
    EXPECT_NE(xml.find("zoominit=\"0.75\""), std::string::npos);
    EXPECT_NE(xml.find("startpage=\"3\""), std::string::npos);
    EXPECT_NE(xml.find("password=\"secret\""), std::string::npos);
}

TEST(BookTreeXml, ProjectModeRoundTripIsByteIdentical)
{
    {
        const BookWriteMode mode = BookWriteMode::Project;
        TMRoot root;
        root.items.Add()->label = QStringLiteral("first");
        root.items.Add()->x = -3;
        root.links.Add()->x = 8;
        root.zoominit = 0.2;
        root.isSimplePage = true;
        const QString first = toXml(root, mode);
        TMRoot copy;
        fromXml(copy, first.toUtf8().constData());
        EXPECT_EQ(toXml(copy, mode), first);
    }
}

struct AttrCase
{
    const char *xml;
    std::function<void(const TMRoot &)> check;
};

// Readers accept several forms. Booleans and enum names match in any case. A color may be given in
// signed or unsigned form. A decimal comma works like a dot, and a set may be wrapped in brackets.
// Unknown attributes and child elements are ignored. A string property takes "False" as plain
// text.
TEST(BookTreeXml, AttributesReadIgnoringCaseAndNumberForms)
{
    const AttrCase cases[] = {
        {"<r ISSIMPLEPAGE=\"TRUE\"/>", [](const TMRoot &r) { EXPECT_TRUE(r.isSimplePage); }},
        {"<r isSimplePage=\"false\"/>", [](const TMRoot &r) { EXPECT_FALSE(r.isSimplePage); }},
        {"<r color=\"-16777216\"/>", [](const TMRoot &r) { EXPECT_EQ(r.color, 0xFF000000u); }},
        {"<r color=\"4278190080\"/>", [](const TMRoot &r) { EXPECT_EQ(r.color, 0xFF000000u); }},
        {"<r zoominit=\"0,2\"/>", [](const TMRoot &r) { EXPECT_DOUBLE_EQ(r.zoominit, 0.2); }},
        {"<r zoominit=\"0.2\"/>", [](const TMRoot &r) { EXPECT_DOUBLE_EQ(r.zoominit, 0.2); }},
        {"<r shape=\"star\"/>", [](const TMRoot &r) { EXPECT_EQ(r.shape, Shape::Star); }},
        {"<r styles=\"[fsItalic]\"/>", [](const TMRoot &r) { EXPECT_EQ(r.styles, 0b010u); }},
        {"<r spine=\"4291611852\"/>", [](const TMRoot &r) { EXPECT_EQ(r.spine, 0xFFCCCCCCLL); }},
        {"<r unknown=\"1\"><nothing/></r>", [](const TMRoot &r) { EXPECT_EQ(r.count, -7); }},
        {"<r flag=\"False\"/>", [](const TMRoot &r) { EXPECT_EQ(r.flag, QStringLiteral("False")); }},
    };
    for (const AttrCase &c : cases) {
        // Names the XML of the failing case in the test output.
        SCOPED_TRACE(c.xml);
        TMRoot root;
        fromXml(root, c.xml);
        c.check(root);
    }
}

TEST(BookTreeXml, StringThatReadsLikeABooleanKeepsItsCase)
{
    TMRoot root;
    root.flag = QStringLiteral("False");
    EXPECT_NE(toXml(root, BookWriteMode::Project).toStdString().find("flag=\"False\""), std::string::npos);
}

TEST(BookTreeXml, BadAttributeLogsStopsAndRaises)
{
    QTemporaryDir dir;
    StartAppLog(dir.path());
    TMRoot root;
    // Attributes are read in order, and reading stops at startpage="abc". count=3 has already been
    // stored, and title is never reached.
    EXPECT_THROW(fromXml(root, "<r count=\"3\" startpage=\"abc\" title=\"after\"/>"), TovexError);
    EndAppLog();
    EXPECT_EQ(root.count, 3) << "what was read before stays";
    EXPECT_NE(root.title, QStringLiteral("after")) << "attributes after the bad one stay unread";
    const QByteArray log = readFileBytes(dir.filePath(QStringLiteral("log1.txt")));
    EXPECT_TRUE(log.contains("Error on LoadXMLAttr:")) << log.constData();
    EXPECT_TRUE(log.contains("  PropName:startpage  PropValue:abc")) << log.constData();
}

TEST(BookTreeXml, ListReadsOnlyElementsAndFreesAFailingItem)
{
    TMRoot root;
    // Comments, processing instructions and text between items are skipped. Any element becomes an
    // item whatever its name, so both a and b are read.
    fromXml(root, "<r><Items><!-- note --><?pi x?><a x=\"1\"/>text<b x=\"2\"/></Items></r>");
    ASSERT_EQ(root.items.Count(), 2);
    EXPECT_EQ(root.items[1]->x, 2);

    TMRoot bad;
    // The failing item b is not added to the list. Item c is never reached, so only a remains.
    EXPECT_THROW(fromXml(bad, "<r><Items><a x=\"1\"/><b x=\"zz\"/><c x=\"3\"/></Items></r>"), TovexError);
    EXPECT_EQ(bad.items.Count(), 1) << "the failing item is not left half-built in the list";
}

TEST(BookTreeXml, ElementTextIsTheSingleElement)
{
    TMLeaf leaf(nullptr);
    leaf.x = 4;
    // The caller chooses the element name, and the object's properties become its attributes.
    EXPECT_EQ(leaf.SaveToXMLString(QStringLiteral("img"), BookWriteMode::Project),
              QStringLiteral("<img x=\"4\" label=\"\"/>"));
}

TEST(PropertyWalk, AssignCopiesDeeplyKeepingItemClasses)
{
    TMRoot source;
    filled(source);
    source.box.label = QStringLiteral("boxed");
    TMRoot target;
    target.items.Add()->x = 99;
    // The target's own item (x = 99) is replaced, not kept alongside the source's items. The
    // copies are new objects, keep the TMOther class and belong to the target's list.
    target.AssignProps(source);
    EXPECT_EQ(toXml(target, BookWriteMode::Project), toXml(source, BookWriteMode::Project));
    ASSERT_EQ(target.items.Count(), 2);
    EXPECT_STREQ(target.items[1]->className(), "TMOther");
    EXPECT_NE(target.items[0], source.items[0]);
    EXPECT_EQ(target.items[0]->Owner, &target.items);
}

TEST(PropertyWalk, ListOperations)
{
    TMLeafs list(nullptr);
    for (int i = 0; i < 4; ++i)
        list.Add()->x = i;
    auto values = [&] {
        std::vector<int> v;
        for (int i = 0; i < list.Count(); ++i)
            v.push_back(list[i]->x);
        return v;
    };
    // Move takes the item out and puts it back at the new index: 0 1 2 3 becomes 1 2 0 3.
    list.Move(0, 2);
    EXPECT_EQ(values(), (std::vector<int>{1, 2, 0, 3}));
    list.Exchange(0, 3);
    EXPECT_EQ(values(), (std::vector<int>{3, 2, 0, 1}));
    list.Delete(1);
    EXPECT_EQ(values(), (std::vector<int>{3, 0, 1}));
    // Extract removes the item and hands over ownership of it to the caller, here the one with x =
    // 3.
    std::unique_ptr<PersistentObject> taken = list.Extract(0);
    EXPECT_EQ(static_cast<TMLeaf *>(taken.get())->x, 3);
    EXPECT_EQ(list.Count(), 2);
}

TEST(PropertyWalk, RedeclaredPropertyTakesTheAncestorsSlot)
{
    const auto &props = TMOther::staticProps().props();
    // Three entries, not four. Declaring "x" again replaces the entry at index 0 with the
    // AnsiString kind instead of adding a new one, so label stays at index 1 and weight comes last
    // at index 2.
    ASSERT_EQ(props.size(), 3u);
    EXPECT_STREQ(props[0].name, "x");
    EXPECT_EQ(props[0].kind, PropKind::AnsiString);
    EXPECT_STREQ(props[2].name, "weight");
}

struct DoubleCase
{
    double value;
    const char *text;
};

TEST(PropertyValues, DoublesUseDotAndFifteenDigits)
{
    // Doubles are written with a dot and at most 15 significant digits. So 1/3 gives fifteen 3s
    // after "0.", 5 gives "5" with no fraction, and 1e20 uses exponent form.
    const DoubleCase cases[] = {
        {0.2, "0.2"}, {-0.5, "-0.5"}, {5, "5"}, {1.0 / 3, "0.333333333333333"}, {1e20, "1e+20"}};
    for (const DoubleCase &c : cases) {
        EXPECT_EQ(propvalue::formatDouble(c.value).toStdString(), c.text);
        bool ok = false;
        // The tolerance scales with the value, to allow for the digits lost at fifteen places.
        EXPECT_NEAR(propvalue::parseDouble(c.text, &ok), c.value, 1e-15 * std::abs(c.value));
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // Text that is not a number yields 0 and sets ok to false.
    EXPECT_EQ(propvalue::parseDouble("abc", &ok), 0);
    EXPECT_FALSE(ok);
}

// ---- settings style ----

class TFBItem : public TFBBasicProject
{
public:
    TOVEX_PERSISTENT(TFBItem)
    explicit TFBItem(PersistentNode *owner) : TFBBasicProject(owner) {}
    qint32 size = 0;
};

// This class reuses TFBItem's table unchanged. It differs only in the tag it is written under,
// "button".
class TXmlBtn : public TFBItem
{
public:
    TOVEX_PERSISTENT(TXmlBtn)
    using TFBItem::TFBItem;
};

class TFBItems : public TFBObjectList<TFBItem>
{
public:
    using TFBObjectList::TFBObjectList;
    TOVEX_PERSISTENT_LIST(TFBItems)
};

class TFBSettings : public TFBBasicProject
{
public:
    TOVEX_PERSISTENT(TFBSettings)
    explicit TFBSettings(PersistentNode *owner = nullptr) : TFBBasicProject(owner) {}
    bool visible = true;
    double alpha = 0.5;
    qint64 videoskincolor = 0xCC333333LL;
    Shape shape = Shape::Square;
    TFBItems items{this};
};

const PropTable &TFBItem::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("size", &TFBItem::size);
        return t;
    }();
    return t;
}

const PropTable &TXmlBtn::staticProps()
{
    return TFBItem::staticProps();
}

const PropTable &TFBSettings::staticProps()
{
    static const PropTable t = [] {
        PropTable t(TFBBasicProject::staticProps());
        t.field("visible", &TFBSettings::visible)
            .field("alpha", &TFBSettings::alpha)
            .field("videoskincolor", &TFBSettings::videoskincolor)
            .enumeration("shape", &TFBSettings::shape, ShapeNames)
            .owned("items", &TFBSettings::items);
        return t;
    }();
    return t;
}

// Settings objects take no write mode. Each property is written as a child element holding its
// value as text.
QString settingsXml(const TFBSettings &s)
{
    pugi::xml_document doc;
    s.SaveToXML(doc.append_child("project"));
    return XmlNodeText(doc.document_element());
}

TEST(SettingsTreeXml, ElementPerPropertyAndButtonItems)
{
    TFBSettings s;
    // Each property becomes its own element, in declaration order. An empty list is still written,
    // and videoskincolor 0xCC333333 appears as 3425907507.
    EXPECT_EQ(settingsXml(s).toStdString(),
              "<project><visible>true</visible><alpha>0.5</alpha><videoskincolor>3425907507</videoskincolor>"
              "<shape>Square</shape><items/></project>");
    s.items.Add(std::make_unique<TXmlBtn>(nullptr));
    s.items.Add()->size = 3;
    // The TXmlBtn item is written as <button>, and a plain TFBItem item under its class name.
    EXPECT_NE(settingsXml(s).toStdString().find("<items><button><size>0</size></button><TFBItem><size>3</size>"),
              std::string::npos);
}

TEST(SettingsTreeXml, ReadsCaseInsensitiveBooleansAndZeroForBadNumbers)
{
    pugi::xml_document doc;
    // Boolean element names and values match in any case. A bad number becomes 0 instead of an
    // error. Each element inside items becomes an item whatever its name, so "anything" and
    // "other" give two items.
    doc.load_string("<project><VISIBLE>FALSE</VISIBLE><alpha>x</alpha><videoskincolor>3425907507</videoskincolor>"
                    "<items><anything><size>4</size></anything><other/></items></project>");
    TFBSettings s;
    s.LoadFromXML(doc.document_element());
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.alpha, 0);
    EXPECT_EQ(s.videoskincolor, 0xCC333333LL);
    ASSERT_EQ(s.items.Count(), 2);
    EXPECT_EQ(s.items[0]->size, 4);

    pugi::xml_document bad;
    bad.load_string("<project><shape>Hexagon</shape></project>");
    // An enum name that is not in the table raises TovexError, unlike a bad number.
    EXPECT_THROW(s.LoadFromXML(bad.document_element()), TovexError);
}

} // namespace
