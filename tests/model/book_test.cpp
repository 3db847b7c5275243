// The book tree: defaults, book.xml and mag.xml, the page text, page moves and the book copy.
#include "common/error.h"
#include "common/log.h"
#include "common/xml_file.h"
#include "model/book.h"
#include "model/page_order.h"

#include "test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Collects each attribute's name and value in document order, so comparing the result with a
// vector checks the values and their order together; a repeated name would show up twice.
Attributes attributesOf(pugi::xml_node node)
{
    Attributes result;
    for (pugi::xml_attribute attr : node.attributes())
        result.emplace_back(attr.name(), attr.value());
    return result;
}

// Lists the direct children's names in document order, so a test can check which wrapper elements
// a mode writes and in what sequence.
std::vector<std::string> childNames(pugi::xml_node node)
{
    std::vector<std::string> names;
    for (pugi::xml_node child : node.children())
        names.emplace_back(child.name());
    return names;
}

// Each test gets its own temporary directory, removed with the fixture, so file names such as
// book.xml can be reused across tests without clashing.
class BookFiles : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Saves book in the given mode and parses the file back into doc.
    pugi::xml_node saved(const TMBook &book, bool publish)
    {
        // The file name follows the mode, so a test that saves in both modes keeps both files on
        // disk, though the parsed tree in doc is replaced each time.
        const QString file = path(publish ? QStringLiteral("mag.xml") : QStringLiteral("book.xml"));
        publish ? book.SaveToFileForPublish(file) : book.SaveToFile(file);
        // Parsing the written file, rather than inspecting the book, makes the assertions see
        // exactly what reached the disk. Nodes returned by an earlier call point into the same doc
        // and go stale once it is loaded again.
        LoadXmlDocument(doc, file);
        return doc.document_element();
    }

    // Created with the fixture, so the directory exists before any test body runs.
    QTemporaryDir dir;
    pugi::xml_document doc;
};

// A book with every kind of content: two chapters, a spread page, all element kinds, links,
// bookmarks, changed button settings and text outside Latin-1.
void fill(TMBook &book)
{
    // Cyrillic and CJK text plus the three XML special characters make the writer escape and
    // encode as UTF-8; the round-trip test reads this exact string back.
    book.title = QStringLiteral("Книга 書 <&>");
    // zoominit and password are moved off their defaults, which the defaults test shows are left
    // out when unchanged, so here they must be written.
    book.zoominit = 0.75;
    book.password = QStringLiteral("secret");
    // Key codes and button switches are kept in the Buttons object, yet the project file carries
    // them as attributes of the book element.
    book.Buttons->keyzoomin = 107;
    book.Buttons->zoombar = false;
    book.Buttons->print = false;
    book.Buttons->search = true;
    book.background.box.alpha = 0.5;
    book.background.box.background = QStringLiteral("res/bg.jpg");
    TMBookmark *mark = book.bookmarks.Add();
    mark->title = QStringLiteral("Début");
    mark->page = 3;
    TMChapter *chapter = book.Chapters.Add();
    chapter->bgsound = QStringLiteral("music/a.mp3");
    // The first page is marked as a spread page, so its node name becomes spreadpage; later tests
    // find it at Pages[0].
    TMPage *spread = chapter->Pages.Add();
    spread->SetIsSimplePage(true);
    TMPage *page = chapter->Pages.Add();
    page->searchtxt = QStringLiteral("page two");
    // Elements are built with no owner and handed to the page's list by unique_ptr. The order
    // added fixes the indexes other tests use: img 0, txt 1, snd 2, vid 3, gif 4, area 5.
    auto image = std::make_unique<TMImg>(nullptr);
    // The .swf source is what makes the copy test's IsSwf check on elem[0] hold.
    image->SetSrc(QStringLiteral("pages/p2.swf"));
    page->elem.Add(std::move(image));
    auto text = std::make_unique<TMTxt>(nullptr);
    text->content = QStringLiteral("Ελληνικά");
    text->rotation = 15;
    page->elem.Add(std::move(text));
    page->elem.Add(std::make_unique<TMSnd>(nullptr));
    page->elem.Add(std::make_unique<TMVid>(nullptr));
    page->elem.Add(std::make_unique<TMGif>(nullptr));
    page->elem.Add(std::make_unique<TMArea>(nullptr));
    // The link and its url belong only to the project file; the publish writer drops links.
    TMLink *link = page->links.Add();
    link->x = 10;
    link->width = 50;
    link->urls.Add()->src = QStringLiteral("https://example.org/");
    // A second chapter with no pages still becomes its own chapter element in mag.xml.
    book.Chapters.Add()->fade = 500;
}

TEST_F(BookFiles, NewBookWritesTheDefaultsInDeclarationOrder)
{
    TMBook book;
    const pugi::xml_node root = saved(book, false);
    EXPECT_STREQ(root.name(), "book");

    Attributes attrs = attributesOf(root);
    // The uid differs for every new book, so it is found, checked by pattern, and then masked
    // before the fixed comparison.
    auto uid = std::find_if(attrs.begin(), attrs.end(), [](const auto &a) { return a.first == "uid"; });
    ASSERT_NE(uid, attrs.end());
    // The pattern demands braces, uppercase hex and 8-4-4-4-12 groups, giving 38 characters, the
    // length checked below.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
            .match(QString::fromStdString(uid->second))
            .hasMatch())
        << uid->second;
    // Masking in place keeps uid's position, so the whole-vector comparison still checks that it
    // comes third.
    uid->second = "*";
    // Not written at their defaults: gaaccount, zoominit, password, spinecolor, startpage.
    const Attributes expected = {
        {"version", ""},
        {"title", ""},
        {"uid", "*"},
        {"guipath", "res/other/"},
        {"lang", ""},
        {"ignoresyslang", "false"},
        {"handcursor", "false"},
        {"reflection", "false"},
        {"reflectionalpha", "0.25"},
        {"reflectionfade", "false"},
        {"reflectionoffset", "0"},
        {"pagesounds", "true"},
        {"minimode", "true"},
        {"miniwidth", "400"},
        {"miniheight", "300"},
        {"rotate", "0"},
        {"useminfixzoom", "true"},
        {"zoomminscale", "0.1"},
        {"zoommaxscale", "5"},
        {"zoomliquidscaling", "true"},
        {"zoomsteps", "1"},
        {"zoomsnap", "1,3,5"},
        {"zoomwheel", "false"},
        {"zoomdoubleclick", "false"},
        {"bggradient", "false"},
        {"dragspeed", "0.5"},
        {"dragarea", "top,middle,bottom"},
        {"dragrange", "auto"},
        {"autoMove", "false"},
        {"centercovers", "true"},
        {"ltr", "true"},
        {"zoombar", "true"},
        {"bgcolor", "13421772"},
        {"pagethickness", "0.2"},
        {"pagewidth", "0"},
        {"pageheight", "0"},
        {"marginleft", "20"},
        {"marginright", "20"},
        {"margintop", "70"},
        {"marginbottom", "75"},
        {"spinecurvature", "-0.5"},
        {"fullscreenopened", "false"},
        {"plugins", ""},
        {"pluginpath", "plugins/"},
        {"bookmarktype", "tag"},
        {"pwstart", "0"},
        {"simplepage", "false"},
        {"searchindex", ""},
        {"searchclear", "false"},
        {"printmaxpages", "30"},
        {"printthumbsperpage", "30"},
        {"printselectcurrent", "true"},
        {"printstretch", "true"},
        {"thumbloadtext", ""},
        {"thumbpath", "res/thumbnails/thumb_{{num}}.png"},
        {"thumbstatic", "true"},
        {"thumbauto", "true"},
        {"pagepreview", "true"},
        {"thumbscale", "0.2"},
        {"alwayshowthumb", "false"},
        {"keyfullscreen", "122"},
        {"keyprevpage", "37"},
        {"keynextpage", "39"},
        {"keyfirstpage", "36"},
        {"keylastpage", "35"},
        {"keyzoomin", "38"},
        {"keyzoomout", "40"},
        {"elvoextension", "swf"},
        {"foldfx", "0.5"},
        {"flagpath", "res/flags/"},
        {"slidedelay", "3"},
        {"sliderepeat", "false"},
        {"slidestart", "false"},
        {"cornerhint", "false"},
        {"maxloaded", "30"},
        {"langpath", "res/languages/"},
        {"download", ""},
        {"errorlevel", "NONE"},
    };
    // Comparing whole vectors fails on a missing, extra or reordered attribute, not just a wrong
    // value.
    EXPECT_EQ(attrs, expected);

    // In project mode every list has a wrapper element (bookmarks, Chapters) and the button
    // settings come last as a buttons child.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"background", "bookmarks", "Chapters", "buttons"}));
    // An untouched background still writes its box with anchors, an empty background and pos;
    // width, alpha and backgroundrepeat appear only when changed, as the next test shows.
    EXPECT_EQ(XmlNodeText(root.child("background")).toStdString(),
              "<background><box anchors=\"0, 0, pw, ph\" background=\"\" pos=\"0\"/></background>");
    // Empty lists still write their wrapper elements, just with no children.
    EXPECT_TRUE(root.child("bookmarks").first_child().empty());
    EXPECT_TRUE(root.child("Chapters").first_child().empty());
    // 32 hex digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(TMBook().uid.size(), 38);
    // Two books made one after the other get different uids.
    EXPECT_NE(TMBook().uid, book.uid);
}

TEST_F(BookFiles, ChangedDefaultsAreWritten)
{
    TMBook book;
    // Each of these five is one the defaults test lists as omitted at its default, so changing it
    // must make the attribute appear.
    book.zoominit = 0.25;
    book.startpage = 4;
    book.password = QStringLiteral("pw");
    book.gaaccount = QStringLiteral("UA-1");
    book.spinecolor = 0xFF0000;
    // Box attributes changed from their defaults are written between anchors and pos, in the fixed
    // order checked below.
    book.background.box.alpha = 0.5;
    book.background.box.width = 800;
    book.background.box.backgroundrepeat = true;
    const pugi::xml_node root = saved(book, false);
    for (const char *name : {"zoominit", "startpage", "password", "gaaccount", "spinecolor"})
        EXPECT_TRUE(root.attribute(name)) << name;
    EXPECT_EQ(XmlNodeText(root.child("background").child("box")).toStdString(),
              "<box anchors=\"0, 0, pw, ph\" width=\"800\" background=\"\" backgroundrepeat=\"true\" alpha=\"0.5\" "
              "pos=\"0\"/>");
}

TEST_F(BookFiles, PublishModeUnwrapsChaptersPagesAndElementsAndDropsLinks)
{
    TMBook book;
    fill(book);
    // Publish mode writes the same book to mag.xml.
    const pugi::xml_node root = saved(book, true);
    // In mag.xml the Chapters wrapper is gone, each chapter sits directly under the root, and no
    // buttons element is written.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"background", "bookmarks", "chapter", "chapter"}));
    EXPECT_EQ(childNames(root.child("bookmarks")), std::vector<std::string>{"bookmark"});
    const pugi::xml_node chapter = root.child("chapter");
    // The spread page keeps its own element name in publish output.
    EXPECT_EQ(childNames(chapter), (std::vector<std::string>{"spreadpage", "page"}));
    // Elements sit directly under the page with no elem wrapper, and the link from fill does not
    // appear.
    EXPECT_EQ(childNames(chapter.child("page")), (std::vector<std::string>{"img", "txt", "snd", "vid", "gif", "area"}));
    // turningenabled is written even though fill never sets it.
    EXPECT_STREQ(chapter.child("page").attribute("turningenabled").value(), "true");
    EXPECT_STREQ(root.attribute("zoominit").value(), "0.75");

    // An empty book still writes background and bookmarks, but no chapter elements at all.
    TMBook empty;
    const pugi::xml_node emptyRoot = saved(empty, true);
    EXPECT_EQ(childNames(emptyRoot), (std::vector<std::string>{"background", "bookmarks"}));
}

TEST_F(BookFiles, RoundTripIsByteIdenticalInBothModes)
{
    TMBook book;
    fill(book);
    // Both files come from the original book, so they serve as the reference bytes.
    book.SaveToFile(path(QStringLiteral("book1.xml")));
    book.SaveToFileForPublish(path(QStringLiteral("mag1.xml")));

    TMBook read;
    // Only the project file is read back; mag.xml is never loaded, so everything the publish
    // output needs must survive book.xml.
    read.LoadFromFile(path(QStringLiteral("book1.xml")));
    read.SaveToFile(path(QStringLiteral("book2.xml")));
    read.SaveToFileForPublish(path(QStringLiteral("mag2.xml")));

    const QByteArray project = readFileBytes(path(QStringLiteral("book1.xml")));
    // The file starts with a UTF-8 declaration, a newline and then the book element.
    EXPECT_TRUE(project.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book "))
        << project.left(60).constData();
    // Byte equality proves that every value written, including order, escaping and number format,
    // is read back unchanged.
    EXPECT_EQ(readFileBytes(path(QStringLiteral("book2.xml"))), project);
    // The publish output from the reloaded book matches the one from the original, so the project
    // file loses nothing mag.xml uses.
    EXPECT_EQ(readFileBytes(path(QStringLiteral("mag2.xml"))), readFileBytes(path(QStringLiteral("mag1.xml"))));

    EXPECT_EQ(read.title, QStringLiteral("Книга 書 <&>"));
    EXPECT_EQ(read.uid, book.uid);
    const TMPage *spread = read.Chapters[0]->Pages[0];
    EXPECT_TRUE(spread->isSimplePage());
    EXPECT_EQ(spread->NodeName(), QStringLiteral("spreadpage"));
    const TMPage *page = read.Chapters[0]->Pages[1];
    // Links survive the project file even though mag.xml drops them.
    EXPECT_EQ(page->links[0]->urls[0]->src, QStringLiteral("https://example.org/"));
    EXPECT_EQ(page->elem[1]->rotation, 15);
    // The static_cast relies on fill putting the TMTxt at index 1.
    EXPECT_EQ(static_cast<const TMTxt *>(page->elem[1])->content, QStringLiteral("Ελληνικά"));
}

TEST_F(BookFiles, KeyCodesAndButtonSwitchesLiveInTheButtonSettings)
{
    const QString file = path(QStringLiteral("keys.xml"));
    // The key code and the switch are given directly as book attributes, the way the project file
    // writes them.
    writeFileBytes(file, "<book keyzoomin=\"107\" zoombar=\"false\"/>");
    TMBook book;
    book.LoadFromFile(file);
    EXPECT_EQ(book.Buttons->keyzoomin, 107);
    EXPECT_FALSE(book.Buttons->zoombar);
    // They are written back as book attributes, not only inside the buttons element.
    const pugi::xml_node root = saved(book, false);
    EXPECT_STREQ(root.attribute("keyzoomin").value(), "107");
    EXPECT_STREQ(root.attribute("zoombar").value(), "false");

    // The other switches survive reopening too.
    book.Buttons->print = false;
    book.Buttons->search = true;
    book.Buttons->name = QStringLiteral("Mine");
    book.SaveToFile(file);
    // The saved call here replaces doc with the publish output, which carries no buttons child at
    // all.
    EXPECT_EQ(saved(book, true).child("buttons"), pugi::xml_node()) << "mag.xml does not carry them";
    TMBook reopened;
    // Reopening restores switches and the name that only the buttons element carries, along with
    // the key code.
    reopened.LoadFromFile(file);
    EXPECT_FALSE(reopened.Buttons->print);
    EXPECT_TRUE(reopened.Buttons->search);
    EXPECT_EQ(reopened.Buttons->name, QStringLiteral("Mine"));
    EXPECT_EQ(reopened.Buttons->keyzoomin, 107);

    // The book's own attribute has the last word over the buttons element.
    writeFileBytes(file,
                   "<book keyzoomout=\"99\"><buttons><keyzoomout>50</keyzoomout><toc>false</toc></buttons></book>");
    TMBook mixed;
    mixed.LoadFromFile(file);
    EXPECT_EQ(mixed.Buttons->keyzoomout, 99);
    EXPECT_FALSE(mixed.Buttons->toc);
}

TEST_F(BookFiles, EmptiedZoomSnapSurvivesTheProjectFile)
{
    TMBook book;
    // Clearing zoomsnap moves it off its default of 1,3,5 to an empty list.
    book.zoomsnap.clear();
    // The empty value is written as an empty attribute rather than left out; leaving it out would
    // bring back 1,3,5 on reload.
    EXPECT_STREQ(saved(book, false).attribute("zoomsnap").value(), "");
    // The attribute object is checked to exist, which tells an empty value apart from an absent
    // attribute.
    EXPECT_TRUE(doc.document_element().attribute("zoomsnap"));
    TMBook read;
    read.LoadFromFile(path(QStringLiteral("book.xml")));
    // An empty attribute is read as an empty list, not replaced by the default.
    EXPECT_TRUE(read.zoomsnap.isEmpty());
    // Publish mode leaves the emptied zoomsnap out entirely.
    EXPECT_FALSE(saved(book, true).attribute("zoomsnap"));
}

// A book whose project and publish texts differ in every way the mode decides: links, button
// settings, wrapped lists, an emptied zoomsnap and an emptied element gui.
void fillForBothModes(TMBook &book)
{
    fill(book);
    book.zoomsnap.clear();
    // elem[2] is the TMSnd from fill; emptying its gui gives the element text a part that differs
    // between modes.
    static_cast<TMSnd *>(book.Chapters[0]->Pages[1]->elem[2])->gui.clear();
}

// The book tree written in memory, as the file writers do.
QByteArray bookText(const TMBook &book, BookWriteMode mode)
{
    // The document is prepared the way the file writers prepare it, so the text matches their
    // output without touching the disk.
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    book.SaveToXML(doc.append_child("book"), mode);
    std::ostringstream out;
    // The pugixml default save adds the declaration and indentation, so the text can be compared
    // whole.
    doc.save(out);
    return QByteArray::fromStdString(out.str());
}

struct PublishWriteCase
{
    const char *what;
    std::function<void(const TMBook &, const QString &folder)> write;
};

TEST_F(BookFiles, WritingForPublishingLeavesTheNextProjectWriteAsBefore)
{
    TMBook book;
    fillForBothModes(book);
    // A reference to the sound element is kept so its project text can be checked again after each
    // publishing write.
    const TMBasicObject &sound = *book.Chapters[0]->Pages[1]->elem[2];
    book.SaveToFile(path(QStringLiteral("before.xml")));
    const QByteArray project = readFileBytes(path(QStringLiteral("before.xml")));
    const QString soundText = sound.SaveToXMLString(QStringLiteral("snd"), BookWriteMode::Project);
    // These guards make sure the book holds mode-dependent content; without it the loop below
    // would pass even if the modes leaked into each other.
    ASSERT_TRUE(project.contains("zoomsnap=\"\"")) << "the book has what only the project file keeps";
    ASSERT_TRUE(soundText.contains(QStringLiteral("gui=\"\"")));

    // Three publishing paths: the whole mag.xml, one page's publish text, and one element's
    // publish text.
    const PublishWriteCase cases[] = {
        {"mag.xml",
         [](const TMBook &b, const QString &folder) { b.SaveToFileForPublish(folder + QStringLiteral("/mag.xml")); }},
        {"page text", [](const TMBook &b, const QString &) { b.Chapters[0]->Pages[1]->GetPublishXML(); }},
        {"element text",
         [](const TMBook &b, const QString &) {
             b.Chapters[0]->Pages[1]->elem[2]->SaveToXMLString(QStringLiteral("snd"), BookWriteMode::Publish);
         }},
    };
    // After each publishing write, the next project write of the book and of the element must
    // match the bytes taken before, so no publishing write may leave anything behind that changes
    // project output.
    for (const PublishWriteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run in turn on the same book, so any leftover from an earlier case would also
        // show up in a later one.
        c.write(book, dir.path());
        book.SaveToFile(path(QStringLiteral("after.xml")));
        EXPECT_EQ(readFileBytes(path(QStringLiteral("after.xml"))), project);
        EXPECT_EQ(sound.SaveToXMLString(QStringLiteral("snd"), BookWriteMode::Project), soundText);
    }
}

TEST(BookWriteModes, ProjectAndPublishWritesRunningAtOnceEachGiveTheirOwnText)
{
    TMBook book;
    fillForBothModes(book);
    // Reference texts are made one after the other before any thread starts.
    const QByteArray project = bookText(book, BookWriteMode::Project);
    const QByteArray publish = bookText(book, BookWriteMode::Publish);
    // The texts must differ, or a mixed-up write could not be detected.
    ASSERT_NE(project, publish);
    // An autosave of the project while a publishing worker writes mag.xml from the same book.
    constexpr int Rounds = 40;
    std::vector<QByteArray> projectTexts(Rounds);
    std::vector<QByteArray> publishTexts(Rounds);
    // The publisher thread writes publish texts while the main thread writes project texts from
    // the same book; if the mode were kept anywhere the two share, rounds would come out with the
    // other mode's text.
    std::thread publisher([&] {
        for (QByteArray &text : publishTexts)
            text = bookText(book, BookWriteMode::Publish);
    });
    for (QByteArray &text : projectTexts)
        text = bookText(book, BookWriteMode::Project);
    // The join happens before the comparison, so every publish text is complete when it is
    // checked.
    publisher.join();
    // Every round is compared, not just the last one, since a mix-up may hit only some of them.
    for (int i = 0; i < Rounds; ++i) {
        EXPECT_EQ(projectTexts[i], project) << "round " << i;
        EXPECT_EQ(publishTexts[i], publish) << "round " << i;
    }
}

TEST_F(BookFiles, LoadKeepsWhatTheFileLacks)
{
    TMBook book;
    // These two chapters exist before loading and the file has no Chapters element, so they must
    // survive the load.
    book.Chapters.Add();
    book.Chapters.Add();
    const QString file = path(QStringLiteral("partial.xml"));
    // The root and bookmark elements have unexpected names, plus an unknown element. The title and
    // the bookmark are still read and the unknown element is skipped.
    writeFileBytes(file, "<anything title=\"t\"><bookmarks><x title=\"b\"/></bookmarks><unknown/></anything>");
    book.LoadFromFile(file);
    EXPECT_EQ(book.title, QStringLiteral("t"));
    // A list missing from the file is left as it was, not cleared.
    EXPECT_EQ(book.Chapters.Count(), 2);
    ASSERT_EQ(book.bookmarks.Count(), 1);
    EXPECT_EQ(book.bookmarks[0]->title, QStringLiteral("b"));
}

TEST_F(BookFiles, LoadErrorsAreLoggedAndRaised)
{
    // The log goes into a folder under the test directory; the checks below read log1.txt from
    // there.
    StartAppLog(path(QStringLiteral("log")));
    TMBook missing;
    EXPECT_THROW(missing.LoadFromFile(path(QStringLiteral("none.xml"))), TovexError);

    const QString malformed = path(QStringLiteral("bad.xml"));
    // The unclosed elements make the file malformed.
    writeFileBytes(malformed, "<book title=\"x\"><Chapters>");
    TMBook broken;
    EXPECT_THROW(broken.LoadFromFile(malformed), TovexError);

    const QString badValue = path(QStringLiteral("value.xml"));
    // maxloaded is not a number. title, before it in the file, is kept and the load is not rolled
    // back, while lang, after it in the file, stays empty even though lang comes before maxloaded
    // in the written order, so attributes are applied in file order up to the bad one.
    writeFileBytes(badValue, "<book title=\"before\" maxloaded=\"abc\" lang=\"after\"/>");
    TMBook partial;
    EXPECT_THROW(partial.LoadFromFile(badValue), TovexError);
    // The log is ended before its file is read.
    EndAppLog();
    EXPECT_EQ(partial.title, QStringLiteral("before"));
    EXPECT_TRUE(partial.lang.isEmpty());

    const QByteArray log = readFileBytes(path(QStringLiteral("log/log1.txt")));
    EXPECT_TRUE(log.contains("none.xml")) << log.constData();
    EXPECT_TRUE(log.contains("bad.xml")) << log.constData();
    EXPECT_TRUE(log.contains("Error on LoadXMLAttr:")) << log.constData();
    // The log names the failing property and its raw value in this exact format.
    EXPECT_TRUE(log.contains("PropName:maxloaded  PropValue:abc")) << log.constData();
}

TEST_F(BookFiles, SaveIntoAMissingFolderRaises)
{
    TMBook book;
    // Neither writer creates missing folders; both raise instead.
    EXPECT_THROW(book.SaveToFile(path(QStringLiteral("no/such/book.xml"))), TovexError);
    EXPECT_THROW(book.SaveToFileForPublish(path(QStringLiteral("no/such/mag.xml"))), TovexError);
}

TEST(BookPage, PublishXmlIsOnePageWithItsElementsAndNoLinks)
{
    // A page list with no owner is enough to produce one page's publish text.
    TMPages pages(nullptr);
    TMPage *page = pages.Add();
    // The page is marked as a spread page, yet its text below starts with a page element carrying
    // isSimplePage as an attribute.
    page->SetIsSimplePage(true);
    auto image = std::make_unique<TMImg>(nullptr);
    image->SetSrc(QStringLiteral("pages/a.jpg"));
    page->elem.Add(std::move(image));
    page->links.Add()->urls.Add()->src = QStringLiteral("x");
    const std::string xml = page->GetPublishXML().toStdString();
    // rfind with a start position of 0 can only match at the start, so this is a starts-with check
    // on the attributes, their order and the first element.
    EXPECT_EQ(xml.rfind("<page isSimplePage=\"true\" bgcolor=\"4291611852\" foldfx=\"0.5\" shadows=\"0.5\" "
                        "stiff=\"false\" turningenabled=\"true\" print=\"\" searchtxt=\"\" download=\"\" "
                        "mobilefile1=\"\" mobilefile2=\"\" pagethumb=\"\" photoviewthumb=\"\"><img ",
                        0),
              0u)
        << xml;
    // The page text keeps none of the project-only parts: links, urls, the elem wrapper or an XML
    // declaration.
    EXPECT_EQ(xml.find("<link"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<url"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<elem"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<?xml"), std::string::npos) << xml;
}

TEST(BookPage, NodeNameFollowsIsSimplePage)
{
    // A new page is a plain page; the setter switches the name both ways.
    TMPage page(nullptr);
    EXPECT_EQ(page.NodeName(), QStringLiteral("page"));
    page.SetIsSimplePage(true);
    EXPECT_EQ(page.NodeName(), QStringLiteral("spreadpage"));
    page.SetIsSimplePage(false);
    EXPECT_EQ(page.NodeName(), QStringLiteral("page"));
}

TEST(BookBookmarks, ColoursAreRandomWithinRange)
{
    TMBookmarks marks(nullptr);
    // Eight new bookmarks each get a colour no greater than 2147483646.
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(marks.Add()->color, 2147483646u);
    // Two new bookmarks getting different colours shows the colour is not a fixed default.
    EXPECT_NE(marks[0]->color, marks[1]->color);
    // A new bookmark points at page 1.
    EXPECT_EQ(marks[0]->page, 1);
}

// ---- moving pages ----

// Pages tagged with their original index in searchtxt.
std::unique_ptr<TMPages> numberedPages(int count)
{
    // Each page's searchtxt holds its starting index, so order can tell where every page ended up.
    auto pages = std::make_unique<TMPages>(nullptr);
    for (int i = 0; i < count; ++i)
        pages->Add()->searchtxt = QString::number(i);
    return pages;
}

// Reads the tags back, giving the starting index of the page at each position.
std::vector<int> order(const TMPages &pages)
{
    std::vector<int> result;
    for (int i = 0; i < pages.Count(); ++i)
        result.push_back(pages[i]->searchtxt.toInt());
    return result;
}

// The copy-insert-delete steps of the page strip's move, on plain numbers.
std::vector<int> movedByCopies(std::vector<int> list, std::vector<int> indexes, int insertIndex)
{
    std::sort(indexes.begin(), indexes.end());
    std::vector<int> copies;
    for (int index : indexes)
        copies.push_back(list[static_cast<std::size_t>(index)]);
    list.insert(list.begin() + insertIndex, copies.begin(), copies.end());
    const int moved = static_cast<int>(indexes.size());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        list.erase(list.begin() + (*it < insertIndex ? *it : *it + moved));
    return list;
}

// Indexes are given as strings, the form MovePages takes here, so a non-number can be passed too.
struct MoveCase
{
    QStringList indexes;
    int insertIndex;
    std::vector<int> expected;
};

TEST(BookPageMove, MovesAnySelection)
{
    // Example for {6,0,3} at 2: sorted to 0,3,6, the copies go in at 2, then the originals at 9, 6
    // and 0 are erased, leaving [1,0,3,6,2,4,5]. An insert index equal to the page count (7) means
    // the end.
    const MoveCase cases[] = {
        {{"5", "2"}, 0, {2, 5, 0, 1, 3, 4, 6}},
        {{"0"}, 3, {1, 2, 0, 3, 4, 5, 6}},
        {{"1", "5"}, 3, {0, 2, 1, 5, 3, 4, 6}},      // around the drop point
        {{"6", "0", "3"}, 2, {1, 0, 3, 6, 2, 4, 5}}, // non-adjacent, both sides
        {{"0", "6"}, 7, {1, 2, 3, 4, 5, 0, 6}},      // to the end
        {{"2", "3", "4"}, 3, {0, 1, 2, 3, 4, 5, 6}}, // selection holding the drop point
        {{"3"}, 3, {0, 1, 2, 3, 4, 5, 6}},
        {{"4", "4"}, 1, {0, 4, 1, 2, 3, 5, 6}}, // a repeated index counts once
        {{"6", "5", "4", "3", "2", "1", "0"}, 4, {0, 1, 2, 3, 4, 5, 6}},
        {{}, 2, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const MoveCase &c : cases) {
        auto pages = numberedPages(7);
        // A copy is passed because MovePages sorts the caller's list in place.
        QStringList indexes = c.indexes;
        pages->MovePages(indexes, c.insertIndex);
        EXPECT_EQ(order(*pages), c.expected)
            << c.indexes.join(QLatin1Char(',')).toStdString() << " -> " << c.insertIndex;
    }
}

TEST(BookPageMove, AgreesWithCopyInsertDeleteForEverySelection)
{
    const int count = 5;
    // 32 subsets of five pages, each tried at insert indexes 0 to 5: 192 moves, none with a
    // repeated index.
    for (int mask = 0; mask < (1 << count); ++mask) {
        for (int insertIndex = 0; insertIndex <= count; ++insertIndex) {
            std::vector<int> indexes;
            // Indexes are collected highest first, so MovePages receives them unsorted and has to
            // sort them itself.
            for (int i = count - 1; i >= 0; --i)
                if (mask & (1 << i))
                    indexes.push_back(i);
            auto pages = numberedPages(count);
            pages->MovePages(QList<int>(indexes.begin(), indexes.end()), insertIndex);
            // The reference works on a fresh list of tags, independent of the pages just moved.
            EXPECT_EQ(order(*pages), movedByCopies(order(*numberedPages(count)), indexes, insertIndex))
                << "mask " << mask << " insert " << insertIndex;
        }
    }
}

TEST(BookPageMove, KeepsThePagesThemselvesAndSortsTheCallersList)
{
    auto pages = numberedPages(12);
    // Page 10 is given a colour, an element and a link, so the checks can show the same object
    // moved, not a rebuilt one.
    TMPage *moved = pages->GetItem(10);
    moved->bgcolor = 0xFF123456;
    moved->elem.Add(std::make_unique<TMTxt>(nullptr));
    moved->links.Add()->x = 3;
    QStringList indexes = {QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("2")};
    pages->MovePages(indexes, 0);
    // The list is sorted by number: 9 comes before 10, where text order would put "10" before "2".
    EXPECT_EQ(indexes, (QStringList{QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10")}));
    EXPECT_EQ(order(*pages), (std::vector<int>{2, 9, 10, 0, 1, 3, 4, 5, 6, 7, 8, 11}));
    // The page object itself now sits at position 2, still owned by the same list.
    EXPECT_EQ(pages->GetItem(2), moved);
    EXPECT_EQ(moved->Owner, pages.get());
    EXPECT_EQ(moved->bgcolor, 0xFF123456);
    EXPECT_STREQ(moved->elem[0]->className(), "TMTxt");
    EXPECT_EQ(moved->links[0]->x, 3);
}

TEST(BookPageMove, BadArgumentsChangeNothing)
{
    // With 7 pages, valid indexes are 0 to 6 and insert indexes 0 to 7; each case breaks one of
    // these or has a non-numeric index.
    const std::pair<QStringList, int> cases[] = {
        {{"1", "7"}, 0}, {{"-1"}, 0}, {{"1"}, 8}, {{"1"}, -1}, {{"1", "x"}, 0},
    };
    for (const auto &[texts, insertIndex] : cases) {
        auto pages = numberedPages(7);
        QStringList indexes = texts;
        EXPECT_THROW(pages->MovePages(indexes, insertIndex), TovexError) << texts.join(QLatin1Char(',')).toStdString();
        // Even where a valid index comes first, the list stays untouched, so the arguments are
        // checked before anything moves.
        EXPECT_EQ(order(*pages), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    }
}

TEST(BookPageMove, CheckMoveRefusesWhatMovePagesRefusesAndChangesNothing)
{
    // The same range failures as MovePages, minus the non-numeric case, which QList<int> cannot
    // hold; an insert at 7, an empty selection and a selection holding the drop point pass.
    const std::pair<QList<int>, int> refused[] = {{{1, 7}, 0}, {{-1}, 0}, {{1}, 8}, {{1}, -1}};
    const std::pair<QList<int>, int> accepted[] = {{{0, 6}, 7}, {{}, 0}, {{3}, 3}};
    auto pages = numberedPages(7);
    for (const auto &[indexes, insertIndex] : refused)
        EXPECT_THROW(pages->CheckMove(indexes, insertIndex), TovexError) << insertIndex;
    for (const auto &[indexes, insertIndex] : accepted)
        EXPECT_NO_THROW(pages->CheckMove(indexes, insertIndex)) << insertIndex;
    // Checking alone never changes the order.
    EXPECT_EQ(order(*pages), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

// ---- deleting pages ----

TEST(BookPageDelete, DeletesAnySelectionAndKeepsTheOtherPagesThemselves)
{
    struct Case
    {
        QList<int> indexes;
        std::vector<int> expected;
    };
    // A repeated index deletes once, all six empty the list, and an empty selection changes
    // nothing.
    const Case cases[] = {
        {{0}, {1, 2, 3, 4, 5}},    {{2}, {0, 1, 3, 4, 5}},   {{5}, {0, 1, 2, 3, 4}},   {{4, 1}, {0, 2, 3, 5}},
        {{3, 3}, {0, 1, 2, 4, 5}}, {{0, 1, 2, 3, 4, 5}, {}}, {{}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        auto pages = numberedPages(6);
        // The surviving pages' pointers are recorded before deletion, so the check below proves
        // they are the same objects, in the same order.
        std::vector<const TMPage *> kept;
        for (int i = 0; i < pages->Count(); ++i)
            if (!c.indexes.contains(i))
                kept.push_back(pages->GetItem(i));
        pages->DeletePages(c.indexes);
        EXPECT_EQ(order(*pages), c.expected);
        for (int i = 0; i < pages->Count(); ++i)
            EXPECT_EQ(pages->GetItem(i), kept[std::size_t(i)]);
    }
}

TEST(BookPageDelete, AnIndexThatIsNoPageChangesNothing)
{
    // With six pages, 6 and -1 are no page; in {0, 6} page 0 is not deleted either, because the
    // bad index stops the whole call.
    for (const QList<int> &indexes : {QList<int>{6}, QList<int>{-1}, QList<int>{0, 6}}) {
        auto pages = numberedPages(6);
        EXPECT_THROW(pages->DeletePages(indexes), TovexError);
        EXPECT_THROW(pages->CheckIndexes(indexes), TovexError);
        EXPECT_EQ(order(*pages), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    }
}

TEST(BookPageDelete, TheCurrentPageStaysOrGivesWayToTheNextPageLeft)
{
    struct Case
    {
        int current;
        std::vector<int> deleted;
        int expected;
    };
    // Six pages.
    const Case cases[] = {
        {3, {1}, 2},    {3, {4}, 3},       {3, {3}, 3},
        {5, {5}, 4},    {3, {3, 4, 5}, 2}, {0, {0}, 0},
        {2, {0, 1}, 0}, {2, {1, 2, 3}, 1}, {0, {0, 1, 2, 3, 4, 5}, 0},
    };
    // The last argument is the page count before deletion.
    for (const Case &c : cases)
        EXPECT_EQ(PageIndexAfterDeletion(c.current, c.deleted, 6), c.expected) << "current " << c.current;
}

// ---- the book's pages ----

TEST(BookPages, CountAndAccessorsFollowTheFirstChapter)
{
    TMBook book;
    // With no chapter, the count is 0 and every accessor returns null, in both the const and
    // non-const forms.
    EXPECT_EQ(book.PageCount(), 0);
    EXPECT_EQ(book.Pages(), nullptr);
    EXPECT_EQ(book.FirstChapter(), nullptr);
    EXPECT_EQ(std::as_const(book).Pages(), nullptr);

    // The first call creates the chapter; the second returns the same one without adding another.
    TMChapter &first = book.EnsureFirstChapter();
    EXPECT_EQ(book.Chapters.Count(), 1);
    EXPECT_EQ(&book.EnsureFirstChapter(), &first);
    EXPECT_EQ(book.PageCount(), 0);
    ASSERT_EQ(book.Pages(), &first.Pages);

    first.Pages.Add()->searchtxt = QStringLiteral("a");
    first.Pages.Add()->searchtxt = QStringLiteral("b");
    // Pages of later chapters are not the book's pages.
    book.Chapters.Add()->Pages.Add();
    EXPECT_EQ(book.PageCount(), 2);
    EXPECT_EQ(book.Page(1)->searchtxt, QStringLiteral("b"));
    EXPECT_EQ(std::as_const(book).FirstChapter(), &first);
}

// ---- the limits a book read from a file may reach ----

// A book at every limit at once, each element of the kind that writes the most attributes, with
// file names and texts as long as an edited book has, is written within what the program reads
// back: book.xml loads again, whole.
TEST_F(BookFiles, ABookAtEveryLimitIsWrittenWithinWhatIsReadBack)
{
    // One factory per element kind, so each kind can be built fresh to measure and then to fill
    // the book.
    const std::function<std::unique_ptr<TBasicVisualPageElement>()> kinds[] = {
        [] { return std::make_unique<TMTxt>(nullptr); }, [] { return std::make_unique<TMImg>(nullptr); },
        [] { return std::make_unique<TMGif>(nullptr); }, [] { return std::make_unique<TMSnd>(nullptr); },
        [] { return std::make_unique<TMVid>(nullptr); }, [] { return std::make_unique<TMArea>(nullptr); }};
    // Counting '=' in an element's project text gives the number of attributes it writes at its
    // defaults.
    const auto attributes = [](const TBasicVisualPageElement &element) {
        return element.SaveToXMLString(QStringLiteral("e"), BookWriteMode::Project).count(QLatin1Char('='));
    };
    // Strict greater-than keeps the earliest kind when two write the same number.
    const auto *largest = &kinds[0];
    for (const auto &kind : kinds)
        if (attributes(*kind()) > attributes(*(*largest)()))
            largest = &kind;
    const QString name = QStringLiteral("res/pages/page_{0F8FAD5B-D9CB-469F-A165-70867728950E}_%1.jpg");

    TMBook book;
    // MaxBookChapters chapters, each given a sound file name.
    for (qsizetype c = 0; c < MaxBookChapters; ++c)
        book.Chapters.Add()->bgsound = QStringLiteral("res/sounds/chapter_%1.mp3").arg(c);
    qsizetype parts = 0;
    for (qsizetype p = 0; p < MaxBookPages; ++p) {
        // Pages are dealt to the chapters in turn, so each chapter gets an even share.
        TMPage *page = book.Chapters[int(p % MaxBookChapters)]->Pages.Add();
        // print and searchtxt both get the long file name.
        page->print = page->searchtxt = name.arg(p);
        page->pagethumb = QStringLiteral("res/thumbnails/thumb_%1.png").arg(p);
        // The parts still to place are split over the pages still to fill, rounding down; the last
        // page's divisor is 1, so it takes the rest. Example: 10 parts over 4 pages gives 2, 2, 3,
        // 3, which adds up to 10.
        const qsizetype share = (MaxBookPageParts - parts) / (MaxBookPages - p);
        for (qsizetype e = 0; e < share; ++e) {
            std::unique_ptr<TBasicVisualPageElement> element = (*largest)();
            // Only elements that have a file get a source; only text elements get content.
            if (auto *file = dynamic_cast<TBasicVisualPageFileElement *>(element.get()))
                file->SetSrc(name.arg(p));
            if (auto *text = dynamic_cast<TMTxt *>(element.get()))
                text->content = QStringLiteral("<p>Text %1 of page %2 as the page editor sets it.</p>").arg(e).arg(p);
            page->elem.Add(std::move(element));
        }
        parts += share;
    }
    ASSERT_EQ(parts, MaxBookPageParts);
    for (qsizetype b = 0; b < MaxBookBookmarks; ++b)
        book.bookmarks.Add()->title = QStringLiteral("Bookmark %1 of a catalogue's contents").arg(b);

    const QString file = path(QStringLiteral("book.xml"));
    // The project file is written and then loaded again; the load has to succeed and give back
    // every count at its limit.
    book.SaveToFile(file);
    TMBook read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.Chapters.Count(), MaxBookChapters);
    EXPECT_EQ(read.bookmarks.Count(), MaxBookBookmarks);
    // CountSize reports pages and page parts over the whole book, across all chapters.
    EXPECT_EQ(read.CountSize().pages, MaxBookPages);
    EXPECT_EQ(read.CountSize().parts, MaxBookPageParts);
}

// ---- copying a book ----

TEST_F(BookFiles, CopyBookIsADeepCopy)
{
    TMBook source;
    fill(source);
    TMBook dest;
    // dest starts with its own chapter and a changed switch, so the checks show the copy replaced
    // them.
    dest.Chapters.Add()->Pages.Add();
    dest.Buttons->play = false;
    // The copy replaces dest's whole tree with a copy of source's.
    CopyBook(source, dest);

    source.SaveToFile(path(QStringLiteral("source.xml")));
    dest.SaveToFile(path(QStringLiteral("dest.xml")));
    // Identical files, uid included, show every value was copied.
    EXPECT_EQ(readFileBytes(path(QStringLiteral("dest.xml"))), readFileBytes(path(QStringLiteral("source.xml"))));
    EXPECT_EQ(dest.uid, source.uid);
    EXPECT_FALSE(dest.Buttons->print);
    // play comes back true from the source, so the button settings were copied over dest's own.
    EXPECT_TRUE(dest.Buttons->play);
    EXPECT_NE(dest.Buttons.get(), source.Buttons.get());

    const TMPage *copied = dest.Chapters[0]->Pages[1];
    EXPECT_NE(copied, source.Chapters[0]->Pages[1]);
    // The copied page is owned by dest's page list, not by source's.
    EXPECT_EQ(copied->Owner, &dest.Chapters[0]->Pages);
    EXPECT_TRUE(dest.Chapters[0]->Pages[0]->isSimplePage());
    EXPECT_STREQ(copied->elem[4]->className(), "TMGif");
    // Element kinds and the image's .swf source carry over in the copy.
    EXPECT_TRUE(static_cast<const TMImg *>(copied->elem[0])->IsSwf());

    // Changing the source afterwards leaves the copy alone.
    source.Chapters[0]->Pages[1]->links[0]->urls[0]->src = QStringLiteral("changed");
    source.Buttons->keyzoomin = 1;
    // Deleting the source's first chapter frees it, yet the copied page stays readable below, so
    // the copy shares no objects with the source.
    source.Chapters.Delete(0);
    EXPECT_EQ(dest.Chapters.Count(), 2);
    EXPECT_EQ(copied->links[0]->urls[0]->src, QStringLiteral("https://example.org/"));
    EXPECT_EQ(dest.Buttons->keyzoomin, 107);
}

// Taking a book moves its tree: the result is written exactly as the source was, the pages are
// the source's own objects under their new owners, and the source keeps nothing of its lists.
TEST_F(BookFiles, TakeMovesTheWholeBook)
{
    TMBook source;
    fill(source);
    // The source is saved before Take, because afterwards its lists are empty.
    source.SaveToFile(path(QStringLiteral("source.xml")));
    const TMPage *page = source.Chapters[0]->Pages[1];
    const TMChapter *chapter = source.Chapters[0];
    TMBook dest;
    dest.Chapters.Add()->Pages.Add();
    dest.Buttons->play = false;
    // Take moves chapters and bookmarks and replaces dest's own chapter and switch setting.
    dest.Take(source);

    dest.SaveToFile(path(QStringLiteral("dest.xml")));
    EXPECT_EQ(readFileBytes(path(QStringLiteral("dest.xml"))), readFileBytes(path(QStringLiteral("source.xml"))));
    // The source's button settings replace dest's, while the two books keep separate Buttons
    // objects.
    EXPECT_TRUE(dest.Buttons->play);
    EXPECT_NE(dest.Buttons.get(), source.Buttons.get());
    ASSERT_EQ(dest.Chapters.Count(), 2);
    // The chapter and page are the source's own objects, now owned by dest's lists.
    EXPECT_EQ(dest.Chapters[0], chapter);
    EXPECT_EQ(chapter->Owner, &dest.Chapters);
    EXPECT_EQ(dest.Chapters[0]->Pages[1], page);
    EXPECT_EQ(page->Owner, &dest.Chapters[0]->Pages);
    ASSERT_GT(dest.bookmarks.Count(), 0);
    EXPECT_EQ(dest.bookmarks[0]->Owner, &dest.bookmarks);
    // The source is left with no chapters and no bookmarks.
    EXPECT_EQ(source.Chapters.Count(), 0);
    EXPECT_EQ(source.bookmarks.Count(), 0);
}

} // namespace
