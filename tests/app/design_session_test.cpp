/*
 * Tests TDesignSession, which keeps a page's element list, an index for the current element and a
 * movie control in step. RecordingFlash stands in for the control: it keeps each request as invoke
 * XML and can be told to fail. The Bridge fixture builds a list with the page picture at place 0
 * and user elements at places 1 to 3. Each test sets the index, makes one call, and then compares
 * the element order, the new index, the signals emitted and the requests recorded. Index 0 means
 * nothing is current, and a failure surfaces as TovexError.
 */
#include "app/flash/design_session.h"

#include "app/flash/flash_call_target.h"
#include "app/main/design_view.h"
#include "common/error.h"
#include "model/book.h"
#include "model/book_object.h"
#include "model/page_elements.h"
#include "recording_flash.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString invoke(const QString &name, const QString &arguments)
{
    return QStringLiteral("<invoke name=\"%1\" returntype=\"xml\"><arguments>%2</arguments></invoke>")
        .arg(name, arguments);
}

// Negative values pass through unchanged, so SendMouseDown(5, -7) is matched by
// <number>-7</number>.
QString number(int value)
{
    return QStringLiteral("<number>%1</number>").arg(value);
}

// The element XML as it travels inside a <string> argument.
QString string(QString text)
{
    // The ampersand is replaced first so the & inside the &lt; and &gt; added after it is not
    // escaped again, e.g. "a&b<" becomes "a&amp;b&lt;". Quotes are kept, which matches the
    // src="a&amp;b" expected from LoadPage.
    return QStringLiteral("<string>") +
           text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
               .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
               .replace(QLatin1Char('>'), QStringLiteral("&gt;")) +
           QStringLiteral("</string>");
}

// A page whose element list holds the page picture and three of the user's elements.
class Bridge : public ::testing::Test
{
protected:
    // The append order fixes the places every test relies on: picture 0, a 1, b 2, c 3. The
    // session is bound to the recorder and the list before each test, and its index is left at 0.
    void SetUp() override
    {
        picture = append<TMImg>(elements);
        picture->width = 600;
        picture->height = 800;
        a = append<TMTxt>(elements);
        b = append<TMImg>(elements);
        c = append<TMArea>(elements);
        session.SetFlash(&flash);
        session.SetElements(&elements);
    }

    // Takes a snapshot of the element pointers in list order, so moves and removes are checked by
    // identity rather than by content.
    QList<const TBasicVisualPageElement *> order() const
    {
        QList<const TBasicVisualPageElement *> items;
        for (int i = 0; i < elements.Count(); ++i)
            items << elements.GetItem(i);
        return items;
    }

    TBasicVisualPageElements elements{nullptr};
    TMImg *picture = nullptr;
    TMTxt *a = nullptr;
    TMImg *b = nullptr;
    TMArea *c = nullptr;
    // Members are destroyed in reverse order, so the session, which points at the recorder and the
    // list, goes before both.
    RecordingFlash flash;
    TDesignSession session;
};

// A default session has no control, no list, index 0 and no current element.
TEST(DesignSession, StartsWithNothing)
{
    TDesignSession session;
    EXPECT_EQ(session.Flash(), nullptr);
    EXPECT_EQ(session.Elements(), nullptr);
    EXPECT_EQ(session.Index(), 0);
    EXPECT_EQ(session.CurrentElement(), nullptr);
}

// Each signal of the session as it arrives, with the current element the receivers then read.
class SignalLog
{
public:
    // Each handler logs the signal name with session.Index() read at emit time. This shows whether
    // the index was already updated when the receivers ran.
    explicit SignalLog(const TDesignSession &session)
    {
        const auto record = [this, &session](const QString &name) {
            lines << QStringLiteral("%1 (current %2)").arg(name).arg(session.Index());
        };
        // m_context is the context object, so all four connections end when the log is destroyed
        // and nothing writes into a log that is gone.
        QObject::connect(&session, &TDesignSession::ModelChanged, &m_context,
                         [record] { record(QStringLiteral("ModelChanged")); });
        QObject::connect(&session, &TDesignSession::ElementsChanged, &m_context,
                         [record] { record(QStringLiteral("ElementsChanged")); });
        QObject::connect(&session, &TDesignSession::ElementChosen, &m_context,
                         [record](int index) { record(QStringLiteral("ElementChosen %1").arg(index)); });
        QObject::connect(&session, &TDesignSession::ElementPlaced, &m_context,
                         [record](int index) { record(QStringLiteral("ElementPlaced %1").arg(index)); });
    }

    QStringList lines;

private:
    QObject m_context;
};

// indexBefore is applied before the log connects, so that SetIndex never shows up in emitted. The
// what text is a label only, because test names come from the case number.
struct SignalCase
{
    const char *what;
    int indexBefore;
    std::function<void(TDesignSession &)> act;
    QStringList emitted;
};

class TellsTheWindows : public Bridge, public ::testing::WithParamInterface<SignalCase>
{
};

// The log is built after SetIndex and before act, so it holds just the signals of the action.
TEST_P(TellsTheWindows, WithTheSignalsOfEachChange)
{
    const SignalCase &t = GetParam();
    session.SetIndex(t.indexBefore);
    const SignalLog log(session);
    t.act(session);
    EXPECT_EQ(log.lines, t.emitted);
}

// Sets only index and left. The rest of the change keeps its default values.
TElementChange placeOf(int index)
{
    TElementChange change;
    change.index = index;
    change.left = 12;
    return change;
}

// With 4 elements, an add puts the new one at place 4 and makes it current before ModelChanged. A
// remove resets the index to 0 before signalling, and a place sets the index before ElementPlaced.
// Placing the picture (0) or past the end (4) emits nothing. A move the movie fails still emits
// both signals before throwing. A move touching place 0 throws with no signal.
INSTANTIATE_TEST_SUITE_P(
    DesignSession, TellsTheWindows,
    ::testing::Values(
        SignalCase{"add",
                   0,
                   [](TDesignSession &s) { s.AddText(1, 2, 3, 4); },
                   {QStringLiteral("ModelChanged (current 4)"), QStringLiteral("ElementsChanged (current 4)")}},
        SignalCase{"move",
                   1,
                   [](TDesignSession &s) { s.MoveElement(1, 3); },
                   {QStringLiteral("ModelChanged (current 3)"), QStringLiteral("ElementsChanged (current 3)")}},
        SignalCase{
            "edit", 2, [](TDesignSession &s) { s.SendElemChanged(); }, {QStringLiteral("ModelChanged (current 2)")}},
        SignalCase{"edit without current", 0, [](TDesignSession &s) { s.SendElemChanged(); }, {}},
        // The windows learn of a delete with nothing current any more.
        SignalCase{"remove",
                   2,
                   [](TDesignSession &s) { s.RemoveElement(); },
                   {QStringLiteral("ModelChanged (current 0)"), QStringLiteral("ElementsChanged (current 0)")}},
        SignalCase{"remove without current", 0, [](TDesignSession &s) { s.RemoveElement(); }, {}},
        SignalCase{"choose",
                   1,
                   [](TDesignSession &s) { s.ChooseElement(3); },
                   {QStringLiteral("ElementChosen 3 (current 3)")}},
        SignalCase{"choose none",
                   2,
                   [](TDesignSession &s) { s.ChooseElement(0); },
                   {QStringLiteral("ElementChosen 0 (current 0)")}},
        SignalCase{"place",
                   1,
                   [](TDesignSession &s) { s.PlaceElement(placeOf(2)); },
                   {QStringLiteral("ElementPlaced 2 (current 2)"), QStringLiteral("ModelChanged (current 2)")}},
        SignalCase{"place the page picture", 1, [](TDesignSession &s) { s.PlaceElement(placeOf(0)); }, {}},
        SignalCase{"place outside the list", 1, [](TDesignSession &s) { s.PlaceElement(placeOf(4)); }, {}},
        SignalCase{"open a page",
                   2,
                   [](TDesignSession &s) { s.OpenPage(s.Elements(), s.Flash()); },
                   {QStringLiteral("ElementsChanged (current 0)"), QStringLiteral("ElementChosen 0 (current 0)")}},
        SignalCase{"setters and closing",
                   2,
                   [](TDesignSession &s) {
                       // Neither these setters nor ClosePage emit any signal.
                       s.SetIndex(1);
                       s.SetFlash(nullptr);
                       s.SetElements(s.Elements());
                       s.ClosePage();
                   },
                   {}},
        SignalCase{"move outside the user's elements",
                   1,
                   [](TDesignSession &s) { EXPECT_THROW(s.MoveElement(0, 2), TovexError); },
                   {}},
        SignalCase{"move, the movie failing",
                   1,
                   [](TDesignSession &s) {
                       // Flash() is cast back to the recorder so its failure switch can be turned
                       // on for this one case.
                       static_cast<RecordingFlash *>(s.Flash())->fail = true;
                       EXPECT_THROW(s.MoveElement(1, 2), TovexError);
                   },
                   {QStringLiteral("ModelChanged (current 2)"), QStringLiteral("ElementsChanged (current 2)")}}),
    [](const auto &info) { return std::to_string(info.index); });

// Place 0 is the page picture and gives null, as do places past the end or below zero. Without a
// list, no index gives an element.
TEST_F(Bridge, CurrentElementIsTheUsersElementAtIndex)
{
    const std::pair<int, const TBasicVisualPageElement *> cases[] = {
        {0, nullptr}, {1, a}, {3, c}, {4, nullptr}, {-1, nullptr}};
    for (const auto &[index, element] : cases) {
        session.SetIndex(index);
        EXPECT_EQ(session.CurrentElement(), element) << index;
    }
    session.SetElements(nullptr);
    session.SetIndex(1);
    EXPECT_EQ(session.CurrentElement(), nullptr);
}

TEST_F(Bridge, PlaceStoresWhatTheMovieReportsAndMakesTheElementCurrent)
{
    // The fields are in the order index, left, top, width, height, scaleX, scaleY, rotation, as
    // the comparison below reads them back from b at place 2. The negative top is stored as given.
    const TElementChange change{2, 11, -12, 130, 140, 1.5, 0.25, 90};
    session.PlaceElement(change);
    EXPECT_EQ(session.Index(), 2);
    // All seven values are gathered into one vector of doubles, so a single assertion reports
    // every field that differs.
    EXPECT_EQ((std::vector<double>{double(b->left), double(b->top), double(b->width), double(b->height), b->scaleX,
                                   b->scaleY, double(b->rotation)}),
              (std::vector<double>{11, -12, 130, 140, 1.5, 0.25, 90}));
    EXPECT_TRUE(flash.requests.isEmpty()) << "the movie made the change itself";
}

// OpenPage swaps in the new list and control and resets the index to 0. ClosePage then clears both
// and resets the index again.
TEST_F(Bridge, OpeningAPageForgetsTheElementAndClosingForgetsThePage)
{
    TBasicVisualPageElements other(nullptr);
    RecordingFlash otherFlash;
    session.SetIndex(2);
    session.OpenPage(&other, &otherFlash);
    EXPECT_EQ(session.Elements(), &other);
    EXPECT_EQ(session.Flash(), &otherFlash);
    EXPECT_EQ(session.Index(), 0);
    session.SetIndex(1);
    session.ClosePage();
    EXPECT_EQ(session.Elements(), nullptr);
    EXPECT_EQ(session.Flash(), nullptr);
    EXPECT_EQ(session.Index(), 0);
}

// add is a member pointer taking x, y, width and height. className is the runtime class expected,
// and function is the movie function named in the request.
struct AddCase
{
    const char *what;
    void (TDesignSession::*add)(int, int, int, int);
    const char *className;
    QString function;
    QString xml; // the new element's XML, placed at 10, 20 and 300 x 40
};

class AddsElement : public Bridge, public ::testing::WithParamInterface<AddCase>
{
};

// The fixture holds 4 elements, so the new one lands at place 4, is owned by the list, becomes
// current, and its XML goes out as one escaped string argument.
TEST_P(AddsElement, AppendsMakesCurrentAndSendsItsXml)
{
    const AddCase &t = GetParam();
    (session.*t.add)(10, 20, 300, 40);
    ASSERT_EQ(elements.Count(), 5);
    const TBasicVisualPageElement *added = elements.GetItem(4);
    EXPECT_STREQ(added->className(), t.className);
    EXPECT_EQ(added->Owner, &elements);
    EXPECT_EQ(session.Index(), 4);
    EXPECT_EQ(flash.requests, QStringList{invoke(t.function, string(t.xml))});
}

// The expected publish XML of a new text element at 10, 20 and 300 x 40. The link case shares it,
// so AddLink yields the same text element as AddText here.
const QString kTxt = QStringLiteral(
    "<txt left=\"10\" top=\"20\" width=\"300\" height=\"40\" orgwd=\"0\" orght=\"0\" rotation=\"0\" scaleX=\"1\" "
    "scaleY=\"1\" mouseenabled=\"true\" priority=\"5\" align=\"left\" color=\"0\" content=\"\" rasterize=\"true\" "
    "selectable=\"false\" bold=\"false\" italic=\"false\" underline=\"false\" size=\"12\" font=\"Tahoma\" url=\"\" "
    "target=\"_blank\" linktype=\"none\" page=\"1\" email=\"\"/>");
// %1 and %2 fill orgwd and orght, %3 fills yt and %4 fills onlywhenactive. Image and swf take
// their size as original size, the video service case keeps 0, 0 with yt true, and swf alone sets
// onlywhenactive true.
const QString kImgHead = QStringLiteral(
    "<img left=\"10\" top=\"20\" width=\"300\" height=\"40\" orgwd=\"%1\" orght=\"%2\" rotation=\"0\" scaleX=\"1\" "
    "scaleY=\"1\" mouseenabled=\"true\" priority=\"10\" src=\"\" thumb=\"\" keepar=\"false\" yt=\"%3\" aa=\"false\" "
    "rasterize=\"false\" onlywhenactive=\"%4\" sameappdomain=\"false\" samesecdomain=\"false\" url=\"\" "
    "target=\"_blank\" linktype=\"none\" page=\"1\" email=\"\"/>");

// Video also takes its size as orgwd and orght while sound keeps 0, and the hot spot repeats its
// size in orgWidth and orgHeight.
INSTANTIATE_TEST_SUITE_P(
    DesignSession, AddsElement,
    ::testing::Values(
        AddCase{"text", &TDesignSession::AddText, "TMTxt", QStringLiteral("addTextElem"), kTxt},
        AddCase{"link", &TDesignSession::AddLink, "TMTxt", QStringLiteral("addTextElem"), kTxt},
        AddCase{"image", &TDesignSession::AddImage, "TMImg", QStringLiteral("addImgElem"),
                kImgHead.arg(QStringLiteral("300"), QStringLiteral("40"), QStringLiteral("false"),
                             QStringLiteral("false"))},
        AddCase{
            "swf", &TDesignSession::AddSwf, "TMImg", QStringLiteral("addImgElem"),
            kImgHead.arg(QStringLiteral("300"), QStringLiteral("40"), QStringLiteral("false"), QStringLiteral("true"))},
        AddCase{
            "video service", &TDesignSession::AddYouTube, "TMImg", QStringLiteral("addImgElem"),
            kImgHead.arg(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("true"), QStringLiteral("false"))},
        AddCase{
            "sound", &TDesignSession::AddSound, "TMSnd", QStringLiteral("addSndElem"),
            QStringLiteral("<snd left=\"10\" top=\"20\" width=\"300\" height=\"40\" orgwd=\"0\" orght=\"0\" "
                           "rotation=\"0\" scaleX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"15\" src=\"\" "
                           "thumb=\"\" gui=\"res/other/videoplayer.swf\" delay=\"0\" fade=\"2000\" loop=\"true\" "
                           "onlywhenactive=\"true\" restart=\"false\"/>")},
        AddCase{
            "video", &TDesignSession::AddVideo, "TMVid", QStringLiteral("addVidElem"),
            QStringLiteral("<vid left=\"10\" top=\"20\" width=\"300\" height=\"40\" orgwd=\"300\" orght=\"40\" "
                           "rotation=\"0\" scaleX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"20\" src=\"\" "
                           "thumb=\"\" autoplay=\"true\" delay=\"0\" fade=\"2000\" gui=\"res/other/videoplayer.swf\" "
                           "guicolor=\"3425907507\" loop=\"true\" nopause=\"false\" onlywhenactive=\"false\" "
                           "preview=\"\" restart=\"false\" pos_pre_=\"0\" size_pre_=\"0\"/>")},
        AddCase{
            "hot spot", &TDesignSession::AddHotSpot, "TMArea", QStringLiteral("addAreaElem"),
            QStringLiteral("<area left=\"10\" top=\"20\" width=\"300\" height=\"40\" orgwd=\"0\" orght=\"0\" "
                           "rotation=\"0\" scaleX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"5\" url=\"\" "
                           "target=\"_blank\" linktype=\"\" page=\"1\" email=\"\" bgcolor=\"16777215\" alpha=\"0.2\" "
                           "orgWidth=\"300\" orgHeight=\"40\"/>")}),
    [](const auto &info) { return std::to_string(info.index); });

// The swf add comes first at place 4, so requests[0] is its XML. The swf flag is set on the
// element but never written out.
TEST_F(Bridge, SwfIsMarkedButNotWrittenAndImageIsNot)
{
    session.AddSwf(0, 0, 50, 60);
    session.AddImage(0, 0, 50, 60);
    EXPECT_TRUE(static_cast<TMImg *>(elements.GetItem(4))->IsSwf());
    EXPECT_FALSE(static_cast<TMImg *>(elements.GetItem(5))->IsSwf());
    EXPECT_FALSE(flash.requests[0].contains(QStringLiteral("IsSwf"), Qt::CaseInsensitive));
}

// The size given to AddHotSpot becomes the original size, here 123 x 45.
TEST_F(Bridge, HotSpotKeepsItsSizeAsOriginalSize)
{
    session.AddHotSpot(1, 2, 123, 45);
    const auto *area = static_cast<TMArea *>(elements.GetItem(4));
    EXPECT_EQ(area->orgWidth, 123.0);
    EXPECT_EQ(area->orgHeight, 45.0);
}

// A failing control throws only after the element is appended and made current, so the list keeps
// 5 elements with index 4.
TEST_F(Bridge, FailingAddKeepsTheNewElementAndReportsTheFailure)
{
    flash.fail = true;
    EXPECT_THROW(session.AddText(0, 0, 10, 10), TovexError);
    EXPECT_EQ(elements.Count(), 5);
    EXPECT_EQ(session.Index(), 4);
}

// Without a control, the add throws before appending. Without a list, it throws with no request
// sent to the control.
TEST_F(Bridge, AddWithoutControlOrListChangesNothing)
{
    session.SetFlash(nullptr);
    EXPECT_THROW(session.AddImage(0, 0, 10, 10), TovexError);
    EXPECT_EQ(elements.Count(), 4);
    TDesignSession unbound;
    unbound.SetFlash(&flash);
    EXPECT_THROW(unbound.AddSound(0, 0, 10, 10), TovexError);
    EXPECT_TRUE(flash.requests.isEmpty());
}

// A book that saves must open again, so no add takes it past the parts a book read from a file may
// hold; one part fewer leaves room for one more.
TEST(DesignSession, AddIsRefusedWhenTheBookHoldsTheMostPartsItMay)
{
    // A book with one page holding only the page picture. Link urls are then added until
    // CountSize() reports exactly MaxBookPageParts.
    TMBook book;
    TMPage &page = *book.EnsureFirstChapter().Pages.Add();
    append<TMImg>(page.elem);
    TMLink &link = *page.links.Add();
    for (qsizetype u = 3; u <= MaxBookPageParts; ++u)
        link.urls.Add();
    ASSERT_EQ(book.CountSize().parts, MaxBookPageParts);

    RecordingFlash flash;
    TDesignSession session;
    // The third argument hands the session the book whose parts it counts before each add.
    session.OpenPage(&page.elem, &flash, &book);
    int changes = 0;
    QObject::connect(&session, &TDesignSession::ModelChanged, [&] { ++changes; });
    for (const auto add : {&TDesignSession::AddText, &TDesignSession::AddLink, &TDesignSession::AddImage,
                           &TDesignSession::AddSwf, &TDesignSession::AddYouTube, &TDesignSession::AddSound,
                           &TDesignSession::AddVideo, &TDesignSession::AddHotSpot}) {
        // Every add kind must throw, and its message must name the limit.
        try {
            (session.*add)(1, 2, 30, 40);
            ADD_FAILURE() << "an add went past the limit";
        } catch (const TovexError &error) {
            EXPECT_TRUE(error.message().contains(QString::number(MaxBookPageParts))) << error.message().toStdString();
        }
    }
    // A refused add leaves the list, the index, the signals and the requests untouched.
    EXPECT_EQ(page.elem.Count(), 1);
    EXPECT_EQ(session.Index(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(flash.requests.isEmpty());

    // Deleting one url frees one part, which the text element then takes, bringing the count back
    // to the limit.
    link.urls.Delete(0);
    session.AddText(1, 2, 30, 40);
    EXPECT_EQ(page.elem.Count(), 2);
    EXPECT_EQ(book.CountSize().parts, MaxBookPageParts);
}

// Mouse coordinates go out as two numbers. LoadPage sends the escaped page XML, the folder and the
// width and height, and neither call changes the list.
TEST_F(Bridge, SendsMouseDownAndPage)
{
    session.SendMouseDown(5, -7);
    session.LoadPage(QStringLiteral("<page><img src=\"a&b\"/></page>"), QStringLiteral("/opt/tovex/"), 600, 800);
    EXPECT_EQ(
        flash.requests,
        (QStringList{invoke(QStringLiteral("onMouseDown"), number(5) + number(-7)),
                     invoke(QStringLiteral("loadPDFPage"),
                            QStringLiteral("<string>&lt;page&gt;&lt;img src=\"a&amp;b\"/&gt;&lt;/page&gt;</string>"
                                           "<string>/opt/tovex/</string><number>600</number><number>800</number>"))}));
    EXPECT_EQ(elements.Count(), 4);
}

// from and to are places in the list. order lists old places in their new order, and indexAfter is
// where the current element ended up.
struct MoveCase
{
    int from;
    int to;
    int indexBefore;
    int indexAfter;         // the current element followed to its new place
    std::vector<int> order; // old places in their new order
};

class MovesElement : public Bridge, public ::testing::WithParamInterface<MoveCase>
{
};

// The expected order is rebuilt from the snapshot, so each element is checked by identity.
TEST_P(MovesElement, ChangesTheLayerAndKeepsTheCurrentElement)
{
    const MoveCase &t = GetParam();
    const auto before = order();
    session.SetIndex(t.indexBefore);
    session.MoveElement(t.from, t.to);
    QList<const TBasicVisualPageElement *> expected;
    for (int place : t.order)
        expected << before[place];
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(session.Index(), t.indexAfter);
    EXPECT_EQ(flash.requests, QStringList{invoke(QStringLiteral("moveElem"), number(t.from) + number(t.to))});
}

// Moving 1 to 3 shifts places 2 and 3 down by one, so a current element at 2 ends at 1. Moving 3
// to 1 shifts a current 1 up to 2. A move onto the same place still sends a request, and an index
// of 0 or 4 stays as it was.
INSTANTIATE_TEST_SUITE_P(DesignSession, MovesElement,
                         ::testing::Values(MoveCase{1, 3, 1, 3, {0, 2, 3, 1}}, // the moved one is current
                                           MoveCase{3, 1, 3, 1, {0, 3, 1, 2}},
                                           MoveCase{1, 3, 2, 1, {0, 2, 3, 1}}, // one it passed is current
                                           MoveCase{3, 1, 1, 2, {0, 3, 1, 2}},
                                           MoveCase{1, 2, 3, 3, {0, 2, 1, 3}}, // one not touched
                                           MoveCase{2, 2, 2, 2, {0, 1, 2, 3}},
                                           MoveCase{1, 3, 0, 0, {0, 2, 3, 1}},  // none current
                                           MoveCase{1, 3, 4, 4, {0, 2, 3, 1}}), // outside the list
                         [](const auto &info) { return std::to_string(info.index); });

// Moves touching the picture, past the end or below zero throw, leave the order unchanged and send
// nothing.
TEST_F(Bridge, MoveOutsideTheUsersElementsChangesNothing)
{
    const auto before = order();
    for (const auto &[from, to] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{1, 4}, std::pair{-1, 1}}) {
        EXPECT_THROW(session.MoveElement(from, to), TovexError) << from << " -> " << to;
        EXPECT_EQ(order(), before);
    }
    EXPECT_TRUE(flash.requests.isEmpty());
}

// The list is reordered before the control fails, so a is already at place 2 when the error
// arrives.
TEST_F(Bridge, FailingMoveKeepsTheMoveAndReportsTheFailure)
{
    flash.fail = true;
    EXPECT_THROW(session.MoveElement(1, 2), TovexError);
    EXPECT_EQ(elements.GetItem(2), a);
}

// The index is sent as it stands, even 0 with nothing current.
TEST_F(Bridge, SelectsTheCurrentElement)
{
    session.SetIndex(2);
    session.SendSelectElem();
    session.SetIndex(0);
    session.SendSelectElem();
    EXPECT_EQ(flash.requests, (QStringList{invoke(QStringLiteral("selectElem"), number(2)),
                                           invoke(QStringLiteral("selectElem"), number(0))}));
}

// make appends an element of one class to the list and returns it. tag is the XML tag that class
// is written under.
struct TagCase
{
    const char *what;
    TBasicVisualPageElement *(*make)(TBasicVisualPageElements &);
    QString tag;
};

class SendsChangedElement : public Bridge, public ::testing::WithParamInterface<TagCase>
{
};

// The element lands at place 4. Its left is set to 77 to show the request carries the element's
// current state, saved in Publish mode.
TEST_P(SendsChangedElement, UnderTheTagOfItsClass)
{
    TBasicVisualPageElement *element = GetParam().make(elements);
    element->left = 77;
    session.SetIndex(4);
    session.SendElemChanged();
    EXPECT_EQ(
        flash.requests,
        QStringList{invoke(QStringLiteral("elemChanged"),
                           number(4) + string(element->SaveToXMLString(GetParam().tag, BookWriteMode::Publish)))});
    EXPECT_TRUE(flash.requests[0].contains(QStringLiteral("&lt;") + GetParam().tag + QStringLiteral(" left=\"77\"")));
}

INSTANTIATE_TEST_SUITE_P(
    DesignSession, SendsChangedElement,
    ::testing::Values(
        TagCase{"area", [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * { return append<TMArea>(l); },
                QStringLiteral("area")},
        TagCase{"video", [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * { return append<TMVid>(l); },
                QStringLiteral("vid")},
        TagCase{"sound", [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * { return append<TMSnd>(l); },
                QStringLiteral("snd")},
        TagCase{"text", [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * { return append<TMTxt>(l); },
                QStringLiteral("txt")},
        TagCase{"gif", [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * { return append<TMGif>(l); },
                QStringLiteral("img")},
        TagCase{"image", [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * { return append<TMImg>(l); },
                QStringLiteral("img")}),
    [](const auto &info) { return std::to_string(info.index); });

// None of these indexes names a user element, since the fixture holds only places 0 to 3. So no
// request is sent and nothing throws.
TEST_F(Bridge, ChangedWithoutCurrentElementSendsNothing)
{
    for (int index : {0, 4, 9, -1}) {
        session.SetIndex(index);
        EXPECT_NO_THROW(session.SendElemChanged()) << index;
    }
    EXPECT_TRUE(flash.requests.isEmpty());
}

// index is the current index before the remove, and order lists the old places that remain.
struct RemoveCase
{
    const char *what;
    int index;
    std::vector<int> order; // old places left
};

class RemovesElement : public Bridge, public ::testing::WithParamInterface<RemoveCase>
{
};

// removeElem goes out with the index even when nothing is there, and the index is always reset to
// 0 afterwards.
TEST_P(RemovesElement, DeletesWhatIsThereAndAlwaysTellsTheMovie)
{
    const RemoveCase &t = GetParam();
    const auto before = order();
    session.SetIndex(t.index);
    session.RemoveElement();
    QList<const TBasicVisualPageElement *> expected;
    for (int place : t.order)
        expected << before[place];
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(flash.requests, QStringList{invoke(QStringLiteral("removeElem"), number(t.index))});
    EXPECT_EQ(session.Index(), 0);
}

// Places 4, 0 and -1 name no user element, so the list stays whole.
INSTANTIATE_TEST_SUITE_P(DesignSession, RemovesElement,
                         ::testing::Values(RemoveCase{"middle", 2, {0, 1, 3}}, RemoveCase{"last", 3, {0, 1, 2}},
                                           RemoveCase{"count", 4, {0, 1, 2, 3}},
                                           RemoveCase{"page picture", 0, {0, 1, 2, 3}},
                                           RemoveCase{"negative", -1, {0, 1, 2, 3}}),
                         [](const auto &info) { return std::to_string(info.index); });

// The remove resets the index to 0, so the later SendElemChanged sends nothing and leaves b as it
// was. c is no longer in the list, so it is cleared.
TEST_F(Bridge, ChangeAfterRemovingTheLastElementTouchesNoOther)
{
    session.SetIndex(3);
    session.RemoveElement();
    c = nullptr;
    b->left = 5;
    const QString bBefore = b->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish);
    session.SendElemChanged();
    EXPECT_EQ(flash.requests, QStringList{invoke(QStringLiteral("removeElem"), number(3))});
    EXPECT_EQ(b->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish), bBefore);
}

// Removal happens whether the control fails or is missing, and in neither case does the call
// throw.
TEST_F(Bridge, FailingRemoveKeepsTheDeletionQuietly)
{
    flash.fail = true;
    session.SetIndex(1);
    EXPECT_NO_THROW(session.RemoveElement());
    EXPECT_EQ(elements.Count(), 3);
    session.SetFlash(nullptr);
    session.SetIndex(1);
    EXPECT_NO_THROW(session.RemoveElement());
    EXPECT_EQ(elements.Count(), 2);
}

// Dispose sends dispose to the target it is given, and only when the path names a file that
// exists. The session's own control, other, is never used.
TEST(DesignSession, DisposeOnlyWhenTheMovieFileExists)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("PageEditor.swf"));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TDesignSession session;
    RecordingFlash loaded;
    RecordingFlash other;
    {
        // Makes the temporary folder current for this block, so the relative none.swf is looked up
        // there and is not found.
        const ScopedCurrentFolder current(dir.path());
        ASSERT_TRUE(current.entered());
        session.SetFlash(&other);
        session.Dispose(&loaded, movie);
        session.Dispose(&loaded, QStringLiteral("none.swf"));
        session.Dispose(&loaded, QString());
        session.Dispose(nullptr, movie);
        RecordingFlash failing;
        failing.fail = true;
        // A failing target's error is swallowed by Dispose.
        EXPECT_NO_THROW(session.Dispose(&failing, movie));
    }
    // The one expected request has no arguments, which the recorder writes as <arguments/>.
    EXPECT_EQ(loaded.requests,
              QStringList{invoke(QStringLiteral("dispose"), QString())
                              .replace(QStringLiteral("<arguments></arguments>"), QStringLiteral("<arguments/>"))});
    EXPECT_TRUE(other.requests.isEmpty());
}

} // namespace
