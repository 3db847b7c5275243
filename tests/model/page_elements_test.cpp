// Page elements: defaults and attribute order per class, node names, the read-by-name factory.
#include "common/xml_file.h"
#include "model/element_kinds.h"
#include "model/page_elements.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes list in the given mode into a root element and returns the root's XML text.
QString listXml(const TBasicVisualPageElements &list, BookWriteMode mode)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("elem");
    // The elements become children of the "elem" root, which the expected strings use as their
    // wrapper.
    list.SaveToXML(root, mode);
    return XmlNodeText(root);
}

// Parses the XML and loads it into the list. If parsing fails, ASSERT_TRUE returns from this
// helper only, so LoadFromXML is not called on an empty document.
void readList(TBasicVisualPageElements &list, const QString &xml)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.toUtf8().constData()));
    list.LoadFromXML(doc.document_element());
}

// These are the attributes every visual element writes first, in this order. The trailing space
// lets the class's own attributes, starting with priority, follow straight on.
const char *const BaseAttrs =
    "left=\"0\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0\" rotation=\"0\" scaleX=\"1\" "
    "scaleY=\"1\" mouseenabled=\"true\" ";

// One row per element class: a factory for a fresh element, and the XML it must write.
struct DefaultCase
{
    std::function<std::unique_ptr<TBasicVisualPageElement>()> make;
    const char *xml; // after the base attributes; "%p" is the priority
};

TEST(PageElements, NewElementsWriteTheirDefaultsInTableOrder)
{
    // The priorities differ by class: 10 for img and gif, 15 for snd, 20 for vid, and 5 for txt
    // and area. Area writes linktype="" where img and txt write "none".
    const DefaultCase cases[] = {
        {[] { return std::make_unique<TMImg>(nullptr); },
         "<img %Bpriority=\"10\" src=\"\" thumb=\"\" keepar=\"false\" yt=\"false\" aa=\"false\" rasterize=\"false\" "
         "onlywhenactive=\"false\" sameappdomain=\"false\" samesecdomain=\"false\" url=\"\" target=\"_blank\" "
         "linktype=\"none\" page=\"1\" email=\"\"/>"},
        {[] { return std::make_unique<TMGif>(nullptr); },
         "<gif %Bpriority=\"10\" src=\"\" thumb=\"\" cache=\"true\"/>"},
        {[] { return std::make_unique<TMSnd>(nullptr); },
         "<snd %Bpriority=\"15\" src=\"\" thumb=\"\" gui=\"res/other/videoplayer.swf\" delay=\"0\" fade=\"2000\" "
         "loop=\"true\" onlywhenactive=\"true\" restart=\"false\"/>"},
        {[] { return std::make_unique<TMVid>(nullptr); },
         "<vid %Bpriority=\"20\" src=\"\" thumb=\"\" autoplay=\"true\" delay=\"0\" fade=\"2000\" "
         "gui=\"res/other/videoplayer.swf\" guicolor=\"3425907507\" loop=\"true\" nopause=\"false\" "
         "onlywhenactive=\"false\" preview=\"\" restart=\"false\" pos_pre_=\"0\" size_pre_=\"0\"/>"},
        {[] { return std::make_unique<TMTxt>(nullptr); },
         "<txt %Bpriority=\"5\" align=\"left\" color=\"0\" content=\"\" rasterize=\"true\" selectable=\"false\" "
         "bold=\"false\" italic=\"false\" underline=\"false\" size=\"12\" font=\"Tahoma\" url=\"\" target=\"_blank\" "
         "linktype=\"none\" page=\"1\" email=\"\"/>"},
        {[] { return std::make_unique<TMArea>(nullptr); },
         "<area %Bpriority=\"5\" url=\"\" target=\"_blank\" linktype=\"\" page=\"1\" email=\"\" "
         "bgcolor=\"16777215\" alpha=\"0.2\" orgWidth=\"0\" orgHeight=\"0\"/>"},
    };
    for (const DefaultCase &c : cases) {
        // For example, "<gif %Bpriority=..." becomes "<gif left=\"0\" ... mouseenabled=\"true\"
        // priority=...".
        const QString expected = QString::fromUtf8(c.xml).replace(QStringLiteral("%B"), QString::fromUtf8(BaseAttrs));
        for (const BookWriteMode mode : {BookWriteMode::Project, BookWriteMode::Publish}) {
            // A fresh list is built for each mode, so each check sees exactly one element inside
            // the wrapper.
            TBasicVisualPageElements list(nullptr);
            list.Add(c.make());
            EXPECT_EQ(listXml(list, mode).toStdString(), "<elem>" + expected.toStdString() + "</elem>");
            // The element text for the page editor is the same single element, named by the caller.
            const auto element = c.make();
            // Given its own NodeName, the single-element string must equal the text written inside
            // the list, without the wrapper.
            EXPECT_EQ(element->SaveToXMLString(element->NodeName(), mode).toStdString(), expected.toStdString());
        }
    }
}

TEST(PageElements, TextRotationKeepsTheElementsSlotAndValue)
{
    const auto &props = TMTxt::staticProps().props();
    // TMTxt adds exactly fifteen entries to the base table, matching the fifteen attributes txt
    // writes after priority. Rotation is still at index 6, the base position shown in BaseAttrs,
    // so it has no second slot of its own.
    ASSERT_EQ(props.size(), TBasicVisualPageElement::staticProps().props().size() + 15);
    EXPECT_STREQ(props[6].name, "rotation");

    // The main window sets the rotation through the element's base class.
    TBasicVisualPageElements list(nullptr);
    auto text = std::make_unique<TMTxt>(nullptr);
    // The value is set through a base-class reference. It must still reach the saved text and
    // survive the read.
    static_cast<TBasicVisualPageElement &>(*text).rotation = 30;
    list.Add(std::move(text));
    const QString xml = listXml(list, BookWriteMode::Project);
    EXPECT_TRUE(xml.contains(QStringLiteral("rotation=\"30\""))) << xml.toStdString();

    TBasicVisualPageElements back(nullptr);
    readList(back, xml);
    ASSERT_EQ(back.Count(), 1);
    // The element read back is checked through the base pointer, and the value must still be 30.
    EXPECT_EQ(back[0]->rotation, 30);
}

// Each row holds an element factory, the source path to set, and the tag the element must be
// written under.
struct NodeNameCase
{
    std::function<std::unique_ptr<TBasicVisualPageFileElement>()> make;
    const char *src;
    const char *written;
};

// Only image elements switch to the "gif" tag, and only when the last path part ends in .gif, in
// any case and with either slash. So "pages\\anim.gif\\photo.png" and "dir.gif/photo" stay "img",
// and so does an empty source. Sound and video keep their own tags whatever the source is.
TEST(PageElements, SourceNamesTheNodeOfImagesOnly)
{
    const auto img = [] { return std::make_unique<TMImg>(nullptr); };
    const auto snd = [] { return std::make_unique<TMSnd>(nullptr); };
    const auto vid = [] { return std::make_unique<TMVid>(nullptr); };
    const NodeNameCase cases[] = {
        {img, "pages/anim.GIF", "gif"},  {img, "C:\\pics\\anim.gif", "gif"},
        {img, "pages/photo.png", "img"}, {img, "pages\\anim.gif\\photo.png", "img"},
        {img, "dir.gif/photo", "img"},   {img, "", "img"},
        {snd, "sounds/a.gif", "snd"},    {vid, "videos/a.gif", "vid"},
    };
    for (const NodeNameCase &c : cases) {
        TBasicVisualPageElements list(nullptr);
        auto element = c.make();
        element->SetSrc(QString::fromUtf8(c.src));
        list.Add(std::move(element));
        // The space after the tag makes sure the whole tag matched, not just its start.
        EXPECT_TRUE(listXml(list, BookWriteMode::Project)
                        .startsWith(QStringLiteral("<elem><%1 ").arg(QLatin1String(c.written))))
            << c.src;
    }

    // A .gif source followed by a .png source names it "img" again.
    TMImg image(nullptr);
    image.SetSrc(QStringLiteral("a.gif"));
    // The tag follows the most recent SetSrc, so it can change back and forth.
    EXPECT_EQ(image.NodeName(), QStringLiteral("gif"));
    image.SetSrc(QStringLiteral("a.png"));
    EXPECT_EQ(image.NodeName(), QStringLiteral("img"));
}

// Each element's class is chosen from its tag. Matching is case sensitive: "IMG", an unknown
// "other" and "basicvisualpageelement" all become the base class. The read replaces what the list
// held, so the earlier TMArea is gone and the count is nine.
TEST(PageElements, ListReadsEachElementAsTheClassItsNameGives)
{
    TBasicVisualPageElements list(nullptr);
    list.Add(std::make_unique<TMArea>(nullptr)); // replaced by the read
    readList(list, QStringLiteral("<elem><txt/><img/><other left=\"4\"/><snd/><vid/><gif/><area/><IMG/>"
                                  "<basicvisualpageelement/></elem>"));
    const char *const expected[] = {"TMTxt",
                                    "TMImg",
                                    "TBasicVisualPageElement",
                                    "TMSnd",
                                    "TMVid",
                                    "TMGif",
                                    "TMArea",
                                    "TBasicVisualPageElement",
                                    "TBasicVisualPageElement"};
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_STREQ(list[i]->className(), expected[i]) << i;
    // An element with an unknown tag still reads the base attributes it carries, here left="4".
    EXPECT_EQ(list[2]->left, 4);
    // Items created by the read are owned by the list that read them.
    EXPECT_EQ(list[0]->Owner, &list);

    // A base element is written under a name that reads back as the base class again.
    TBasicVisualPageElements again(nullptr);
    // The list is written and read a second time. The base element at index 2 must still come back
    // as the base class.
    readList(again, listXml(list, BookWriteMode::Project));
    EXPECT_STREQ(again[2]->className(), "TBasicVisualPageElement");
}

// Each kind's tag reads back as the class the kinds table names for it.
TEST(PageElements, EachKindsTagReadsAsItsClass)
{
    // Builds a one-element list from each row's tag and checks that the class read back is the one
    // the row names.
    for (const TElementKindNames &row : ElementKinds) {
        TBasicVisualPageElements list(nullptr);
        readList(list, QStringLiteral("<elem><%1/></elem>").arg(QLatin1String(row.tag)));
        ASSERT_EQ(list.Count(), 1) << row.name;
        EXPECT_STREQ(list[0]->className(), row.className) << row.name;
    }
}

// Both elements are written under the "gif" tag, yet they read back as different classes. The
// image also keeps its link and keepar values, and a second write matches the first.
TEST(PageElements, ImageWithGifSourceComesBackAsAnImage)
{
    TBasicVisualPageElements list(nullptr);
    auto image = std::make_unique<TMImg>(nullptr);
    image->SetSrc(QStringLiteral("pages/anim.gif"));
    image->linktype = QStringLiteral("url");
    image->url = QStringLiteral("https://example.org/");
    image->keepar = true;
    list.Add(std::move(image));
    list.Add(std::make_unique<TMGif>(nullptr));
    const QString xml = listXml(list, BookWriteMode::Project);
    ASSERT_TRUE(xml.startsWith(QStringLiteral("<elem><gif "))) << xml.toStdString();

    TBasicVisualPageElements back(nullptr);
    readList(back, xml);
    ASSERT_EQ(back.Count(), 2);
    ASSERT_STREQ(back[0]->className(), "TMImg");
    const auto *read = static_cast<const TMImg *>(back[0]);
    EXPECT_EQ(read->linktype, QStringLiteral("url"));
    EXPECT_EQ(read->url, QStringLiteral("https://example.org/"));
    EXPECT_TRUE(read->keepar);
    EXPECT_STREQ(back[1]->className(), "TMGif");
    EXPECT_EQ(listXml(back, BookWriteMode::Project), xml);
}

// An upper-case ".SWF" still counts as SWF. The flag must hold both after reading from XML and
// after Assign, and must stay false for the jpg.
TEST(PageElements, SwfImageKeepsIsSwfThroughReadAndCopy)
{
    TBasicVisualPageElements list(nullptr);
    auto movie = std::make_unique<TMImg>(nullptr);
    movie->SetSrc(QStringLiteral("pages/page1.SWF"));
    EXPECT_TRUE(movie->IsSwf());
    list.Add(std::move(movie));
    auto picture = std::make_unique<TMImg>(nullptr);
    picture->SetSrc(QStringLiteral("pages/page2.jpg"));
    EXPECT_FALSE(picture->IsSwf());
    list.Add(std::move(picture));

    TBasicVisualPageElements read(nullptr);
    readList(read, listXml(list, BookWriteMode::Project));
    TBasicVisualPageElements copy(nullptr);
    copy.Assign(list);
    for (const TBasicVisualPageElements *l : {&read, &copy}) {
        EXPECT_TRUE(static_cast<const TMImg *>(l->GetItem(0))->IsSwf());
        EXPECT_FALSE(static_cast<const TMImg *>(l->GetItem(1))->IsSwf());
    }
}

// Publish output leaves out an empty gui. Project output writes it as gui="", so reading the
// project file gives back an empty gui instead of the "res/other/videoplayer.swf" a new element
// starts with.
TEST(PageElements, EmptiedGuiSurvivesTheProjectFileOnly)
{
    TBasicVisualPageElements list(nullptr);
    auto sound = std::make_unique<TMSnd>(nullptr);
    sound->gui.clear();
    list.Add(std::move(sound));
    auto video = std::make_unique<TMVid>(nullptr);
    video->gui.clear();
    list.Add(std::move(video));

    EXPECT_FALSE(listXml(list, BookWriteMode::Publish).contains(QStringLiteral("gui=\"\"")));
    const QString project = listXml(list, BookWriteMode::Project);
    EXPECT_EQ(project.count(QStringLiteral("gui=\"\"")), 2) << project.toStdString();
    TBasicVisualPageElements back(nullptr);
    readList(back, project);
    EXPECT_TRUE(static_cast<const TMSnd *>(back[0])->gui.isEmpty());
    EXPECT_TRUE(static_cast<const TMVid *>(back[1])->gui.isEmpty());
}

// The values are chosen to stress the writing: markup characters, quotes and non-Latin text in
// content, a negative left, a fraction and 32-bit values with the top bit set. Writing the loaded
// list must give the same text as the first write.
TEST(PageElements, EveryPropertyRoundTrips)
{
    TBasicVisualPageElements list(nullptr);
    auto text = std::make_unique<TMTxt>(nullptr);
    text->content = QStringLiteral("<b>Привет, 世界</b> & \"quotes\"");
    text->color = 0xFF112233;
    text->scaleX = 0.125;
    text->left = -40;
    list.Add(std::move(text));
    auto area = std::make_unique<TMArea>(nullptr);
    area->alpha = 0.35;
    area->orgWidth = 120.5;
    area->linktype = QStringLiteral("page");
    area->page = 7;
    list.Add(std::move(area));
    auto video = std::make_unique<TMVid>(nullptr);
    video->guicolor = 0xFFFFFFFFLL;
    video->pos_pre_ = 0xFFFFFFFFu;
    list.Add(std::move(video));

    const QString first = listXml(list, BookWriteMode::Project);
    TBasicVisualPageElements back(nullptr);
    readList(back, first);
    EXPECT_EQ(listXml(back, BookWriteMode::Project), first);
    EXPECT_EQ(static_cast<const TMTxt *>(back[0])->content, QStringLiteral("<b>Привет, 世界</b> & \"quotes\""));
    EXPECT_EQ(static_cast<const TMTxt *>(back[0])->color, 0xFF112233u);
    EXPECT_DOUBLE_EQ(static_cast<const TMArea *>(back[1])->alpha, 0.35);
    EXPECT_EQ(static_cast<const TMVid *>(back[2])->pos_pre_, 0xFFFFFFFFu);
}

} // namespace
