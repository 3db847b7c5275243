// The design view through the real main window: a book imported from a PDF the test writes, shown
// in the two page editors (real web views), elements drawn, moved and deleted with real mouse and
// key input, edited in the tool windows, saved and opened again.
#include "app/main/design_view.h"
#include "app/main/design_view_controller.h"
#include "app/main/main_form.h"
#include "app/main/project_session.h"

#include "../import/loopback_listener.h"
#include "app/bitmap_button.h"
#include "app/flash/design_session.h"
#include "app/flash/shockwave_flash.h"
#include "app/main/startup.h"
#include "app/strip/book_viewer.h"
#include "app/tools/action_form.h"
#include "app/tools/tool_layer_form.h"
#include "app/tools/tool_paint_form.h"
#include "app/tools/tool_prop_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "gui_waits.h"
#include "import_dialog_script.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "pdf_maker.h"
#include "scripted_dialogs.h"
#include "storage/zip.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebEngineView>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

// Each case gives a width and a height and the size expected back: a side that is zero becomes 200
// and a side that is not is kept, so 0 x 30 gives 200 x 30, 0 x 0 gives 200 x 200 and 120 x 45
// stays 120 x 45.
TEST(NewElementSize, AClickGetsTwoHundredInEachDirectionItLacks)
{
    struct Case
    {
        int width, height;
        QSize size;
    };
    const Case cases[] = {{0, 30, {200, 30}}, {50, 0, {50, 200}}, {0, 0, {200, 200}}, {120, 45, {120, 45}}};
    for (const Case &c : cases)
        EXPECT_EQ(NewElementSize(c.width, c.height), c.size) << c.width << " x " << c.height;
}

// The default locale is set to German, whose decimal separator is a comma, so the test shows that
// "1.5" is still read with the dot. The expectations fix the order of the eight arguments: index,
// left, top, width, height, scale x, scale y, rotation.
TEST(ParseElementChange, DecimalsWithADotInAnyLocaleAndNothingForMalformedNumbers)
{
    // A default-constructed QLocale is the current default, kept here so it can be set back at the
    // end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Filled with a message when parsing fails; it is printed if the valid change is refused.
    QString error;
    const std::optional<TElementChange> change =
        ParseElementChange({"2", "10", "-20", "300", "40", "1.5", "0.25", "-90"}, &error);
    ASSERT_TRUE(change.has_value()) << error.toStdString();
    EXPECT_EQ(change->index, 2);
    EXPECT_EQ(change->left, 10);
    EXPECT_EQ(change->top, -20);
    EXPECT_EQ(change->width, 300);
    EXPECT_EQ(change->height, 40);
    EXPECT_DOUBLE_EQ(change->scaleX, 1.5);
    EXPECT_DOUBLE_EQ(change->scaleY, 0.25);
    EXPECT_EQ(change->rotation, -90);

    // Each list differs from a valid change in one place, named beside it; the fifth holds seven
    // values, so the rotation is missing.
    const QStringList malformed[] = {
        {"2", "10", "20", "300", "40", "1,5", "1", "0"},  // the user's decimal comma is not the page's form
        {"2", "10", "20", "300", "40", "1", "nan", "0"},  // no number
        {"x", "10", "20", "300", "40", "1", "1", "0"},    // index
        {"2", "10.5", "20", "300", "40", "1", "1", "0"},  // a place is a whole number
        {"2", "10", "20", "300", "40", "1", "1"},         // rotation missing
        {"2", "10", "20", "300", "40", "1", "1", "1e3x"}, // trailing text
    };
    for (const QStringList &args : malformed) {
        // Cleared on each pass, so the check below shows that this call, and not an earlier one,
        // wrote the message.
        error.clear();
        EXPECT_FALSE(ParseElementChange(args, &error).has_value()) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    QLocale::setDefault(before);
}

QString request(const QString &name, const QList<QString> &numbers)
{
    QString arguments;
    for (const QString &number : numbers)
        arguments += QStringLiteral("<number>%1</number>").arg(number);
    // Both placeholders are filled in one arg call, so a '%' in the name or in a number is not
    // read as a placeholder.
    return QStringLiteral("<invoke name=\"%1\" returntype=\"xml\"><arguments>%2</arguments></invoke>")
        .arg(name, arguments);
}

// The rectangle of an element in page units.
struct Box
{
    // The defaulted == compares all four fields, so two boxes are equal only if they agree on
    // place and size.
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Box &) const = default;
};
// Found by googletest in the same namespace as Box, so a failed comparison prints the four numbers
// instead of raw bytes.
void PrintTo(const Box &box, std::ostream *out)
{
    *out << "Box(" << box.left << ", " << box.top << ", " << box.width << ", " << box.height << ")";
}
// Copies the four place fields of a book element, to be compared with a box drawn or read from an
// editor.
Box boxOf(const TBasicVisualPageElement &element)
{
    return {element.left, element.top, element.width, element.height};
}

// Each test gets a new main window shown at a fixed size, a temporary folder for its PDFs and
// projects, and scripted dialogs that answer from queues filled by the test. The helpers reach the
// page editors only through evaluated script and real input events, and they read the first
// chapter of the book.
class DesignViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateUILanguage(UILanguageConfigFile());
        form = std::make_unique<TMainForm>();
        // The size is set before and after ShowMainForm, so the window is 1280 x 860 whatever size
        // showing it leaves.
        form->resize(1280, 860);
        form->ShowMainForm();
        form->resize(1280, 860);
        // Kept for choosePage and the tests, which click thumbnails and read the strip's chosen
        // item.
        strip = form->PageStrip();
    }
    // The window goes first, while the dialogs, the temporary folder and the other fields it may
    // still use are alive.
    void TearDown() override { form.reset(); }

    // Finds an action by its object name, as the tests trigger menu commands.
    QAction *action(const char *name) const { return form->Action(QString::fromLatin1(name)); }
    TDesignToolWindows &windows() const { return form->DesignView()->ToolWindows(); }
    // Counts only the first chapter; page and elements index pages within that chapter.
    int pageCount() const { return form->Book()->Chapters[0]->Pages.Count(); }
    TMPage *page(int index) const { return form->Book()->Chapters[0]->Pages[index]; }
    // A reference, so its address can be compared with the element list the design session works
    // on.
    TBasicVisualPageElements &elements(int pageIndex) const { return page(pageIndex)->elem; }

    // Imports a PDF of pages pages through the import button; the design view opens on page 0.
    void importPdf(int pages)
    {
        PdfMaker pdf;
        // Pages are numbered from 1 in their first line, so each page of the PDF differs from the
        // others.
        for (int i = 1; i <= pages; ++i) {
            PdfPage p;
            p.lines = {"Page " + QByteArray::number(i), "The quick brown fox jumps over the lazy dog."};
            pdf.pages.append(p);
        }
        // The page count is in the name, e.g. book4.pdf for four pages.
        const QString file = dir.filePath(QStringLiteral("book%1.pdf").arg(pages));
        pdf.save(file);
        // Queued before the click, so the file dialog the click opens is answered with this file.
        dialogs.fileLists.enqueue({file});
        QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("rbt_Add")), Qt::LeftButton);
        // Checked right after the click with no wait: the import and the switch to the design view
        // finish within it.
        ASSERT_EQ(pageCount(), pages);
        ASSERT_EQ(form->View(), TMainForm::PageDesign);
        ASSERT_NE(form->DesignView()->LeftEditor(), nullptr);
    }

    // Imports a book of pages pages and waits until the right editor shows page 0.
    void openBook(int pages)
    {
        ASSERT_NO_FATAL_FAILURE(importPdf(pages));
        // Page 0 stands alone on the right, so the right editor is the one that shows it.
        ASSERT_TRUE(waitForPage(form->DesignView()->RightEditor(), 0));
    }

    // Chooses tool and hands the window the page's report of a box drawn with it.
    void drawReported(TShockwaveFlashEx *editor, QToolButton *tool, const QList<QString> &box)
    {
        // Skips the mouse in the page: the chosen tool is clicked and the window gets the
        // onMouseUp call the page would send, with left, top, width and height. The report {"10",
        // "20", "0", "30"} with the text tool makes a text of 10, 20, 200, 30.
        QTest::mouseClick(tool, Qt::LeftButton);
        form->DesignView()->SWFFlashCall(editor, request(QStringLiteral("onMouseUp"), box));
    }

    // Makes page current through the strip, as a click on its thumbnail does.
    void choosePage(int index)
    {
        // slotBox takes a place among the thumbnails shown, so the index is taken relative to the
        // first visible one: with thumbnails from 2 shown, page 3 is in slot 1. The page must be
        // visible in the strip.
        const StripLayout shown = strip->CurrentLayout();
        QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, shown.slotBox(index - shown.firstVisible).center());
        ASSERT_EQ(form->CurrentPage(), index);
    }

    // Runs the script in the editor's web page and returns its result, the editors being web
    // views.
    QVariant evaluate(TShockwaveFlashEx *editor, const QString &script) const
    {
        return evaluateScript(editor->view()->page(), script);
    }

    // Waits until editor shows page pageIndex with all its elements laid out.
    bool waitForPage(TShockwaveFlashEx *editor, int pageIndex)
    {
        // Element 0 is taken to be the page picture; the editor counts as showing the page once
        // its first item has the same file name.
        const QString picture = QFileInfo(static_cast<TMImg *>(elements(pageIndex).GetItem(0))->src()).fileName();
        const int count = elements(pageIndex).Count();
        // The script gives '' until the editor object exists with a fit and items, then the item
        // count and the first item's source joined by '|'. For a page with two elements the text
        // must start with "2|" and end with the picture's file name, within 30 seconds.
        return waitUntil(
            [&] {
                const QVariant shown = evaluate(
                    editor,
                    QStringLiteral("(function(){var e=window.tovexEditor;if(!e||!e.fit||!e.items.length)return '';"
                                   "return e.items.length+'|'+String(e.items[0].element.src);})()"));
                const QString text = shown.toString();
                return text.startsWith(QString::number(count) + QLatin1Char('|')) && text.endsWith(picture);
            },
            30000);
    }

    // The element boxes the editor holds, in page units.
    QList<Box> editorBoxes(TShockwaveFlashEx *editor)
    {
        // The boxes come back rounded to whole numbers, so they can be compared with the integer
        // fields of the book.
        const QVariant json = evaluate(
            editor, QStringLiteral(
                        "JSON.stringify(window.tovexEditor.items.map(function(i){var b=window.tovexEditor.boxOf(i);"
                        "return [Math.round(b.left),Math.round(b.top),Math.round(b.width),Math.round(b.height)];}))"));
        QList<Box> boxes;
        // A result that is not a JSON array yields an empty list, which waits and value() treat as
        // no box.
        for (const QJsonValue &value : QJsonDocument::fromJson(json.toString().toUtf8()).array()) {
            const QJsonArray a = value.toArray();
            boxes.append({a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()});
        }
        return boxes;
    }

    // The view point of a page point in editor, from the editor's own fitting.
    QPoint viewPoint(TShockwaveFlashEx *editor, int x, int y)
    {
        // The editor's fit holds an offset x, y and a scale; a page point maps to offset plus
        // point times scale. With x 10, y 20 and scale 0.5, page point 100, 40 gives view point
        // 60, 40.
        const QVariant fit = evaluate(editor, QStringLiteral("JSON.stringify(window.tovexEditor.fit)"));
        const QJsonObject f = QJsonDocument::fromJson(fit.toString().toUtf8()).object();
        return QPoint(qRound(f[QStringLiteral("x")].toDouble() + x * f[QStringLiteral("scale")].toDouble()),
                      qRound(f[QStringLiteral("y")].toDouble() + y * f[QStringLiteral("scale")].toDouble()));
    }

    // The widget of the editor's web view that takes the mouse and the keyboard.
    QWidget *input(TShockwaveFlashEx *editor)
    {
        // The web view's focus proxy exists only once the page has been set up, so it is waited
        // for for up to ten seconds; the result may still be null, which the callers assert
        // against.
        waitUntil([&] { return editor->view()->focusProxy() != nullptr; }, 10000);
        return editor->view()->focusProxy();
    }

    // A drag with real mouse input from one view point to another, in steps.
    void drag(TShockwaveFlashEx *editor, QPoint from, QPoint to)
    {
        QWidget *target = input(editor);
        ASSERT_NE(target, nullptr);
        // The press, ten moves and the release all go to the same input widget; each move lies a
        // tenth further along, so from 0, 0 to 100, 50 the third move is at 30, 15.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) {
            const QPointF at = from + (to - from) * (step / 10.0);
            // Each move carries the left button among its held buttons, as the moves of a drag do,
            // and is sent straight to the widget.
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            // A short pause between moves gives the page time to follow the drag.
            QTest::qWait(20);
        }
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
    }

    // Clicks the same input widget the drags use, at a view point from viewPoint.
    void click(TShockwaveFlashEx *editor, QPoint at)
    {
        QWidget *target = input(editor);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Draws a text element with the palette's text tool over the page rectangle box of editor's page.
    void drawText(TShockwaveFlashEx *editor, const Box &box)
    {
        // The text tool puts the palette in insert mode; the drag then spans the box from its top
        // left corner to its bottom right, both turned into view points.
        QTest::mouseClick(windows().palette->rbt_text, Qt::LeftButton);
        ASSERT_TRUE(IsInsertMode(windows().palette.get()));
        drag(editor, viewPoint(editor, box.left, box.top),
             viewPoint(editor, box.left + box.width, box.top + box.height));
    }

    Watchdog watchdog;
    // Holds the PDFs and saved projects of one test and is removed with the fixture.
    QTemporaryDir dir;
    // Answers file, list and button questions from queues the tests fill, and records the messages
    // shown.
    ScriptedDialogs dialogs;
    ImportDialogScript importScript;
    std::unique_ptr<TMainForm> form;
    // Null until SetUp takes it from the window.
    TBookViewer *strip = nullptr;
};

TEST_F(DesignViewTest, TextDrawnMovedAndEditedReachesTheBookAndTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(importPdf(4));
    ASSERT_NO_FATAL_FAILURE(choosePage(1));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    // Choosing page 1 shows the spread of pages 1 and 2, so the right editor shows page 2.
    ASSERT_TRUE(waitForPage(right, 2));
    // The imported book has not been saved yet.
    EXPECT_FALSE(form->IsSaved());

    // Drawn with the text tool in the right editor: a text with that rectangle on page 2.
    const Box drawn{120, 90, 240, 60};
    // A real drag with the text tool in the right editor, not a reported box.
    ASSERT_NO_FATAL_FAILURE(drawText(right, drawn));
    // The page picture is element 0, so the new text is element 1.
    ASSERT_TRUE(waitUntil([&] { return elements(2).Count() == 2; })) << "no element made";
    auto *text = dynamic_cast<TMTxt *>(elements(2).GetItem(1));
    ASSERT_NE(text, nullptr);
    const Box made = boxOf(*text);
    // Within one page unit, as the view points the drag starts and ends at are rounded.
    EXPECT_NEAR(made.left, drawn.left, 1);
    EXPECT_NEAR(made.top, drawn.top, 1);
    EXPECT_NEAR(made.width, drawn.width, 1);
    EXPECT_NEAR(made.height, drawn.height, 1);
    EXPECT_EQ(elements(1).Count(), 1) << "the other page of the spread got the element";
    EXPECT_FALSE(IsInsertMode(windows().palette.get())) << "the palette is back on its select tool";
    // The layer list has no row for the page picture: its one row is the text, element 1.
    ASSERT_EQ(windows().layers->RowCount(), 1);
    EXPECT_EQ(windows().layers->rlv_display->topLevelItem(0)->text(0), "Text");
    EXPECT_EQ(windows().layers->SelectedRow(), 0);
    EXPECT_EQ(windows().properties->Kind(), TElementKind::Text);
    EXPECT_TRUE(windows().properties->pnl_other->isEnabled());
    // The session's index is the element's place in the page's list, the picture being 0.
    EXPECT_EQ(form->DesignSession()->Index(), 1);
    // value(1) gives an empty Box until the editor has a second item, so the wait ends only when
    // the box is there and matches.
    ASSERT_TRUE(waitUntil([&] { return editorBoxes(right).value(1) == made; })) << "the editor does not show it";

    // Dragged by the mouse: its place changes in the book and in the properties panel.
    const QPoint grab = viewPoint(right, made.left + 40, made.top + 20);
    // The drag grabs inside the text, 40 and 20 page units from its corner, and moves 50 and 30
    // view pixels.
    drag(right, grab, grab + QPoint(50, 30));
    ASSERT_TRUE(waitUntil([&] { return text->left != made.left; })) << "the move did not reach the book";
    // Loose bounds, as how far the text moves in page units depends on the editor's scale.
    EXPECT_GT(text->left, made.left + 30);
    EXPECT_GT(text->top, made.top + 15);
    // A move keeps the size.
    EXPECT_EQ(text->width, made.width);
    EXPECT_EQ(windows().properties->rd_x->text(), QString::number(text->left));
    EXPECT_EQ(windows().properties->rd_y->text(), QString::number(text->top));

    // Edited in the properties panel: the text and its size reach the book and the editor's page.
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("Hello"));
    // The typed text reaches the book within the key clicks, with no wait.
    EXPECT_EQ(text->content, "Hello");
    windows().properties->rcb_size->setFocus();
    // The whole entry is selected first, so the typed 30 replaces the old size, and Return commits
    // it.
    windows().properties->rcb_size->lineEdit()->selectAll();
    QTest::keyClicks(windows().properties->rcb_size->lineEdit(), QStringLiteral("30"));
    QTest::keyClick(windows().properties->rcb_size->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(text->size, 30);
    // The editor's page is updated later than the book, so its size and content are waited for.
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(right, QStringLiteral("window.tovexEditor.items[1].element.size+'|'+"
                                              "window.tovexEditor.items[1].element.content"))
                   .toString() == QLatin1String("30|Hello");
    })) << "the editor does not show the edit";
    // After the size change the box in the editor still matches the book.
    EXPECT_EQ(editorBoxes(right).value(1), boxOf(*text));
}

TEST_F(DesignViewTest, LinkedTextIsSavedReopenedAndDeletedWithTheKey)
{
    ASSERT_NO_FATAL_FAILURE(importPdf(4));
    ASSERT_NO_FATAL_FAILURE(choosePage(1));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    ASSERT_TRUE(waitForPage(right, 2));
    const Box drawn{60, 200, 300, 80};
    ASSERT_NO_FATAL_FAILURE(drawText(right, drawn));
    ASSERT_TRUE(waitUntil([&] { return elements(2).Count() == 2; }));
    // The box as made, compared with the saved file and the reopened book below.
    const Box made = boxOf(*elements(2).GetItem(1));

    // Linked to page 3 in the link dialog of the properties panel.
    TActionForm *linkDialog = windows().properties->LinkDialog();
    QTimer::singleShot(0, linkDialog, [linkDialog] {
        QTest::mouseClick(linkDialog->rrb_page, Qt::LeftButton);
        linkDialog->rdt_page->selectAll();
        QTest::keyClicks(linkDialog->rdt_page, QStringLiteral("3"));
        QTest::mouseClick(linkDialog->rbt_ok, Qt::LeftButton);
    });
    QTest::mouseClick(windows().properties->rbt_action, Qt::LeftButton);
    auto *text = dynamic_cast<TMTxt *>(elements(2).GetItem(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->linktype, "page");
    EXPECT_EQ(text->page, 3);
    EXPECT_EQ(windows().properties->lb_action->text(), "Go to Page: 3");

    // Saved: book.xml in the project file holds the text and its link.
    const QString file = dir.filePath(QStringLiteral("designed.tovex"));
    // Answers the save dialog the save command opens.
    dialogs.fileNames.enqueue(file);
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    QTemporaryDir unpacked;
    // The project file is a zip; book.xml in it holds the book.
    ASSERT_TRUE(ExtractZip(file, unpacked.path()));
    pugi::xml_document book;
    // pugixml takes the path as bytes, so it is given as UTF-8.
    ASSERT_TRUE(book.load_file(QDir(unpacked.path()).filePath(QStringLiteral("book.xml")).toUtf8().constData()));
    // Any txt element with a page link, wherever it is in the book.
    const pugi::xpath_node saved = book.select_node("//txt[@linktype='page']");
    ASSERT_TRUE(saved) << "no linked text in book.xml";
    EXPECT_EQ(saved.node().attribute("page").as_int(), 3);
    EXPECT_EQ(saved.node().attribute("left").as_int(), made.left);
    EXPECT_EQ(saved.node().attribute("width").as_int(), made.width);

    // Closed and opened again: the element is in the book, the editor and the layer list.
    action("ActionCloseProject")->trigger();
    // Closing without a prompt: the project was just saved.
    EXPECT_EQ(form->Book(), nullptr);
    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    ASSERT_NE(form->Book(), nullptr);
    ASSERT_EQ(pageCount(), 4);
    // The page picture and the linked text.
    ASSERT_EQ(elements(2).Count(), 2);
    text = dynamic_cast<TMTxt *>(elements(2).GetItem(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(boxOf(*text), made);
    EXPECT_EQ(text->page, 3);
    // Page 2 is shown on the right of the spread of pages 1 and 2.
    ASSERT_NO_FATAL_FAILURE(choosePage(2));
    // Taken again after reopening rather than kept from before.
    right = form->DesignView()->RightEditor();
    ASSERT_TRUE(waitForPage(right, 2));
    EXPECT_EQ(editorBoxes(right).value(1), made);

    // Chosen with a click in the editor, then deleted with the Delete key.
    click(right, viewPoint(right, made.left + made.width / 2, made.top + made.height / 2));
    // Element 1 and row 0 are the same text, the list having no row for the picture.
    ASSERT_TRUE(waitUntil([&] { return form->DesignSession()->Index() == 1 && windows().layers->SelectedRow() == 0; }))
        << "the click did not choose the element";
    EXPECT_TRUE(windows().properties->pnl_other->isEnabled());
    // The key goes to the editor's input widget, as a key press in the page would.
    QTest::keyClick(input(right), Qt::Key_Delete);
    EXPECT_EQ(elements(2).Count(), 1);
    EXPECT_EQ(windows().layers->RowCount(), 0);
    // Deleting an element makes the saved project modified.
    EXPECT_FALSE(form->IsSaved());
    // The editor keeps only the page picture.
    ASSERT_TRUE(waitUntil([&] { return editorBoxes(right).size() == 1; })) << "the editor still shows it";
}

TEST_F(DesignViewTest, OpeningAProjectWithWebSourcesFetchesNothing)
{
    // Listens on a local port and records each request it gets; port 0 means it could not listen.
    LoopbackListener server;
    ASSERT_NE(server.port(), 0);
    const QString web = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    ASSERT_NO_FATAL_FAILURE(importPdf(4));
    // Web sources on the page the design view opens on and on one it does not show.
    for (const int index : {0, 3}) {
        TMPage *held = page(index);
        held->download = web + QStringLiteral("download.pdf");
        for (const QString &name : {QStringLiteral("picture.png"), QStringLiteral("animation.gif")}) {
            auto image = std::make_unique<TMImg>(nullptr);
            image->SetSrc(web + name);
            // The page's element list takes each new element over.
            held->elem.Add(std::move(image));
        }
        auto sound = std::make_unique<TMSnd>(nullptr);
        sound->SetSrc(web + QStringLiteral("sound.mp3"));
        held->elem.Add(std::move(sound));
        auto video = std::make_unique<TMVid>(nullptr);
        video->SetSrc(web + QStringLiteral("clip.mp4"));
        video->preview = web + QStringLiteral("clip.png");
        held->elem.Add(std::move(video));
    }
    const QString file = dir.filePath(QStringLiteral("web.tovex"));
    dialogs.fileNames.enqueue(file);
    // The web sources are saved in the project and read back when it is opened.
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    action("ActionCloseProject")->trigger();
    ASSERT_EQ(form->Book(), nullptr);

    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    ASSERT_NE(form->Book(), nullptr);
    ASSERT_EQ(pageCount(), 4);
    ASSERT_TRUE(waitForPage(form->DesignView()->RightEditor(), 0));
    // In a four-page book page 3 has no partner and stands alone on the left.
    ASSERT_NO_FATAL_FAILURE(choosePage(3));
    ASSERT_TRUE(waitForPage(form->DesignView()->LeftEditor(), 3));
    // Showing both pages, with pictures, sounds, a video and its preview from the server, made no
    // request.
    EXPECT_EQ(server.requests(), QStringList());
}

TEST_F(DesignViewTest, SpreadsOfASixPageBook)
{
    ASSERT_NO_FATAL_FAILURE(importPdf(6));
    TShockwaveFlashEx *left = form->DesignView()->LeftEditor();
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    // Page 0 stands alone on the right.
    ASSERT_TRUE(waitForPage(right, 0));
    EXPECT_FALSE(left->isVisible());
    EXPECT_TRUE(right->isVisible());

    // Pages 3 and 4 form a spread, 3 on the left and 4 on the right.
    ASSERT_NO_FATAL_FAILURE(choosePage(4));
    ASSERT_TRUE(waitForPage(left, 3));
    ASSERT_TRUE(waitForPage(right, 4));
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    // The pages meet in the middle: the left one against the right edge of its panel, the right one
    // against the left edge of its own, both of the book's page shape.
    const QWidget *leftPanel = left->parentWidget();
    // geometry().right() is x + width - 1, so this holds when the left editor touches its panel's
    // right edge.
    EXPECT_EQ(left->geometry().right(), leftPanel->width() - 1);
    EXPECT_EQ(right->x(), 0);
    EXPECT_EQ(left->size(), right->size());
    // Width over height of the book's page; each editor keeps this shape within 0.02.
    const double shape = double(form->Book()->pagewidth) / form->Book()->pageheight;
    EXPECT_NEAR(double(left->width()) / left->height(), shape, 0.02);
    // An editor fills its panel in one direction, less one pixel each side.
    EXPECT_TRUE(left->width() == leftPanel->width() - 2 || left->height() == leftPanel->height() - 2);

    // Page 3 is on the same spread: nothing is loaded again.
    for (TShockwaveFlashEx *editor : {left, right})
        evaluate(editor, QStringLiteral("window.tovexEditor.items[0].kept = true"));
    ASSERT_NO_FATAL_FAILURE(choosePage(3));
    // Gives a reload, if one were started, time to replace the marked items.
    QTest::qWait(200);
    for (TShockwaveFlashEx *editor : {left, right})
        EXPECT_TRUE(evaluate(editor, QStringLiteral("window.tovexEditor.items[0].kept === true")).toBool());

    // Page 5 stands alone on the left.
    ASSERT_NO_FATAL_FAILURE(choosePage(5));
    ASSERT_TRUE(waitForPage(left, 5));
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(right->isVisible());
    // A resize never shows the editor without a page.
    form->resize(form->width() - 60, form->height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(right->isVisible());
}

TEST_F(DesignViewTest, OnePageStandsAloneOnTheRight)
{
    ASSERT_NO_FATAL_FAILURE(importPdf(1));
    ASSERT_TRUE(waitForPage(form->DesignView()->RightEditor(), 0));
    EXPECT_FALSE(form->DesignView()->LeftEditor()->isVisible());
    EXPECT_TRUE(form->DesignView()->RightEditor()->isVisible());
}

TEST_F(DesignViewTest, ElementsMadeByAClickOrWithoutAWidthAreTwoHundredWide)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    // A click with the hot-spot tool: 200 x 200 where the click was.
    QTest::mouseClick(windows().palette->rbt_HotSpot, Qt::LeftButton);
    click(right, viewPoint(right, 30, 40));
    ASSERT_TRUE(waitUntil([&] { return elements(0).Count() == 2; }));
    auto *area = dynamic_cast<TMArea *>(elements(0).GetItem(1));
    ASSERT_NE(area, nullptr);
    EXPECT_NEAR(area->left, 30, 1);
    EXPECT_NEAR(area->top, 40, 1);
    // A click draws a box with no width or height, so both sides become 200.
    EXPECT_EQ(area->width, 200);
    EXPECT_EQ(area->height, 200);
    EXPECT_EQ(windows().properties->Kind(), TElementKind::HotSpot);

    // The page reports a box 0 wide and 30 high: the text is 200 wide and 30 high.
    drawReported(right, windows().palette->rbt_text, {"10", "20", "0", "30"});
    // Checked with no wait, as the reported call is handled within SWFFlashCall.
    ASSERT_EQ(elements(0).Count(), 3);
    // Width 0 is made 200; the height of 30 is kept.
    EXPECT_EQ(boxOf(*elements(0).GetItem(2)), (Box{10, 20, 200, 30}));
    EXPECT_EQ(windows().layers->RowCount(), 2);
    // Row 1 is element 2, the newest text, which is chosen.
    EXPECT_EQ(windows().layers->SelectedRow(), 1);
}

// The layer list works on the page the editor shows: a row chosen there is the element the panel
// edits and the editor selects, and reordering and deleting reach the book and the editor.
TEST_F(DesignViewTest, LayerListChoosesReordersAndDeletesInTheBookAndTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    for (const char *content : {"first", "second"}) {
        // Each reported box makes a text and chooses it, so the typing goes into that text.
        drawReported(right, windows().palette->rbt_text, {"40", "40", "120", "30"});
        QTest::keyClicks(windows().properties->rmm_text, QString::fromLatin1(content));
    }
    ASSERT_EQ(elements(0).Count(), 3);
    ASSERT_TRUE(waitUntil([&] { return editorBoxes(right).size() == 3; }));
    // The layer list shows an element's content in its second column.
    ASSERT_TRUE(waitUntil([&] { return windows().layers->rlv_display->topLevelItem(0)->text(1) == "first"; }));
    // Item 0 in the editor is the page picture, so only the elements after it are listed.
    const auto editorContents = [&] {
        return evaluate(right, QStringLiteral("window.tovexEditor.items.slice(1).map(function(i){"
                                              "return i.element.content;}).join(',')"))
            .toString();
    };

    // The first row chosen with the mouse: the panel shows that text, the editor selects it.
    QTreeWidget *list = windows().layers->rlv_display;
    // Row 0 is element 1, the first text.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_TRUE(waitUntil([&] { return form->DesignSession()->Index() == 1; }));
    EXPECT_EQ(windows().properties->rmm_text->toPlainText(), "first");
    EXPECT_TRUE(waitUntil([&] {
        return evaluate(right, QStringLiteral("window.tovexEditor.items.indexOf(window.tovexEditor.selected)"))
                   .toInt() == 1;
    }));
    // Ctrl+End puts the caret at the end of the text, so the '!' is added after it.
    QTest::keyClick(windows().properties->rmm_text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("!"));
    EXPECT_EQ(static_cast<TMTxt *>(elements(0).GetItem(1))->content, "first!");
    EXPECT_EQ(static_cast<TMTxt *>(elements(0).GetItem(2))->content, "second");

    // Moved to the front, then deleted with the list's button.
    QTest::mouseClick(windows().layers->rbt_up, Qt::LeftButton);
    // After both clicks the two texts have changed places in the book: the chosen "first!" is now
    // last in the list, drawn over the other.
    QTest::mouseClick(windows().layers->rbt_down, Qt::LeftButton);
    EXPECT_EQ(static_cast<TMTxt *>(elements(0).GetItem(1))->content, "second");
    EXPECT_EQ(static_cast<TMTxt *>(elements(0).GetItem(2))->content, "first!");
    EXPECT_TRUE(waitUntil([&] { return editorContents() == QLatin1String("second,first!"); }))
        << editorContents().toStdString();
    // Deletes the chosen element, "first!", leaving the picture and "second".
    QTest::mouseClick(windows().layers->rbt_del, Qt::LeftButton);
    ASSERT_EQ(elements(0).Count(), 2);
    EXPECT_EQ(static_cast<TMTxt *>(elements(0).GetItem(1))->content, "second");
    EXPECT_TRUE(waitUntil([&] { return editorContents() == QLatin1String("second"); }))
        << editorContents().toStdString();
    EXPECT_EQ(windows().layers->RowCount(), 1);
}

// Designing changes the project: closing it afterwards asks whether to save.
TEST_F(DesignViewTest, ElementEditsMarkTheProjectModified)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    const QString file = dir.filePath(QStringLiteral("modified.tovex"));
    // Each save queues the file name and a Yes for the question about replacing the file, then
    // clears the buttons, so a Yes left over from the first save, when no file is there yet,
    // answers nothing later.
    const auto save = [&] {
        dialogs.fileNames.enqueue(file);
        dialogs.buttons.enqueue(QMessageBox::Yes); // replace the file saved before
        ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
        dialogs.buttons.clear();
        ASSERT_TRUE(form->IsSaved());
    };
    ASSERT_NO_FATAL_FAILURE(save());
    drawReported(right, windows().palette->rbt_text, {"40", "40", "120", "30"});
    EXPECT_FALSE(form->IsSaved()) << "a new element";
    ASSERT_NO_FATAL_FAILURE(save());
    // Index 1 moved from left 40 to 50, with the rest unchanged.
    form->DesignView()->SWFFlashCall(
        right, request(QStringLiteral("f_onElemChanged"), {"1", "50", "40", "120", "30", "1", "1", "0"}));
    EXPECT_FALSE(form->IsSaved()) << "a moved element";
    ASSERT_NO_FATAL_FAILURE(save());
    // A property typed in the panel.
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("x"));
    EXPECT_FALSE(form->IsSaved()) << "a property";
    ASSERT_NO_FATAL_FAILURE(save());
    // Cancel answers the question asked when the modified project is closed, so the project stays
    // open.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    QTest::mouseClick(windows().layers->rbt_del, Qt::LeftButton);
    action("ActionCloseProject")->trigger();
    // The question is the last message shown; the deletion before it made the project modified.
    EXPECT_EQ(dialogs.messages.last(), "The project has been modified, do you want to save changes?");
    EXPECT_NE(form->Book(), nullptr);
}

TEST_F(DesignViewTest, EventsForElementsThePageDoesNotHoldChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    // Two texts, at 10, 10 and 300, 300, each 50 x 20.
    for (const char *box : {"10", "300"}) {
        drawReported(right, windows().palette->rbt_text, {box, box, "50", "20"});
    }
    ASSERT_EQ(elements(0).Count(), 3);
    // Every element written as XML, so any change to any field of any element shows when the lists
    // are compared.
    const auto snapshot = [&] {
        QStringList xml;
        for (int i = 0; i < elements(0).Count(); ++i)
            xml << elements(0).GetItem(i)->SaveToXMLString(QStringLiteral("e"), BookWriteMode::Publish);
        return xml;
    };
    const QStringList before = snapshot();
    const int index = form->DesignSession()->Index();
    // With three elements the indexes 9 and 3 are past the end, -1 is below it and 0 is the page
    // picture; a change for any of them alters nothing.
    for (const char *bad : {"9", "3", "-1", "0"})
        form->DesignView()->SWFFlashCall(
            right, request(QStringLiteral("f_onElemChanged"), {bad, "1", "2", "3", "4", "1.0", "1.0", "0"}));
    // A selection of a missing element leaves the chosen one as it was.
    form->DesignView()->SWFFlashCall(right, request(QStringLiteral("f_onElemSelected"), {"9"}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(form->DesignSession()->Index(), index);
    // Nothing is reported to the user either.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

TEST_F(DesignViewTest, DeleteKeyWithThePagePictureCurrentRemovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    drawReported(right, windows().palette->rbt_text, {"20", "20", "100", "40"});
    ASSERT_EQ(elements(0).Count(), 2);
    ASSERT_TRUE(waitUntil([&] { return editorBoxes(right).size() == 2; }));
    // A click beside the element chooses nothing: the page picture is current.
    click(right, viewPoint(right, 400, 500));
    // Index 0 is the page picture.
    ASSERT_TRUE(waitUntil([&] { return form->DesignSession()->Index() == 0; }));
    EXPECT_EQ(windows().layers->SelectedRow(), -1);
    EXPECT_FALSE(windows().properties->pnl_other->isEnabled());
    // Neither Delete nor the keypad's decimal key removes the page picture.
    QTest::keyClick(input(right), Qt::Key_Delete);
    QTest::keyClick(input(right), Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(elements(0).Count(), 2);
    EXPECT_EQ(windows().layers->RowCount(), 1);
}

TEST_F(DesignViewTest, KeypadDecimalDeletesTheChosenElement)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    // An image, so deleting is shown for another kind of element than text.
    drawReported(right, windows().palette->rbt_image, {"20", "20", "100", "40"});
    ASSERT_EQ(elements(0).Count(), 2);
    EXPECT_EQ(windows().properties->Kind(), TElementKind::Image);
    // The keypad's decimal key deletes the chosen element as Delete does.
    QTest::keyClick(input(right), Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(elements(0).Count(), 1);
    EXPECT_EQ(windows().layers->RowCount(), 0);
}

// A press in an editor points the bridge at the page that editor shows, so that every later change
// goes to the page the user sees.
TEST_F(DesignViewTest, PressInAnEditorPointsTheBridgeAtItsPage)
{
    ASSERT_NO_FATAL_FAILURE(importPdf(4));
    ASSERT_NO_FATAL_FAILURE(choosePage(1));
    TShockwaveFlashEx *left = form->DesignView()->LeftEditor();
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    ASSERT_TRUE(waitForPage(left, 1));
    ASSERT_TRUE(waitForPage(right, 2));
    // Choosing page 1 points the session at page 1's elements.
    ASSERT_EQ(form->DesignSession()->Elements(), &elements(1));

    // A click in the right editor makes its page, 2, current in the window and the strip.
    click(right, viewPoint(right, 50, 50));
    EXPECT_EQ(form->CurrentPage(), 2);
    EXPECT_EQ(strip->ItemIndex(), 2);
    EXPECT_EQ(form->DesignSession()->Elements(), &elements(2));
    EXPECT_EQ(form->DesignSession()->Flash(), right);

    // A text drawn on the right page, then edited in the panel: both reach page 2 only.
    ASSERT_NO_FATAL_FAILURE(drawText(right, Box{40, 40, 200, 50}));
    ASSERT_TRUE(waitUntil([&] { return elements(2).Count() == 2; }));
    // The text drawn last is chosen, so the typing goes into page 2's text.
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("right"));
    EXPECT_EQ(static_cast<TMTxt *>(elements(2).GetItem(1))->content, "right");
    // Page 1 keeps only its picture.
    EXPECT_EQ(elements(1).Count(), 1);

    // Back on the left page: a new text and its edit go there.
    click(left, viewPoint(left, 50, 50));
    // A click in the left editor turns the session back to page 1.
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_EQ(form->DesignSession()->Elements(), &elements(1));
    ASSERT_NO_FATAL_FAILURE(drawText(left, Box{60, 60, 200, 50}));
    ASSERT_TRUE(waitUntil([&] { return elements(1).Count() == 2; }));
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("left"));
    EXPECT_EQ(static_cast<TMTxt *>(elements(1).GetItem(1))->content, "left");
    // Page 2's text keeps what was typed into it before.
    EXPECT_EQ(static_cast<TMTxt *>(elements(2).GetItem(1))->content, "right");
    EXPECT_EQ(elements(2).Count(), 2);
    // The layer list shows the page pressed, with the text as typed; only the left page has a
    // chosen element.
    ASSERT_TRUE(waitUntil([&] { return windows().layers->rlv_display->topLevelItem(0)->text(1) == "left"; }));
    EXPECT_EQ(windows().layers->RowCount(), 1);
    // The right editor's selection is cleared later than the book changes, so it is waited for.
    EXPECT_TRUE(
        waitUntil([&] { return evaluate(right, QStringLiteral("window.tovexEditor.selected === null")).toBool(); }));
    EXPECT_TRUE(evaluate(left, QStringLiteral("window.tovexEditor.selected !== null")).toBool());
}

TEST_F(DesignViewTest, MalformedNumbersOfThePageAreIgnoredWithoutABox)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    drawReported(right, windows().palette->rbt_text, {"20", "20", "100", "40"});
    ASSERT_EQ(elements(0).Count(), 2);
    TBasicVisualPageElement *element = elements(0).GetItem(1);

    const QLocale before;
    // A German default locale, whose decimal separator is a comma; the page's numbers must still
    // be read with a dot.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    form->DesignView()->SWFFlashCall(
        right, request(QStringLiteral("f_onElemChanged"), {"1", "30", "40", "110", "50", "1.25", "0.5", "15"}));
    // The valid change is taken: place, size, scales and rotation.
    EXPECT_EQ(boxOf(*element), (Box{30, 40, 110, 50}));
    EXPECT_DOUBLE_EQ(element->scaleX, 1.25);
    EXPECT_DOUBLE_EQ(element->scaleY, 0.5);
    EXPECT_EQ(element->rotation, 15);
    // The properties panel shows the new width.
    EXPECT_EQ(windows().properties->rd_width->text(), "110");

    // A decimal comma, a word for a number, and too few numbers; each leaves the box as it was.
    for (const QList<QString> &bad :
         {QList<QString>{"1", "31", "41", "111", "51", "1,5", "1", "0"},
          QList<QString>{"1", "x", "41", "111", "51", "1", "1", "0"}, QList<QString>{"1", "31"}}) {
        form->DesignView()->SWFFlashCall(right, request(QStringLiteral("f_onElemChanged"), bad));
        EXPECT_EQ(boxOf(*element), (Box{30, 40, 110, 50}));
    }
    // A report with a word for a width makes no element.
    form->DesignView()->SWFFlashCall(right, request(QStringLiteral("onMouseUp"), {"1", "2", "x", "4"}));
    form->DesignView()->SWFFlashCall(right, request(QStringLiteral("f_onElemSelected"), {"one"}));
    // A call cut off before its arguments end.
    form->DesignView()->SWFFlashCall(right, QStringLiteral("<invoke name=\"f_onElemChanged\"><arguments>"));
    QLocale::setDefault(before);
    // Still the picture and the one text, and no message shown.
    EXPECT_EQ(elements(0).Count(), 2);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

TEST_F(DesignViewTest, CallsAfterThePageIsDeletedOrTheProjectClosedAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(importPdf(3));
    // Page 2 has no partner in a three-page book, so the right editor shows it alone.
    ASSERT_NO_FATAL_FAILURE(choosePage(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    ASSERT_TRUE(waitForPage(right, 2));
    drawReported(right, windows().palette->rbt_text, {"20", "20", "100", "40"});
    ASSERT_EQ(elements(2).Count(), 2);

    // Page 2 goes: the right editor shows no page, and its late calls touch no other page.
    strip->Items()[2]->SetSelected(true);
    action("ActionDeleteItem")->trigger();
    ASSERT_EQ(pageCount(), 2);
    // With page 2 gone the right editor has no page and is hidden.
    EXPECT_FALSE(right->isVisible());
    const int counts[] = {elements(0).Count(), elements(1).Count()};
    // A reported box, a change and a selection arrive for the deleted page; none reaches pages 0
    // or 1.
    drawReported(right, windows().palette->rbt_text, {"5", "5", "50", "50"});
    form->DesignView()->SWFFlashCall(
        right, request(QStringLiteral("f_onElemChanged"), {"1", "1", "2", "3", "4", "1", "1", "0"}));
    form->DesignView()->SWFFlashCall(right, request(QStringLiteral("f_onElemSelected"), {"1"}));
    EXPECT_EQ(elements(0).Count(), counts[0]);
    EXPECT_EQ(elements(1).Count(), counts[1]);

    // The project closed: nothing is there to change, and nothing fails.
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionCloseProject")->trigger();
    ASSERT_EQ(form->Book(), nullptr);
    // Both editors, with every kind of call the window takes from them.
    for (TShockwaveFlashEx *editor : {form->DesignView()->LeftEditor(), form->DesignView()->RightEditor()}) {
        form->DesignView()->SWFFlashCall(editor, request(QStringLiteral("onMouseUp"), {"5", "5", "50", "50"}));
        form->DesignView()->SWFFlashCall(
            editor, request(QStringLiteral("f_onElemChanged"), {"1", "1", "2", "3", "4", "1", "1", "0"}));
        form->DesignView()->SWFFlashCall(editor, request(QStringLiteral("f_onElemSelected"), {"1"}));
        form->DesignView()->SWFMouseDown(editor, 10, 10);
        form->DesignView()->SWFKeyDown(editor, Qt::Key_Delete, Qt::NoModifier);
    }
    // With the project closed the session works on no element list.
    EXPECT_EQ(form->DesignSession()->Elements(), nullptr);
}

TEST_F(DesignViewTest, ToolWindowsDockShowHideAndAreFreed)
{
    // The tool commands are off until the design view shows.
    EXPECT_FALSE(action("ActionPaint")->isEnabled());
    // Without pages the design command asks for an import.
    action("ActionDesign")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Please import file first.")});
    // No tool windows are made without pages.
    EXPECT_EQ(windows().palette, nullptr);

    ASSERT_NO_FATAL_FAILURE(importPdf(2));
    ASSERT_NE(windows().palette, nullptr);
    ASSERT_NE(windows().properties, nullptr);
    ASSERT_NE(windows().layers, nullptr);
    const QWidget *left = form->findChild<QWidget *>(QStringLiteral("pnl_Left"));
    const QWidget *top = form->findChild<QWidget *>(QStringLiteral("pnl_RTop"));
    const QWidget *bottom = form->findChild<QWidget *>(QStringLiteral("pnl_RBottom"));
    // Each tool window is docked in its panel of the main window.
    EXPECT_EQ(windows().palette->parentWidget(), left);
    EXPECT_EQ(windows().properties->parentWidget(), top);
    EXPECT_EQ(windows().layers->parentWidget(), bottom);
    // The panel and the list work on the window's one design session.
    ASSERT_NE(form->DesignSession(), nullptr);
    EXPECT_EQ(windows().properties->Session(), form->DesignSession());
    EXPECT_EQ(windows().layers->Session(), form->DesignSession());
    // The three windows are of different types, so the list's type is given.
    for (TToolWindow *window : std::initializer_list<TToolWindow *>{windows().palette.get(), windows().properties.get(),
                                                                    windows().layers.get()})
        EXPECT_TRUE(window->isVisible()) << window->objectName().toStdString();
    for (const char *name : {"ActionPaint", "ActionProp", "ActionLayer"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    // With only the page picture current, the panel shows the text kind with its other settings
    // disabled.
    EXPECT_EQ(windows().properties->Kind(), TElementKind::Text);
    EXPECT_FALSE(windows().properties->pnl_other->isEnabled());

    // Closed by the user: it stays closed when the view comes back, until its command shows it.
    QTest::mouseClick(windows().layers->rbt_close, Qt::LeftButton);
    // The close button marks the window as closed by the user.
    EXPECT_TRUE(windows().layers->ClosedByUser);
    // Leaving the design view hides the tool windows, turns their commands off and unloads both
    // editors.
    action("ActionShowStart")->trigger();
    EXPECT_EQ(form->View(), TMainForm::PageView);
    EXPECT_TRUE(windows().palette->isHidden());
    EXPECT_TRUE(windows().properties->isHidden());
    for (const char *name : {"ActionPaint", "ActionProp", "ActionLayer"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(form->DesignView()->LeftEditor()->MovieLoaded());
    EXPECT_FALSE(form->DesignView()->RightEditor()->MovieLoaded());
    action("ActionDesign")->trigger();
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    EXPECT_TRUE(windows().palette->isVisible());
    // The layer list, closed by the user, stays hidden when the design view comes back.
    EXPECT_TRUE(windows().layers->isHidden());
    EXPECT_TRUE(form->DesignView()->RightEditor()->MovieLoaded());
    action("ActionLayer")->trigger();
    EXPECT_TRUE(windows().layers->isVisible());

    // Opening a project frees them; the design command that follows makes them again.
    const QString file = dir.filePath(QStringLiteral("tools.tovex"));
    dialogs.fileNames.enqueue(file);
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    // Turns null when the palette is deleted.
    QPointer<TToolPaintForm> palette = windows().palette.get();
    // The saved project is opened again from the same file.
    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    // The old palette was deleted and a new one made and docked in the same panel.
    EXPECT_TRUE(palette.isNull());
    ASSERT_NE(windows().palette, nullptr);
    EXPECT_EQ(windows().palette->parentWidget(), left);

    // Closing the window frees them.
    form->close();
    // All three tool windows are gone with the main window.
    EXPECT_EQ(windows().palette, nullptr);
    EXPECT_EQ(windows().properties, nullptr);
    EXPECT_EQ(windows().layers, nullptr);
}

TEST_F(DesignViewTest, CrossCursorOverTheEditorsWhileACreationToolIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(openBook(2));
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    QWidget *target = input(right);
    ASSERT_NE(target, nullptr);
    // A move with no button held, over the input widget of the right editor.
    const auto moveOver = [&] {
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), target->mapToGlobal(QPointF(60, 60)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    };
    QTest::mouseClick(windows().palette->rbt_video, Qt::LeftButton);
    moveOver();
    // A creation tool sets an override cursor while the mouse is over the editor.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // The arrow tool makes nothing, so no override cursor is left.
    QTest::mouseClick(windows().palette->rbt_arrow, Qt::LeftButton);
    moveOver();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(windows().palette->rbt_sound, Qt::LeftButton);
    moveOver();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Leaving the editor removes the override cursor though the sound tool is still chosen.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(right, &leave);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// On a real (virtual) X server: the design view with a spread, the docked tool windows and a
// selected element, kept under artifacts/.
using DesignViewLook = DesignViewTest;
TEST_F(DesignViewLook, SpreadWithToolsAndASelectedElement)
{
    // The picture is kept only when a folder is given; without one the test is skipped.
    const QString artifacts = QString::fromLocal8Bit(qgetenv("TOVEX_ARTIFACT_DIR"));
    if (artifacts.isEmpty())
        GTEST_SKIP() << "TOVEX_ARTIFACT_DIR is not set";
    ASSERT_NO_FATAL_FAILURE(importPdf(6));
    ASSERT_NO_FATAL_FAILURE(choosePage(1));
    TShockwaveFlashEx *left = form->DesignView()->LeftEditor();
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    ASSERT_TRUE(waitForPage(left, 1));
    ASSERT_TRUE(waitForPage(right, 2));
    ASSERT_NO_FATAL_FAILURE(drawText(right, Box{70, 240, 320, 90}));
    ASSERT_TRUE(waitUntil([&] { return elements(2).Count() == 2; }));
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("Chapter one begins here"));
    // A hot spot reported for the left page, so both pages of the spread hold an element.
    drawReported(left, windows().palette->rbt_HotSpot, {"90", "420", "220", "120"});
    // The second text is drawn last, so it is the element chosen when the picture is taken.
    ASSERT_NO_FATAL_FAILURE(drawText(right, Box{70, 380, 260, 60}));
    ASSERT_TRUE(waitUntil([&] { return elements(2).Count() == 3; }));
    QTest::keyClicks(windows().properties->rmm_text, QStringLiteral("Selected text element"));
    // Gives the editors time to draw before the window is grabbed.
    QTest::qWait(600);
    const QImage shot = form->grab().toImage();
    // The folder is made if it is not there yet.
    QDir().mkpath(artifacts);
    EXPECT_TRUE(shot.save(artifacts + QStringLiteral("/design_view.png")));
}

} // namespace
