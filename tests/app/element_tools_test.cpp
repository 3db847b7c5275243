// The page designer's tool palette, layer list and link dialog, driven through their widgets.
#include "app/tools/tool_paint_form.h"

#include "app/bitmap_button.h"
#include "app/flash/design_session.h"
#include "app/tools/action_form.h"
#include "app/tools/tool_layer_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/log.h"
#include "model/page_elements.h"
#include "model/text_limits.h"
#include "recording_flash.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "window_checks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Keeps a picture of widget under TOVEX_ARTIFACT_DIR (when set) for judging the look.
void keepPicture(QWidget *widget, const QString &name)
{
    // An unset or empty TOVEX_ARTIFACT_DIR gives an empty array, so the picture is skipped and the
    // test never depends on the folder.
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (folder.isEmpty())
        return;
    // mkpath also creates missing parent folders and succeeds if the folder already exists, so
    // runs can share one folder.
    QDir().mkpath(QString::fromLocal8Bit(folder));
    // Pending paint and layout events run first, so the grab shows the state left by the last
    // click or selection.
    QCoreApplication::processEvents();
    // save picks the format from the name's suffix. A failed save counts as a test failure rather
    // than a quietly missing picture.
    EXPECT_TRUE(widget->grab().toImage().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name));
}

// Each test gets a new TToolPaintForm, so a button left down by one test never carries over into
// the next.
class Palette : public ::testing::Test
{
protected:
    void SetUp() override { palette = std::make_unique<TToolPaintForm>(); }
    // Some tests reset the palette themselves; reset on an already empty pointer does nothing, so
    // TearDown stays harmless for them.
    void TearDown() override { palette.reset(); }

    // The buttons that are down, by name.
    QStringList down() const
    {
        // Names are collected in ToolButtons() order. Comparing with a one-name list therefore
        // also proves that no other button is down.
        QStringList names;
        for (QToolButton *button : palette->ToolButtons())
            if (button->isChecked())
                names << button->objectName();
        return names;
    }
    // findChild searches all descendants by object name and yields null when none matches, which
    // the hint test asserts before using the result.
    QToolButton *button(const char *name) const { return palette->findChild<QToolButton *>(QString::fromLatin1(name)); }

    std::unique_ptr<TToolPaintForm> palette;
};

TEST_F(Palette, StartsInSelectModeWithEightVisibleToolsHintedByTheirLabels)
{
    palette->show();
    EXPECT_EQ(palette->windowTitle(), QStringLiteral("ToolPaintForm"));
    // The exact size pins the palette's layout, so a change to button sizes or spacing shows up
    // here.
    EXPECT_EQ(palette->size(), QSize(54, 464));
    // At start only the select arrow is down.
    EXPECT_EQ(down(), QStringList{QStringLiteral("rbt_arrow")});
    // In select mode IsInsertMode is false.
    EXPECT_FALSE(IsInsertMode(palette.get()));
    // Nine buttons are listed. rbt_link shares the "Text" hint with rbt_text but is expected
    // hidden, which leaves eight visible tools. The "YouTuBe" spelling is checked exactly as
    // written.
    const std::pair<const char *, const char *> hints[] = {
        {"rbt_arrow", "Select"}, {"rbt_text", "Text"},       {"rbt_image", "Image"},
        {"rbt_flash", "SWF"},    {"rbt_video", "Video"},     {"rbt_sound", "Sound"},
        {"rbt_y2b", "YouTuBe"},  {"rbt_HotSpot", "HotSpot"}, {"rbt_link", "Text"},
    };
    for (const auto &[name, hint] : hints) {
        // ASSERT stops this test at the first missing button, so the next line never dereferences
        // null.
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->toolTip(), QString::fromLatin1(hint)) << name;
        // Every listed button must be visible except rbt_link, which must be hidden.
        EXPECT_EQ(button(name)->isVisible(), std::string(name) != "rbt_link") << name;
    }
}

TEST_F(Palette, WithoutPaletteNothingIsInserted)
{
    // Dropping the palette hands IsInsertMode a null pointer, and the expected answer is false.
    palette.reset();
    EXPECT_FALSE(IsInsertMode(palette.get()));
}

// One palette scenario. `what` labels the case; `clicks` are object names clicked in order; `down`
// is the exact list of checked buttons afterwards.
struct ClickCase
{
    const char *what;
    std::vector<const char *> clicks;
    QStringList down;
};

class PaletteClicks : public Palette, public ::testing::WithParamInterface<ClickCase>
{
};

// Whatever the click sequence, exactly the expected buttons are down. Insert mode holds exactly
// when that list is anything other than just rbt_arrow.
TEST_P(PaletteClicks, KeepAtMostOneToolDown)
{
    palette->show();
    // mouseClick sends a press and a release at the button's centre, as a real click would.
    for (const char *name : GetParam().clicks)
        QTest::mouseClick(button(name), Qt::LeftButton);
    EXPECT_EQ(down(), GetParam().down);
    // For {"rbt_image","rbt_image"} the list is {"rbt_arrow"}, so insert mode must be false. A
    // single rbt_image click gives {"rbt_image"} and true.
    EXPECT_EQ(IsInsertMode(palette.get()), GetParam().down != QStringList{QStringLiteral("rbt_arrow")});
}

// The cases show that a second click on a down tool lifts it back to select, that another tool
// replaces the current one, and that select stays down when clicked again. Test names use the
// index because `what` holds spaces, which gtest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Palette, PaletteClicks,
    ::testing::Values(ClickCase{"choose image", {"rbt_image"}, {QStringLiteral("rbt_image")}},
                      ClickCase{
                          "image twice returns to select", {"rbt_image", "rbt_image"}, {QStringLiteral("rbt_arrow")}},
                      ClickCase{"another tool replaces", {"rbt_text", "rbt_HotSpot"}, {QStringLiteral("rbt_HotSpot")}},
                      ClickCase{"select stays down", {"rbt_arrow", "rbt_arrow"}, {QStringLiteral("rbt_arrow")}},
                      ClickCase{"select after a tool", {"rbt_y2b", "rbt_arrow"}, {QStringLiteral("rbt_arrow")}},
                      ClickCase{"each kind", {"rbt_flash", "rbt_video", "rbt_sound"}, {QStringLiteral("rbt_sound")}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(Palette, CloseButtonHidesAndIsRememberedUntilShownAgain)
{
    palette->show();
    // A freshly shown palette is not marked as closed by the user.
    EXPECT_FALSE(palette->ClosedByUser);
    // rbt_close both hides the window and sets ClosedByUser.
    QTest::mouseClick(palette->rbt_close, Qt::LeftButton);
    EXPECT_TRUE(palette->ClosedByUser);
    EXPECT_FALSE(palette->isVisible());
    // Showing again clears the flag, so ClosedByUser means hidden by the user since the last show.
    palette->show();
    EXPECT_FALSE(palette->ClosedByUser);
}

// The look of the tool windows, kept as pictures when TOVEX_ARTIFACT_DIR names a folder; what the
// pictures must show is read from the widgets.
using ToolWindowsLook = Palette;
TEST_F(ToolWindowsLook, Palette)
{
    palette->show();
    // One tool is pressed so the kept picture also shows how a down button looks.
    QTest::mouseClick(button("rbt_image"), Qt::LeftButton);
    EXPECT_EQ(down(), QStringList{QStringLiteral("rbt_image")});
    // Eight tools, each with its picture, one below the other without overlapping.
    QList<QRect> boxes;
    // Hidden buttons such as rbt_link are skipped, so the count of eight below covers only the
    // tools a user sees.
    for (QToolButton *tool : palette->ToolButtons()) {
        if (!tool->isVisible())
            continue;
        EXPECT_FALSE(tool->icon().isNull()) << tool->objectName().toStdString();
        // mapTo converts each button's origin into palette coordinates, so buttons with different
        // parents are compared in one space.
        const QRect box(tool->mapTo(palette.get(), QPoint(0, 0)), tool->size());
        // Each new box is checked against every earlier box, so any pair that overlaps fails with
        // the later button's name.
        for (const QRect &other : std::as_const(boxes))
            EXPECT_FALSE(box.intersects(other)) << tool->objectName().toStdString();
        boxes << box;
    }
    EXPECT_EQ(boxes.size(), 8);
    expectControlsInsideAndDrawn(palette.get());
    keepPicture(palette.get(), QStringLiteral("tool_palette.png"));
}

// ---- layer list ----

QString invoke(const QString &name, const QString &arguments)
{
    return QStringLiteral("<invoke name=\"%1\" returntype=\"xml\"><arguments>%2</arguments></invoke>")
        .arg(name, arguments);
}

// Wraps each value in its own number tag, in the given order. numbers({2, 1}) gives
// "<number>2</number><number>1</number>"; an empty list gives an empty string.
QString numbers(std::initializer_list<int> values)
{
    QString text;
    for (int value : values)
        text += QStringLiteral("<number>%1</number>").arg(value);
    return text;
}

// A page with its picture and four elements of the user's, shown in the layer list, and a log to
// read the rejected commands from.
class LayerList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is started before anything runs, so every rejected command lands in log1.txt in
        // the temporary folder, where logLines reads it.
        StartAppLog(m_logDir.path());
        // Element 0 is the page picture, which the list leaves out, so list row r shows element r
        // + 1.
        append<TMImg>(elements)->SetSrc(QStringLiteral("pages/page1.jpg"));
        auto *text = append<TMTxt>(elements);
        text->content = QStringLiteral("Welcome");
        // A backslash path; its row shows only "cover.png", so the name after the last separator
        // is what the list displays.
        append<TMImg>(elements)->SetSrc(QStringLiteral("C:\\pictures\\cover.png"));
        append<TMSnd>(elements)->SetSrc(QStringLiteral("media/theme.mp3"));
        // A hotspot with nothing set shows "_blank" as its content.
        append<TMArea>(elements);
        // The session gets its flash and elements before the form attaches, so SetSession can fill
        // the list at once.
        session.SetFlash(&flash);
        session.SetElements(&elements);
        layers = std::make_unique<TToolLayerForm>();
        layers->SetSession(&session);
        // Shown so that visualItemRect and mouse clicks work on real geometry.
        layers->show();
    }
    void TearDown() override
    {
        // The form is destroyed while the log is still open, before EndAppLog closes it.
        layers.reset();
        EndAppLog();
    }

    // Each row reads as "kind|content" from columns 0 and 1, for example "Text|Welcome".
    QStringList rows() const
    {
        QStringList texts;
        for (int r = 0; r < layers->RowCount(); ++r) {
            const QTreeWidgetItem *item = layers->rlv_display->topLevelItem(r);
            texts << item->text(0) + QLatin1Char('|') + item->text(1);
        }
        return texts;
    }
    // The element captions in list order, the page picture left out.
    QStringList model() const
    {
        QStringList kinds;
        // Starting at 1 leaves out the page picture at index 0. The names are class names such as
        // "TMTxt".
        for (int i = 1; i < elements.Count(); ++i)
            kinds << QString::fromLatin1(elements.GetItem(i)->className());
        return kinds;
    }
    // Reads the whole log, drops empty lines, and keeps only what follows the first four-space
    // gap, so comparisons see just the message.
    QStringList logLines() const
    {
        QStringList lines;
        for (const QString &line : QString::fromUtf8(readFileBytes(m_logDir.filePath(QStringLiteral("log1.txt"))))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.section(QStringLiteral("    "), 1).trimmed();
        return lines;
    }
    // Clicks the centre of the row in viewport coordinates, then lets queued handlers run before
    // the test checks the session and the requests.
    void clickRow(int row)
    {
        QTreeWidget *list = layers->rlv_display;
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }

    // Declared before the session and the form, so it is destroyed after both; members are
    // destroyed in reverse order.
    TBasicVisualPageElements elements{nullptr};
    RecordingFlash flash;
    TDesignSession session;
    std::unique_ptr<TToolLayerForm> layers;

private:
    // The folder and log1.txt are removed when the fixture is destroyed, after TearDown has
    // already closed the log.
    QTemporaryDir m_logDir;
};

// Five elements give four rows, because the page picture is left out. At start no row is selected,
// which reads as -1.
TEST_F(LayerList, ShowsEachElementAfterThePagePictureByKind)
{
    EXPECT_EQ(layers->windowTitle(), QStringLiteral("ToolLayerForm"));
    EXPECT_EQ(layers->lb_title->text(), QStringLiteral("Layout"));
    EXPECT_EQ(layers->size(), QSize(300, 162));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Text|Welcome"), QStringLiteral("Image|cover.png"),
                                   QStringLiteral("Sound|theme.mp3"), QStringLiteral("HotSpot|_blank")}));
    EXPECT_EQ(layers->SelectedRow(), -1);
    EXPECT_EQ(layers->rlv_display->columnWidth(1), 175);
}

TEST_F(LayerList, RowOfEveryKindWhateverWayItReachedMemory)
{
    // The list is rebuilt from scratch. The first TMImg again plays the page picture and gets no
    // row.
    elements.Clear();
    append<TMImg>(elements);
    auto *movie = append<TMImg>(elements); // made by the bridge: marked, no file yet
    movie->SetIsSwf(true);
    auto *clip = append<TMImg>(elements);
    // The yt flag makes the row read "YouTube", with the url as its content.
    clip->yt = true;
    clip->url = QStringLiteral("http://example.com/");
    // Only the file name is shown: "/home/u/clip.mp4" becomes "clip.mp4".
    append<TMVid>(elements)->SetSrc(QStringLiteral("/home/u/clip.mp4"));
    append<TMGif>(elements)->SetSrc(QStringLiteral("anim/run.gif"));
    // Read back from a project file: the movie's mark is not stored, its file tells.
    TBasicVisualPageElements read(nullptr);
    pugi::xml_document document;
    // Three children: two img and one other. All three load, and the unknown one gives a row with
    // both columns empty.
    document.load_string("<elem><img src=\"files/intro.swf\"/><img src=\"files/photo.gif\" url=\"x\"/>"
                         "<other left=\"1\"/></elem>");
    read.LoadFromXML(document.first_child());
    ASSERT_EQ(read.Count(), 3);
    // Refill rebuilds the rows from the session's elements (four rows here). AddRow then appends
    // one row per element read from the XML.
    layers->Refill();
    for (int i = 0; i < read.Count(); ++i)
        layers->AddRow(read.GetItem(i));
    // The bridge-made movie has no file, so its content is empty. photo.gif has a url attribute
    // but still reads as Image, so the url alone does not make a YouTube row.
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("Flash|"), QStringLiteral("YouTube|http://example.com/"),
                           QStringLiteral("Video|clip.mp4"), QStringLiteral("Image|run.gif"),
                           QStringLiteral("Flash|intro.swf"), QStringLiteral("Image|photo.gif"), QStringLiteral("|")}));
}

TEST_F(LayerList, SelectRowTakesAnElementIndexAndLogsABadRow)
{
    // SelectRow takes an element index. Element 3 is list row 2.
    layers->SelectRow(3);
    EXPECT_EQ(layers->SelectedRow(), 2);
    // Element 0 is the page picture, which has no row. The rejection is logged as row -1.
    layers->SelectRow(0);
    EXPECT_EQ(layers->SelectedRow(), -1);
    // Element 5 would be row 4, past the last of four rows, so it is logged and nothing is
    // selected.
    layers->SelectRow(5);
    EXPECT_EQ(layers->SelectedRow(), -1);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("SelectId: -1 but the elem count:4"),
                                       QStringLiteral("SelectId: 4 but the elem count:4")}));
    // Choosing a row from code sends nothing to the editor.
    EXPECT_TRUE(flash.requests.isEmpty());
}

TEST_F(LayerList, ClickingARowSelectsItsElementInTheEditor)
{
    // Row 2 is element 3. The session takes that index and the editor is asked to select element
    // 3.
    clickRow(2);
    EXPECT_EQ(session.Index(), 3);
    EXPECT_EQ(flash.requests, QStringList{invoke(QStringLiteral("selectElem"), numbers({3}))});
}

TEST_F(LayerList, ClickingBesideTheRowsShowsTheCurrentElementAgain)
{
    // Session index 2 corresponds to list row 1.
    session.SetIndex(2);
    // The point lies inside the viewport but below the four rows, so no row is hit.
    QTest::mouseClick(layers->rlv_display->viewport(), Qt::LeftButton, {},
                      QPoint(10, layers->rlv_display->viewport()->height() - 3));
    QCoreApplication::processEvents();
    // The click beside the rows leaves the current element's row marked and sends no request.
    EXPECT_EQ(layers->SelectedRow(), 1);
    EXPECT_TRUE(flash.requests.isEmpty());
}

// One deletion scenario. `row` is the list row removed; `rows` and `model` give the state
// afterwards; `log` holds the expected rejections.
struct DeleteCase
{
    const char *what;
    int row;
    QStringList rows;
    QStringList model;
    int index;    // the session's Index afterwards
    int selected; // the row selected afterwards
    QStringList log;
};

class LayerDelete : public LayerList, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(LayerDelete, RemovesTheElementFromPageEditorAndList)
{
    const DeleteCase &t = GetParam();
    // Row r is element r + 1.
    layers->SelectRow(t.row + 1);
    layers->rlv_display->setFocus();
    QTest::mouseClick(layers->rbt_del, Qt::LeftButton);
    EXPECT_EQ(rows(), t.rows);
    EXPECT_EQ(model(), t.model);
    EXPECT_EQ(session.Index(), t.index);
    EXPECT_EQ(layers->SelectedRow(), t.selected);
    // The editor is told to remove the element by its element index, not its row.
    EXPECT_EQ(flash.requests, QStringList{invoke(QStringLiteral("removeElem"), numbers({t.row + 1}))});
    EXPECT_EQ(logLines(), t.log);
}

// In "middle", row 2 (the sound, element 3) goes; index 3 then names the hotspot on row 2. In
// "last", removing row 3 leaves three rows, and the attempt to select row 3 is logged while index
// becomes 0.
INSTANTIATE_TEST_SUITE_P(
    LayerList, LayerDelete,
    ::testing::Values(DeleteCase{"first",
                                 0,
                                 {QStringLiteral("Image|cover.png"), QStringLiteral("Sound|theme.mp3"),
                                  QStringLiteral("HotSpot|_blank")},
                                 {QStringLiteral("TMImg"), QStringLiteral("TMSnd"), QStringLiteral("TMArea")},
                                 1,
                                 0,
                                 {}},
                      DeleteCase{"middle",
                                 2,
                                 {QStringLiteral("Text|Welcome"), QStringLiteral("Image|cover.png"),
                                  QStringLiteral("HotSpot|_blank")},
                                 {QStringLiteral("TMTxt"), QStringLiteral("TMImg"), QStringLiteral("TMArea")},
                                 3,
                                 2,
                                 {}},
                      DeleteCase{"last",
                                 3,
                                 {QStringLiteral("Text|Welcome"), QStringLiteral("Image|cover.png"),
                                  QStringLiteral("Sound|theme.mp3")},
                                 {QStringLiteral("TMTxt"), QStringLiteral("TMImg"), QStringLiteral("TMSnd")},
                                 0,
                                 -1,
                                 {QStringLiteral("SelectId: 3 but the elem count:3")}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(LayerList, DeleteKeysRemoveTheSelectedRow)
{
    // Before each key the same element is selected again.
    layers->SelectRow(1);
    QTest::keyClick(layers->rlv_display, Qt::Key_Delete);
    layers->SelectRow(1);
    QTest::keyClick(layers->rlv_display, Qt::Key_Period, Qt::KeypadModifier);
    layers->SelectRow(1);
    QTest::keyClick(layers->rlv_display, Qt::Key_Period); // the full stop of the main keys
    // Delete and the keypad full stop each removed the selected element, while the main-keys full
    // stop did not, leaving two elements and two requests.
    EXPECT_EQ(model(), (QStringList{QStringLiteral("TMSnd"), QStringLiteral("TMArea")}));
    EXPECT_EQ(flash.requests.size(), 2);
}

// One move scenario. `toFront` picks rbt_up, otherwise rbt_down; `requests` are the editor
// requests the click should send.
struct MoveCase
{
    const char *what;
    int row; // selected first, -1 for none
    bool toFront;
    QStringList rows;
    QStringList requests;
    int selected;
    QStringList log;
};

class LayerMove : public LayerList, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(LayerMove, ChangesTheStackingInListAndEditor)
{
    const MoveCase &t = GetParam();
    const QStringList before = rows();
    layers->SelectRow(t.row + 1);
    // The lines SelectRow itself logged are kept aside so that only lines added by the click are
    // compared. For example, SelectRow(0) logs "SelectId: -1" before the button is pressed.
    const QString logBefore = logLines().join(QLatin1Char('\n'));
    QTest::mouseClick(t.toFront ? layers->rbt_up : layers->rbt_down, Qt::LeftButton);
    EXPECT_EQ(rows(), t.rows);
    // The list and the model agree on the order.
    QStringList kinds;
    // Kinds are taken from the list rows, so the list order can be compared with the model order.
    for (const QString &row : rows())
        kinds << row.section(QLatin1Char('|'), 0, 0);
    QStringList expectedKinds;
    // Maps each class name to its row kind through two parallel lists. For example, "TMSnd" sits
    // at index 2, so it maps to "Sound".
    for (const QString &name : model())
        expectedKinds << QStringList{QStringLiteral("Text"), QStringLiteral("Image"), QStringLiteral("Sound"),
                                     QStringLiteral("HotSpot")}[QStringList{
            QStringLiteral("TMTxt"), QStringLiteral("TMImg"), QStringLiteral("TMSnd"), QStringLiteral("TMArea")}
                                                                    .indexOf(name)];
    EXPECT_EQ(kinds, expectedKinds);
    EXPECT_EQ(flash.requests, t.requests);
    EXPECT_EQ(layers->SelectedRow(), t.selected);
    QStringList log = logLines();
    // Drops as many lines as were logged before the click: the count of newlines plus one, or none
    // when the earlier log was empty.
    log.erase(log.begin(), log.begin() + (logBefore.isEmpty() ? 0 : logBefore.count(QLatin1Char('\n')) + 1));
    EXPECT_EQ(log, t.log);
}

// The four rows the fixture's elements produce.
const QStringList kRows = {QStringLiteral("Text|Welcome"), QStringLiteral("Image|cover.png"),
                           QStringLiteral("Sound|theme.mp3"), QStringLiteral("HotSpot|_blank")};
// After the session adds a hotspot, a fifth row appears at the end.
const QStringList kRowsAfterAdding = kRows + QStringList{QStringLiteral("HotSpot|_blank")};

// In "front", row 1 (element 2) moves to element 1, the request is moveElem 2, 1, and the
// selection follows to row 0. In the rejected cases nothing is sent, the rows stay as kRows, and
// the log line is the only trace.
INSTANTIATE_TEST_SUITE_P(
    LayerList, LayerMove,
    ::testing::Values(
        MoveCase{"front",
                 1,
                 true,
                 {kRows[1], kRows[0], kRows[2], kRows[3]},
                 {invoke(QStringLiteral("moveElem"), numbers({2, 1}))},
                 0,
                 {}},
        MoveCase{"behind",
                 1,
                 false,
                 {kRows[0], kRows[2], kRows[1], kRows[3]},
                 {invoke(QStringLiteral("moveElem"), numbers({2, 3}))},
                 2,
                 {}},
        MoveCase{"first to front", 0, true, kRows, {}, 0, {QStringLiteral("SelectId: -1 but the elem count:4")}},
        MoveCase{"last behind", 3, false, kRows, {}, 3, {QStringLiteral("SelectId: 4 but the elem count:4")}},
        MoveCase{"none to front", -1, true, kRows, {}, -1, {QStringLiteral("SelectId: -2 but the elem count:4")}},
        MoveCase{"none behind", -1, false, kRows, {}, -1, {QStringLiteral("SelectId: -1 but the elem count:4")}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(LayerList, PopupMenuOffersTheSameCommands)
{
    QStringList texts;
    // Separators are written as "-" so that the menu layout reads as a flat list.
    for (QAction *action : layers->pm_layer->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Delete"), QStringLiteral("-"), QStringLiteral("Move Up"),
                                  QStringLiteral("Move Down")}));
    layers->SelectRow(2);
    // Element 2 moves up to 1, then back down to 2, then is removed. The selection follows each
    // move, which the three requests show.
    layers->pm_layer->actions()[2]->trigger();
    layers->pm_layer->actions()[3]->trigger();
    layers->pm_layer->actions()[0]->trigger();
    EXPECT_EQ(flash.requests, (QStringList{invoke(QStringLiteral("moveElem"), numbers({2, 1})),
                                           invoke(QStringLiteral("moveElem"), numbers({1, 2})),
                                           invoke(QStringLiteral("removeElem"), numbers({2}))}));
    // Only the image cover.png is gone after the three menu actions.
    EXPECT_EQ(rows(), (QStringList{kRows[0], kRows[2], kRows[3]}));
}

TEST_F(LayerList, FollowsWhatOtherWindowsDoThroughTheSession)
{
    // The page editor chose an element, drew a new one, deleted the current one.
    session.ChooseElement(3);
    // The session choosing element 3 marks row 2 in the list.
    EXPECT_EQ(layers->SelectedRow(), 2);
    // The new hotspot gets a fifth row without any call on the form.
    session.AddHotSpot(0, 0, 10, 10);
    EXPECT_EQ(rows(), kRowsAfterAdding);
    // Element 5 is the hotspot just added, on row 4.
    session.ChooseElement(5);
    EXPECT_EQ(layers->SelectedRow(), 4);
    // Removing the current element leaves four rows and no selection.
    session.RemoveElement();
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(layers->SelectedRow(), -1);
    // Another page of the book.
    TBasicVisualPageElements other(nullptr);
    append<TMImg>(other);
    append<TMTxt>(other)->content = QStringLiteral("Other page");
    // Opening another page rebuilds the list from that page's elements, again leaving out its
    // picture.
    session.OpenPage(&other, &flash);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Text|Other page")});
    EXPECT_EQ(layers->SelectedRow(), -1);
    // With no session the list is empty.
    layers->SetSession(nullptr);
    EXPECT_EQ(layers->RowCount(), 0);
}

TEST_F(LayerList, TellsTheOtherWindowsWhatItChose)
{
    QList<int> chosen;
    // layers is the connection's context, so the lambda is disconnected once the form is
    // destroyed.
    QObject::connect(&session, &TDesignSession::ElementChosen, layers.get(), [&chosen](int index) { chosen << index; });
    // Clicking row 1 chooses element 2.
    clickRow(1);
    // Deleting element 4, the last, then reports 0. Deleting element 1 reports 1. SelectRow itself
    // reports nothing, so five actions yield three values.
    layers->SelectRow(4);
    QTest::mouseClick(layers->rbt_del, Qt::LeftButton);
    layers->SelectRow(1);
    QTest::mouseClick(layers->rbt_del, Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<int>{2, 0, 1}));
    EXPECT_EQ(rows(), (QStringList{kRows[1], kRows[2]}));
}

TEST_F(LayerList, ShowsAnEditedElementOnceTheEditIsOver)
{
    session.SetIndex(1);
    static_cast<TMTxt *>(elements.GetItem(1))->content = QStringLiteral("Edited");
    session.SendElemChanged();
    // The list does not change inside SendElemChanged.
    EXPECT_EQ(rows().value(0), QStringLiteral("Text|Welcome")) << "not while the edit goes on";
    // The queued update runs here, and row 0 then shows the new text.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows().value(0), QStringLiteral("Text|Edited"));
}

TEST_F(LayerList, HintsAndHeight)
{
    EXPECT_EQ(layers->rbt_del->toolTip(), QStringLiteral("Delete"));
    EXPECT_EQ(layers->rbt_up->toolTip(), QStringLiteral("Move to front"));
    EXPECT_EQ(layers->rbt_down->toolTip(), QStringLiteral("Move to behind"));
    layers->resize(300, 400);
    // FitHeight returns the window to 162 whatever height it had before.
    layers->FitHeight();
    EXPECT_EQ(layers->height(), 162);
}

TEST_F(ToolWindowsLook, LayerList)
{
    TBasicVisualPageElements elements(nullptr);
    append<TMImg>(elements);
    append<TMTxt>(elements)->content = QStringLiteral("Chapter one begins here");
    append<TMImg>(elements)->SetSrc(QStringLiteral("pictures/cover.png"));
    append<TMImg>(elements)->SetSrc(QStringLiteral("movies/intro.swf"));
    append<TMSnd>(elements)->SetSrc(QStringLiteral("media/theme.mp3"));
    append<TMArea>(elements);
    // This session has no flash set. The test only selects from code, so no request is needed.
    TDesignSession session;
    session.SetElements(&elements);
    auto layers = std::make_unique<TToolLayerForm>();
    layers->SetSession(&session);
    layers->show();
    // Element 2 is row 1.
    layers->SelectRow(2);
    // A row for each element after the page picture, each naming its kind and its content; the
    // chosen one (element 2, the second row) marked and in sight.
    QTreeWidget *list = layers->rlv_display;
    // One row per element except the page picture.
    ASSERT_EQ(list->topLevelItemCount(), elements.Count() - 1);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        EXPECT_FALSE(list->topLevelItem(row)->text(0).isEmpty()) << row;
        EXPECT_FALSE(list->topLevelItem(row)->text(1).isEmpty()) << row;
    }
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("cover.png"));
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    // The selected row's rectangle lies wholly inside the viewport, so it is in sight without
    // scrolling.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->topLevelItem(1))));
    expectControlsInsideAndDrawn(layers.get());
    keepPicture(layers.get(), QStringLiteral("tool_layer_list.png"));
    layers.reset();
}

// ---- link dialog ----

class LinkDialog : public ::testing::Test
{
protected:
    // A new dialog per test, so the properties and controls start from their defaults.
    TActionForm form;
};

TEST_F(LinkDialog, StartsWithoutALink)
{
    EXPECT_EQ(form.LinkType, QStringLiteral("none"));
    // The summary for no link.
    EXPECT_EQ(form.LinkStr(), QStringLiteral("No Action"));
    EXPECT_EQ(form.size(), QSize(293, 199));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lb_title"))->text(), QStringLiteral("Link"));
}

// One Apply scenario. `radio` names the radio button to check, and `box` is typed into the edit
// box that belongs to it.
struct SummaryCase
{
    const char *what;
    const char *radio;
    QString box;
    int window; // 0 "New Window", 1 "Current Window"
    QString linkType;
    QString linkStr;
};

class LinkSummary : public LinkDialog, public ::testing::WithParamInterface<SummaryCase>
{
};

TEST_P(LinkSummary, ApplyTakesTheControls)
{
    const SummaryCase &t = GetParam();
    form.findChild<QRadioButton *>(QString::fromLatin1(t.radio))->setChecked(true);
    const std::string radio = t.radio;
    // For "rrb_none" the chain falls through to the email box, which then gets an empty text.
    QLineEdit *box = radio == "rrb_link" ? form.rdt_link : radio == "rrb_page" ? form.rdt_page : form.rdt_email;
    box->setText(t.box);
    form.rcb_link->setCurrentIndex(t.window);
    // Apply succeeds for every case here.
    EXPECT_TRUE(form.Apply());
    EXPECT_EQ(form.LinkType, t.linkType);
    EXPECT_EQ(form.LinkStr(), t.linkStr);
    // 23 is the longest summary: 20 characters kept plus "...". For example, "Link to:
    // abc.d(_self" has 20 characters and becomes "Link to: abc.d(_self...".
    EXPECT_LE(form.LinkStr().size(), 23);
}

INSTANTIATE_TEST_SUITE_P(
    LinkDialog, LinkSummary,
    ::testing::Values(SummaryCase{"none", "rrb_none", QString(), 0, QStringLiteral("none"),
                                  QStringLiteral("No Action")},
                      SummaryCase{"page", "rrb_page", QStringLiteral("12"), 0, QStringLiteral("page"),
                                  QStringLiteral("Go to Page: 12")},
                      SummaryCase{"page blanks", "rrb_page", QStringLiteral(" 7 "), 0, QStringLiteral("page"),
                                  QStringLiteral("Go to Page: 7")},
                      // "Link to: " + "a.b" + "(_self)" is 19 characters; 20 stay whole, 21 are cut.
                      SummaryCase{"url 19", "rrb_link", QStringLiteral("a.b"), 1, QStringLiteral("url"),
                                  QStringLiteral("Link to: a.b(_self)")},
                      SummaryCase{"url 20", "rrb_link", QStringLiteral("ab.c"), 1, QStringLiteral("url"),
                                  QStringLiteral("Link to: ab.c(_self)")},
                      SummaryCase{"url 21", "rrb_link", QStringLiteral("abc.d"), 1, QStringLiteral("url"),
                                  QStringLiteral("Link to: abc.d(_self...")},
                      SummaryCase{"url new window", "rrb_link", QStringLiteral("http://x.org"), 0,
                                  QStringLiteral("url"), QStringLiteral("Link to: http://x.or...")},
                      SummaryCase{"email", "rrb_email", QStringLiteral("a@b.c"), 0, QStringLiteral("email"),
                                  QStringLiteral("Send to Email: a@b.c")},
                      SummaryCase{"email long", "rrb_email", QStringLiteral("someone@example.com"), 0,
                                  QStringLiteral("email"), QStringLiteral("Send to Email: someo...")}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(LinkDialog, ApplyKeepsUrlAndTargetOfAWebAddress)
{
    form.rrb_link->setChecked(true);
    form.rdt_link->setText(QStringLiteral("https://example.org/a"));
    form.rcb_link->setCurrentIndex(0);
    ASSERT_TRUE(form.Apply());
    // The Url is stored whole even when the summary is cut.
    EXPECT_EQ(form.Url, QStringLiteral("https://example.org/a"));
    // Window index 0 gives "_blank", and index 1 gives "_self".
    EXPECT_EQ(form.Target, QStringLiteral("_blank"));
    form.rcb_link->setCurrentIndex(1);
    ASSERT_TRUE(form.Apply());
    EXPECT_EQ(form.Target, QStringLiteral("_self"));
}

TEST_F(LinkDialog, AnAddressPastTheLongestALinkHoldsIsNotTaken)
{
    // The address is longer than MaxOtherTextLength by the 20 characters of the prefix.
    const QString address = QStringLiteral("https://example.org/") + QString(MaxOtherTextLength, QLatin1Char('a'));
    form.rrb_link->setChecked(true);
    form.rdt_link->clear();
    form.rdt_link->insert(address);
    ASSERT_TRUE(form.Apply());
    // Apply still succeeds, but Url keeps only the first MaxOtherTextLength characters.
    EXPECT_EQ(form.Url, address.left(MaxOtherTextLength));
}

// One LoadControls scenario. `checked` names the radio that must end up checked; the remaining
// fields are the expected box texts and window index.
struct LoadCase
{
    const char *what;
    QString linkType;
    QString target;
    const char *checked;
    QString link;
    int window;
    QString page;
    QString email;
};

class LinkLoad : public LinkDialog, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LinkLoad, LoadControlsShowsTheProperties)
{
    const LoadCase &t = GetParam();
    // Leftover texts in the boxes show which boxes LoadControls fills and which it leaves alone.
    form.rdt_link->setText(QStringLiteral("http://"));
    form.rdt_page->setText(QStringLiteral("1"));
    form.LinkType = t.linkType;
    form.Url = QStringLiteral("http://example.com/");
    form.Target = t.target;
    form.Page = 12;
    form.Email = QStringLiteral("me@example.com");
    form.LoadControls();
    EXPECT_TRUE(form.findChild<QRadioButton *>(QString::fromLatin1(t.checked))->isChecked());
    EXPECT_EQ(form.rdt_link->text(), t.link);
    EXPECT_EQ(form.rcb_link->currentIndex(), t.window);
    EXPECT_EQ(form.rdt_page->text(), t.page);
    EXPECT_EQ(form.rdt_email->text(), t.email);
}

// Target "_blank" gives window 0, and any other target, "_top" included, gives 1. The type is
// matched case-sensitively, so "URL" and an empty type both check rrb_none.
INSTANTIATE_TEST_SUITE_P(
    LinkDialog, LinkLoad,
    ::testing::Values(LoadCase{"url new", QStringLiteral("url"), QStringLiteral("_blank"), "rrb_link",
                               QStringLiteral("http://example.com/"), 0, QStringLiteral("1"), QString()},
                      LoadCase{"url current", QStringLiteral("url"), QStringLiteral("_self"), "rrb_link",
                               QStringLiteral("http://example.com/"), 1, QStringLiteral("1"), QString()},
                      LoadCase{"url other target", QStringLiteral("url"), QStringLiteral("_top"), "rrb_link",
                               QStringLiteral("http://example.com/"), 1, QStringLiteral("1"), QString()},
                      LoadCase{"page", QStringLiteral("page"), QStringLiteral("_blank"), "rrb_page",
                               QStringLiteral("http://"), 0, QStringLiteral("12"), QString()},
                      LoadCase{"email", QStringLiteral("email"), QStringLiteral("_blank"), "rrb_email",
                               QStringLiteral("http://"), 0, QStringLiteral("1"), QStringLiteral("me@example.com")},
                      LoadCase{"upper case", QStringLiteral("URL"), QStringLiteral("_blank"), "rrb_none",
                               QStringLiteral("http://"), 0, QStringLiteral("1"), QString()},
                      LoadCase{"empty", QString(), QStringLiteral("_blank"), "rrb_none", QStringLiteral("http://"), 0,
                               QStringLiteral("1"), QString()}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(LinkDialog, RefreshGivesTheSummaryOfTheProperties)
{
    form.LinkType = QStringLiteral("page");
    form.Page = 3;
    // Refresh rebuilds the summary from the properties alone.
    form.Refresh();
    EXPECT_EQ(form.LinkStr(), QStringLiteral("Go to Page: 3"));
    form.LinkType = QStringLiteral("nothing");
    // An unknown type is reset to "none" and summarised as "No Action".
    form.Refresh();
    EXPECT_EQ(form.LinkStr(), QStringLiteral("No Action"));
    EXPECT_EQ(form.LinkType, QStringLiteral("none"));
}

TEST_F(LinkDialog, PageThatIsNotAWholeNumberKeepsPageAndSummary)
{
    form.LinkType = QStringLiteral("page");
    form.Page = 4;
    form.Refresh();
    // The texts cover a word, a fraction, empty text, zero, a negative number and a number beyond
    // the int range.
    for (const QString &text : {QStringLiteral("abc"), QStringLiteral("2.5"), QString(), QStringLiteral("0"),
                                QStringLiteral("-3"), QStringLiteral("99999999999")}) {
        // LinkType is set to "none" before each try, yet it reads "page" after the failed Apply.
        form.LinkType = QStringLiteral("none");
        form.rdt_page->setText(text);
        EXPECT_FALSE(form.Apply()) << text.toStdString();
        EXPECT_EQ(form.LinkType, QStringLiteral("page"));
        EXPECT_EQ(form.Page, 4);
        EXPECT_EQ(form.LinkStr(), QStringLiteral("Go to Page: 4"));
    }
}

TEST_F(LinkDialog, EachShowingStartsFromTheDefaultsThenTheProperties)
{
    Watchdog watchdog;
    ScriptedDialogs dialogs;
    form.LinkType = QStringLiteral("email");
    form.Email = QStringLiteral("a@b.c");
    form.rdt_link->setText(QStringLiteral("left over"));
    form.rdt_page->setText(QStringLiteral("9"));
    form.rcb_link->setCurrentIndex(1);
    QStringList seen;
    // A zero-delay timer fires once ShowModal's event loop runs, so the controls are read while
    // the dialog is showing.
    QTimer::singleShot(0, &form, [&] {
        seen << form.rdt_link->text() << form.rcb_link->currentText() << form.rdt_page->text() << form.rdt_email->text()
             << QString::number(form.rrb_email->isChecked());
        // The close button ends the dialog with mrCancel.
        QTest::mouseClick(form.rbt_close, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // The link box, window and page box show their defaults, not the values left in them, while
    // the email box and radio come from the properties.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("http://"), QStringLiteral("New Window"), QStringLiteral("1"),
                                 QStringLiteral("a@b.c"), QStringLiteral("1")}));
    // Cancelling keeps the properties as they were.
    EXPECT_EQ(form.LinkType, QStringLiteral("email"));
}

TEST_F(LinkDialog, OkWithABadPageSaysSoAndStaysOpen)
{
    Watchdog watchdog;
    ScriptedDialogs dialogs;
    // A global UILanguage is made for the dialog here and reset before the final checks.
    UILanguage = std::make_unique<TUILanguage>();
    UILanguage->LoadLanguage(UILanguageConfigFile());
    bool stillOpen = false;
    QTimer::singleShot(0, &form, [&] {
        QTest::mouseClick(form.rrb_page, Qt::LeftButton);
        form.rdt_page->setText(QStringLiteral("twelve"));
        QTest::mouseClick(form.rbt_ok, Qt::LeftButton);
        // After the bad page text the dialog is still open.
        stillOpen = form.isVisible();
        form.rdt_page->clear();
        // Typed key by key, as a user would enter it.
        QTest::keyClicks(form.rdt_page, QStringLiteral("12"));
        QTest::mouseClick(form.rbt_ok, Qt::LeftButton);
    });
    // The second OK closes the dialog with mrOk.
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(stillOpen);
    // Only the bad page produced a message.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0],
              QStringLiteral("\"twelve\" is not a page number. Please enter a whole number from 1 up."));
    UILanguage.reset();
    EXPECT_EQ(form.LinkType, QStringLiteral("page"));
    EXPECT_EQ(form.Page, 12);
    EXPECT_EQ(form.LinkStr(), QStringLiteral("Go to Page: 12"));
}

TEST_F(LinkDialog, TypingAnAddressChoosesHyperlink)
{
    Watchdog watchdog;
    QTimer::singleShot(0, &form, [&] {
        form.rdt_link->selectAll();
        QTest::keyClicks(form.rdt_link, QStringLiteral("https://tovex.example/"));
        // Return in the link box acts as OK, and choosing an address selects the web address type.
        QTest::keyClick(form.rdt_link, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.LinkType, QStringLiteral("url"));
    EXPECT_EQ(form.Url, QStringLiteral("https://tovex.example/"));
    // The window box was left at its default, New Window, so the target is "_blank".
    EXPECT_EQ(form.Target, QStringLiteral("_blank"));
}

TEST_F(ToolWindowsLook, LinkDialog)
{
    Watchdog watchdog;
    TActionForm form;
    // Properties set before ShowModal are what the controls must show once it runs.
    form.LinkType = QStringLiteral("url");
    form.Url = QStringLiteral("https://www.example.com/catalogue");
    form.Target = QStringLiteral("_blank");
    bool shown = false;
    QTimer::singleShot(0, &form, [&] {
        // The web address chosen, with its address and window.
        EXPECT_TRUE(form.rrb_link->isChecked());
        EXPECT_EQ(form.rdt_link->text(), QStringLiteral("https://www.example.com/catalogue"));
        // Target "_blank" shows as "New Window".
        EXPECT_EQ(form.rcb_link->currentText(), QStringLiteral("New Window"));
        expectControlsInsideAndDrawn(&form);
        keepPicture(&form, QStringLiteral("tool_link_dialog.png"));
        shown = true;
        // Setting the modal result ends the dialog's loop, so ShowModal returns.
        form.SetModalResult(mrCancel);
    });
    form.ShowModal();
    // Proves the timer ran while the dialog was showing.
    EXPECT_TRUE(shown);
}

} // namespace
