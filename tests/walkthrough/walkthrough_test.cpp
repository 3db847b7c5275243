// The whole program as a user meets it: one run through the main window from the first start to
// the published book read in Chromium, with real mouse and keyboard input and scripted file and
// message dialogs only. A picture of the window (or of the dialog in front) after each step goes to
// <artifacts>/walkthrough/.
#include "app/main/design_view_controller.h"
#include "app/main/main_form.h"
#include "app/main/project_session.h"

#include "app/bitmap_button.h"
#include "app/flash/shockwave_flash.h"
#include "app/generate_form.h"
#include "app/main/startup.h"
#include "app/music/music_form.h"
#include "app/process_form.h"
#include "app/publish/publish_form.h"
#include "app/settings/setting_controls.h"
#include "app/settings/setting_form.h"
#include "app/settings/toc_tree.h"
#include "app/strip/book_viewer.h"
#include "app/tools/action_form.h"
#include "app/tools/tool_paint_form.h"
#include "app/tools/tool_prop_form.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "gui_waits.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/audio/audio_decoder.h"
#include "scripted_dialogs.h"
#include "storage/toc_file.h"
#include "test_support.h"
#include "tone_maker.h"
#include "when_shown.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <pugixml.hpp>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// Every entry of toc.xml, nested ones too, as page number and title.
std::multimap<int, QString> tocEntries(const QString &file)
{
    pugi::xml_document doc;
    std::multimap<int, QString> entries;
    if (!doc.load_file(file.toUtf8().constData()))
        return entries;
    for (pugi::xpath_node node : doc.select_nodes("//item"))
        entries.emplace(node.node().attribute("page").as_int(),
                        QString::fromUtf8(node.node().attribute("value").value()));
    return entries;
}

bool hasEntry(const std::multimap<int, QString> &entries, int page, const QString &title)
{
    const auto [first, last] = entries.equal_range(page);
    for (auto it = first; it != last; ++it)
        if (it->second == title)
            return true;
    return false;
}

const QString BookTitle = QStringLiteral("Harbour Walk");
const QString TocTitle = QStringLiteral("Walk Notes");
const QString WelcomeText = QStringLiteral("Welcome aboard");
const int TocPage = 9;
const QColor Background(0x2e, 0x4a, 0x62);
// A word only page 7 of the document holds, and the title the settings give the book at the end.
const QString PageSevenWord = QStringLiteral("Lantern");
const QString RevisedTitle = QStringLiteral("Harbour Walk Revisited");
// Buttons of the navigation bar every published book here offers unless the settings turn them off.
const QStringList BarButtons{QStringLiteral("print"),     QStringLiteral("share"),    QStringLiteral("search"),
                             QStringLiteral("zoomin"),    QStringLiteral("zoomout"),  QStringLiteral("fullscreen"),
                             QStringLiteral("firstpage"), QStringLiteral("previous"), QStringLiteral("next"),
                             QStringLiteral("lastpage")};
const QString BookmarkTitle = QStringLiteral("Lighthouse view");
const int BookmarkPage = 9;
const QColor PhotoColour(0xd2, 0x6a, 0x1e);

class Walkthrough : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString artifacts = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
        pictures = (artifacts.isEmpty() ? dir.path() : artifacts) + QStringLiteral("/walkthrough/");
        QDir(pictures).removeRecursively();
        QDir().mkpath(pictures);
    }
    void TearDown() override { form.reset(); }

    // The program starts: the UI language is loaded and the main window shows.
    void start()
    {
        CreateUILanguage(UILanguageConfigFile());
        form = std::make_unique<TMainForm>();
        form->ShowMainForm();
        form->resize(1100, 760);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    template <class T = QWidget> T *control(const char *name) const
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(QWidget *widget, const QPoint &at = QPoint())
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    }
    // Chooses the item of the start button's menu that reads caption.
    void startMenu(const QString &caption)
    {
        click(control("rbt_Start"));
        auto *menu = control<QMenu>("pm_Start");
        ASSERT_TRUE(waitUntil([menu] { return menu->isVisible(); }, 5000));
        for (QAction *item : menu->actions()) {
            if (item->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                return;
            }
        }
        FAIL() << "no menu item " << caption.toStdString();
    }
    // Types text into a box as a user would: click into it, select what is there, type over it.
    static void typeInto(QLineEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }

    void picture(QWidget *window, const QString &name)
    {
        QCoreApplication::processEvents();
        const QImage shot = window->grab().toImage();
        ASSERT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_TRUE(shot.save(pictures + name + QStringLiteral(".png"))) << name.toStdString();
    }

    int pageCount() const { return form->Book()->Chapters[0]->Pages.Count(); }

    // A 12-page PDF: a page link on page 2 to page 11, one on page 12 back to page 3 and an outline
    // of two chapters.
    QString writeDocument()
    {
        PdfMaker pdf;
        pdf.title = "Harbour walk";
        for (int i = 1; i <= 12; ++i) {
            PdfPage page;
            page.width = 420;
            page.height = 595;
            page.lines = {"Harbour walk, page " + QByteArray::number(i)};
            if (i == 2) {
                page.lines << "See the lighthouse";
                page.links = {{36, 480, 260, 520, "", 11}};
            }
            if (i == 12) {
                page.lines << "Back to the start";
                page.links = {{36, 480, 260, 520, "", 3}};
            }
            if (i == 7)
                page.lines << PageSevenWord.toUtf8() + " by the slipway";
            pdf.pages << page;
        }
        pdf.outline = {{"The Quay", 1, {}}, {"The Lighthouse", 11, {}}};
        const QString file = dir.filePath(QStringLiteral("harbour.pdf"));
        pdf.save(file);
        return file;
    }

    // What the preview control's viewer shows: its live line ("Page 1 of 12") and whether every
    // page picture it shows has loaded and no page is still turning.
    QString previewShows()
    {
        QWebEngineView *view = form->PreviewControl()->view();
        bool answered = false;
        QString shown;
        view->page()->runJavaScript(
            QStringLiteral(
                "(function () {"
                "  const pictures = Array.from(document.querySelectorAll('.tv-slot img'));"
                "  const turning = window.tovexViewer && window.tovexViewer.components.turning.turn;"
                "  const loaded = pictures.length > 0 && pictures.every((i) => i.complete && i.naturalWidth > 0) &&"
                "                 !turning;"
                "  return ((document.querySelector('.tv-live') || {}).textContent || '') + (loaded ? ', loaded' : '');"
                "})()"),
            [&](const QVariant &value) {
                shown = value.toString();
                answered = true;
            });
        waitUntil([&] { return answered; }, 5000);
        return shown;
    }

    // Publishing builds the preview anew: waits until the preview shows its book, its pictures come.
    void waitForPreviewBook()
    {
        QString shown;
        EXPECT_TRUE(waitUntil([&] { return (shown = previewShows()).endsWith(QStringLiteral(", loaded")); }, 30000))
            << shown.toStdString();
        EXPECT_TRUE(waitForPageSettled(form->PreviewControl()->view()->page()));
    }

    // The page editor's view point of a page point, from the editor's own fitting.
    QPoint editorPoint(TShockwaveFlashEx *editor, int x, int y)
    {
        const QJsonObject fit =
            QJsonDocument::fromJson(
                evaluateScript(editor->view()->page(), QStringLiteral("JSON.stringify(window.tovexEditor.fit)"))
                    .toString()
                    .toUtf8())
                .object();
        return QPoint(qRound(fit[QStringLiteral("x")].toDouble() + x * fit[QStringLiteral("scale")].toDouble()),
                      qRound(fit[QStringLiteral("y")].toDouble() + y * fit[QStringLiteral("scale")].toDouble()));
    }
    // A drag with the mouse in the page editor, between two page points, in steps.
    void dragInEditor(TShockwaveFlashEx *editor, QPoint fromPage, QPoint toPage)
    {
        ASSERT_TRUE(waitUntil([&] { return editor->view()->focusProxy() != nullptr; }, 10000));
        QWidget *target = editor->view()->focusProxy();
        const QPoint from = editorPoint(editor, fromPage.x(), fromPage.y());
        const QPoint to = editorPoint(editor, toPage.x(), toPage.y());
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) {
            const QPointF at = from + (to - from) * (step / 10.0);
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QTest::qWait(20);
        }
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
    }
    // The number of elements the page editor shows once it has laid its page out.
    int editorElementCount(TShockwaveFlashEx *editor)
    {
        return evaluateScript(
                   editor->view()->page(),
                   QStringLiteral("(function(){var e=window.tovexEditor;return e&&e.fit?e.items.length:0;})()"))
            .toInt();
    }

    // Unticks the switch of a navigation-bar button on the settings' Navigation tab.
    void turnOffButton(TSettingForm &f, QCheckBox *button)
    {
        QTabBar *tabs = f.rpc_setting->tabBar();
        click(tabs, tabs->tabRect(f.rpc_setting->indexOf(f.TabSheet6)).center());
        ASSERT_EQ(f.rpc_setting->currentWidget(), f.TabSheet6);
        ASSERT_TRUE(button->isChecked()) << button->objectName().toStdString();
        click(button, QPoint(6, button->height() / 2));
        EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();
    }
    // Publishes the open project through the Publish button as an HTML folder named name in folder,
    // as a user would who changes nothing else in the dialog; picture names the dialog's picture.
    void publishAs(const QString &folder, const QString &name, const QString &pictureName)
    {
        dialogs.fileNames.enqueue(folder);
        WhenShown<TPublishForm> publish([&](TPublishForm &f) {
            EXPECT_TRUE(f.rrb_html->isChecked());
            typeInto(f.rdt_name, name);
            click(f.rbt_folder);
            picture(&f, pictureName);
            click(f.rbt_publish);
        });
        click(control("rbt_Publish"));
        EXPECT_TRUE(publish.done());
    }
    // The published book as its reader meets the navigation bar and the search (walkthrough_bar.js).
    void checkBarAndSearch(const QString &book, const QString &pictureName, const QString &title,
                           const QStringList &off)
    {
        QStringList shown = BarButtons;
        for (const QString &name : off)
            shown.removeAll(name);
        const BrowserScriptRun run = runBrowserScript(
            QStringLiteral("walkthrough_bar.js"),
            {book, pictures, pictureName, title, PageSevenWord, QStringLiteral("7"), shown.join(','), off.join(',')});
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    }
    // Edits cell of view in place as a user does: a click, a double click, the old text selected and
    // typed over, Return; the cell then holds text.
    void editCell(QAbstractItemView *view, const QModelIndex &cell, const QString &text)
    {
        const QPoint centre = view->visualRect(cell).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
        QLineEdit *editor = nullptr;
        for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                editor = edit;
        ASSERT_NE(editor, nullptr) << "no editor for " << cell.row() << "," << cell.column();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(cell.data().toString(), text);
    }
    // How the page editor draws its element at index: "loaded" once its picture has pixels, else
    // what it shows instead ("File not found", "loading", "none").
    QString editorPictureOf(TShockwaveFlashEx *editor, int index)
    {
        return evaluateScript(
                   editor->view()->page(),
                   QStringLiteral("(function(){var e=window.tovexEditor,it=e&&e.items[%1];if(!it)return 'none';"
                                  "var img=it.node.querySelector('img.pe-fill');"
                                  "if(!img)return it.node.textContent||'no picture';"
                                  "return img.complete&&img.naturalWidth>0?'loaded':'loading';})()")
                       .arg(index))
            .toString();
    }
    TDesignToolWindows &windows() const { return form->DesignView()->ToolWindows(); }

    // How the preview draws the picture elements whose file name begins with name: "loaded" once one
    // has pixels.
    QString previewPictureOf(const QString &name)
    {
        return evaluateScript(
                   form->PreviewControl()->view()->page(),
                   QStringLiteral(
                       "(function(){var p=Array.from(document.querySelectorAll('.tv-slot img.tv-img'))"
                       ".filter(function(i){return decodeURIComponent(i.src).indexOf('/%1')>=0;});"
                       "if(!p.length)return 'none';"
                       "return p.some(function(i){return i.complete&&i.naturalWidth>0;})?'loaded':'broken';})()")
                       .arg(name))
            .toString();
    }

    Watchdog watchdog{540000};
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    QString pictures;
    QString projectFile;
    QString publishedBook;
    QString firstBook;
    QString revisedBook;
};

TEST_F(Walkthrough, FromTheFirstStartToThePublishedBookInABrowser)
{
    // ---- start: the main window with the start page
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(form->View(), TMainForm::PageView);
    EXPECT_TRUE(control("pnl_start")->isVisible());
    picture(form.get(), QStringLiteral("01_start"));

    // ---- new project
    click(control("rbt_New"));
    ASSERT_NE(form->Project(), nullptr);
    EXPECT_EQ(pageCount(), 0);
    EXPECT_TRUE(form->IsSaved());
    picture(form.get(), QStringLiteral("02_new_project"));

    // ---- settings of the new project: the print button off
    {
        WhenShown<TSettingForm> settings([this](TSettingForm &f) {
            ASSERT_NO_FATAL_FAILURE(turnOffButton(f, f.rcb_print));
            picture(&f, QStringLiteral("02b_settings_navigation"));
            click(f.rbt_ok);
        });
        click(control("rbt_Setting"));
        EXPECT_TRUE(settings.done());
    }
    EXPECT_EQ(form->View(), TMainForm::PageView);

    // ---- import: a quick import of the first ten pages, then the rest on the next press
    const QString document = writeDocument();
    dialogs.fileLists.enqueue({document});
    {
        WhenShown<TGenerateForm> importDialog([this](TGenerateForm &dialog) {
            click(dialog.rcb_quick);
            EXPECT_TRUE(dialog.rcb_quick->isChecked());
            picture(&dialog, QStringLiteral("03_import_dialog"));
            click(dialog.rbt_ok);
        });
        click(control("rbt_Add"));
        EXPECT_TRUE(importDialog.done());
    }
    ASSERT_EQ(pageCount(), 10) << dialogs.messages.join('\n').toStdString();
    EXPECT_TRUE(form->ProjectSession()->PartialImport());
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    ASSERT_TRUE(waitUntil([this] { return form->PageStrip()->Items().Count() == 10; }));
    picture(form.get(), QStringLiteral("04_quick_import"));

    dialogs.buttons.enqueue(QMessageBox::Yes);
    click(control("rbt_Add"));
    EXPECT_EQ(dialogs.messages.takeLast(),
              "You have to import all pages to edit this book, would you like to import the rest pages now?");
    ASSERT_EQ(pageCount(), 12);
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
    ASSERT_TRUE(waitUntil([this] { return form->PageStrip()->Items().Count() == 12; }));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    // The document's page link became a link area of page 2; its outline the table of contents.
    const TBasicVisualPageElements &secondPage = form->Book()->Chapters[0]->Pages[1]->elem;
    EXPECT_GE(secondPage.Count(), 1);
    // The links of the first ten pages and of the rest, imported as a range, open the book pages
    // their targets became, across the two imports.
    for (const auto &[page, target] : {std::pair{2, "#page=11"}, std::pair{12, "#page=3"}}) {
        const TMLinks &links = form->Book()->Chapters[0]->Pages[page - 1]->links;
        ASSERT_EQ(links.Count(), 1) << page;
        EXPECT_EQ(links[0]->urls[0]->src, QLatin1String(target)) << page;
    }
    {
        const auto toc = tocEntries(GetTocFile(true));
        EXPECT_TRUE(hasEntry(toc, 1, QStringLiteral("The Quay")));
        EXPECT_TRUE(hasEntry(toc, 11, QStringLiteral("The Lighthouse")));
        EXPECT_EQ(toc.size(), 2u);
    }
    // Back to the first page: the strip's bar scrolled to its start, then a click on page 1.
    TBookViewer *strip = form->PageStrip();
    QScrollBar *bar = strip->horizontalScrollBar();
    for (int press = 0; press < 20 && bar->value() > 0; ++press)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(24, bar->height() / 2));
    ASSERT_EQ(strip->CurrentLayout().firstVisible, 0);
    click(strip->viewport(), strip->CurrentLayout().slotBox(0).center());
    EXPECT_EQ(form->CurrentPage(), 0);
    picture(form.get(), QStringLiteral("05_whole_document"));

    // ---- publish straight after the import: no preview was built, so publishing builds it first
    // and the book gets the search text and the navigation bar of the settings
    const QString firstOutput = dir.filePath(QStringLiteral("first"));
    publishAs(firstOutput, QStringLiteral("FirstLook"), QStringLiteral("05b_publish_after_import"));
    EXPECT_EQ(form->View(), TMainForm::PagePreview);
    firstBook = firstOutput + QStringLiteral("/FirstLook");
    ASSERT_TRUE(QFileInfo::exists(firstBook + QStringLiteral("/index.html")))
        << dialogs.messages.join('\n').toStdString();
    EXPECT_TRUE(
        readFileBytes(firstBook + QStringLiteral("/files/res/other/search.txt")).contains(PageSevenWord.toUtf8()));
    EXPECT_TRUE(QFileInfo::exists(firstBook + QStringLiteral("/files/res/other/toolbardata.xml")));
    EXPECT_EQ(dialogs.openedUrls.size(), 1);
    dialogs.openedUrls.clear();
    waitForPreviewBook();
    picture(form.get(), QStringLiteral("05c_published_after_import"));
    click(control("rbt_Design"));
    ASSERT_EQ(form->View(), TMainForm::PageDesign);

    // ---- design: a text and a hot spot linked to page 5 drawn on page 1, the text moved and the
    // hot spot made larger with the mouse
    TShockwaveFlashEx *editor = form->DesignView()->RightEditor();
    ASSERT_NE(editor, nullptr);
    TBasicVisualPageElements &cover = form->Book()->Chapters[0]->Pages[0]->elem;
    ASSERT_EQ(cover.Count(), 1);
    ASSERT_TRUE(waitUntil([&] { return editorElementCount(editor) == 1; }, 30000)) << "the editor shows no page";
    click(windows().palette->rbt_text);
    ASSERT_NO_FATAL_FAILURE(dragInEditor(editor, {60, 300}, {360, 360}));
    ASSERT_TRUE(waitUntil([&] { return cover.Count() == 2; })) << "no text made";
    auto *text = dynamic_cast<TMTxt *>(cover.GetItem(1));
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(windows().properties->rmm_text, WelcomeText);
    EXPECT_EQ(text->content, WelcomeText);

    click(windows().palette->rbt_HotSpot);
    ASSERT_NO_FATAL_FAILURE(dragInEditor(editor, {60, 420}, {260, 480}));
    ASSERT_TRUE(waitUntil([&] { return cover.Count() == 3; })) << "no hot spot made";
    auto *spot = dynamic_cast<TMArea *>(cover.GetItem(2));
    ASSERT_NE(spot, nullptr);
    {
        WhenShown<TActionForm> link([this](TActionForm &f) {
            click(f.rrb_page, QPoint(6, f.rrb_page->height() / 2));
            typeInto(f.rdt_page, QStringLiteral("5"));
            picture(&f, QStringLiteral("06_design_link"));
            click(f.rbt_ok);
        });
        click(windows().properties->rbt_action);
        EXPECT_TRUE(link.done());
    }
    EXPECT_EQ(spot->linktype, QStringLiteral("page"));
    EXPECT_EQ(spot->page, 5);

    // The hot spot, still chosen, made larger by its lower right handle; then the text moved.
    const QRect spotBefore(spot->left, spot->top, spot->width, spot->height);
    ASSERT_TRUE(waitUntil([&] { return editorElementCount(editor) == 3; }));
    ASSERT_NO_FATAL_FAILURE(
        dragInEditor(editor, spotBefore.bottomRight() + QPoint(1, 1), spotBefore.bottomRight() + QPoint(61, 41)));
    ASSERT_TRUE(waitUntil([&] { return spot->width > spotBefore.width(); })) << "the resize did not reach the book";
    EXPECT_NEAR(spot->width, spotBefore.width() + 60, 4);
    EXPECT_NEAR(spot->height, spotBefore.height() + 40, 4);
    EXPECT_EQ(spot->left, spotBefore.left());
    const QPoint textBefore(text->left, text->top);
    ASSERT_NO_FATAL_FAILURE(dragInEditor(editor, textBefore + QPoint(40, 20), textBefore + QPoint(120, 60)));
    ASSERT_TRUE(waitUntil([&] { return text->left != textBefore.x(); })) << "the move did not reach the book";
    EXPECT_NEAR(text->left, textBefore.x() + 80, 4);
    EXPECT_NEAR(text->top, textBefore.y() + 40, 4);
    const QRect textBox(text->left, text->top, text->width, text->height);
    const QRect spotBox(spot->left, spot->top, spot->width, spot->height);
    QTest::qWait(300);
    picture(form.get(), QStringLiteral("07_design"));

    // ---- a picture drawn on page 3 and its file chosen in the properties: the editor shows the
    // picture itself, from the copy the work folder keeps
    const QString photo = dir.filePath(QStringLiteral("harbourphoto.png"));
    {
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(PhotoColour);
        ASSERT_TRUE(image.save(photo));
    }
    click(strip->viewport(), strip->CurrentLayout().slotBox(2).center());
    ASSERT_EQ(form->CurrentPage(), 2);
    TShockwaveFlashEx *photoEditor = form->DesignView()->PageIndexForEditor(false) == 2
                                         ? form->DesignView()->RightEditor()
                                         : form->DesignView()->LeftEditor();
    TBasicVisualPageElements &photoPage = form->Book()->Chapters[0]->Pages[2]->elem;
    const int photoIndex = photoPage.Count();
    ASSERT_TRUE(waitUntil([&] { return editorElementCount(photoEditor) == photoIndex; }, 30000))
        << "the editor shows no page 3";
    click(windows().palette->rbt_image);
    ASSERT_NO_FATAL_FAILURE(dragInEditor(photoEditor, {80, 120}, {320, 280}));
    ASSERT_TRUE(waitUntil([&] { return photoPage.Count() == photoIndex + 1; })) << "no picture made";
    auto *placed = dynamic_cast<TMImg *>(photoPage.GetItem(photoIndex));
    ASSERT_NE(placed, nullptr);
    dialogs.fileNames.enqueue(photo);
    click(windows().properties->rdt_openButton);
    EXPECT_TRUE(placed->src().startsWith(GetWorkRoot(true))) << placed->src().toStdString();
    EXPECT_EQ(readFileBytes(placed->src()), readFileBytes(photo));
    QString drawn;
    EXPECT_TRUE(waitUntil(
        [&] { return (drawn = editorPictureOf(photoEditor, photoIndex)) == QStringLiteral("loaded"); }, 15000))
        << "the editor shows " << drawn.toStdString();
    QTest::qWait(300);
    picture(form.get(), QStringLiteral("07b_design_picture"));
    click(strip->viewport(), strip->CurrentLayout().slotBox(0).center());
    ASSERT_EQ(form->CurrentPage(), 0);

    // ---- settings: the book's title, a background colour and an entry of the table of contents
    dialogs.colors.enqueue(Background);
    {
        WhenShown<TSettingForm> settings([this](TSettingForm &f) {
            typeInto(f.rdt_text, BookTitle);
            QTabBar *tabs = f.rpc_setting->tabBar();
            click(tabs, tabs->tabRect(f.rpc_setting->indexOf(f.TabSheet2)).center());
            ASSERT_EQ(f.rpc_setting->currentWidget(), f.TabSheet2);
            click(f.rrb_background, QPoint(6, f.rrb_background->height() / 2));
            ASSERT_TRUE(f.rcbb_backcolor->isEnabled());
            // The last entry of the colour list asks for any colour.
            f.rcbb_backcolor->setFocus();
            QTest::keyClick(f.rcbb_backcolor, Qt::Key_End);
            EXPECT_EQ(TColorPicker::toColor(f.rcbb_backcolor->colorValue()), Background);
            picture(&f, QStringLiteral("08_settings_background"));

            click(tabs, tabs->tabRect(f.rpc_setting->indexOf(f.TabSheet7)).center());
            ASSERT_EQ(f.rpc_setting->currentWidget(), f.TabSheet7);
            const int before = f.ContentModel->rowCount();
            click(f.rbt_addtoc);
            ASSERT_EQ(f.ContentModel->rowCount(), before + 1);
            QTreeView *tree = f.vts_content;
            editCell(tree, tree->model()->index(before, 0), TocTitle);
            editCell(tree, tree->model()->index(before, 1), QString::number(TocPage));
            picture(&f, QStringLiteral("09_settings_contents"));
            click(f.rbt_ok);
        });
        click(control("rbt_Setting"));
        EXPECT_TRUE(settings.done());
    }
    EXPECT_TRUE(dialogs.colors.isEmpty());
    EXPECT_EQ(form->Project()->title.value, BookTitle);
    EXPECT_EQ(QColor(QRgb(form->Project()->background.color)), Background);
    EXPECT_TRUE(hasEntry(tocEntries(GetTocFile(true)), TocPage, TocTitle));
    EXPECT_FALSE(form->IsSaved());

    // ---- background music from two tones
    const QString low = dir.filePath(QStringLiteral("low.wav"));
    const QString high = dir.filePath(QStringLiteral("high.mp3"));
    WriteTestTone(low, 3, 330);
    WriteTestTone(high, 2, 660);
    dialogs.fileNames.enqueue(low);
    dialogs.fileNames.enqueue(high);
    {
        WhenShown<TMusicForm> music([this](TMusicForm &f) {
            click(f.rbt_add);
            click(f.rbt_add);
            ASSERT_EQ(f.rlv_music->topLevelItemCount(), 2);
            EXPECT_EQ(f.rlv_music->topLevelItem(0)->text(0), QStringLiteral("low.wav"));
            picture(&f, QStringLiteral("10_music"));
            click(f.rbt_ok);
        });
        click(control("rbt_music"));
        EXPECT_TRUE(music.done());
    }
    EXPECT_TRUE(dialogs.fileNames.isEmpty());
    ASSERT_EQ(form->Book()->Chapters[0]->bgsound, TMusicForm::OutputFile())
        << dialogs.messages.join('\n').toStdString();
    // The two tones one after the other: five seconds.
    EXPECT_NEAR(MeasureAudioFile(TMusicForm::OutputFile()), 5, 1);
    EXPECT_TRUE(waitForPageSettled(form->DesignView()->RightEditor()->view()->page()));
    picture(form.get(), QStringLiteral("11_after_music"));

    // ---- preview: the viewer shows the book inside the window
    click(control("rbt_Preview"));
    ASSERT_EQ(form->View(), TMainForm::PagePreview) << dialogs.messages.join('\n').toStdString();
    ASSERT_NE(form->PreviewControl(), nullptr);
    QString shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = previewShows()) == QStringLiteral("Page 1 of 12, loaded"); }, 60000))
        << shown.toStdString();
    EXPECT_TRUE(
        evaluateScript(
            form->PreviewControl()->view()->page(),
            QStringLiteral("Array.from(document.querySelectorAll('.tv-txt')).map((n) => n.textContent).join('|')"))
            .toString()
            .contains(WelcomeText))
        << "the preview does not show the text of page 1";
    EXPECT_TRUE(waitForPageSettled(form->PreviewControl()->view()->page()));
    picture(form.get(), QStringLiteral("12_preview"));
    // The picture placed on page 3 shows in the preview too; then back to the first page.
    evaluateScript(form->PreviewControl()->view()->page(),
                   QStringLiteral("document.querySelector('.tv-btn-next').click()"));
    EXPECT_TRUE(waitUntil([&] { return (shown = previewShows()) == QStringLiteral("Page 2-3 of 12, loaded"); }, 30000))
        << shown.toStdString();
    EXPECT_TRUE(waitForPageSettled(form->PreviewControl()->view()->page()));
    EXPECT_TRUE(waitUntil(
        [&] { return (drawn = previewPictureOf(QStringLiteral("harbourphoto_"))) == QStringLiteral("loaded"); }, 30000))
        << "the preview shows the picture as " << drawn.toStdString();
    picture(form.get(), QStringLiteral("12b_preview_picture"));
    evaluateScript(form->PreviewControl()->view()->page(),
                   QStringLiteral("document.querySelector('.tv-btn-firstpage').click()"));
    EXPECT_TRUE(waitUntil([&] { return (shown = previewShows()) == QStringLiteral("Page 1 of 12, loaded"); }, 30000))
        << shown.toStdString();

    // ---- save, close, and open again after a new start of the program
    projectFile = dir.filePath(QStringLiteral("harbour walk.tovex"));
    dialogs.fileNames.enqueue(projectFile);
    click(control("rbt_Save"));
    EXPECT_EQ(dialogs.messages.takeLast(), QStringLiteral("Project is saved successfully!"));
    EXPECT_TRUE(form->IsSaved());
    ASSERT_TRUE(QFileInfo::exists(projectFile));
    EXPECT_TRUE(waitForPageSettled(form->PreviewControl()->view()->page()));
    picture(form.get(), QStringLiteral("13_saved"));
    ASSERT_NO_FATAL_FAILURE(startMenu(QStringLiteral("Close")));
    EXPECT_EQ(form->Project(), nullptr);
    EXPECT_EQ(form->View(), TMainForm::PageView);
    picture(form.get(), QStringLiteral("14_closed"));
    click(control("rbt_Close"));
    EXPECT_FALSE(form->isVisible());
    form.reset();

    ASSERT_NO_FATAL_FAILURE(start());
    dialogs.fileNames.enqueue(projectFile);
    click(control("rbt_Open"));
    ASSERT_NE(form->Book(), nullptr) << dialogs.messages.join('\n').toStdString();
    ASSERT_EQ(pageCount(), 12);
    ASSERT_TRUE(waitUntil([this] { return form->PageStrip()->Items().Count() == 12; }));
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    // The first page is current and in sight.
    EXPECT_EQ(form->CurrentPage(), 0);
    EXPECT_EQ(form->PageStrip()->ItemIndex(), 0);
    EXPECT_EQ(form->PageStrip()->CurrentLayout().firstVisible, 0);
    EXPECT_TRUE(form->IsSaved());
    EXPECT_EQ(form->Project()->title.value, BookTitle);
    EXPECT_EQ(QColor(QRgb(form->Project()->background.color)), Background);
    EXPECT_TRUE(QFileInfo::exists(form->Book()->Chapters[0]->bgsound))
        << form->Book()->Chapters[0]->bgsound.toStdString();
    EXPECT_GE(form->Book()->Chapters[0]->Pages[1]->elem.Count(), 1);
    {
        // The designed page: its text and its hot spot where the mouse left them.
        const TBasicVisualPageElements &reopened = form->Book()->Chapters[0]->Pages[0]->elem;
        ASSERT_EQ(reopened.Count(), 3);
        const auto *savedText = dynamic_cast<const TMTxt *>(reopened.GetItem(1));
        const auto *savedSpot = dynamic_cast<const TMArea *>(reopened.GetItem(2));
        ASSERT_NE(savedText, nullptr);
        ASSERT_NE(savedSpot, nullptr);
        EXPECT_EQ(savedText->content, WelcomeText);
        EXPECT_EQ(QRect(savedText->left, savedText->top, savedText->width, savedText->height), textBox);
        EXPECT_EQ(QRect(savedSpot->left, savedSpot->top, savedSpot->width, savedSpot->height), spotBox);
        EXPECT_EQ(savedSpot->linktype, QStringLiteral("page"));
        EXPECT_EQ(savedSpot->page, 5);
        EXPECT_TRUE(waitUntil([&] { return editorElementCount(form->DesignView()->RightEditor()) == 3; }, 30000))
            << "the editor does not show the designed page";
    }
    {
        const auto toc = tocEntries(GetTocFile(true));
        EXPECT_TRUE(hasEntry(toc, TocPage, TocTitle));
        EXPECT_TRUE(hasEntry(toc, 11, QStringLiteral("The Lighthouse")));
    }
    QTest::qWait(300);
    picture(form.get(), QStringLiteral("15_reopened"));

    // ---- the music of the reopened project is listed in its dialog, and OK keeps it
    {
        WhenShown<TMusicForm> music([this](TMusicForm &f) {
            ASSERT_EQ(f.rlv_music->topLevelItemCount(), 1);
            const QTreeWidgetItem *row = f.rlv_music->topLevelItem(0);
            EXPECT_EQ(row->text(0), QStringLiteral("bg.mp3"));
            EXPECT_EQ(row->text(1), QStringLiteral("00:00:00"));
            EXPECT_EQ(row->text(2), row->text(3));
            picture(&f, QStringLiteral("15b_music_reopened"));
            click(f.rbt_ok);
        });
        click(control("rbt_music"));
        EXPECT_TRUE(music.done());
    }
    ASSERT_EQ(form->Book()->Chapters[0]->bgsound, TMusicForm::OutputFile())
        << dialogs.messages.join('\n').toStdString();
    EXPECT_NEAR(MeasureAudioFile(TMusicForm::OutputFile()), 5, 1);

    // ---- a bookmark for page 9, with the bookmark button on the navigation bar
    {
        WhenShown<TSettingForm> settings([this](TSettingForm &f) {
            QTabBar *tabs = f.rpc_setting->tabBar();
            click(tabs, tabs->tabRect(f.rpc_setting->indexOf(f.TabSheet6)).center());
            if (!f.rcb_bookmark->isChecked())
                click(f.rcb_bookmark, QPoint(6, f.rcb_bookmark->height() / 2));
            EXPECT_TRUE(f.rcb_bookmark->isChecked());
            click(tabs, tabs->tabRect(f.rpc_setting->indexOf(f.TabSheet5)).center());
            ASSERT_EQ(f.rpc_setting->currentWidget(), f.TabSheet5);
            QTreeWidget *list = f.tlv_bookmark;
            click(f.rbt_add);
            const int row = list->topLevelItemCount() - 1;
            ASSERT_GE(row, 0);
            editCell(list, list->model()->index(row, 0), BookmarkTitle);
            editCell(list, list->model()->index(row, 1), QString::number(BookmarkPage));
            picture(&f, QStringLiteral("15c_settings_bookmark"));
            click(f.rbt_ok);
        });
        click(control("rbt_Setting"));
        EXPECT_TRUE(settings.done());
    }
    ASSERT_EQ(form->Book()->bookmarks.Count(), 1);
    EXPECT_EQ(form->Book()->bookmarks[0]->title, BookmarkTitle);
    EXPECT_EQ(form->Book()->bookmarks[0]->page, BookmarkPage - 1); // the book counts from 0

    // ---- publish as HTML with the mobile version
    const QString output = dir.filePath(QStringLiteral("published"));
    dialogs.fileNames.enqueue(output);
    {
        WhenShown<TPublishForm> publish([this](TPublishForm &f) {
            EXPECT_TRUE(f.rrb_html->isChecked());
            typeInto(f.rdt_name, QStringLiteral("HarbourWalk"));
            click(f.rbt_folder);
            typeInto(f.rdt_caption, BookTitle);
            click(f.rbt_more);
            ASSERT_TRUE(f.pnl_html->isVisible());
            typeInto(f.rdt_key, QStringLiteral("harbour, lighthouse"));
            typeInto(f.rdt_desc, QStringLiteral("A walk along the harbour"));
            if (!f.rcb_mobile->isChecked())
                click(f.rcb_mobile, QPoint(6, f.rcb_mobile->height() / 2));
            EXPECT_TRUE(f.rcb_mobile->isChecked());
            picture(&f, QStringLiteral("16_publish"));
            click(f.rbt_publish);
        });
        click(control("rbt_Publish"));
        EXPECT_TRUE(publish.done());
    }
    publishedBook = output + QStringLiteral("/HarbourWalk");
    ASSERT_TRUE(QFileInfo::exists(publishedBook + QStringLiteral("/index.html")))
        << dialogs.messages.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(publishedBook + QStringLiteral("/files/mobile/index.html")));
    EXPECT_EQ(dialogs.openedUrls.size(), 1);
    {
        const QString page = QString::fromUtf8(readFileBytes(publishedBook + QStringLiteral("/index.html")));
        EXPECT_TRUE(page.contains(QStringLiteral("<title>Harbour Walk</title>"))) << page.left(600).toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("harbour, lighthouse"))) << page.left(600).toStdString();
        const QString mobile =
            QString::fromUtf8(readFileBytes(publishedBook + QStringLiteral("/files/mobile/index.html")));
        EXPECT_TRUE(mobile.contains(QStringLiteral("Harbour Walk"))) << mobile.left(600).toStdString();
    }
    waitForPreviewBook();
    picture(form.get(), QStringLiteral("17_published"));

    // ---- settings changed while the preview shows: a new title and the share button off; the
    // preview is built again and shows them, and the book published again has them
    EXPECT_EQ(form->View(), TMainForm::PagePreview);
    {
        WhenShown<TSettingForm> settings([this](TSettingForm &f) {
            EXPECT_EQ(f.rdt_text->text(), BookTitle);
            typeInto(f.rdt_text, RevisedTitle);
            ASSERT_NO_FATAL_FAILURE(turnOffButton(f, f.rcb_share));
            EXPECT_FALSE(f.rcb_print->isChecked()) << "the print button came back";
            click(f.rbt_ok);
        });
        click(control("rbt_Setting"));
        EXPECT_TRUE(settings.done());
    }
    ASSERT_EQ(form->View(), TMainForm::PagePreview) << dialogs.messages.join('\n').toStdString();
    {
        QString title;
        EXPECT_TRUE(waitUntil(
            [&] {
                title = evaluateScript(form->PreviewControl()->view()->page(),
                                       QStringLiteral("(document.querySelector('.tv-title') || {}).textContent || ''"))
                            .toString();
                return title == RevisedTitle;
            },
            60000))
            << "the preview shows the title " << title.toStdString();
        EXPECT_TRUE(waitForPageSettled(form->PreviewControl()->view()->page()));
    }
    picture(form.get(), QStringLiteral("17b_preview_revised"));
    publishAs(output, QStringLiteral("HarbourWalkRevised"), QStringLiteral("17c_publish_revised"));
    revisedBook = output + QStringLiteral("/HarbourWalkRevised");
    ASSERT_TRUE(QFileInfo::exists(revisedBook + QStringLiteral("/index.html")))
        << dialogs.messages.join('\n').toStdString();

    // ---- the published book in Chromium
    if (const QString missing = missingBrowserTools(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const BrowserScriptRun run =
        runBrowserScript(QStringLiteral("walkthrough_book.js"),
                         {publishedBook, pictures, BookTitle, TocTitle, QString::number(TocPage), Background.name(),
                          WelcomeText, BookmarkTitle, QString::number(BookmarkPage)});
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The book published straight after the import, and the one published after the last settings.
    checkBarAndSearch(firstBook, QStringLiteral("23_browser_first_book_search"), QString(), {QStringLiteral("print")});
    checkBarAndSearch(revisedBook, QStringLiteral("24_browser_revised_book_search"), RevisedTitle,
                      {QStringLiteral("print"), QStringLiteral("share")});
}

} // namespace
