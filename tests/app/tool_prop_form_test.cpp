// The properties panel of the page designer: each kind's layout, loading an element into the
// controls and storing every control back, with the request the page editor receives.
#include "app/tools/tool_prop_form.h"

#include "app/bitmap_button.h"
#include "app/flash/design_session.h"
#include "app/main/design_view.h"
#include "app/tools/action_form.h"
#include "app/tools/color_box.h"
#include "common/error.h"
#include "common/paths.h"
#include "media/swf_header.h"
#include "model/book_object.h"
#include "model/page_elements.h"
#include "model/text_limits.h"
#include "recording_flash.h"
#include "scripted_dialogs.h"
#include "storage/config.h"
#include "test_support.h"
#include "window_checks.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Drives the page designer's properties panel through its controls and checks, for each element
// kind, the layout it shows, what it loads from an element, what each control stores back, and the
// single elemChanged request the page editor then gets. The PropertiesPanel fixture gives the
// element list a plain image at index 0, appends the element under test as index 1, and hands the
// form a design session that knows the list and a RecordingFlash whose requests list collects what
// the panel sends. Tests compare the element's published XML before and after, or against a
// detached copy, so a field the panel touches by mistake shows up as a text difference. FilePanel
// adds a loaded config for the tests that choose files, and the last tests steer the panel only
// through session calls.
QString escaped(QString text)
{
    // The ampersand is replaced first so that the ampersands inside the entities added by the next
    // two replacements are not escaped again; for example "a<b" becomes "a&lt;b" and not
    // "a&amp;lt;b". Quotes are left unchanged, so the attribute quotes of the serialized element
    // stay as they are written.
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

// The request the page editor receives for element 1 written as xml.
QString changed(const QString &xml)
{
    // The XML goes in as the only string argument, after the number 1, so a test can only expect a
    // change to element 1. Because the XML is escaped, it travels as text inside the string and
    // not as nested tags.
    return QStringLiteral("<invoke name=\"elemChanged\" returntype=\"xml\"><arguments><number>1</number><string>") +
           escaped(xml) + QStringLiteral("</string></arguments></invoke>");
}

// A page with its picture and one element of the user's (element 1, current) in the properties
// panel, with a recording page editor.
class PropertiesPanel : public ::testing::Test
{
protected:
    // The order matters here. The temporary folder is set before any file is placed. The index 0
    // image goes into the list before the session sees it. The form is created last and then given
    // the session it follows.
    void SetUp() override
    {
        // Points the temporary folder at this fixture's own QTemporaryDir, with a trailing slash.
        // TearDown clears the setting again.
        SetTempDir(m_temp.path() + QLatin1Char('/'));
        // Because element 0 is this plain image, each element a test appends becomes element 1,
        // which is the index changed() expects.
        elements.Add(std::make_unique<TMImg>(&elements));
        session.SetFlash(&flash);
        session.SetElements(&elements);
        properties = std::make_unique<TToolPropForm>();
        properties->SetSession(&session);
    }
    void TearDown() override
    {
        // The form is destroyed explicitly, before the temporary folder setting is cleared and
        // before the session it points to is destroyed.
        properties.reset();
        SetTempDir(QString());
    }

    // Appends element as element 1 and makes it current.
    template <class Element> Element *current()
    {
        // The element is appended after the index 0 image, so raw is element 1. The place and size
        // 10, 20, 200 and 100 are what the text-loading test reads back from the position boxes.
        Element *raw = append<Element>(elements);
        session.SetIndex(1);
        raw->left = 10;
        raw->top = 20;
        raw->width = 200;
        raw->height = 100;
        return raw;
    }
    // An element of the same class, apart from the list, holding what element 1 should hold.
    template <class Element> std::unique_ptr<Element> expected(const Element &from)
    {
        // The copy gets a null list, so it belongs to no list and the panel never reaches it. A
        // test changes only the fields it expects a control to store, so the copy's XML equals
        // element 1's only when nothing else moved.
        auto copy = std::make_unique<Element>(nullptr);
        copy->Assign(from);
        return copy;
    }

    // The list has a null owner. Index 0 holds the image that SetUp adds.
    TBasicVisualPageElements elements{nullptr};
    // Holds each request the panel sends to the page editor, in order. Tests compare it with
    // strings built by changed().
    RecordingFlash flash;
    TDesignSession session;
    // Owned here so that TearDown can destroy the form at a chosen point. form() returns the raw
    // pointer that every test uses.
    std::unique_ptr<TToolPropForm> properties;
    TToolPropForm *form() const { return properties.get(); }

    // A file of the given name in the work folder's pages folder, where chosen files are kept.
    static QString placedFile(const QString &name)
    {
        // The pages folder may not exist yet, so it is made first. The file gets a few bytes so
        // that a later byte comparison has content to compare.
        QDir().mkpath(GetPagesDir(true));
        const QString path = GetPagesDir(true) + name;
        writeFileBytes(path, "placed");
        return path;
    }
    // The file at path is a copy of source in the pages folder, named after it.
    static void expectCopyOf(const QString &path, const QString &source)
    {
        // A copy passes when it sits in the pages folder, its name starts with the source's
        // complete base name and an underscore, it keeps the suffix, and its bytes match the
        // source's. For example, cover.png may become cover_ followed by anything, then .png. The
        // part after the underscore is not checked.
        const QFileInfo copy(path);
        const QFileInfo original(source);
        EXPECT_EQ(copy.absolutePath() + QLatin1Char('/'), GetPagesDir(true));
        EXPECT_TRUE(copy.fileName().startsWith(original.completeBaseName() + QLatin1Char('_'))) << path.toStdString();
        EXPECT_EQ(copy.suffix(), original.suffix());
        EXPECT_EQ(readFileBytes(path), readFileBytes(source));
    }

private:
    // Deleted, with its contents, when the fixture is destroyed.
    QTemporaryDir m_temp;
};

// One row per kind: the show method called through a member pointer, a maker that appends the
// element, the expected title and open-file label, the names of the visible panels, and the form's
// height.
struct LayoutCase
{
    const char *what;
    void (TToolPropForm::*show)();
    TBasicVisualPageElement *(*make)(TBasicVisualPageElements &);
    QString title;
    // Empty for kinds that have no file box. The test then skips the label check.
    QString open;
    // Names must follow the fixed order the test scans: text, clip, open, play, action, then
    // position.
    QStringList panels;
    // Both RealHeight() and height() must equal this value, while the width is always expected to
    // be 300.
    int height;
};

// Returns the new element through its base pointer, so one instantiation fits in the same
// function-pointer field as makeClip.
template <class Element> TBasicVisualPageElement *make(TBasicVisualPageElements &list)
{
    return append<Element>(list);
}

// A clip has the same class as an image. The yt flag is what makes the panels treat it as a clip.
TBasicVisualPageElement *makeClip(TBasicVisualPageElements &list)
{
    auto *clip = static_cast<TMImg *>(make<TMImg>(list));
    clip->yt = true;
    return clip;
}

// Runs the layout test once for each LayoutCase row.
class PanelLayout : public PropertiesPanel, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(PanelLayout, ShowsTheKindsPanelsAtTheirHeight)
{
    const LayoutCase &t = GetParam();
    // The maker appends to the fixture's list, so the new element is index 1, which the session is
    // set to next.
    t.make(elements);
    session.SetIndex(1);
    (form()->*t.show)();
    EXPECT_TRUE(form()->isVisible());
    // pnl_other is the part that turns on and off with the current element. It must be on while
    // index 1 is set.
    EXPECT_TRUE(form()->pnl_other->isEnabled());
    EXPECT_EQ(form()->lb_title->text(), t.title);
    if (!t.open.isEmpty()) {
        EXPECT_EQ(form()->lb_open->text(), t.open);
    }
    QStringList visible;
    // Collects, in this fixed order, the names of the panels that are not hidden. isHidden reports
    // only explicit hiding, so the result does not depend on the parent being shown.
    for (QWidget *panel :
         {form()->pnl_text, form()->pnl_y2b, form()->pnl_open, form()->pnl_play, form()->pnl_action, form()->pnl_pos})
        if (!panel->isHidden())
            visible << panel->objectName();
    EXPECT_EQ(visible, t.panels);
    EXPECT_EQ(form()->RealHeight(), t.height);
    EXPECT_EQ(form()->height(), t.height);
    EXPECT_EQ(form()->width(), 300);
    // Showing a panel must send nothing to the page editor.
    EXPECT_TRUE(flash.requests.isEmpty());
}

// From the rows: every kind shows the position panel, and only the clip shows neither the action
// panel nor the play panel. The hot spot has both a play panel and an action panel. Rows are named
// by their index.
INSTANTIATE_TEST_SUITE_P(
    PropertiesPanel, PanelLayout,
    ::testing::Values(LayoutCase{"text",
                                 &TToolPropForm::ShowTextPanel,
                                 &make<TMTxt>,
                                 QStringLiteral("Text Properties"),
                                 QString(),
                                 {QStringLiteral("pnl_text"), QStringLiteral("pnl_action"), QStringLiteral("pnl_pos")},
                                 350},
                      LayoutCase{"image",
                                 &TToolPropForm::ShowImagePanel,
                                 &make<TMImg>,
                                 QStringLiteral("Image Properties"),
                                 QStringLiteral("Image File"),
                                 {QStringLiteral("pnl_open"), QStringLiteral("pnl_action"), QStringLiteral("pnl_pos")},
                                 236},
                      LayoutCase{"swf",
                                 &TToolPropForm::ShowSwfPanel,
                                 &make<TMImg>,
                                 QStringLiteral("SWF Properties"),
                                 QStringLiteral("SWF File"),
                                 {QStringLiteral("pnl_open"), QStringLiteral("pnl_play"), QStringLiteral("pnl_pos")},
                                 280},
                      LayoutCase{"video",
                                 &TToolPropForm::ShowVideoPanel,
                                 &make<TMVid>,
                                 QStringLiteral("Video Properties"),
                                 QStringLiteral("Video File"),
                                 {QStringLiteral("pnl_open"), QStringLiteral("pnl_play"), QStringLiteral("pnl_pos")},
                                 280},
                      LayoutCase{"sound",
                                 &TToolPropForm::ShowSoundPanel,
                                 &make<TMSnd>,
                                 QStringLiteral("Sound Properties"),
                                 QStringLiteral("Sound File"),
                                 {QStringLiteral("pnl_open"), QStringLiteral("pnl_play"), QStringLiteral("pnl_pos")},
                                 280},
                      LayoutCase{"clip",
                                 &TToolPropForm::ShowYouTubePanel,
                                 &makeClip,
                                 QStringLiteral("YouTube Properties"),
                                 QString(),
                                 {QStringLiteral("pnl_y2b"), QStringLiteral("pnl_pos")},
                                 230},
                      LayoutCase{"hot spot",
                                 &TToolPropForm::ShowHotSpotPanel,
                                 &make<TMArea>,
                                 QStringLiteral("HotSpot Properties"),
                                 QString(),
                                 {QStringLiteral("pnl_play"), QStringLiteral("pnl_action"), QStringLiteral("pnl_pos")},
                                 278}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(PropertiesPanel, OptionsPageAndItsSwitchesFollowTheKind)
{
    auto *movie = current<TMImg>();
    // SetIsSwf marks the image as a movie. For a movie, loop, autoplay and RzComboBox1 are greyed
    // out and only the play-when box stays usable.
    movie->SetIsSwf(true);
    form()->ShowSwfPanel();
    EXPECT_FALSE(form()->pnl_plays->isHidden());
    EXPECT_TRUE(form()->pnl_hotspot->isHidden());
    EXPECT_FALSE(form()->rcb_loop->isEnabled());
    EXPECT_FALSE(form()->rcb_autoplay->isEnabled());
    EXPECT_FALSE(form()->RzComboBox1->isEnabled());
    EXPECT_TRUE(form()->rcb_playwhen->isEnabled());
    // A video at index 2 must turn loop and autoplay back on, so the movie's greyed state does not
    // carry over.
    elements.Add(std::make_unique<TMVid>(&elements));
    session.SetIndex(2);
    form()->ShowVideoPanel();
    EXPECT_TRUE(form()->rcb_loop->isEnabled());
    EXPECT_TRUE(form()->rcb_autoplay->isEnabled());
    // For a hot spot, the play options give way to the hot-spot page, and its slider's tooltip
    // calls it transparency.
    elements.Add(std::make_unique<TMArea>(&elements));
    session.SetIndex(3);
    form()->ShowHotSpotPanel();
    EXPECT_TRUE(form()->pnl_plays->isHidden());
    EXPECT_FALSE(form()->pnl_hotspot->isHidden());
    EXPECT_EQ(form()->rtb_hot->toolTip(), QStringLiteral("Background transparency"));
}

// Loading a model element and storing every control back gives the same element, and the editor
// receives it as it stands.
struct RoundTripCase
{
    const char *what;
    TBasicVisualPageElement *(*make)(TBasicVisualPageElements &);
    // The handler that stores every control of the kind back into the element. It is called
    // directly, not through a click.
    void (*store)(TToolPropForm &);
    // The XML tag used both for the before text and for the XML the editor must receive.
    QString tag;
};

class RoundTrip : public PropertiesPanel, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(RoundTrip, LoadThenStoreKeepsTheElement)
{
    // In the image row the store step is the open button's handler, which takes its file name from
    // these scripted dialogs.
    ScriptedDialogs dialogs;
    TBasicVisualPageElement *element = GetParam().make(elements);
    // A negative left and uneven sizes give a place the position boxes must not change on the way
    // back.
    element->left = -12;
    element->top = 345;
    element->width = 67;
    element->height = 89;
    session.SetIndex(1);
    // A file the work folder already holds is kept where it is.
    auto *file = dynamic_cast<TBasicVisualPageFileElement *>(element);
    const auto *clip = dynamic_cast<TMImg *>(element);
    // A clip is a file element too, but its src is a player address, so it is skipped. Every other
    // file kind is moved to a placed file of the same name; for example, missing/cover.png becomes
    // cover.png in the pages folder.
    if (file && !(clip && clip->yt))
        file->SetSrc(placedFile(QFileInfo(file->src()).fileName()));
    // The published XML taken before loading is the yardstick. After the store, both the element
    // and the single request must match it.
    const QString before = element->SaveToXMLString(GetParam().tag, BookWriteMode::Publish);
    form()->ShowElementPanel();
    // The name queued for the file dialog is the element's current src, so a handler that asks for
    // a file picks the same one again.
    if (file)
        dialogs.fileNames << file->src();
    GetParam().store(*form());
    EXPECT_EQ(element->SaveToXMLString(GetParam().tag, BookWriteMode::Publish), before);
    // Exactly one request is expected: loading sent none and the store sent the element once.
    EXPECT_EQ(flash.requests, QStringList{changed(before)});
}

INSTANTIATE_TEST_SUITE_P(
    PropertiesPanel, RoundTrip,
    ::testing::Values(RoundTripCase{"text",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *text = append<TMTxt>(l);
                                        // A newline, angle brackets, an ampersand and quotes check
                                        // that the text box hands back exactly what it was given,
                                        // and that escaped() matches how the request carries them.
                                        text->content = QStringLiteral("Line one\nLine <two> & \"three\"");
                                        text->font = QStringLiteral("Georgia");
                                        text->size = 30;
                                        // A colour with three different bytes, so a byte swap done
                                        // in only one direction would show up.
                                        text->color = 0xABCDEF;
                                        text->italic = true;
                                        text->selectable = true;
                                        text->linktype = QStringLiteral("email");
                                        text->email = QStringLiteral("a@b.c");
                                        return text;
                                    },
                                    [](TToolPropForm &f) { f.rmm_textChange(); }, QStringLiteral("txt")},
                      RoundTripCase{"image",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *image = append<TMImg>(l);
                                        // A path outside the pages folder. The test swaps it for a
                                        // placed file of the same name before loading.
                                        image->SetSrc(QStringLiteral("missing/cover.png"));
                                        image->linktype = QStringLiteral("url");
                                        image->url = QStringLiteral("http://example.com/");
                                        image->target = QStringLiteral("_self");
                                        return image;
                                    },
                                    [](TToolPropForm &f) { f.rdt_openButtonClick(); }, QStringLiteral("img")},
                      RoundTripCase{"swf",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *movie = append<TMImg>(l);
                                        movie->SetSrc(QStringLiteral("missing/intro.swf"));
                                        // The play-when handler must store this false value back
                                        // unchanged.
                                        movie->onlywhenactive = false;
                                        return movie;
                                    },
                                    [](TToolPropForm &f) { f.rcb_playwhenClick(); }, QStringLiteral("img")},
                      RoundTripCase{"video",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *video = append<TMVid>(l);
                                        video->SetSrc(QStringLiteral("media/tour.mp4"));
                                        // Autoplay and loop off with onlywhenactive on gives three
                                        // boxes with different values, so a mix-up between them
                                        // would change the XML.
                                        video->autoplay = false;
                                        video->loop = false;
                                        video->onlywhenactive = true;
                                        return video;
                                    },
                                    [](TToolPropForm &f) { f.rcb_playwhenClick(); }, QStringLiteral("vid")},
                      RoundTripCase{"sound",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *sound = append<TMSnd>(l);
                                        sound->SetSrc(QStringLiteral("media/theme.mp3"));
                                        // For a sound, restart is the value the autoplay box shows
                                        // and stores.
                                        sound->restart = true;
                                        sound->onlywhenactive = false;
                                        return sound;
                                    },
                                    [](TToolPropForm &f) { f.rcb_playwhenClick(); }, QStringLiteral("snd")},
                      RoundTripCase{"clip",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *clip = append<TMImg>(l);
                                        // An id that holds a hyphen and an underscore, followed by
                                        // two parameters. Refresh must rebuild the same address
                                        // from the boxes it loaded.
                                        clip->yt = true;
                                        clip->SetSrc(
                                            QStringLiteral("https://www.youtube.com/embed/abc-_1?rel=0&start=9"));
                                        return clip;
                                    },
                                    [](TToolPropForm &f) { f.rbt_refreshClick(); }, QStringLiteral("img")},
                      RoundTripCase{"hot spot",
                                    [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                        auto *area = append<TMArea>(l);
                                        area->bgcolor = 0x336699;
                                        // An alpha of 0.45 puts the slider at 45, which stores
                                        // back as 45 / 100 = 0.45.
                                        area->alpha = 0.45;
                                        area->linktype = QStringLiteral("page");
                                        area->page = 7;
                                        return area;
                                    },
                                    [](TToolPropForm &f) { f.rtb_hotChange(); }, QStringLiteral("area")}),
    [](const auto &info) { return std::to_string(info.index); });

// ---- text ----

TEST_F(PropertiesPanel, TextLoadsEveryFieldWithoutWritingBack)
{
    auto *text = current<TMTxt>();
    text->bold = true;
    text->underline = true;
    text->font = QStringLiteral("Verdana");
    text->size = 18;
    text->content = QStringLiteral("Hello\nworld");
    text->selectable = true;
    text->color = 255; // blue in the model's order
    text->linktype = QStringLiteral("page");
    text->page = 12;
    // The XML is taken before showing so the test can prove that loading writes nothing back to
    // the element.
    const QString before = text->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish);
    form()->ShowTextPanel();
    EXPECT_TRUE(form()->rbt_bold->isChecked());
    EXPECT_FALSE(form()->rbt_itl->isChecked());
    EXPECT_TRUE(form()->rbt_uline->isChecked());
    EXPECT_EQ(form()->rfb_style->currentText(), QStringLiteral("Verdana"));
    EXPECT_EQ(form()->rcb_size->currentText(), QStringLiteral("18"));
    EXPECT_EQ(form()->rmm_text->toPlainText(), QStringLiteral("Hello\nworld"));
    EXPECT_TRUE(form()->rck_selectable->isChecked());
    EXPECT_EQ(form()->rct_color->SelectedColor(), 16711680u); // the same blue in the picker's order
    EXPECT_EQ(form()->rct_color->currentText(), QStringLiteral("Blue"));
    EXPECT_EQ(form()->lb_action->text(), QStringLiteral("Go to Page: 12"));
    // The position boxes show the place and size that current() set.
    EXPECT_EQ(form()->rd_x->text(), QStringLiteral("10"));
    EXPECT_EQ(form()->rd_y->text(), QStringLiteral("20"));
    EXPECT_EQ(form()->rd_width->text(), QStringLiteral("200"));
    EXPECT_EQ(form()->rd_height->text(), QStringLiteral("100"));
    EXPECT_EQ(text->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish), before);
    EXPECT_TRUE(flash.requests.isEmpty());
}

TEST_F(PropertiesPanel, TextStoresEachControlAndSendsTheElement)
{
    auto *text = current<TMTxt>();
    text->color = 255;
    form()->ShowTextPanel();
    // want starts as a copy of the loaded element, and each step sets only the fields its controls
    // change. The newest request must equal want, so a control that writes an unrelated field
    // fails the step.
    auto want = expected(*text);

    // The text box starts empty, so typing gives exactly Hi.
    QTest::keyClicks(form()->rmm_text, QStringLiteral("Hi"));
    want->content = QStringLiteral("Hi");
    EXPECT_EQ(flash.requests.last(), changed(want->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish)));

    // Each click turns a switch on. Only the last request is checked, and it must carry all four.
    QTest::mouseClick(form()->rbt_bold, Qt::LeftButton);
    QTest::mouseClick(form()->rbt_itl, Qt::LeftButton);
    QTest::mouseClick(form()->rbt_uline, Qt::LeftButton);
    QTest::mouseClick(form()->rck_selectable, Qt::LeftButton);
    want->bold = want->italic = want->underline = want->selectable = true;
    EXPECT_EQ(flash.requests.last(), changed(want->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish)));

    // Selecting first makes the typed 24 replace the shown size instead of being added to it.
    form()->rcb_size->lineEdit()->selectAll();
    QTest::keyClicks(form()->rcb_size, QStringLiteral("24"));
    want->size = 24;
    EXPECT_EQ(flash.requests.last(), changed(want->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish)));

    // The font is typed into the combo's line edit. Only the element's font is checked here, but
    // want takes the new font so the later colour request is compared with it too.
    form()->rfb_style->lineEdit()->selectAll();
    QTest::keyClicks(form()->rfb_style->lineEdit(), QStringLiteral("Courier"));
    want->font = QStringLiteral("Courier");
    EXPECT_EQ(text->font, QStringLiteral("Courier"));

    // Red chosen from the list; the model keeps it with red in the high byte.
    form()->rct_color->setCurrentIndex(form()->rct_color->findText(QStringLiteral("Red")));
    // setCurrentIndex does not emit activated, so the signal is raised by hand, as a user's choice
    // would raise it.
    emit form()->rct_color->activated(form()->rct_color->currentIndex());
    want->color = 0xFF0000;
    EXPECT_EQ(flash.requests.last(), changed(want->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish)));
    // The element itself, and not just the request, must end equal to want.
    EXPECT_EQ(text->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish),
              want->SaveToXMLString(QStringLiteral("txt"), BookWriteMode::Publish));
}

TEST_F(PropertiesPanel, TextSizeBeingTypedKeepsTheElementsSize)
{
    auto *text = current<TMTxt>();
    text->size = 14;
    form()->ShowTextPanel();
    form()->rcb_size->lineEdit()->selectAll();
    // An empty size box leaves the size at 14 instead of storing zero.
    QTest::keyClick(form()->rcb_size->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(text->size, 14);
    // A letter is refused, so the box stays empty and the size is still 14.
    QTest::keyClicks(form()->rcb_size, QStringLiteral("x"));
    EXPECT_EQ(form()->rcb_size->currentText(), QString()); // letters are not taken
    // The first digit typed is stored at once, so the size becomes 9.
    QTest::keyClicks(form()->rcb_size, QStringLiteral("9"));
    EXPECT_EQ(text->size, 9);
}

struct ColourCase
{
    // The colour as the model holds it, with red in the high byte.
    quint32 model;
    // The same colour with its high and low bytes swapped; for example, 0x123456 becomes 0x563412.
    quint32 picker;
    // The name of the colour for a listed colour, otherwise # followed by the model's six hex
    // digits.
    QString shown;
};

class TextColour : public PropertiesPanel, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(TextColour, SwapsByteOrderBothWays)
{
    auto *text = current<TMTxt>();
    text->color = GetParam().model;
    form()->ShowTextPanel();
    EXPECT_EQ(form()->rct_color->SelectedColor(), GetParam().picker);
    EXPECT_EQ(form()->rct_color->currentText(), GetParam().shown);
    // The colour is overwritten after loading. The bold click stores the colour too, so it must
    // swap the picker's value back into the original model value.
    text->color = 0x777777;
    QTest::mouseClick(form()->rbt_bold, Qt::LeftButton);
    EXPECT_EQ(text->color, GetParam().model);
}

// 255 is blue in the model and 16711680 (0xFF0000) in the picker. Black is the same both ways.
// 0x123456 is not in the list, so it shows as its hex text.
INSTANTIATE_TEST_SUITE_P(PropertiesPanel, TextColour,
                         ::testing::Values(ColourCase{255, 16711680, QStringLiteral("Blue")},
                                           ColourCase{0xFF0000, 0x0000FF, QStringLiteral("Red")},
                                           ColourCase{0, 0, QStringLiteral("Black")},
                                           ColourCase{0x123456, 0x563412, QStringLiteral("#123456")}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(PropertiesPanel, CustomColourComesFromThePicker)
{
    ScriptedDialogs dialogs;
    auto *text = current<TMTxt>();
    form()->ShowTextPanel();
    // Two answers are queued. The first colour dialog returns 0x12, 0x34, 0x56, and the second
    // returns an invalid QColor, which the panel takes as a cancel.
    dialogs.colors << QColor(0x12, 0x34, 0x56) << QColor();
    // Custom... is an entry of the colour list that opens the colour dialog when it is activated.
    const int custom = form()->rct_color->findText(QStringLiteral("Custom..."));
    emit form()->rct_color->activated(custom);
    // QColor(0x12, 0x34, 0x56) is stored as 0x123456, with red in the high byte.
    EXPECT_EQ(text->color, 0x123456u);
    EXPECT_EQ(form()->rct_color->currentText(), QStringLiteral("#123456"));
    // The count is kept so the test can show that the cancelled choice sends nothing.
    const int requests = flash.requests.size();
    emit form()->rct_color->activated(form()->rct_color->findText(QStringLiteral("Custom...")));
    EXPECT_EQ(text->color, 0x123456u); // cancelled
    EXPECT_EQ(flash.requests.size(), requests);
}

// ---- files ----

class FilePanel : public PropertiesPanel
{
protected:
    // The config lives in a second temporary folder. With a slash added, that path is both where
    // the test's source files lie and the folder the panel must remember for each kind.
    void SetUp() override
    {
        PropertiesPanel::SetUp();
        LoadConfig(m_dir.path() + QLatin1Char('/'));
    }
    void TearDown() override
    {
        // The config is freed before the base class destroys the form and clears the temporary
        // folder.
        FreeConfig();
        PropertiesPanel::TearDown();
    }
    // Files made here lie outside the pages folder, so choosing one makes the panel copy it.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // Scripted answers for the file, colour and message dialogs of every test in this fixture.
    ScriptedDialogs dialogs;

private:
    QTemporaryDir m_dir;
};

TEST_F(FilePanel, ChosenImageGivesItsPixelSizeAndTheScales)
{
    // A 40 by 20 picture. With the element at 80 by 60, the scales come out as 80 / 40 = 2 and 60
    // / 20 = 3.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file(QStringLiteral("cover.png"))));
    auto *image = current<TMImg>();
    image->width = 80;
    image->height = 60;
    form()->ShowImagePanel();
    dialogs.fileNames << file(QStringLiteral("cover.png"));
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    // Taken after the click, so want already holds the new src and scales. The single request must
    // carry this element.
    auto want = expected(*image);
    expectCopyOf(image->src(), file(QStringLiteral("cover.png")));
    EXPECT_EQ(image->orgwd, 40);
    EXPECT_EQ(image->orght, 20);
    EXPECT_DOUBLE_EQ(image->scaleX, 2.0);
    EXPECT_DOUBLE_EQ(image->scaleY, 3.0);
    EXPECT_EQ(form()->rdt_open->text(), image->src());
    // The folder the picture came from is remembered under ElemImg.
    EXPECT_EQ(Config().ElemImg, folder());
    EXPECT_EQ(flash.requests,
              QStringList{changed(want->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish))});
}

TEST_F(FilePanel, UnreadablePictureHasNoNaturalSize)
{
    // Bytes no image reader can decode. The copy is still made, the natural size is 0 by 0, and
    // both scales fall back to 1, overwriting the 0.5 set just before.
    writeFileBytes(file(QStringLiteral("broken.png")), "not a picture");
    auto *image = current<TMImg>();
    image->scaleX = 0.5;
    form()->ShowImagePanel();
    dialogs.fileNames << file(QStringLiteral("broken.png"));
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    expectCopyOf(image->src(), file(QStringLiteral("broken.png")));
    EXPECT_EQ(image->orgwd, 0);
    EXPECT_EQ(image->orght, 0);
    EXPECT_DOUBLE_EQ(image->scaleX, 1.0);
    EXPECT_DOUBLE_EQ(image->scaleY, 1.0);
}

TEST_F(FilePanel, FileThatCannotBeCopiedIsSaidAndChangesNothing)
{
    auto *image = current<TMImg>();
    // The element starts with a placed, valid file before the failing choice.
    image->SetSrc(placedFile(QStringLiteral("old.png")));
    form()->ShowImagePanel();
    const QString before = image->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish);
    // gone.jpg is never created, so the copy fails. One message must name the file, and both the
    // element and the editor stay untouched.
    dialogs.fileNames << file(QStringLiteral("gone.jpg"));
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.constFirst().contains(QStringLiteral("gone.jpg")));
    EXPECT_EQ(image->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish), before);
    EXPECT_TRUE(flash.requests.isEmpty());
}

TEST_F(FilePanel, CancelledDialogChangesNothing)
{
    auto *image = current<TMImg>();
    // old.png is not placed. The test only checks that a cancel leaves src and the file box as
    // they were.
    image->SetSrc(QStringLiteral("old.png"));
    form()->ShowImagePanel();
    const QString before = image->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish);
    // An empty name stands for the user cancelling the file dialog.
    dialogs.fileNames << QString();
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    EXPECT_EQ(image->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish), before);
    EXPECT_TRUE(flash.requests.isEmpty());
    EXPECT_EQ(form()->rdt_open->text(), QStringLiteral("old.png"));
}

TEST_F(FilePanel, ChosenMovieGivesItsStageSizeAndKeepsPlayOnlyWhenActive)
{
    const QString movieFile = file(QStringLiteral("intro.swf"));
    // Makes a movie whose stage the panel reads as 320 by 240. With the element at 160 by 480, the
    // scales are 160 / 320 = 0.5 and 480 / 240 = 2.
    SetSwfSize(GetAppBookSwf(true), movieFile, 320, 240);
    auto *movie = current<TMImg>();
    movie->SetIsSwf(true);
    movie->onlywhenactive = true;
    movie->width = 160;
    movie->height = 480;
    form()->ShowSwfPanel();
    // The play-when click comes first: it turns onlywhenactive off and sends one request. Choosing
    // the file afterwards must not turn it back on.
    QTest::mouseClick(form()->rcb_playwhen, Qt::LeftButton);
    EXPECT_FALSE(movie->onlywhenactive);
    dialogs.fileNames << movieFile;
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    EXPECT_EQ(movie->orgwd, 320);
    EXPECT_EQ(movie->orght, 240);
    EXPECT_DOUBLE_EQ(movie->scaleX, 0.5);
    EXPECT_DOUBLE_EQ(movie->scaleY, 2.0);
    EXPECT_FALSE(movie->onlywhenactive);
    EXPECT_EQ(Config().ElemSWF, folder());
    // Two requests are expected: the switch first, then the file.
    EXPECT_EQ(flash.requests.size(), 2);
    EXPECT_EQ(flash.requests.last(),
              changed(expected(*movie)->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish)));
}

TEST_F(FilePanel, SelectingAMovieOnlyShowsItsSwitch)
{
    auto *movie = current<TMImg>();
    movie->SetIsSwf(true);
    movie->onlywhenactive = false;
    // The box is checked before the panel is shown, so showing must reset it from the element's
    // false value.
    form()->rcb_playwhen->setChecked(true);
    const QString before = movie->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish);
    form()->ShowSwfPanel();
    EXPECT_FALSE(form()->rcb_playwhen->isChecked());
    EXPECT_EQ(movie->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish), before);
    EXPECT_TRUE(flash.requests.isEmpty());
}

TEST_F(FilePanel, NewMovieWithoutFileStaysAMovie)
{
    auto *movie = current<TMImg>();
    movie->SetIsSwf(true);
    // A movie with no src, so the swf kind can only come from SetIsSwf and not from a file suffix.
    movie->onlywhenactive = true;
    form()->ShowElementPanel();
    ASSERT_EQ(form()->Kind(), TElementKind::Swf);
    // Storing the switch must not turn the element back into a plain image, so the second show
    // still gives the swf panel.
    QTest::mouseClick(form()->rcb_playwhen, Qt::LeftButton);
    EXPECT_FALSE(movie->onlywhenactive);
    EXPECT_EQ(ElementKindOf(movie), TElementKind::Swf);
    form()->ShowElementPanel();
    EXPECT_EQ(form()->Kind(), TElementKind::Swf);
}

TEST_F(FilePanel, TypedFileNameIsStoredByTheNextCheckBoxClick)
{
    auto *video = current<TMVid>();
    form()->ShowVideoPanel();
    // setText alone stores nothing, so src stays empty until a handler stores the controls.
    form()->rdt_open->setText(QStringLiteral("media/clip.mp4"));
    EXPECT_EQ(video->src(), QString());
    // The loop click stores the typed name along with the loop box.
    QTest::mouseClick(form()->rcb_loop, Qt::LeftButton);
    EXPECT_EQ(video->src(), QStringLiteral("media/clip.mp4"));
    EXPECT_FALSE(video->loop);
}

struct SwitchCase
{
    // Used as the name of each instance.
    const char *what;
    bool autoplay;
    bool onlywhenactive;
    bool loop;
};

class VideoSwitches : public FilePanel, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(VideoSwitches, LoadAndStoreTheThreeCheckBoxes)
{
    const SwitchCase &t = GetParam();
    auto *video = current<TMVid>();
    video->SetSrc(QStringLiteral("media/clip.mp4"));
    video->autoplay = t.autoplay;
    video->onlywhenactive = t.onlywhenactive;
    video->loop = t.loop;
    form()->ShowVideoPanel();
    EXPECT_EQ(form()->rcb_autoplay->isChecked(), t.autoplay);
    EXPECT_EQ(form()->rcb_playwhen->isChecked(), t.onlywhenactive);
    EXPECT_EQ(form()->rcb_loop->isChecked(), t.loop);
    EXPECT_EQ(form()->rdt_open->text(), QStringLiteral("media/clip.mp4"));
    auto want = expected(*video);
    // Each click flips one box and sends one request, three in all. The last one must carry all
    // three flipped values.
    QTest::mouseClick(form()->rcb_autoplay, Qt::LeftButton);
    QTest::mouseClick(form()->rcb_playwhen, Qt::LeftButton);
    QTest::mouseClick(form()->rcb_loop, Qt::LeftButton);
    want->autoplay = !t.autoplay;
    want->onlywhenactive = !t.onlywhenactive;
    want->loop = !t.loop;
    ASSERT_EQ(flash.requests.size(), 3);
    EXPECT_EQ(flash.requests.last(), changed(want->SaveToXMLString(QStringLiteral("vid"), BookWriteMode::Publish)));
}

INSTANTIATE_TEST_SUITE_P(PropertiesPanel, VideoSwitches,
                         ::testing::Values(SwitchCase{"all", true, true, true}, SwitchCase{"none", false, false, false},
                                           SwitchCase{"mixed", true, false, true}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(FilePanel, SoundsAutoPlayIsItsRestartSwitch)
{
    auto *sound = current<TMSnd>();
    // A sound with restart on, and loop and onlywhenactive off, loads as a checked autoplay box
    // and two unchecked boxes.
    sound->restart = true;
    sound->onlywhenactive = false;
    sound->loop = false;
    form()->ShowSoundPanel();
    EXPECT_TRUE(form()->rcb_autoplay->isChecked());
    EXPECT_FALSE(form()->rcb_playwhen->isChecked());
    EXPECT_FALSE(form()->rcb_loop->isChecked());
    // Unchecking autoplay clears restart and sends exactly one request.
    QTest::mouseClick(form()->rcb_autoplay, Qt::LeftButton);
    EXPECT_FALSE(sound->restart);
    auto want = expected(*sound);
    EXPECT_EQ(flash.requests,
              QStringList{changed(want->SaveToXMLString(QStringLiteral("snd"), BookWriteMode::Publish))});
    // An .aac file is copied like any other file, and its folder is kept under ElemSound.
    writeFileBytes(file(QStringLiteral("theme.aac")), "sound");
    dialogs.fileNames << file(QStringLiteral("theme.aac"));
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    expectCopyOf(sound->src(), file(QStringLiteral("theme.aac")));
    EXPECT_EQ(Config().ElemSound, folder());
}

TEST(ElementFileChoice, OffersEachKindsFilesUnderItsKey)
{
    EXPECT_EQ(ElementFileChoice(TElementKind::Image).configKey, QStringLiteral("ElemImg"));
    // The filter holds a description and its pattern separated by |, and here both parts are
    // *.swf.
    EXPECT_EQ(ElementFileChoice(TElementKind::Swf).filter, QStringLiteral("*.swf|*.swf"));
    EXPECT_EQ(ElementFileChoice(TElementKind::Video).configKey, QStringLiteral("ElemVideo"));
    const TElementFileChoice sound = ElementFileChoice(TElementKind::Sound);
    EXPECT_EQ(sound.configKey, QStringLiteral("ElemSound"));
    // Four choices, each a description and its patterns; AAC files among the others.
    const QStringList parts = sound.filter.split(QLatin1Char('|'));
    // Eight parts make four description and pattern pairs, with the patterns at the odd indexes.
    ASSERT_EQ(parts.size(), 8);
    EXPECT_EQ(parts[1], QStringLiteral("*.mp3"));
    EXPECT_EQ(parts[3], QStringLiteral("*.wav"));
    EXPECT_EQ(parts[5], QStringLiteral("*.wma"));
    // The last pattern part holds several patterns separated by ; and must include *.aac.
    EXPECT_TRUE(parts[7].split(QLatin1Char(';')).contains(QStringLiteral("*.aac")));
    // *.acc must not appear anywhere in the filter.
    EXPECT_FALSE(sound.filter.contains(QStringLiteral("*.acc")));
    // A text element chooses no file, so it has an empty config key.
    EXPECT_TRUE(ElementFileChoice(TElementKind::Text).configKey.isEmpty());
}

// ---- video-service clip ----

struct ClipStoreCase
{
    // What is typed into the id box: a bare id, a full watch address or a short address.
    QString id;
    // Parameters as typed, starting with ?, with &, or with neither.
    QString params;
    // The address refresh must store: the embed base, then the id, then the parameters after a
    // single ?.
    QString src;
};

class ClipStore : public PropertiesPanel, public ::testing::WithParamInterface<ClipStoreCase>
{
};

TEST_P(ClipStore, RefreshBuildsThePlayerAddressAndReadsItBack)
{
    const ClipStoreCase &t = GetParam();
    auto *clip = current<TMImg>();
    clip->yt = true;
    form()->ShowYouTubePanel();
    form()->rdt_id->setText(t.id);
    form()->rdt_param->setText(t.params);
    // Refresh stores from the two boxes and sends the element once.
    QTest::mouseClick(form()->rbt_refresh, Qt::LeftButton);
    EXPECT_EQ(clip->src(), t.src);
    EXPECT_TRUE(clip->yt);
    auto want = expected(*clip);
    EXPECT_EQ(flash.requests,
              QStringList{changed(want->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish))});
    // Shown again, the boxes give the same address.
    form()->rdt_id->clear();
    form()->ShowYouTubePanel();
    QTest::mouseClick(form()->rbt_refresh, Qt::LeftButton);
    EXPECT_EQ(clip->src(), t.src);
}

// From the rows: no parameters means no ?, while rel=0 and &rel=0 both become ?rel=0. A watch
// address gives its v value as the id and drops its other query parts, and a short address gives
// its path as the id.
INSTANTIATE_TEST_SUITE_P(
    PropertiesPanel, ClipStore,
    ::testing::Values(ClipStoreCase{QStringLiteral("abc"), QString(),
                                    QStringLiteral("https://www.youtube.com/embed/abc")},
                      ClipStoreCase{QStringLiteral("abc"), QStringLiteral("?rel=0"),
                                    QStringLiteral("https://www.youtube.com/embed/abc?rel=0")},
                      ClipStoreCase{QStringLiteral("abc"), QStringLiteral("rel=0&start=5"),
                                    QStringLiteral("https://www.youtube.com/embed/abc?rel=0&start=5")},
                      ClipStoreCase{QStringLiteral("abc"), QStringLiteral("&rel=0"),
                                    QStringLiteral("https://www.youtube.com/embed/abc?rel=0")},
                      ClipStoreCase{QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5"), QString(),
                                    QStringLiteral("https://www.youtube.com/embed/dQw4w9WgXcQ")},
                      ClipStoreCase{QStringLiteral("https://youtu.be/dQw4w9WgXcQ"), QStringLiteral("?start=3"),
                                    QStringLiteral("https://www.youtube.com/embed/dQw4w9WgXcQ?start=3")}),
    [](const auto &info) { return std::to_string(info.index); });

struct ClipLoadCase
{
    // The src as stored: the older /v/ form with version=3, the embed form, or something else.
    QString src;
    QString id;
    QString params;
};

class ClipLoad : public PropertiesPanel, public ::testing::WithParamInterface<ClipLoadCase>
{
};

TEST_P(ClipLoad, StoredAddressesOfEveryFormFillTheBoxes)
{
    auto *clip = current<TMImg>();
    clip->yt = true;
    clip->SetSrc(GetParam().src);
    // Loading fills the id and parameter boxes and sends nothing.
    form()->ShowYouTubePanel();
    EXPECT_EQ(form()->rdt_id->text(), GetParam().id);
    EXPECT_EQ(form()->rdt_param->text(), GetParam().params);
    EXPECT_TRUE(flash.requests.isEmpty());
}

// From the rows: version=3 is dropped, leaving ?rel=0 or nothing. The second embed host reads like
// the first. An empty src gives empty boxes, and an address in no known form goes whole into the
// id box.
INSTANTIATE_TEST_SUITE_P(PropertiesPanel, ClipLoad,
                         ::testing::Values(ClipLoadCase{QStringLiteral("http://www.youtube.com/v/abc?version=3"),
                                                        QStringLiteral("abc"), QString()},
                                           ClipLoadCase{QStringLiteral("http://www.youtube.com/v/abc?rel=0&version=3"),
                                                        QStringLiteral("abc"), QStringLiteral("?rel=0")},
                                           ClipLoadCase{QStringLiteral("https://www.youtube.com/embed/x_Y-9?start=3"),
                                                        QStringLiteral("x_Y-9"), QStringLiteral("?start=3")},
                                           ClipLoadCase{QStringLiteral("https://www.youtube-nocookie.com/embed/abc"),
                                                        QStringLiteral("abc"), QString()},
                                           ClipLoadCase{QString(), QString(), QString()},
                                           ClipLoadCase{QStringLiteral("somewhere else"),
                                                        QStringLiteral("somewhere else"), QString()}),
                         [](const auto &info) { return std::to_string(info.index); });

// ---- hot spot ----

struct AlphaCase
{
    // The element's transparency, from 0 to 1.
    double alpha;
    // The slider position, alpha times 100 with halves rounded to even.
    int position;
};

class HotSpotAlpha : public PropertiesPanel, public ::testing::WithParamInterface<AlphaCase>
{
};

TEST_P(HotSpotAlpha, ShowsTransparencyRoundedHalvesToEven)
{
    auto *area = current<TMArea>();
    area->alpha = GetParam().alpha;
    form()->ShowHotSpotPanel();
    // 0.125 gives 12.5, rounded down to 12. 0.375 gives 37.5, rounded up to 38. 0.625 gives 62.5,
    // rounded down to 62.
    EXPECT_EQ(form()->rtb_hot->value(), GetParam().position);
    // Showing leaves alpha exact, so 0.125 is not rewritten as 0.12.
    EXPECT_DOUBLE_EQ(area->alpha, GetParam().alpha);
    EXPECT_TRUE(flash.requests.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(PropertiesPanel, HotSpotAlpha,
                         ::testing::Values(AlphaCase{0.5, 50}, AlphaCase{0.2, 20}, AlphaCase{0.125, 12},
                                           AlphaCase{0.375, 38}, AlphaCase{0.625, 62}, AlphaCase{0, 0},
                                           AlphaCase{1, 100}),
                         [](const auto &info) { return std::to_string(info.index); });

TEST_F(PropertiesPanel, HotSpotStoresColourAndTransparency)
{
    auto *area = current<TMArea>();
    area->alpha = 0.5;
    area->bgcolor = 0xFFFFFF;
    form()->ShowHotSpotPanel();
    // A bgcolor of 0xFFFFFF loads as the White entry.
    EXPECT_EQ(form()->rct_hot->currentText(), QStringLiteral("White"));
    form()->rtb_hot->setFocus();
    // setValue emits the value change, which stores 73 / 100 = 0.73 and sends the element.
    form()->rtb_hot->setValue(73);
    EXPECT_DOUBLE_EQ(area->alpha, 0.73);
    auto want = expected(*area);
    EXPECT_EQ(flash.requests.last(), changed(want->SaveToXMLString(QStringLiteral("area"), BookWriteMode::Publish)));
    // One Right key step moves the slider to 74, which is stored as 0.74.
    QTest::keyClick(form()->rtb_hot, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(area->alpha, 0.74);
    // Choosing Navy stores 0x000080, with red in the high byte as the model keeps it.
    emit form()->rct_hot->activated(form()->rct_hot->findText(QStringLiteral("Navy")));
    EXPECT_EQ(area->bgcolor, 0x000080u);
    // Three requests are expected: the slider set, the key step and the colour.
    EXPECT_EQ(flash.requests.size(), 3);
}

// ---- link ----

TEST_F(PropertiesPanel, LinkChosenInTheDialogIsStoredAndSent)
{
    Watchdog watchdog;
    auto *image = current<TMImg>();
    image->SetSrc(QStringLiteral("cover.png"));
    form()->ShowImagePanel();
    // An image without a link shows No Action.
    EXPECT_EQ(form()->lb_action->text(), QStringLiteral("No Action"));
    TActionForm *linkDialog = form()->LinkDialog();
    // Queued with zero delay, this runs inside the modal loop that the action button's click
    // opens. It chooses email, types an address and presses OK.
    QTimer::singleShot(0, linkDialog, [linkDialog] {
        QTest::mouseClick(linkDialog->rrb_email, Qt::LeftButton);
        QTest::keyClicks(linkDialog->rdt_email, QStringLiteral("reader@example.com"));
        QTest::mouseClick(linkDialog->rbt_ok, Qt::LeftButton);
    });
    // Returns only after the queued clicks have closed the dialog.
    QTest::mouseClick(form()->rbt_action, Qt::LeftButton);
    EXPECT_EQ(image->linktype, QStringLiteral("email"));
    EXPECT_EQ(image->email, QStringLiteral("reader@example.com"));
    // The label shows the link kind and a shortened address ending in "...".
    EXPECT_EQ(form()->lb_action->text(), QStringLiteral("Send to Email: reade..."));
    EXPECT_EQ(flash.requests,
              QStringList{changed(expected(*image)->SaveToXMLString(QStringLiteral("img"), BookWriteMode::Publish))});
}

TEST_F(PropertiesPanel, CancelledLinkDialogChangesNothing)
{
    Watchdog watchdog;
    auto *area = current<TMArea>();
    area->linktype = QStringLiteral("url");
    area->url = QStringLiteral("http://a.b/");
    form()->ShowHotSpotPanel();
    EXPECT_EQ(form()->lb_action->text(), QStringLiteral("Link to: http://a.b/..."));
    TActionForm *linkDialog = form()->LinkDialog();
    QTimer::singleShot(0, linkDialog, [linkDialog] {
        // The dialog opens on the stored url link.
        EXPECT_TRUE(linkDialog->rrb_link->isChecked());
        EXPECT_EQ(linkDialog->rdt_link->text(), QStringLiteral("http://a.b/"));
        // Choosing none and then Close must store nothing: the url link stays and no request goes
        // out.
        QTest::mouseClick(linkDialog->rrb_none, Qt::LeftButton);
        QTest::mouseClick(linkDialog->rbt_close, Qt::LeftButton);
    });
    QTest::mouseClick(form()->rbt_action, Qt::LeftButton);
    EXPECT_EQ(area->linktype, QStringLiteral("url"));
    EXPECT_TRUE(flash.requests.isEmpty());
}

// ---- current element ----

TEST_F(PropertiesPanel, WithoutCurrentElementNothingIsLoadedStoredOrSent)
{
    auto *text = current<TMTxt>();
    // Index 0 counts as no current element, even though the list holds an image there, so the
    // panel turns pnl_other off.
    session.SetIndex(0);
    form()->ShowTextPanel();
    EXPECT_FALSE(form()->pnl_other->isEnabled());
    // Each store handler is called directly, and each must do nothing.
    form()->rmm_textChange();
    form()->rcb_playwhenClick();
    form()->rtb_hotChange();
    EXPECT_EQ(text->content, QString());
    EXPECT_TRUE(flash.requests.isEmpty());
    // Even with editing turned back on, typing stores nothing while no element is current.
    form()->SetPropertiesEnabled(true);
    QTest::keyClicks(form()->rmm_text, QStringLiteral("x"));
    EXPECT_EQ(text->content, QString());
    EXPECT_TRUE(flash.requests.isEmpty());
}

// Text pasted past the longest an element holds is taken back at once: the box and the element
// keep the first characters.
TEST_F(PropertiesPanel, TextPastTheLongestAnElementHoldsIsTakenBack)
{
    auto *text = current<TMTxt>();
    form()->ShowTextPanel();
    // Pastes 100 characters past MaxTextElementLength in one step. The box trims the text back to
    // the limit, and the element stores the trimmed text.
    form()->rmm_text->insertPlainText(QString(MaxTextElementLength + 100, QLatin1Char('a')));
    EXPECT_EQ(form()->rmm_text->toPlainText(), QString(MaxTextElementLength, QLatin1Char('a')));
    EXPECT_EQ(text->content, QString(MaxTextElementLength, QLatin1Char('a')));
}

TEST_F(PropertiesPanel, ElementOfAnotherClassIsRefused)
{
    current<TMSnd>();
    // A sound is current, so asking for the text panel throws TovexError before any request is
    // sent.
    EXPECT_THROW(form()->ShowTextPanel(), TovexError);
    EXPECT_TRUE(flash.requests.isEmpty());
}

TEST_F(PropertiesPanel, PositionShowsPlaceAndSize)
{
    // ShowPosition takes any element, even one that belongs to no list.
    TMTxt text(nullptr);
    text.left = -5;
    text.top = 7;
    text.width = 640;
    text.height = 33;
    form()->ShowPosition(text);
    EXPECT_EQ(form()->rd_x->text(), QStringLiteral("-5"));
    EXPECT_EQ(form()->rd_y->text(), QStringLiteral("7"));
    EXPECT_EQ(form()->rd_width->text(), QStringLiteral("640"));
    EXPECT_EQ(form()->rd_height->text(), QStringLiteral("33"));
    EXPECT_TRUE(form()->rd_x->isReadOnly());
    // The boxes are read-only, and clearing one from code puts 0 back.
    form()->rd_x->setText(QString());
    EXPECT_EQ(form()->rd_x->text(), QStringLiteral("0"));
}

struct ChoiceCase
{
    const char *what;
    // The XML of the second element, read after a plain img so that it becomes element 1.
    const char *xml;
    TElementKind kind;
    QString title;
};

class PanelChoice : public PropertiesPanel, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(PanelChoice, ElementReadFromAProjectGetsThePanelOfItsKind)
{
    pugi::xml_document document;
    // Wrapped in elem with a leading img, so loading gives two elements and the one under test is
    // index 1.
    ASSERT_TRUE(document.load_string((std::string("<elem><img/>") + GetParam().xml + "</elem>").c_str()));
    elements.LoadFromXML(document.first_child());
    ASSERT_EQ(elements.Count(), 2);
    session.SetIndex(1);
    form()->ShowElementPanel();
    EXPECT_EQ(form()->Kind(), GetParam().kind);
    EXPECT_EQ(form()->lb_title->text(), GetParam().title);
    EXPECT_TRUE(flash.requests.isEmpty());
}

// From the rows: an upper-case .SWF suffix still gives the swf kind. A gif tag, animated or not,
// gives the image panel. yt="true" on an img gives the clip.
INSTANTIATE_TEST_SUITE_P(
    PropertiesPanel, PanelChoice,
    ::testing::Values(
        ChoiceCase{"swf", "<img src=\"files/intro.SWF\" onlywhenactive=\"true\"/>", TElementKind::Swf,
                   QStringLiteral("SWF Properties")},
        ChoiceCase{"image written as gif", "<gif src=\"files/photo.gif\" linktype=\"none\" yt=\"false\"/>",
                   TElementKind::Image, QStringLiteral("Image Properties")},
        ChoiceCase{"animated gif", "<gif src=\"files/run.gif\" cache=\"true\"/>", TElementKind::Image,
                   QStringLiteral("Image Properties")},
        ChoiceCase{"clip", "<img yt=\"true\" src=\"http://www.youtube.com/v/abc?version=3\"/>", TElementKind::YouTube,
                   QStringLiteral("YouTube Properties")},
        ChoiceCase{"text", "<txt content=\"a\"/>", TElementKind::Text, QStringLiteral("Text Properties")},
        ChoiceCase{"video", "<vid src=\"a.mp4\"/>", TElementKind::Video, QStringLiteral("Video Properties")},
        ChoiceCase{"sound", "<snd src=\"a.mp3\"/>", TElementKind::Sound, QStringLiteral("Sound Properties")},
        ChoiceCase{"area", "<area/>", TElementKind::HotSpot, QStringLiteral("HotSpot Properties")}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(PropertiesPanel, AnimatedGifTakesFileButHasNoLink)
{
    ScriptedDialogs dialogs;
    auto *gif = current<TMGif>();
    gif->SetSrc(QStringLiteral("anim/run.gif"));
    form()->ShowElementPanel();
    EXPECT_EQ(form()->rdt_open->text(), QStringLiteral("anim/run.gif"));
    // An animated gif takes a file, but its link button is turned off.
    EXPECT_FALSE(form()->rbt_action->isEnabled());
    // The source sits outside the work folder, so choosing it copies it into the pages folder and
    // sends one request.
    QTemporaryDir outside;
    const QString walk = outside.filePath(QStringLiteral("walk.gif"));
    writeFileBytes(walk, "GIF89a");
    dialogs.fileNames << walk;
    QTest::mouseClick(form()->rdt_openButton, Qt::LeftButton);
    expectCopyOf(gif->src(), walk);
    EXPECT_EQ(flash.requests.size(), 1);
}

TEST_F(PropertiesPanel, EnablingTurnsTheEditingOfThisPanelOnlyOnAndOff)
{
    form()->SetPropertiesEnabled(true);
    // A second form that has no session. Turning its editing off must leave the first form as it
    // was.
    TToolPropForm other;
    other.SetPropertiesEnabled(false);
    EXPECT_FALSE(other.pnl_other->isEnabled());
    EXPECT_TRUE(form()->pnl_other->isEnabled()) << "the other panel keeps its state";
    other.SetPropertiesEnabled(true);
    form()->SetPropertiesEnabled(false);
    EXPECT_TRUE(other.pnl_other->isEnabled());
    EXPECT_FALSE(form()->pnl_other->isEnabled());
}

// ---- following the design session ----

TEST_F(PropertiesPanel, ShowsTheElementTheSessionChoosesAndTurnsOffForNone)
{
    // Appended after the fixture's image, so the text is element 1 and the area is element 2.
    append<TMTxt>(elements)->content = QStringLiteral("first");
    append<TMArea>(elements);
    // ChooseElement shows the chosen element's panel and turns editing on, without sending
    // anything.
    session.ChooseElement(2);
    EXPECT_EQ(form()->Kind(), TElementKind::HotSpot);
    EXPECT_TRUE(form()->pnl_other->isEnabled());
    session.ChooseElement(1);
    EXPECT_EQ(form()->Kind(), TElementKind::Text);
    EXPECT_EQ(form()->rmm_text->toPlainText(), QStringLiteral("first"));
    EXPECT_TRUE(form()->pnl_other->isEnabled());
    session.ChooseElement(0);
    EXPECT_FALSE(form()->pnl_other->isEnabled());
    EXPECT_EQ(form()->Kind(), TElementKind::Text) << "the last panel stays, turned off";
    EXPECT_TRUE(flash.requests.isEmpty()) << "showing an element sends nothing";
}

TEST_F(PropertiesPanel, TurnsOffWhenTheSessionDeletesTheCurrentElement)
{
    append<TMTxt>(elements);
    append<TMTxt>(elements);
    session.ChooseElement(2);
    ASSERT_TRUE(form()->pnl_other->isEnabled());
    // Moving the current element from index 2 to 1 keeps it current, so editing stays on.
    session.MoveElement(2, 1);
    EXPECT_TRUE(form()->pnl_other->isEnabled()) << "the element moved, it is still current";
    // Removing the current element turns the panel's editing off.
    session.RemoveElement();
    EXPECT_FALSE(form()->pnl_other->isEnabled());
}

TEST_F(PropertiesPanel, ShowsThePlaceTheMovieReports)
{
    append<TMTxt>(elements);
    session.ChooseElement(1);
    TElementChange change;
    change.index = 1;
    change.left = 31;
    change.top = 32;
    change.width = 330;
    change.height = 340;
    // A placement reported for element 1 fills the position boxes with its place and size.
    session.PlaceElement(change);
    EXPECT_EQ(
        (QStringList{form()->rd_x->text(), form()->rd_y->text(), form()->rd_width->text(), form()->rd_height->text()}),
        (QStringList{QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("330"), QStringLiteral("340")}));
}

TEST_F(PropertiesPanel, FollowsOnlyTheSessionItWasGiven)
{
    append<TMTxt>(elements);
    append<TMArea>(elements);
    TDesignSession other;
    other.SetElements(&elements);
    // After the switch, choosing an element in the former session must not change the panel.
    form()->SetSession(&other);
    EXPECT_EQ(form()->Session(), &other);
    session.ChooseElement(2);
    EXPECT_NE(form()->Kind(), TElementKind::HotSpot) << "the former session is no longer heard";
    other.ChooseElement(2);
    EXPECT_EQ(form()->Kind(), TElementKind::HotSpot);
    {
        // A session destroyed while the panel follows it leaves Session() null, and the store
        // handler then sends nothing.
        TDesignSession shortLived;
        form()->SetSession(&shortLived);
    }
    EXPECT_EQ(form()->Session(), nullptr) << "a freed session leaves no dangling pointer";
    form()->rmm_textChange();
    EXPECT_TRUE(flash.requests.isEmpty());
}

TEST_F(PropertiesPanel, CloseButtonIsRememberedUntilShownAgain)
{
    current<TMTxt>();
    form()->ShowTextPanel();
    // The close button hides the form and sets ClosedByUser, and showing the form again clears the
    // flag.
    QTest::mouseClick(form()->rbt_close, Qt::LeftButton);
    EXPECT_TRUE(form()->ClosedByUser);
    EXPECT_FALSE(form()->isVisible());
    form()->show();
    EXPECT_FALSE(form()->ClosedByUser);
}

// The panel of each kind, kept as pictures when TOVEX_ARTIFACT_DIR names a folder; what the
// pictures must show is read from the widgets.
struct LookCase
{
    const char *name;
    TBasicVisualPageElement *(*make)(TBasicVisualPageElements &);
    const char *title;
};

class PropertiesLook : public PropertiesPanel, public ::testing::WithParamInterface<LookCase>
{
};

TEST_P(PropertiesLook, Panel)
{
    TBasicVisualPageElement *element = GetParam().make(elements);
    element->left = 120;
    element->top = 48;
    element->width = 320;
    element->height = 180;
    session.SetIndex(1);
    form()->ShowElementPanel();
    // The kind's own title and the element's place, with every control of the panel in the window.
    EXPECT_EQ(form()->lb_title->text(), QString::fromLatin1(GetParam().title));
    EXPECT_EQ(form()->rd_x->text(), QStringLiteral("120"));
    EXPECT_EQ(form()->rd_width->text(), QStringLiteral("320"));
    // Every control must lie inside the window and be drawn, for each kind.
    expectControlsInsideAndDrawn(form());
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    // Pending events are processed so that the grab shows the panel as it is laid out.
    QCoreApplication::processEvents();
    // Saved as tool_properties_ followed by the row's name and .png, inside the named folder.
    EXPECT_TRUE(form()->grab().toImage().save(QString::fromLocal8Bit(folder) + QStringLiteral("/tool_properties_") +
                                              QString::fromLatin1(GetParam().name) + QStringLiteral(".png")));
}

// Each row fills the fields its panel shows, so the pictures have content. The youtube row reuses
// makeClip.
INSTANTIATE_TEST_SUITE_P(
    ToolWindowsLook, PropertiesLook,
    ::testing::Values(LookCase{"text",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *text = static_cast<TMTxt *>(make<TMTxt>(l));
                                   text->content = QStringLiteral("Welcome to the spring catalogue");
                                   text->size = 18;
                                   text->bold = true;
                                   text->color = 0x1F4E79;
                                   text->linktype = QStringLiteral("url");
                                   text->url = QStringLiteral("https://www.example.com/spring");
                                   return text;
                               },
                               "Text Properties"},
                      LookCase{"image",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *image = static_cast<TMImg *>(make<TMImg>(l));
                                   image->SetSrc(QStringLiteral("/home/reader/pictures/cover.png"));
                                   image->linktype = QStringLiteral("page");
                                   image->page = 12;
                                   return image;
                               },
                               "Image Properties"},
                      LookCase{"swf",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *movie = static_cast<TMImg *>(make<TMImg>(l));
                                   movie->SetSrc(QStringLiteral("/home/reader/movies/intro.swf"));
                                   movie->onlywhenactive = true;
                                   return movie;
                               },
                               "SWF Properties"},
                      LookCase{"video",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *video = static_cast<TMVid *>(make<TMVid>(l));
                                   video->SetSrc(QStringLiteral("/home/reader/videos/tour.mp4"));
                                   return video;
                               },
                               "Video Properties"},
                      LookCase{"sound",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *sound = static_cast<TMSnd *>(make<TMSnd>(l));
                                   sound->SetSrc(QStringLiteral("/home/reader/music/theme.mp3"));
                                   return sound;
                               },
                               "Sound Properties"},
                      LookCase{"youtube",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *clip = static_cast<TMImg *>(makeClip(l));
                                   clip->SetSrc(QStringLiteral("https://www.youtube.com/embed/dQw4w9WgXcQ?rel=0"));
                                   return clip;
                               },
                               "YouTube Properties"},
                      LookCase{"hotspot",
                               [](TBasicVisualPageElements &l) -> TBasicVisualPageElement * {
                                   auto *area = static_cast<TMArea *>(make<TMArea>(l));
                                   area->bgcolor = 0xFFFF00;
                                   area->alpha = 0.35;
                                   area->linktype = QStringLiteral("email");
                                   area->email = QStringLiteral("sales@example.com");
                                   return area;
                               },
                               "HotSpot Properties"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
