// The whole program as a user meets it: one run through the main window from the first start to
// the published book read in Chromium, with real mouse and keyboard input and scripted file and
// message dialogs only. A picture of the window (or of the dialog in front) after each step goes to
// <artifacts>/walkthrough/.
#include "app/main/main_form.h"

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
#include "app/ui_paths.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/audio/audio_decoder.h"
#include "scripted_dialogs.h"
#include "storage/toc_file.h"
#include "test_support.h"
#include "tone_maker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <pugixml.hpp>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until done() holds or ms have passed.
bool runUntil(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Runs action once on the first window of type T that shows. The action runs from the event loop
// that is current then, so a modal dialog is worked while it is open.
template <class T>
class WhenShown : public QObject
{
public:
    explicit WhenShown(std::function<void(T &)> action) : m_action(std::move(action)) { qApp->installEventFilter(this); }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || m_seen)
            return false;
        if (auto *window = qobject_cast<T *>(watched)) {
            m_seen = true;
            QTimer::singleShot(0, window, [this, window] {
                m_action(*window);
                m_done = true;
            });
        }
        return false;
    }

private:
    std::function<void(T &)> m_action;
    bool m_seen = false;
    bool m_done = false;
};

// The titles of toc.xml by page number (the first title of each page).
std::multimap<int, QString> tocEntries(const QString &file)
{
    pugi::xml_document doc;
    std::multimap<int, QString> entries;
    if (!doc.load_file(file.toUtf8().constData()))
        return entries;
    for (pugi::xpath_node node : doc.select_nodes("//item"))
        entries.emplace(node.node().attribute("page").as_int(), QString::fromUtf8(node.node().attribute("value").value()));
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
const int TocPage = 9;
const QColor Background(0x2e, 0x4a, 0x62);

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

    template <class T = QWidget>
    T *control(const char *name) const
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
        ASSERT_TRUE(runUntil([menu] { return menu->isVisible(); }, 5000));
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

    // A 12-page PDF: a page link on page 2 to page 11 and an outline of two chapters.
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
            pdf.pages << page;
        }
        pdf.outline = {{"The Quay", 1, {}}, {"The Lighthouse", 11, {}}};
        const QString file = dir.filePath(QStringLiteral("harbour.pdf"));
        pdf.save(file);
        return file;
    }

    // What the preview control's viewer shows: its live line ("Page 1 of 12") and whether every
    // page picture it shows has loaded.
    QString previewShows()
    {
        QWebEngineView *view = form->PreviewControl()->view();
        bool answered = false;
        QString shown;
        view->page()->runJavaScript(
            QStringLiteral("(function () {"
                           "  const pictures = Array.from(document.querySelectorAll('.tv-slot img'));"
                           "  const loaded = pictures.length > 0 && pictures.every((i) => i.complete && i.naturalWidth > 0);"
                           "  return ((document.querySelector('.tv-live') || {}).textContent || '') + (loaded ? ', loaded' : '');"
                           "})()"),
            [&](const QVariant &value) {
                shown = value.toString();
                answered = true;
            });
        runUntil([&] { return answered; }, 5000);
        return shown;
    }

    Watchdog watchdog{540000};
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    QString pictures;
    QString projectFile;
    QString publishedBook;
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
    EXPECT_TRUE(form->PartialImport());
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    ASSERT_TRUE(runUntil([this] { return form->PageStrip()->Items().Count() == 10; }));
    picture(form.get(), QStringLiteral("04_quick_import"));

    dialogs.buttons.enqueue(QMessageBox::Yes);
    click(control("rbt_Add"));
    EXPECT_EQ(dialogs.messages.takeLast(),
              "You have to import all pages to edit this book, would you like to import the rest pages now?");
    ASSERT_EQ(pageCount(), 12);
    EXPECT_FALSE(form->PartialImport());
    ASSERT_TRUE(runUntil([this] { return form->PageStrip()->Items().Count() == 12; }));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    // The document's page link became a link area of page 2; its outline the table of contents.
    const TBasicVisualPageElements &secondPage = form->Book()->Chapters[0]->Pages[1]->elem;
    EXPECT_GE(secondPage.Count(), 1);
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
            picture(&f, QStringLiteral("06_settings_background"));

            click(tabs, tabs->tabRect(f.rpc_setting->indexOf(f.TabSheet7)).center());
            ASSERT_EQ(f.rpc_setting->currentWidget(), f.TabSheet7);
            const int before = f.ContentModel->rowCount();
            click(f.rbt_addtoc);
            ASSERT_EQ(f.ContentModel->rowCount(), before + 1);
            QTreeView *tree = f.vts_content;
            const auto editCell = [tree](int row, int column, const QString &text) {
                const QModelIndex cell = tree->model()->index(row, column);
                const QRect box = tree->visualRect(cell);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
                QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, box.center());
                QCoreApplication::processEvents();
                QLineEdit *editor = nullptr;
                for (QLineEdit *edit : tree->viewport()->findChildren<QLineEdit *>())
                    if (edit->isVisible())
                        editor = edit;
                ASSERT_NE(editor, nullptr) << "no editor for " << row << "," << column;
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, text);
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();
                EXPECT_EQ(tree->model()->index(row, column).data().toString(), text);
            };
            editCell(before, 0, TocTitle);
            editCell(before, 1, QString::number(TocPage));
            picture(&f, QStringLiteral("07_settings_contents"));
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
            picture(&f, QStringLiteral("08_music"));
            click(f.rbt_ok);
        });
        click(control("rbt_music"));
        EXPECT_TRUE(music.done());
    }
    EXPECT_TRUE(dialogs.fileNames.isEmpty());
    ASSERT_EQ(form->Book()->Chapters[0]->bgsound, TMusicForm::OutputFile()) << dialogs.messages.join('\n').toStdString();
    // The two tones one after the other: five seconds.
    EXPECT_NEAR(MeasureAudioFile(TMusicForm::OutputFile()), 5, 1);
    picture(form.get(), QStringLiteral("09_after_music"));

    // ---- preview: the viewer shows the book inside the window
    click(control("rbt_Preview"));
    ASSERT_EQ(form->View(), TMainForm::PagePreview) << dialogs.messages.join('\n').toStdString();
    ASSERT_NE(form->PreviewControl(), nullptr);
    QString shown;
    EXPECT_TRUE(runUntil([&] { return (shown = previewShows()) == QStringLiteral("Page 1 of 12, loaded"); }, 60000))
        << shown.toStdString();
    QTest::qWait(300);
    picture(form.get(), QStringLiteral("10_preview"));

    // ---- save, close, and open again after a new start of the program
    projectFile = dir.filePath(QStringLiteral("harbour walk.tovex"));
    dialogs.fileNames.enqueue(projectFile);
    click(control("rbt_Save"));
    EXPECT_EQ(dialogs.messages.takeLast(), QStringLiteral("Project is saved successfully!"));
    EXPECT_TRUE(form->IsSaved());
    ASSERT_TRUE(QFileInfo::exists(projectFile));
    picture(form.get(), QStringLiteral("11_saved"));
    ASSERT_NO_FATAL_FAILURE(startMenu(QStringLiteral("Close")));
    EXPECT_EQ(form->Project(), nullptr);
    EXPECT_EQ(form->View(), TMainForm::PageView);
    picture(form.get(), QStringLiteral("12_closed"));
    click(control("rbt_Close"));
    EXPECT_FALSE(form->isVisible());
    form.reset();

    ASSERT_NO_FATAL_FAILURE(start());
    dialogs.fileNames.enqueue(projectFile);
    click(control("rbt_Open"));
    ASSERT_NE(form->Book(), nullptr) << dialogs.messages.join('\n').toStdString();
    ASSERT_EQ(pageCount(), 12);
    ASSERT_TRUE(runUntil([this] { return form->PageStrip()->Items().Count() == 12; }));
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    // The first page is current and in sight.
    EXPECT_EQ(form->CurrentPage(), 0);
    EXPECT_EQ(form->PageStrip()->ItemIndex(), 0);
    EXPECT_EQ(form->PageStrip()->CurrentLayout().firstVisible, 0);
    EXPECT_TRUE(form->IsSaved());
    EXPECT_EQ(form->Project()->title.value, BookTitle);
    EXPECT_EQ(QColor(QRgb(form->Project()->background.color)), Background);
    EXPECT_TRUE(QFileInfo::exists(form->Book()->Chapters[0]->bgsound)) << form->Book()->Chapters[0]->bgsound.toStdString();
    EXPECT_GE(form->Book()->Chapters[0]->Pages[1]->elem.Count(), 1);
    {
        const auto toc = tocEntries(GetTocFile(true));
        EXPECT_TRUE(hasEntry(toc, TocPage, TocTitle));
        EXPECT_TRUE(hasEntry(toc, 11, QStringLiteral("The Lighthouse")));
    }
    picture(form.get(), QStringLiteral("13_reopened"));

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
            picture(&f, QStringLiteral("14_publish"));
            click(f.rbt_publish);
        });
        click(control("rbt_Publish"));
        EXPECT_TRUE(publish.done());
    }
    publishedBook = output + QStringLiteral("/HarbourWalk");
    ASSERT_TRUE(QFileInfo::exists(publishedBook + QStringLiteral("/index.html"))) << dialogs.messages.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(publishedBook + QStringLiteral("/files/mobile/index.html")));
    EXPECT_EQ(dialogs.openedUrls.size(), 1);
    {
        const QString page = QString::fromUtf8(readFileBytes(publishedBook + QStringLiteral("/index.html")));
        EXPECT_TRUE(page.contains(QStringLiteral("<title>Harbour Walk</title>"))) << page.left(600).toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("harbour, lighthouse"))) << page.left(600).toStdString();
    }
    picture(form.get(), QStringLiteral("15_published"));

    // ---- the published book in Chromium
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString scripts = QStringLiteral(TOVEX_TEST_DATA_DIR "/../browser/");
    if (node.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()
        || !QFileInfo::exists(scripts + QStringLiteral("node_modules/playwright-core/package.json")))
        GTEST_SKIP() << "chromium, node or playwright-core is not installed (scripts/install-deps.sh)";
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(node, {scripts + QStringLiteral("walkthrough_book.js"), publishedBook, pictures, BookTitle, TocTitle,
                     QString::number(TocPage), Background.name()});
    const bool finished = run.waitForFinished(90000);
    if (!finished)
        run.kill();
    const QString out = QString::fromUtf8(run.readAll());
    ASSERT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
}

} // namespace
