/*
 * Tests the settings dialog by working its widgets the way a user would. Each test builds a
 * default book and project in the fixture, shows the dialog without a modal loop and changes
 * controls with simulated clicks and keys. It then presses OK, Cancel or Escape and checks the
 * book, the project, the navigation bar template, the table of contents file and the work and user
 * folders. Equality is judged on the bytes each object saves to a file, so any field that changed
 * shows up. The fixture's dialogs object records the message texts shown and hands out queued file
 * names and colours, so no step waits on a real dialog. Derived fixtures add a program folder of
 * language resources or a loaded contents tree.
 */
#include "app/bitmap_button.h"
#include "app/settings/setting_controls.h"
#include "app/settings/setting_form.h"
#include "app/settings/toc_tree.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"

#include "scripted_dialogs.h"
#include "test_support.h"

#include "common/folders.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/buttons.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "storage/default_project.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Saves the book under one fixed name in the folder and returns the file's bytes. Each call
// overwrites the same file, so two calls compare two snapshots of the book and never a file left
// from before.
QByteArray bookBytes(const TMBook &book, const QString &folder)
{
    const QString file = folder + QStringLiteral("/compare_book.xml");
    book.SaveToFile(file);
    return readFileBytes(file);
}

// Same snapshot as bookBytes, for the project; comparing the bytes before and after a step shows
// whether any saved project field changed.
QByteArray projectBytes(const TFBProject &project, const QString &folder)
{
    const QString file = folder + QStringLiteral("/compare_project.xml");
    project.SaveToFile(file);
    return readFileBytes(file);
}

// Snapshots the global navigation bar template. OK rebuilds that template, so an unchanged result
// proves a refused or cancelled OK left it alone.
QByteArray templateBytes(const QString &folder)
{
    const QString file = folder + QStringLiteral("/compare_toolbar.xml");
    NavTemplate()->SaveToFile(file);
    return readFileBytes(file);
}

// A book and settings whose every value the dialog shows differs from the defaults, in the form
// the dialog writes them (one decimal, the placement of a tiled image, whole language codes).
void makeNonDefault(TMBook &book, TFBProject &project)
{
    // 3 shows as the Customize radio (rrt_custom) and is what OK writes for a custom size; 1 is
    // the auto choice, with the size boxes disabled.
    project.booksizetype = 3;
    book.pagewidth = 800;
    book.pageheight = 640;
    project.settings.extracttoc = false;
    project.settings.genthumbnail = false;
    project.title.value = QStringLiteral("Harbour Guide");
    project.title.url = QStringLiteral("https://example.org/guide");
    project.title.font = QStringLiteral("Courier New");
    project.title.bold = true;
    project.title.italic = true;
    project.title.underline = true;
    project.title.size = 18;
    // The dialog's colour box shows this value as 0x563412, with the first and last bytes swapped;
    // the navigation template gets it back as 0x123456.
    project.title.color = 0x123456;
    project.hardcover = true;
    project.right2left = true;
    book.ltr = false;
    project.hardpage = true;
    project.usepassword = true;
    book.password = QStringLiteral("s3cret");
    book.pwstart = 4;
    // Values with one decimal (4.5, 0.7, 0.8) come back exactly from the spin boxes, so the saved
    // bytes match after OK.
    book.slidedelay = 4.5;
    book.pagethickness = 0.7;
    book.dragspeed = 0.8;
    book.centercovers = false;
    book.pagesounds = false;
    book.sliderepeat = true;
    book.slidestart = true;
    book.gaaccount = QStringLiteral("UA-1234-5");
    // The four margins add up to 11 + 12 + 13 + 14 = 50, the sum the round trip test checks.
    book.marginleft = 11;
    book.marginright = 12;
    book.margintop = 13;
    book.marginbottom = 14;
    TFBBackground &g = project.background;
    g.usefile = true;
    // Mixed case and a space in the path check that the dialog keeps the text exactly as stored.
    g.filename = QStringLiteral("/Pictures/Sea Side.JPG");
    // Tile with width and height 0, anchors "0,0,pw,ph" and repeat on are the values OK writes for
    // the repeating entry of the fill list, so OK writes them back unchanged.
    g.filltype = QStringLiteral("Tile");
    g.backgroundrepeat = true;
    g.width = 0;
    g.height = 0;
    g.anchors = QStringLiteral("0,0,pw,ph");
    // 0x102030 shows as 0x302010 in the back colour list and 0x405060 as 0x605040 in the front
    // list.
    g.color = 0x102030;
    g.color2 = 0x405060;
    g.usegradient = false;
    // The gradient list shows this stored text as "linear-v"; OK maps the list entry back to the
    // full text.
    g.gradienttype = QStringLiteral("linear-vertical");
    // An alpha of 60 shows as 40 on the transparency slider and as "40%" in its label.
    project.navbar.alpha = 60;
    TFBButtons &b = *book.Buttons;
    // Every navigation button is off except download, so the round trip test can check the whole
    // list of boxes as unchecked and only the PDF box as checked.
    b.fullscreen = false;
    b.music = false;
    b.play = false;
    b.previous = false;
    b.firstpage = false;
    b.print = false;
    b.search = false;
    b.searchbox = false;
    b.share = false;
    b.thumbnail = false;
    b.toc = false;
    b.bookmarks = false;
    b.zoomin = false;
    b.download = true;
    // With zoom off, this text sits in a disabled box and must still survive OK unchanged.
    book.zoomsnap = QStringLiteral("1, 2");
    book.download = QStringLiteral("https://example.org/guide.pdf");
    TFBLogo &logo = project.logo;
    logo.usefile = true;
    logo.filename = QStringLiteral("/Pictures/Logo Mark.PNG");
    logo.width = 120;
    logo.height = 80;
    logo.url = QStringLiteral("https://example.org/");
    // This stored text is shown by the rrb_rtop radio and becomes position 1 in the navigation
    // template, as the tests here show.
    logo.position = QStringLiteral("logo_right_bottom");
    book.lang = QStringLiteral("en");
    book.ignoresyslang = true;
    TMBookmark *mark = book.bookmarks.Add();
    mark->title = QStringLiteral("Harbour");
    // The bookmark list shows page 2 as "3" and the colour 0xFF0000 as "255".
    mark->page = 2;
    mark->color = 0xFF0000;
    book.plugins = QStringLiteral("download, bookmarks, anchors, toc");
}

// Fixture shared by most tests. It owns the book, the project and one dialog, and it points the
// program's temp folder into a temporary directory so that every file the dialog writes disappears
// with the test.
class SettingFormTest : public ::testing::Test
{
protected:
    // The order matters: the language strings and folders must exist and the template must be
    // fresh before the defaults are created and a dialog is shown.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // The UI strings are loaded only when none are loaded; TearDown drops them, so each test
        // loads them again.
        if (!UILanguage) {
            UILanguage = std::make_unique<TUILanguage>();
            UILanguage->LoadLanguage(UILanguageConfigFile());
        }
        // The temp folder must exist before SetTempDir, and GetOtherDir(true) resolves under it.
        // The browse tests copy pictures into that folder.
        QDir().mkpath(temp.path() + QStringLiteral("/tmp"));
        SetTempDir(temp.path() + QStringLiteral("/tmp"));
        QDir().mkpath(GetOtherDir(true));
        // Clears values accepted by an earlier OK, so HasAcceptedSettings and the hook start empty
        // in each test.
        ResetAcceptedSettings();
        // The template is global; freeing it and creating it again keeps one test's OK from
        // showing in the next test's template bytes.
        FreeNavTemplate();
        CreateNavTemplate();
        CreateDefaultBook(book);
        CreateDefaultProject(project);
    }

    // The local dialog goes first, then the global one, then the accepted values and the temp
    // folder, so no later test sees this test's state.
    void TearDown() override
    {
        form.reset();
        FreeSettingForm();
        ResetAcceptedSettings();
        SetTempDir(QString());
        UILanguage.reset();
    }

    // The dialog shown (not modally) for the fixture's book and settings with the fourth page selected.
    TSettingForm &showForm()
    {
        // The dialog is created once per test and shown again on later calls. Tests keep the
        // returned reference and call showForm again to reopen the same dialog.
        if (!form)
            form = std::make_unique<TSettingForm>();
        // The dialog keeps raw pointers, so after a test replaces book or project, the next
        // showForm hands over the new objects.
        form->Book = book.get();
        form->Project = project.get();
        // Zero-based: 3 is the fourth page, which the contents buttons use as the page of a new
        // entry ("4").
        form->CurrentPage = 3;
        // Hiding first makes show deliver a new show event even when the dialog is already
        // visible, so each call loads the values again; the Cancel test relies on this.
        form->hide();
        form->show();
        // Lets the work queued by the show finish before the test reads any widget.
        QCoreApplication::processEvents();
        return *form;
    }

    void clickOk()
    {
        // A real mouse click through QTest takes the same path as the user's click; the events
        // processed afterwards carry the result into ModalResult and the model.
        QTest::mouseClick(form->rbt_ok, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QString path(const QString &name) const { return temp.path() + QLatin1Char('/') + name; }

    // Deleted with the fixture, together with the work and temp folders set up inside it.
    QTemporaryDir temp;
    ScriptedDialogs dialogs;
    Watchdog watchdog;
    std::unique_ptr<TMBook> book;
    std::unique_ptr<TFBProject> project;
    std::unique_ptr<TSettingForm> form;
};

TEST_F(SettingFormTest, HasItsSevenTabsAndButtonsWithTheLanguageTabHidden)
{
    TSettingForm &f = showForm();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Setting"));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("lb_title"))->text(), QStringLiteral("Setting"));
    // The tab order differs from the page object names (index 2 is TabSheet6, index 6 is
    // TabSheet7), so tests switch pages by widget rather than by index.
    const QStringList tabs = {QStringLiteral("General"), QStringLiteral("Advanced"), QStringLiteral("Navigation"),
                              QStringLiteral("Logo"),    QStringLiteral("Language"), QStringLiteral("Bookmark"),
                              QStringLiteral("Content")};
    ASSERT_EQ(f.rpc_setting->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(f.rpc_setting->tabText(i), tabs[i]);
    EXPECT_EQ(f.rpc_setting->widget(0)->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(f.rpc_setting->widget(2)->objectName(), QStringLiteral("TabSheet6"));
    EXPECT_EQ(f.rpc_setting->widget(6)->objectName(), QStringLiteral("TabSheet7"));
    EXPECT_EQ(f.rpc_setting->currentIndex(), 0);
    // The Language tab (index 4) exists but is hidden; its controls are still built and used at
    // OK.
    EXPECT_FALSE(f.rpc_setting->isTabVisible(4));
    EXPECT_EQ(f.rbt_save->text(), QStringLiteral("Save  Template"));
    EXPECT_EQ(f.rbt_load->text(), QStringLiteral("Load  Template"));
    EXPECT_EQ(f.rbt_ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(f.rbt_cancel->text(), QStringLiteral("Cancel"));
    // In Qt button text "&&" shows as a single ampersand, while a lone "&" would mark a shortcut.
    EXPECT_EQ(f.rcb_fullscreen->text(), QStringLiteral("Fullscreen && Exit Fullscreen"));
    // Each object name must be found as a child widget; a missing one fails with its name, so
    // renaming a control in the form breaks this list.
    for (const char *name :
         {"rrt_auto",       "rrt_custom",    "rdt_width",      "rdt_height",   "rcbb_format",     "rcbb_rasterize",
          "rcbb_quality",   "rcb_content",   "rcb_thumbnail",  "rdt_text",     "rdt_url",         "rfcb_font",
          "rbt_bold",       "rbt_in",        "rbt_line",       "rcb_size",     "rcbb_color",      "rcb_hardcover",
          "rcb_right2left", "rcb_hardpage",  "rcb_autoplay",   "rcb_password", "rdt_password",    "lb_passowrd",
          "rst_startpage",  "rst_duation",   "rst_thickness",  "rst_speed",    "rcb_center",      "rcb_sound",
          "rcb_repeat",     "rdt_google",    "rst_left",       "rst_right",    "rst_top",         "rst_bottom",
          "rrb_background", "rrb_image",     "rcbb_backcolor", "rcb_color",    "rcbb_frontcolor", "rcbb_colorstyle",
          "rbdt_file",      "rcbb_fill",     "rtb_back",       "lb_percent",   "rcb_music",       "rcb_playstop",
          "rcb_prenext",    "rcb_cover",     "rcb_print",      "rcb_search",   "rcb_share",       "rcb_thumb",
          "rcb_table",      "rcb_bookmark",  "rcb_zoom",       "rcb_savepdf",  "lb_step",         "rdt_zoom",
          "rdt_down",       "rbdt_logo",     "rst_width",      "rst_height",   "rdt_link",        "rrb_ltop",
          "rrb_lbottom",    "rrb_rtop",      "rrb_rbottom",    "tlv_language", "rbt_up",          "rbt_down",
          "tlv_bookmark",   "rbt_add",       "rbt_insert",     "rbt_del",      "vts_content",     "rbt_addtoc",
          "rbt_inserttoc",  "rbt_addsubtoc", "rbt_deltoc",     "rbt_close"})
        EXPECT_NE(f.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(SettingFormTest, ShowsEveryValueAndWritesItBackUnchanged)
{
    makeNonDefault(*book, *project);
    // Format, rasterize mode, quality and the exe and zip choices are set through the project's
    // setters rather than as plain fields.
    project->SetPageFormat(1);
    project->SetRasterizeMode(2);
    project->SetQuality(40);
    project->SetExeVersion(true);
    project->SetZipVersion(true);
    // The saved files are the reference: after OK the objects must save to exactly these bytes.
    book->SaveToFile(path(QStringLiteral("book.xml")));
    project->SaveToFile(path(QStringLiteral("project.xml")));
    const QByteArray savedBook = readFileBytes(path(QStringLiteral("book.xml")));
    const QByteArray savedProject = readFileBytes(path(QStringLiteral("project.xml")));

    // What was saved is opened again and shown.
    book = std::make_unique<TMBook>();
    // Fresh objects are loaded from the files, so the dialog shows only what the files carry. The
    // setter values are set again, so they are shown whether or not the files hold them.
    project = std::make_unique<TFBProject>();
    book->LoadFromFile(path(QStringLiteral("book.xml")));
    project->LoadFromFile(path(QStringLiteral("project.xml")));
    project->SetPageFormat(1);
    project->SetRasterizeMode(2);
    project->SetQuality(40);
    project->SetExeVersion(true);
    project->SetZipVersion(true);
    TSettingForm &f = showForm();

    // General
    EXPECT_TRUE(f.rrt_custom->isChecked());
    EXPECT_FALSE(f.rrt_auto->isChecked());
    EXPECT_EQ(f.rdt_width->text(), QStringLiteral("800"));
    EXPECT_EQ(f.rdt_height->text(), QStringLiteral("640"));
    // Page format 1 shows as "JPEG" in the format list.
    EXPECT_EQ(f.rcbb_format->currentText(), QStringLiteral("JPEG"));
    EXPECT_EQ(f.rcbb_rasterize->currentIndex(), 2);
    EXPECT_FALSE(f.rcbb_rasterize->isEnabled());
    EXPECT_EQ(f.rcbb_quality->value(), 40);
    EXPECT_FALSE(f.rcb_content->isChecked());
    EXPECT_FALSE(f.rcb_thumbnail->isChecked());
    EXPECT_EQ(f.rdt_text->text(), QStringLiteral("Harbour Guide"));
    EXPECT_EQ(f.rdt_url->text(), QStringLiteral("https://example.org/guide"));
    EXPECT_EQ(f.rfcb_font->currentText(), QStringLiteral("Courier New"));
    EXPECT_TRUE(f.rbt_bold->isChecked() && f.rbt_in->isChecked() && f.rbt_line->isChecked());
    EXPECT_EQ(f.rcb_size->currentText(), QStringLiteral("18"));
    // Shown as 0x563412 for the stored 0x123456, with the bytes swapped.
    EXPECT_EQ(f.rcbb_color->colorValue(), 0x563412u);
    // Advanced
    EXPECT_TRUE(f.rcb_hardcover->isChecked() && f.rcb_right2left->isChecked() && f.rcb_hardpage->isChecked());
    EXPECT_TRUE(f.rcb_autoplay->isChecked() && f.rcb_password->isChecked() && f.rcb_repeat->isChecked());
    EXPECT_FALSE(f.rcb_center->isChecked() || f.rcb_sound->isChecked());
    EXPECT_EQ(f.rdt_password->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(f.rdt_password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.rst_startpage->value(), 4);
    EXPECT_DOUBLE_EQ(f.rst_duation->value(), 4.5);
    EXPECT_DOUBLE_EQ(f.rst_thickness->value(), 0.7);
    EXPECT_DOUBLE_EQ(f.rst_speed->value(), 0.8);
    EXPECT_EQ(f.rdt_google->text(), QStringLiteral("UA-1234-5"));
    // Checked as a sum: 11 + 12 + 13 + 14 = 50.
    EXPECT_EQ(f.rst_left->value() + f.rst_right->value() + f.rst_top->value() + f.rst_bottom->value(), 50);
    EXPECT_TRUE(f.rrb_image->isChecked());
    // With the image radio checked the back colour list is disabled, but it still holds the stored
    // colour, shown as 0x302010.
    EXPECT_FALSE(f.rcbb_backcolor->isEnabled());
    EXPECT_EQ(f.rcbb_backcolor->colorValue(), 0x302010u);
    EXPECT_EQ(f.rcbb_frontcolor->colorValue(), 0x605040u);
    EXPECT_FALSE(f.rcb_color->isChecked());
    EXPECT_EQ(f.rcbb_colorstyle->currentText(), QStringLiteral("linear-v"));
    EXPECT_EQ(f.rbdt_file->text(), QStringLiteral("/Pictures/Sea Side.JPG"));
    EXPECT_EQ(f.rcbb_fill->currentText(), QStringLiteral("Tile"));
    // An alpha of 60 shows as 40, and the label mirrors the slider.
    EXPECT_EQ(f.rtb_back->value(), 40);
    EXPECT_EQ(f.lb_percent->text(), QStringLiteral("40%"));
    // Navigation
    for (QCheckBox *box : {f.rcb_fullscreen, f.rcb_music, f.rcb_playstop, f.rcb_prenext, f.rcb_cover, f.rcb_print,
                           f.rcb_search, f.rcb_share, f.rcb_thumb, f.rcb_table, f.rcb_bookmark, f.rcb_zoom})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(f.rcb_savepdf->isChecked());
    // The zoom box follows the zoom checkbox (off) and the download box follows the PDF checkbox
    // (on).
    EXPECT_FALSE(f.rdt_zoom->isEnabled());
    EXPECT_TRUE(f.rdt_down->isEnabled());
    EXPECT_EQ(f.rdt_zoom->text(), QStringLiteral("1, 2"));
    EXPECT_EQ(f.rdt_down->text(), QStringLiteral("https://example.org/guide.pdf"));
    EXPECT_TRUE(f.rcb_exe->isChecked() && f.rcb_zip->isChecked());
    // Logo: the path keeps its letter case.
    EXPECT_EQ(f.rbdt_logo->text(), QStringLiteral("/Pictures/Logo Mark.PNG"));
    EXPECT_EQ(f.rst_width->value(), 120);
    EXPECT_EQ(f.rst_height->value(), 80);
    EXPECT_EQ(f.rdt_link->text(), QStringLiteral("https://example.org/"));
    EXPECT_TRUE(f.rrb_rtop->isChecked());
    // Bookmark
    ASSERT_EQ(f.tlv_bookmark->topLevelItemCount(), 1);
    // Stored page 2 shows as "3" and stored colour 0xFF0000 as "255".
    EXPECT_EQ(f.tlv_bookmark->topLevelItem(0)->text(1), QStringLiteral("3"));
    EXPECT_EQ(f.tlv_bookmark->topLevelItem(0)->text(2), QStringLiteral("255"));

    clickOk();
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('|')).toStdString();
    // Byte equality after OK proves that every field shown goes back unchanged, including the ones
    // not checked one by one above.
    EXPECT_EQ(bookBytes(*book, temp.path()), savedBook);
    EXPECT_EQ(projectBytes(*project, temp.path()), savedProject);
    EXPECT_EQ(project->PageFormat(), 1);
    EXPECT_EQ(project->RasterizeMode(), 2);
    EXPECT_EQ(project->Quality(), 40);
    EXPECT_TRUE(project->ExeVersion() && project->ZipVersion());
}

TEST_F(SettingFormTest, OkWritesTheNavigationBarTemplate)
{
    makeNonDefault(*book, *project);
    // Autoplay (slidestart) is on in makeNonDefault; with play also on, the template has to choose
    // between play and stop.
    book->Buttons->play = true;
    TSettingForm &f = showForm();
    clickOk();
    ASSERT_EQ(f.ModalResult(), mrOk);
    const TXMLData &t = *NavTemplate();
    EXPECT_EQ(t.title.text, QStringLiteral("Harbour Guide"));
    EXPECT_EQ(t.title.size, 18);
    EXPECT_EQ(t.title.color, 0x123456);
    EXPECT_TRUE(t.title.bold);
    EXPECT_EQ(t.title.font, QStringLiteral("Courier New"));
    EXPECT_TRUE(t.logo.visible);
    EXPECT_EQ(t.logo.filename, QStringLiteral("/Pictures/Logo Mark.PNG"));
    // "logo_right_bottom" becomes position 1 in the template.
    EXPECT_EQ(t.logo.position, 1);
    EXPECT_EQ(t.logo.width, 120);
    // Finds a template button by name and returns whether it is visible. A name that is not there
    // fails the test instead of counting as hidden.
    auto visible = [&t](const char *name) {
        for (int i = 0; i < t.buttons.Count(); ++i)
            if (t.buttons.GetItem(i)->name == QLatin1String(name))
                return t.buttons.GetItem(i)->visible;
        ADD_FAILURE() << name;
        return false;
    };
    // Autoplay with "Play & Stop" on: stop shows, play hides.
    EXPECT_TRUE(visible("stop"));
    EXPECT_FALSE(visible("play"));
    EXPECT_TRUE(visible("download"));
    for (const char *name : {"search", "print", "toc", "thumbnail", "zoomin", "zoomout", "share", "bookmarks",
                             "firstpage", "lastpage", "previous", "next", "fullscreen", "music"})
        EXPECT_FALSE(visible(name)) << name;
}

struct SizeCase
{
    // Width and height as typed into the boxes, so text that is no number can be tried.
    const char *width;
    const char *height;
    const char *message; // nullptr: accepted
};

TEST_F(SettingFormTest, OkChecksACustomPageSize)
{
    // 400 by 300 is the smallest size accepted. One less in either side gives that side's message,
    // and text that is no number or an empty box gives the format error.
    const SizeCase cases[] = {
        {"400", "300", nullptr},
        {"399", "300", "width must be above 400"},
        {"400", "299", "height must be above 300"},
        {"abc", "300", "Input format error!"},
        {"500", "", "Input format error!"},
    };
    for (const SizeCase &c : cases) {
        book->pagewidth = 1000; // a stored size does not keep the boxes from being typed into
        book->pageheight = 700;
        // Starts on the auto choice, with the boxes disabled, so the test must click Customize
        // before typing.
        project->booksizetype = 1;
        TSettingForm &f = showForm();
        const QByteArray before = bookBytes(*book, temp.path());
        // Clicks near the left edge, on the radio indicator: a click on empty space past a radio's
        // label does not toggle it.
        QTest::mouseClick(f.rrt_custom, Qt::LeftButton, {}, QPoint(5, f.rrt_custom->height() / 2));
        ASSERT_TRUE(f.rdt_width->isEnabled());
        ASSERT_FALSE(f.rdt_width->isReadOnly());
        // selectAll makes the typed text replace the stored size. The height box is also cleared
        // with Delete, so the empty case really leaves it empty.
        f.rdt_width->selectAll();
        QTest::keyClicks(f.rdt_width, QString::fromLatin1(c.width));
        f.rdt_height->selectAll();
        QTest::keyClick(f.rdt_height, Qt::Key_Delete);
        QTest::keyClicks(f.rdt_height, QString::fromLatin1(c.height));
        // Proves the typed text reached the box unfiltered, so the message comes from the OK check
        // and not from the box.
        EXPECT_EQ(f.rdt_width->text(), QString::fromLatin1(c.width));
        // Cleared for each case, so only this OK's message is compared.
        dialogs.messages.clear();
        clickOk();
        if (c.message) {
            EXPECT_EQ(dialogs.messages, QStringList{QString::fromLatin1(c.message)}) << c.width << "x" << c.height;
            EXPECT_TRUE(f.isVisible());
            // A refused OK keeps the dialog open and writes nothing: the book's bytes and the size
            // type stay as before.
            EXPECT_EQ(bookBytes(*book, temp.path()), before);
            EXPECT_EQ(project->booksizetype, 1);
        } else {
            EXPECT_TRUE(dialogs.messages.isEmpty());
            EXPECT_EQ(f.ModalResult(), mrOk);
            // On acceptance the size type becomes 3 and the typed numbers become the page size.
            EXPECT_EQ(project->booksizetype, 3);
            EXPECT_EQ(book->pagewidth, 400);
            EXPECT_EQ(book->pageheight, 300);
        }
    }
}

TEST_F(SettingFormTest, AutoFillSkipsTheSizeCheckAndKeepsThePageSize)
{
    book->pagewidth = 0;
    TSettingForm &f = showForm();
    // On the auto choice the boxes are disabled, and OK neither reads nor checks them, so "abc"
    // brings no message.
    EXPECT_FALSE(f.rdt_width->isEnabled());
    f.rdt_width->setText(QStringLiteral("abc"));
    clickOk();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(project->booksizetype, 1);
    // The stored width 0 stays; auto does not write a size.
    EXPECT_EQ(book->pagewidth, 0);
}

TEST_F(SettingFormTest, ASizeTypeOfNeitherRadioIsStoredAsTheBooksOwnSize)
{
    // 2 matches neither radio; the boxes stay enabled, yet OK checks nothing and stores the book's
    // own size with type 3.
    project->booksizetype = 2;
    book->pagewidth = 300; // below the limits, but nothing is checked without "Customize"
    book->pageheight = 200;
    TSettingForm &f = showForm();
    EXPECT_FALSE(f.rrt_auto->isChecked());
    EXPECT_FALSE(f.rrt_custom->isChecked());
    EXPECT_TRUE(f.rdt_width->isEnabled());
    clickOk();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(project->booksizetype, 3);
    EXPECT_EQ(book->pagewidth, 300);
    EXPECT_EQ(book->pageheight, 200);
}

TEST_F(SettingFormTest, EscapeAndTheCloseButtonCancel)
{
    TSettingForm &f = showForm();
    f.rcb_hardcover->setChecked(true);
    // The close button gives mrCancel like Cancel; the same dialog is then shown again to try
    // Escape.
    f.rbt_close->click();
    EXPECT_EQ(f.ModalResult(), mrCancel);
    showForm();
    f.rcb_hardcover->setChecked(true);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.ModalResult(), mrCancel);
    // Neither way of cancelling wrote the checked hardcover box into the project.
    EXPECT_FALSE(project->hardcover);
}

TEST_F(SettingFormTest, ATitleSizeThatIsNoNumberWritesNothing)
{
    TSettingForm &f = showForm();
    const QByteArray bookBefore = bookBytes(*book, temp.path());
    const QByteArray projectBefore = projectBytes(*project, temp.path());
    const QByteArray templateBefore = templateBytes(temp.path());
    // A change that a successful OK would write, so the unchanged bytes below prove the refusal
    // wrote nothing at all, not just the size.
    f.rcb_hardcover->click();
    // Empties the editable combo before typing, so the box holds exactly "12pt".
    f.rcb_size->setCurrentText(QString());
    QTest::keyClicks(f.rcb_size, QStringLiteral("12pt"));
    clickOk();
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The message quotes the text that was refused.
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("12pt")));
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.ModalResult(), mrOk);
    EXPECT_EQ(bookBytes(*book, temp.path()), bookBefore);
    EXPECT_EQ(projectBytes(*project, temp.path()), projectBefore);
    EXPECT_EQ(templateBytes(temp.path()), templateBefore);
    // A refused OK also leaves no accepted values for preview, import or batch.
    EXPECT_FALSE(HasAcceptedSettings());
}

TEST_F(SettingFormTest, ABookmarkPageThatIsNoNumberWritesNothing)
{
    TMBookmark *mark = book->bookmarks.Add();
    mark->title = QStringLiteral("One");
    TSettingForm &f = showForm();
    const QByteArray bookBefore = bookBytes(*book, temp.path());
    const QByteArray projectBefore = projectBytes(*project, temp.path());
    f.rcb_hardcover->click();
    // The page column is edited directly, with text that is no number.
    f.tlv_bookmark->topLevelItem(0)->setText(1, QStringLiteral("x1"));
    clickOk();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("x1")));
    EXPECT_EQ(bookBytes(*book, temp.path()), bookBefore);
    EXPECT_EQ(projectBytes(*project, temp.path()), projectBefore);
}

// A book that saves must open again: one bookmark more than a book may hold is refused.
TEST_F(SettingFormTest, ABookmarkPastTheMostABookHoldsWritesNothing)
{
    // The book holds the most it may; the added row makes one more, which OK must refuse.
    for (qsizetype b = 0; b < MaxBookBookmarks; ++b)
        book->bookmarks.Add();
    TSettingForm &f = showForm();
    const QByteArray bookBefore = bookBytes(*book, temp.path());
    f.rbt_add->click();
    clickOk();
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The message names the limit.
    EXPECT_TRUE(dialogs.messages[0].contains(QString::number(MaxBookBookmarks))) << dialogs.messages[0].toStdString();
    EXPECT_EQ(bookBytes(*book, temp.path()), bookBefore);
}

// The same for the table of contents: one entry more than a project may hold is refused.
TEST_F(SettingFormTest, AContentsEntryPastTheMostATableHoldsWritesNothing)
{
    QByteArray toc = "<toc>";
    // Nested, since every entry counts whatever its depth.
    for (qsizetype t = 0; t < MaxTocEntries; t += 2)
        toc += "<item page=\"1\" value=\"Part\"><item page=\"2\" value=\"Section\"/></item>";
    toc += "</toc>";
    // GetTocFile(true) is the contents file that the dialog reads when shown and writes at OK.
    writeFileBytes(GetTocFile(true), toc);
    TSettingForm &f = showForm();
    const QByteArray bookBefore = bookBytes(*book, temp.path());
    f.rpc_setting->setCurrentWidget(f.TabSheet7);
    f.rbt_addtoc->click();
    clickOk();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QString::number(MaxTocEntries))) << dialogs.messages[0].toStdString();
    // The file stays byte for byte as written, so a refused OK does not rewrite it.
    EXPECT_EQ(readFileBytes(GetTocFile(true)), toc);
    EXPECT_EQ(bookBytes(*book, temp.path()), bookBefore);
}

TEST_F(SettingFormTest, BackgroundPlacementFollowsTheFillList)
{
    // A 640 by 480 picture, whose size the centring fill takes.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path(QStringLiteral("back.png"))));
    // A file that is no picture, for the centring fill without a readable size.
    writeFileBytes(path(QStringLiteral("notes.txt")), "plain text");
    struct Case
    {
        QString file;
        int fill;
        int width, height;
        const char *anchors;
        bool repeat;
    };
    // Fill 2 centres the picture at its own size, or at 0 by 0 when the file is no picture. Fill 1
    // spans the page without repeating, and fill 0 spans it and repeats.
    const Case cases[] = {
        {path(QStringLiteral("back.png")), 2, 640, 480, "(pw-w)/2, (ph-h)/2", false},
        {path(QStringLiteral("notes.txt")), 2, 0, 0, "(pw-w)/2, (ph-h)/2", false},
        {path(QStringLiteral("back.png")), 1, 0, 0, "0,0,pw,ph", false},
        {path(QStringLiteral("back.png")), 0, 0, 0, "0,0,pw,ph", true},
    };
    for (const Case &c : cases) {
        // 7 is reset before each pass, so the 0 that OK writes is seen as a change.
        project->background.width = 7;
        TSettingForm &f = showForm();
        f.rpc_setting->setCurrentWidget(f.TabSheet2);
        QTest::mouseClick(f.rrb_image, Qt::LeftButton, {}, QPoint(5, f.rrb_image->height() / 2));
        f.rbdt_file->setText(c.file);
        f.rcbb_fill->setCurrentIndex(c.fill);
        clickOk();
        ASSERT_EQ(f.ModalResult(), mrOk);
        EXPECT_EQ(project->background.width, c.width) << c.fill;
        EXPECT_EQ(project->background.height, c.height);
        EXPECT_EQ(project->background.anchors, QString::fromLatin1(c.anchors));
        EXPECT_EQ(project->background.backgroundrepeat, c.repeat);
        // The stored fill text is the list entry at the same index.
        EXPECT_EQ(project->background.filltype, FillEntries[c.fill]);
    }
    // With a colour background the placement stays; black is stored as 1.
    project->background.width = 33;
    TSettingForm &f = showForm();
    QTest::mouseClick(f.rrb_background, Qt::LeftButton, {}, QPoint(5, f.rrb_background->height() / 2));
    // The background radio enables the colour list and disables the file box.
    EXPECT_TRUE(f.rcbb_backcolor->isEnabled());
    EXPECT_FALSE(f.rbdt_file->isEnabled());
    f.rcbb_backcolor->setColorValue(0);
    f.rcbb_frontcolor->setColorValue(0);
    clickOk();
    EXPECT_EQ(project->background.width, 33);
    EXPECT_EQ(project->background.color, 1u);
    EXPECT_EQ(project->background.color2, 1u);
    EXPECT_FALSE(project->background.usefile);
}

// The colour lists' last entry asks the user through the program's colour picker; Cancel keeps the
// colour the list had.
TEST_F(SettingFormTest, CustomColourComesFromTheColourPicker)
{
    TSettingForm &f = showForm();
    f.rpc_setting->setCurrentWidget(f.TabSheet2);
    QTest::mouseClick(f.rrb_background, Qt::LeftButton, {}, QPoint(5, f.rrb_background->height() / 2));
    // The last entry of this list opens the colour picker; other entries set the colour directly.
    TColorPicker *list = f.rcbb_backcolor;
    list->setColorValue(TColorPicker::fromColor(Qt::red));
    list->setFocus();
    // An invalid colour is the scripted answer for a cancelled picker; it is taken when End
    // selects the last entry.
    dialogs.colors.enqueue(QColor()); // cancelled
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(TColorPicker::toColor(list->colorValue()), QColor(Qt::red));
    dialogs.colors.enqueue(QColor(0x2e, 0x4a, 0x62));
    // Home leaves the last entry first, so End changes the index again and the picker is asked a
    // second time.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_End);
    // The empty queue proves the picker was asked twice, once per End.
    EXPECT_TRUE(dialogs.colors.isEmpty());
    EXPECT_EQ(TColorPicker::toColor(list->colorValue()), QColor(0x2e, 0x4a, 0x62));
    clickOk();
    // The picked colour is stored with red in the high byte: 0x2e, 0x4a, 0x62 gives 0x2e4a62.
    EXPECT_EQ(project->background.color, 0x2e4a62u);
}

TEST_F(SettingFormTest, GradientSwitchDrivesOnlyTheGradient)
{
    TSettingForm &f = showForm();
    f.rpc_setting->setCurrentWidget(f.TabSheet2);
    // Precondition: with the password switch off, its edit box and start page are disabled.
    ASSERT_FALSE(f.rcb_password->isChecked());
    const bool gradient = f.rcb_color->isChecked();
    QTest::mouseClick(f.rcb_color, Qt::LeftButton, {}, QPoint(5, f.rcb_color->height() / 2));
    EXPECT_NE(f.rcb_color->isChecked(), gradient);
    // Toggling the gradient leaves the password controls disabled, so the gradient box drives
    // nothing else.
    EXPECT_FALSE(f.rdt_password->isEnabled());
    EXPECT_FALSE(f.rst_startpage->isEnabled());
    // The password switch enables its box and leaves the gradient box as it was.
    QTest::mouseClick(f.rcb_password, Qt::LeftButton, {}, QPoint(5, f.rcb_password->height() / 2));
    EXPECT_TRUE(f.rdt_password->isEnabled());
    EXPECT_EQ(f.rcb_color->isChecked(), !gradient);
    clickOk();
    EXPECT_EQ(project->background.usegradient, !gradient);
}

TEST_F(SettingFormTest, PasswordSwitchOffEmptiesThePasswordAndKeepsTheStartPage)
{
    book->password = QStringLiteral("pw");
    book->pwstart = 6;
    project->usepassword = true;
    TSettingForm &f = showForm();
    QTest::mouseClick(f.rcb_password, Qt::LeftButton, {}, QPoint(5, f.rcb_password->height() / 2));
    clickOk();
    // Turning the switch off empties the password but keeps the start page 6.
    EXPECT_FALSE(project->usepassword);
    EXPECT_TRUE(book->password.isEmpty());
    EXPECT_EQ(book->pwstart, 6);
}

TEST_F(SettingFormTest, LogoFittingNeverComplainsAboutAPathBeingTyped)
{
    struct Case
    {
        int width, height, boxWidth, boxHeight;
    };
    // In each case the longer side becomes 200 and the shorter keeps the ratio: 800 by 400 becomes
    // 200 by 100 and 300 by 600 becomes 100 by 200.
    for (const Case &c : {Case{800, 400, 200, 100}, Case{300, 600, 100, 200}, Case{500, 500, 200, 200}}) {
        const QString file = path(QStringLiteral("logo%1x%2.png").arg(c.width).arg(c.height));
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(file));
        TSettingForm &f = showForm();
        f.rpc_setting->setCurrentWidget(f.TabSheet3);
        // The box is emptied and the path typed character by character, so the fitting runs on
        // every prefix, most of which name no file.
        f.rbdt_logo->setText(QString());
        // Every prefix of the path is tried as it is typed; none of them is an error.
        QTest::keyClicks(f.rbdt_logo->edit(), file);
        EXPECT_EQ(f.rst_width->value(), c.boxWidth) << c.width;
        EXPECT_EQ(f.rst_height->value(), c.boxHeight);
    }
    // A file that is no picture, or a picture without area, leaves the boxes as they are.
    writeFileBytes(path(QStringLiteral("empty.png")), QByteArray());
    writeFileBytes(path(QStringLiteral("zero.png")),
                   QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000000000000000080200000000000000"));
    TSettingForm &f = showForm();
    f.rst_width->setValue(37);
    f.rbdt_logo->setText(path(QStringLiteral("empty.png")));
    f.rbdt_logo->setText(path(QStringLiteral("zero.png")));
    // A folder path, which is no picture, must also leave the boxes alone.
    f.rbdt_logo->setText(temp.path());
    EXPECT_EQ(f.rst_width->value(), 37);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // A zero width or height gives an empty size instead of a division by zero.
    EXPECT_TRUE(FitLogoSize(0, 0).isEmpty());
    EXPECT_TRUE(FitLogoSize(10, 0).isEmpty());
}

TEST_F(SettingFormTest, LogoPathKeepsItsCaseAndEmptyHidesTheLogo)
{
    TSettingForm &f = showForm();
    f.rbdt_logo->setText(QStringLiteral("/Media/Brand/LOGO.Png"));
    // The right-bottom radio writes "logo_right_top" and position 3 in the template, as checked
    // below.
    QTest::mouseClick(f.rrb_rbottom, Qt::LeftButton, {}, QPoint(5, f.rrb_rbottom->height() / 2));
    clickOk();
    EXPECT_EQ(project->logo.filename, QStringLiteral("/Media/Brand/LOGO.Png"));
    EXPECT_TRUE(project->logo.usefile);
    EXPECT_EQ(project->logo.position, QStringLiteral("logo_right_top"));
    EXPECT_EQ(NavTemplate()->logo.position, 3);
    EXPECT_EQ(NavTemplate()->logo.filename, QStringLiteral("/Media/Brand/LOGO.Png"));

    // A position text that no radio stands for checks no radio, and OK keeps the text as it is.
    project->logo.position = QStringLiteral("somewhere");
    showForm();
    EXPECT_FALSE(f.rrb_ltop->isChecked() || f.rrb_lbottom->isChecked() || f.rrb_rtop->isChecked() ||
                 f.rrb_rbottom->isChecked());
    // An empty path turns the logo file off, and the template hides the logo.
    f.rbdt_logo->setText(QString());
    clickOk();
    EXPECT_EQ(project->logo.position, QStringLiteral("somewhere"));
    EXPECT_FALSE(project->logo.usefile);
    EXPECT_FALSE(NavTemplate()->logo.visible);
}

TEST_F(SettingFormTest, CancelLeavesBookSettingsTemplateAndFilesAsTheyWere)
{
    makeNonDefault(*book, *project);
    // One contents entry, so the reshowing can be checked for exactly one row.
    AddTocItem(GetTocFile(true), QStringLiteral("Start"), 1);
    TSettingForm &f = showForm();
    const QByteArray bookBefore = bookBytes(*book, temp.path());
    const QByteArray projectBefore = projectBytes(*project, temp.path());
    const QByteArray templateBefore = templateBytes(temp.path());
    // Folder snapshots catch any file that a cancelled showing would create in the work or user
    // folders.
    const auto workBefore = folderContents(GetWorkRoot(true));
    const auto userBefore = folderContents(UserDataDir());

    // One change in every area: a checkbox, a text, the fill, a bookmark, a contents entry and a
    // language.
    f.rcb_hardcover->click();
    f.rdt_text->setText(QStringLiteral("Changed"));
    f.rcbb_fill->setCurrentIndex(2);
    f.rbt_add->click();
    f.rpc_setting->setCurrentWidget(f.TabSheet7);
    f.rbt_addtoc->click();
    f.tlv_language->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(f.rbt_cancel, Qt::LeftButton);
    EXPECT_EQ(f.ModalResult(), mrCancel);

    EXPECT_EQ(bookBytes(*book, temp.path()), bookBefore);
    EXPECT_EQ(projectBytes(*project, temp.path()), projectBefore);
    EXPECT_EQ(templateBytes(temp.path()), templateBefore);
    EXPECT_EQ(folderContents(GetWorkRoot(true)), workBefore);
    EXPECT_EQ(folderContents(UserDataDir()), userBefore);
    // Cancel also leaves no accepted values for preview, import or batch.
    EXPECT_FALSE(HasAcceptedSettings());

    // The next showing brings back the stored values, not the cancelled ones.
    showForm();
    EXPECT_TRUE(f.rcb_hardcover->isChecked());
    EXPECT_EQ(f.rdt_text->text(), QStringLiteral("Harbour Guide"));
    // One bookmark from makeNonDefault and one contents entry from the file; the added rows were
    // dropped.
    EXPECT_EQ(f.tlv_bookmark->topLevelItemCount(), 1);
    EXPECT_EQ(f.ContentModel->rowCount(), 1);
}

TEST_F(SettingFormTest, AcceptedSettingsFeedPreviewImportAndBatchUntilTheProjectChanges)
{
    TSettingForm &f = showForm();
    f.rcbb_format->setCurrentIndex(1);
    f.rcbb_quality->setValue(55);
    f.rcb_content->setChecked(false);
    f.rcb_hardcover->setChecked(true);
    int accepted = 0;
    // Counts settingsAccepted, which must be emitted once for the accepted OK and never for a
    // cancel.
    QObject::connect(&f, &TSettingForm::settingsAccepted, &f, [&accepted] { ++accepted; });
    clickOk();
    ASSERT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(accepted, 1);
    ASSERT_TRUE(HasAcceptedSettings());

    // A later showing that is cancelled changes nothing the others read.
    showForm();
    f.rcbb_format->setCurrentIndex(0);
    f.rcbb_quality->setValue(99);
    f.rcb_hardcover->setChecked(false);
    f.rbt_cancel->click();
    EXPECT_EQ(accepted, 1);

    // Format 1, quality 55 and contents extraction off come from the first OK; the cancelled 0 and
    // 99 do not appear.
    const DocumentImportOptions options = AcceptedImportOptions();
    EXPECT_EQ(options.pageFormat, 1);
    EXPECT_EQ(options.quality, 55);
    EXPECT_FALSE(options.extractToc);
    // A fresh pair (a batch book, or the preview of the project) gets the accepted values.
    std::unique_ptr<TMBook> fresh;
    std::unique_ptr<TFBProject> freshProject;
    CreateDefaultBook(fresh);
    CreateDefaultProject(freshProject);
    // The hook applies the accepted values to any book and project pair, here fresh defaults.
    const auto hook = AcceptedSettingsHook();
    ASSERT_TRUE(hook);
    hook(*fresh, *freshProject);
    EXPECT_TRUE(freshProject->hardcover);
    EXPECT_EQ(freshProject->Quality(), 55);

    // A new or opened project starts without accepted values, and its navigation bar shows its
    // own title and logo, not those of the project before.
    std::unique_ptr<TMBook> opened;
    std::unique_ptr<TFBProject> openedProject;
    CreateDefaultBook(opened);
    CreateDefaultProject(openedProject);
    openedProject->title.value = QStringLiteral("Opened");
    // Resetting with the new pair clears the hook and brings back the defaults: quality 85 and
    // extraction on. The template is also rebuilt from the new project's title, with no logo.
    ResetAcceptedSettings(opened.get(), openedProject.get());
    EXPECT_FALSE(AcceptedSettingsHook());
    EXPECT_EQ(AcceptedImportOptions().quality, 85);
    EXPECT_TRUE(AcceptedImportOptions().extractToc);
    EXPECT_EQ(NavTemplate()->title.text, QStringLiteral("Opened"));
    EXPECT_FALSE(NavTemplate()->logo.visible);
}

// The chosen picture is copied into the work folder, whose files alone the preview and publishing
// take, and the box names the copy; a file typed into a box is copied at OK.
TEST_F(SettingFormTest, BrowseButtonsPutACopyOfTheChosenFileIntoTheirBoxes)
{
    writeFileBytes(path(QStringLiteral("Back Ground.JPG")), "background bytes");
    writeFileBytes(path(QStringLiteral("Brand.PNG")), "logo bytes");
    writeFileBytes(path(QStringLiteral("Typed.png")), "typed bytes");
    // A copy must lie in the other folder, be named after the source with "_" added after the base
    // name, keep the extension's case and hold the same bytes.
    const auto expectCopy = [&](const QString &copy, const char *base, const char *extension, const QByteArray &bytes) {
        EXPECT_EQ(QFileInfo(copy).path() + QLatin1Char('/'), GetOtherDir(true));
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QLatin1String(base) + QLatin1Char('_')))
            << copy.toStdString();
        EXPECT_TRUE(copy.endsWith(QLatin1String(extension))) << copy.toStdString();
        EXPECT_EQ(readFileBytes(copy), bytes);
    };
    TSettingForm &f = showForm();
    f.rpc_setting->setCurrentWidget(f.TabSheet2);
    QTest::mouseClick(f.rrb_image, Qt::LeftButton, {}, QPoint(5, f.rrb_image->height() / 2));
    // Two scripted answers: the file for the first browse, then an empty name, which counts as
    // cancelling the second.
    dialogs.fileNames << path(QStringLiteral("Back Ground.JPG")) << QString();
    f.rbdt_file->button()->click();
    const QString background = f.rbdt_file->text();
    expectCopy(background, "Back Ground", ".JPG", "background bytes");
    f.rbdt_file->button()->click(); // cancelled: the box keeps its path
    EXPECT_EQ(f.rbdt_file->text(), background);
    dialogs.fileNames << path(QStringLiteral("Brand.PNG"));
    f.rbdt_logo->button()->click();
    const QString logo = f.rbdt_logo->text();
    expectCopy(logo, "Brand", ".PNG", "logo bytes");
    clickOk();
    EXPECT_EQ(project->background.filename, background);
    EXPECT_EQ(project->logo.filename, logo);

    // Shown again: the copies stay as they are; a typed file outside is copied.
    showForm();
    f.rbdt_logo->setText(path(QStringLiteral("Typed.png")));
    clickOk();
    EXPECT_EQ(project->background.filename, background);
    expectCopy(project->logo.filename, "Typed", ".png", "typed bytes");
    EXPECT_EQ(QDir(GetOtherDir(true)).entryList({QStringLiteral("Back Ground_*")}, QDir::Files).size(), 1);
}

// The boxes take no more than their fields hold (model/text_limits.h), whatever is pasted.
TEST_F(SettingFormTest, TextsPastTheirFieldsLongestAreNotTaken)
{
    TSettingForm &f = showForm();
    // 10 characters past the title's limit; the address is longer than its limit by the length of
    // its prefix.
    const QString title(MaxCaptionLength + 10, QLatin1Char('t'));
    const QString address = QStringLiteral("https://example.org/") + QString(MaxOtherTextLength, QLatin1Char('a'));
    f.rdt_text->clear();
    // insert goes through the same path as typing or pasting, so the box's length limit applies.
    f.rdt_text->insert(title);
    f.rdt_url->clear();
    f.rdt_url->insert(address);
    clickOk();
    ASSERT_EQ(f.ModalResult(), mrOk);
    // Only the first MaxCaptionLength and MaxOtherTextLength characters are stored.
    EXPECT_EQ(project->title.value, title.left(MaxCaptionLength));
    EXPECT_EQ(project->title.url, address.left(MaxOtherTextLength));
}

TEST_F(SettingFormTest, PreviewBuildTakesTheAcceptedSettingsNotACancelledShowing)
{
    TSettingForm &f = showForm();
    f.rdt_text->setText(QStringLiteral("Accepted title"));
    f.rcb_hardcover->setChecked(true);
    clickOk();
    ASSERT_EQ(f.ModalResult(), mrOk);
    // A second showing is cancelled with other values, which must not reach the preview.
    showForm();
    f.rdt_text->setText(QStringLiteral("Cancelled title"));
    f.rcb_hardcover->setChecked(false);
    f.rbt_cancel->click();

    // The preview of another pair made for the same project (as a batch book is).
    std::unique_ptr<TMBook> previewBook;
    std::unique_ptr<TFBProject> previewProject;
    CreateDefaultBook(previewBook);
    CreateDefaultProject(previewProject);
    // The work folders must exist before the maker writes the toolbar file into the other folder.
    ASSERT_TRUE(CreateWorkFolders());
    TFlashMaker maker(*previewProject, *previewBook);
    // The maker gets the accepted values through the hook, as a batch book or preview does.
    maker.SaveSettingsToBook = AcceptedSettingsHook();
    maker.ApplySettings();
    EXPECT_TRUE(previewProject->hardcover);
    EXPECT_EQ(previewProject->title.value, QStringLiteral("Accepted title"));
    // The toolbar file written for the preview carries the accepted title and not the cancelled
    // one.
    const QByteArray toolbar = readFileBytes(GetOtherDir(true) + QStringLiteral("toolbardata.xml"));
    EXPECT_TRUE(toolbar.contains("Accepted title"));
    EXPECT_FALSE(toolbar.contains("Cancelled title"));
}

TEST_F(SettingFormTest, ShowSettingDialogReturnsWhetherTheUserAccepted)
{
    bool accepted = false;
    // A zero-delay timer fires inside the modal loop that ShowSettingDialog starts, so the lambda
    // finds the open dialog and presses its buttons.
    QTimer::singleShot(0, [&accepted] {
        TSettingForm *f = SettingForm();
        ASSERT_NE(f, nullptr);
        QObject::connect(f, &TSettingForm::settingsAccepted, f, [&accepted] { accepted = true; });
        f->rbt_cancel->click();
    });
    // Cancel makes ShowSettingDialog return false and emit no settingsAccepted.
    EXPECT_FALSE(ShowSettingDialog(nullptr, book.get(), project.get(), 0));
    EXPECT_FALSE(accepted);
    TSettingForm *first = SettingForm();
    QTimer::singleShot(0, [] {
        SettingForm()->rcb_hardpage->setChecked(true);
        SettingForm()->rbt_ok->click();
    });
    // OK makes it return true, emit the signal connected on the first showing and write the
    // hardpage box.
    EXPECT_TRUE(ShowSettingDialog(nullptr, book.get(), project.get(), 0));
    // Both calls used the same dialog; it lives until FreeSettingForm.
    EXPECT_EQ(SettingForm(), first); // one dialog for the run
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(project->hardpage);
    FreeSettingForm();
    EXPECT_EQ(SettingForm(), nullptr);
}

TEST_F(SettingFormTest, TemplatesLiveInThePerUserFolderAndLeaveTheOpenBookAlone)
{
    TSettingForm &f = showForm();
    // Templates are kept in the user data folder under res/templates, and showing the dialog
    // creates them there, never in the program folder.
    EXPECT_EQ(f.BookXML(), UserDataDir() + QStringLiteral("res/templates/temp_book.xml"));
    EXPECT_EQ(f.ProjectXML(), UserDataDir() + QStringLiteral("res/templates/temp_project.xml"));
    ASSERT_TRUE(QFileInfo::exists(f.BookXML()));
    ASSERT_TRUE(QFileInfo::exists(f.ProjectXML()));
    EXPECT_FALSE(QFileInfo::exists(AppDir() + QStringLiteral("res/templates/temp_book.xml")));

    const QByteArray bookBefore = bookBytes(*book, temp.path());
    const QByteArray projectBefore = projectBytes(*project, temp.path());
    const QByteArray templateBefore = templateBytes(temp.path());
    const auto workBefore = folderContents(GetWorkRoot(true));
    f.rcb_hardcover->setChecked(true);
    f.rst_left->setValue(33);
    f.rdt_text->setText(QStringLiteral("From template"));
    // Save writes only the two template files; the open book, project, navigation template and
    // work folder stay unchanged.
    QTest::mouseClick(f.rbt_save, Qt::LeftButton);
    EXPECT_EQ(bookBytes(*book, temp.path()), bookBefore);
    EXPECT_EQ(projectBytes(*project, temp.path()), projectBefore);
    EXPECT_EQ(templateBytes(temp.path()), templateBefore);
    EXPECT_EQ(folderContents(GetWorkRoot(true)), workBefore);

    TMBook savedBook;
    TFBProject savedProject;
    // The saved templates hold the values from the widgets, not from the model.
    savedBook.LoadFromFile(f.BookXML());
    savedProject.LoadFromFile(f.ProjectXML());
    EXPECT_EQ(savedBook.marginleft, 33);
    EXPECT_TRUE(savedProject.hardcover);
    EXPECT_EQ(savedProject.title.value, QStringLiteral("From template"));

    // Loading shows the template's values; nothing reaches the model before OK.
    f.rcb_hardcover->setChecked(false);
    f.rst_left->setValue(1);
    // Load fills the widgets from the templates; the project changes only at the following OK.
    QTest::mouseClick(f.rbt_load, Qt::LeftButton);
    EXPECT_TRUE(f.rcb_hardcover->isChecked());
    EXPECT_EQ(f.rst_left->value(), 33);
    EXPECT_FALSE(project->hardcover);
    clickOk();
    EXPECT_TRUE(project->hardcover);
    EXPECT_EQ(book->marginleft, 33);
}

TEST_F(SettingFormTest, MissingTemplatesAreWrittenAgainAndAMissingOneCannotBeLoaded)
{
    TSettingForm &f = showForm();
    // With one template gone and the other replaced, the next showing must write both again.
    ASSERT_TRUE(QFile::remove(f.ProjectXML()));
    writeFileBytes(f.BookXML(), "<book marginleft=\"3\"/>");
    showForm();
    // Both rewritten from plain constructors when either is missing.
    TMBook reread;
    reread.LoadFromFile(f.BookXML());
    // 20 is the left margin of a plain TMBook, so the written "3" was replaced.
    EXPECT_EQ(reread.marginleft, 20);
    EXPECT_TRUE(QFileInfo::exists(f.ProjectXML()));

    // Removed after the showing, so Load meets a missing file: one message, and the widgets keep
    // their values (9).
    ASSERT_TRUE(QFile::remove(f.ProjectXML()));
    f.rst_left->setValue(9);
    QTest::mouseClick(f.rbt_load, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(f.rst_left->value(), 9);
}

// Runs the dialog against a program folder built in the temp directory, with five language
// folders, three flags and a link to the real skin folder. TearDown checks that nothing in it
// changed.
class SettingLanguagesTest : public SettingFormTest
{
protected:
    void SetUp() override
    {
        SettingFormTest::SetUp();
        oldAppDir = AppDir();
        program = path(QStringLiteral("program/"));
        // Each language folder holds a viewer.json naming its code. "e" is a one-letter folder and
        // "zh-CN" a code with a region.
        for (const char *code : {"en", "de", "fr", "zh-CN", "e"}) {
            QDir().mkpath(program + QStringLiteral("res/languages/") + QString::fromLatin1(code));
            writeFileBytes(program + QStringLiteral("res/languages/%1/viewer.json").arg(QString::fromLatin1(code)),
                           QByteArray("{\"code\":\"") + code + "\"}");
        }
        QDir().mkpath(program + QStringLiteral("res/flags"));
        writeFileBytes(program + QStringLiteral("res/flags/en.png"), "en flag");
        writeFileBytes(program + QStringLiteral("res/flags/fr.png"), "fr flag");
        writeFileBytes(program + QStringLiteral("res/flags/none.png"), "no flag");
        // The program folder links to the real skin folder, so the dialog still finds its skin
        // after SetAppDir moves the program folder.
        QFile::link(oldAppDir + QStringLiteral("skin"), program + QStringLiteral("skin"));
        SetAppDir(program);
        // Taken after setup, so the TearDown check sees only what the tests themselves would add.
        programBefore = folderContents(program);
    }
    void TearDown() override
    {
        // Nothing is ever written into the program folder.
        EXPECT_EQ(folderContents(program), programBefore);
        SetAppDir(oldAppDir);
        SettingFormTest::TearDown();
    }
    // One entry per language row: "+" for checked, "-" for unchecked, then the code, e.g.
    // "+zh-CN".
    QStringList rows() const
    {
        QStringList list;
        for (const LanguageRow &row : form->LanguageListRows())
            list << (row.checked ? QStringLiteral("+") : QStringLiteral("-")) + row.code;
        return list;
    }

    QString oldAppDir;
    QString program;
    QMap<QString, QByteArray> programBefore;
};

TEST_F(SettingLanguagesTest, ListsTheBookCodesWholeThenTheOtherFolders)
{
    book->lang = QStringLiteral("zh-CN,en");
    showForm();
    // The book's codes come first, whole and in their own order, and checked; the other folders
    // follow unchecked in name order.
    EXPECT_EQ(rows(), (QStringList{"+zh-CN", "+en", "-de", "-e", "-fr"}));
    book->lang.clear();
    showForm();
    // An empty language text still gives one checked row with an empty code, before all five
    // folders: six rows.
    EXPECT_EQ(rows().first(), QStringLiteral("+"));
    EXPECT_EQ(rows().size(), 6);
}

TEST_F(SettingLanguagesTest, MovesRowsWithTheSelection)
{
    book->lang = QStringLiteral("en,de");
    TSettingForm &f = showForm();
    // With nothing selected, up does nothing.
    f.rbt_up->click(); // nothing selected
    EXPECT_EQ(rows(), (QStringList{"+en", "+de", "-e", "-fr", "-zh-CN"}));
    f.tlv_language->setCurrentItem(f.tlv_language->topLevelItem(0));
    // Up on the first row does nothing; down on it swaps it with the next, and the selection
    // follows the moved row.
    f.rbt_up->click();
    EXPECT_EQ(rows().first(), QStringLiteral("+en"));
    f.rbt_down->click();
    EXPECT_EQ(rows(), (QStringList{"+de", "+en", "-e", "-fr", "-zh-CN"}));
    EXPECT_EQ(f.tlv_language->currentItem()->text(0), QStringLiteral("en"));
    f.tlv_language->setCurrentItem(f.tlv_language->topLevelItem(4));
    // Down on the last row leaves the order as it is.
    f.rbt_down->click();
    EXPECT_EQ(rows().last(), QStringLiteral("-zh-CN"));
}

TEST_F(SettingLanguagesTest, OkWritesLangcfgAndTheWorkLanguageFolders)
{
    book->lang = QStringLiteral("en,de");
    TSettingForm &f = showForm();
    // The rows are en, de, e, fr, zh-CN, so index 4 is zh-CN and 3 is fr.
    f.tlv_language->topLevelItem(4)->setCheckState(0, Qt::Checked); // zh-CN
    f.tlv_language->topLevelItem(3)->setCheckState(0, Qt::Checked); // fr
    clickOk();
    ASSERT_EQ(f.ModalResult(), mrOk);
    // The checked codes are written in row order, and the system language is then ignored.
    EXPECT_EQ(book->lang, QStringLiteral("en,de,fr,zh-CN"));
    EXPECT_TRUE(book->ignoresyslang);
    // langcfg.xml lists every row in order with True or False, including the unchecked "e".
    EXPECT_EQ(readFileBytes(LangConfigPath()),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Items>\n"
                         "  <Item name=\"en\">True</Item>\n  <Item name=\"de\">True</Item>\n"
                         "  <Item name=\"e\">False</Item>\n  <Item name=\"fr\">True</Item>\n"
                         "  <Item name=\"zh-CN\">True</Item>\n</Items>\n"));
    EXPECT_TRUE(LangConfigPath().startsWith(UserDataDir()));
    // Only the checked languages' folders are copied into the work languages folder, together with
    // a copy of langcfg.xml.
    const auto languages = folderContents(GetLanguagesDir(true));
    EXPECT_EQ(languages.value(QStringLiteral("zh-CN/viewer.json")), QByteArray("{\"code\":\"zh-CN\"}"));
    EXPECT_TRUE(languages.contains(QStringLiteral("fr/viewer.json")));
    EXPECT_FALSE(languages.contains(QStringLiteral("e/")));
    EXPECT_EQ(languages.value(QStringLiteral("langcfg.xml")), readFileBytes(LangConfigPath()));
    // Languages without their own flag get the bytes of none.png: four flags for four checked
    // codes.
    const auto flags = folderContents(GetFlagsDir(true));
    EXPECT_EQ(flags.value(QStringLiteral("fr.png")), QByteArray("fr flag"));
    EXPECT_EQ(flags.value(QStringLiteral("zh-CN.png")), QByteArray("no flag"));
    EXPECT_EQ(flags.value(QStringLiteral("de.png")), QByteArray("no flag"));
    EXPECT_EQ(flags.size(), 4);
}

TEST_F(SettingLanguagesTest, CodesThatAreNoFolderNameStayOutOfTheWorkFolder)
{
    // A code that is no folder name stays in the book's text but leads to no folder or flag
    // outside the work folders.
    book->lang = QStringLiteral("en,../../escape");
    TSettingForm &f = showForm();
    clickOk();
    ASSERT_EQ(f.ModalResult(), mrOk);
    EXPECT_EQ(book->lang, QStringLiteral("en,../../escape"));
    EXPECT_FALSE(QFileInfo::exists(GetWorkRoot(true) + QStringLiteral("escape")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape.png"))));
    EXPECT_EQ(folderContents(GetFlagsDir(true)).keys(), QStringList{QStringLiteral("en.png")});
}

TEST_F(SettingFormTest, BookmarksAreEditedInTheListAndSaved)
{
    TMBookmark *mark = book->bookmarks.Add();
    mark->title = QStringLiteral("Red");
    mark->page = 2;
    // 16711680 is 0xFF0000; the list shows it as "255".
    mark->color = 16711680;
    const QString plugins = DefaultBookPlugins();
    book->plugins = plugins;
    TSettingForm &f = showForm();
    f.rpc_setting->setCurrentWidget(f.TabSheet5);
    QCoreApplication::processEvents();
    ASSERT_EQ(f.tlv_bookmark->topLevelItemCount(), 1);
    EXPECT_EQ(f.tlv_bookmark->topLevelItem(0)->text(1), QStringLiteral("3"));
    EXPECT_EQ(f.tlv_bookmark->topLevelItem(0)->text(2), QStringLiteral("255"));

    // The title edited in place; leaving the box empty keeps the old title.
    QTreeWidget *list = f.tlv_bookmark;
    // Selects the row, then clicks and double-clicks the cell the way a mouse does, which opens
    // that cell's editor.
    auto editCell = [list](int row, int column) {
        const QRect cell = list->visualRect(list->model()->index(row, column));
        list->setCurrentItem(list->topLevelItem(row));
        // As a mouse sends it: a click, then the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    };
    // The open editor is found by object name: a line edit for title and page, a colour list for
    // the colour.
    auto openEditor = [list]() -> QWidget * {
        for (QWidget *w : list->viewport()->findChildren<QWidget *>())
            if (w->isVisible() && (w->objectName() == QStringLiteral("tdt_bookmark") ||
                                   w->objectName() == QStringLiteral("rcdt_bookmark")))
                return w;
        return nullptr;
    };
    editCell(0, 0);
    auto *box = qobject_cast<QLineEdit *>(openEditor());
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("Harbour"));
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Harbour"));
    editCell(0, 0);
    box = qobject_cast<QLineEdit *>(openEditor());
    ASSERT_NE(box, nullptr);
    // An emptied title box keeps the old title when confirmed.
    box->clear();
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Harbour"));
    editCell(0, 1);
    box = qobject_cast<QLineEdit *>(openEditor());
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The list shows "5"; OK stores it as page 4.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("5"));
    editCell(0, 2);
    auto *picker = qobject_cast<TColorPicker *>(openEditor());
    ASSERT_NE(picker, nullptr);
    picker->setCurrentIndex(picker->findText(QStringLiteral("Blue")));
    // setCurrentIndex does not emit activated, which only comes from the user; it is emitted by
    // hand so the editor commits the colour.
    emit picker->activated(picker->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(0)->text(2), QString::number(TColorPicker::fromColor(Qt::blue)));

    f.rbt_add->click();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // A new bookmark is named "Untitled" and shows page "1", stored as 0.
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Untitled"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("1"));
    list->clearSelection();
    // With nothing selected, insert puts the new row after the first row.
    f.rbt_insert->click(); // no selection: after the first row
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Harbour"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Untitled"));
    list->setCurrentItem(list->topLevelItem(2));
    f.rbt_del->click();
    ASSERT_EQ(list->topLevelItemCount(), 2);

    clickOk();
    ASSERT_EQ(book->bookmarks.Count(), 2);
    EXPECT_EQ(book->bookmarks[0]->title, QStringLiteral("Harbour"));
    EXPECT_EQ(book->bookmarks[0]->page, 4);
    EXPECT_EQ(book->bookmarks[0]->color, 0x0000FFu);
    EXPECT_EQ(book->bookmarks[1]->page, 0);
    // Saving bookmarks replaces "bookmarkbox, " (13 characters) with "bookmarks, anchors, " (20
    // characters) in the plugin list, so the text grows by 7.
    EXPECT_EQ(book->plugins,
              QString(plugins).replace(QStringLiteral("bookmarkbox, "), QStringLiteral("bookmarks, anchors, ")));
    EXPECT_EQ(book->plugins.size(), plugins.size() + 7);

    // Deleting every row leaves the book's bookmarks alone.
    showForm();
    // With every row deleted, OK keeps the book's two bookmarks instead of emptying them.
    list->selectAll();
    f.rbt_del->click();
    clickOk();
    EXPECT_EQ(book->bookmarks.Count(), 2);
}

class ContentTreeTest : public SettingFormTest
{
protected:
    void SetUp() override
    {
        SettingFormTest::SetUp();
        // Three top entries, of which "Part" has one child, so the tests can check nesting,
        // editing and deleting a node with children.
        writeFileBytes(GetTocFile(true), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>\n"
                                         "  <item page=\"1\" value=\"Cover\"/>\n"
                                         "  <item page=\"2\" value=\"Part\">\n"
                                         "    <item page=\"3\" value=\"Chapter\"/>\n  </item>\n"
                                         "  <item page=\"9\" value=\"End\"/>\n</toc>\n");
        TSettingForm &f = showForm();
        // The contents tab is made current, and the tree gets the focus, so moving the current
        // cell opens its editor.
        f.rpc_setting->setCurrentWidget(f.TabSheet7);
        QCoreApplication::processEvents();
        model = f.ContentModel;
        tree = f.vts_content;
        tree->setFocus();
    }
    // Puts the focus on a cell, which opens its editor.
    QLineEdit *focusCell(const QModelIndex &index)
    {
        // Making a cell current opens its editor; when it is current already, F2 opens it again.
        QCoreApplication::processEvents();
        if (tree->currentIndex() == index)
            QTest::keyClick(tree, Qt::Key_F2); // the focus is there already: edit it again
        else
            tree->setCurrentIndex(index);
        QCoreApplication::processEvents();
        return openEditor();
    }
    QLineEdit *openEditor()
    {
        // The editor opens through posted events, so they are delivered before the visible line
        // edits are searched.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (QLineEdit *edit : tree->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    QModelIndex at(int row, int column, const QModelIndex &parent = {}) const
    {
        return model->index(row, column, parent);
    }

    TTocModel *model = nullptr;
    QTreeView *tree = nullptr;
};

TEST_F(ContentTreeTest, ReadsNestedEntriesAndWritesThemBack)
{
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(at(1, 0).data().toString(), QStringLiteral("Part"));
    EXPECT_EQ(model->rowCount(at(1, 0)), 1);
    // Column 1 of the child of "Part" holds its page, "3".
    EXPECT_EQ(at(0, 1, at(1, 0)).data().toString(), QStringLiteral("3"));
    // Entries with children are expanded when loaded.
    EXPECT_TRUE(tree->isExpanded(at(1, 0)));
    clickOk();
    // The file is written back with the same entries and nesting, with a space before each "/>".
    EXPECT_EQ(readFileBytes(GetTocFile(true)), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>\n"
                                                          "  <item page=\"1\" value=\"Cover\" />\n"
                                                          "  <item page=\"2\" value=\"Part\">\n"
                                                          "    <item page=\"3\" value=\"Chapter\" />\n  </item>\n"
                                                          "  <item page=\"9\" value=\"End\" />\n</toc>\n"));
}

TEST_F(ContentTreeTest, TitlesAndPagesAreEditedInPlace)
{
    QLineEdit *editor = focusCell(at(0, 0));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Cover"));
    // The box spans the whole column.
    EXPECT_EQ(editor->geometry().right(),
              tree->header()->sectionViewportPosition(0) + tree->header()->sectionSize(0) - 1);
    // Confirming the title unchanged leaves the record unchanged.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Confirming an unchanged title leaves the node's changed flag off.
    EXPECT_FALSE(model->NodeOf(at(0, 0))->data.changed);

    editor = focusCell(at(0, 0));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Front 1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(at(0, 0).data().toString(), QStringLiteral("Front 1"));
    EXPECT_TRUE(model->NodeOf(at(0, 0))->data.changed);

    struct PageCase
    {
        const char *typed;
        int page;
    };
    // Only digits are kept: "a1b2" gives 12 and "007" gives 7, while an empty box gives 0. "1.5"
    // leaves the page as it was, here the 0 from the case before.
    for (const PageCase &c : {PageCase{"a1b2", 12}, PageCase{"007", 7}, PageCase{"", 0}, PageCase{"1.5", 0}}) {
        editor = focusCell(at(2, 1));
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(model->NodeOf(at(2, 0))->data.page, c.page) << c.typed; // "1.5" keeps the page before
    }
    // Escape drops what was typed.
    editor = focusCell(at(2, 1));
    QTest::keyClicks(editor, QStringLiteral("44"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Escape drops the typed 44, so the cell keeps the 0 from the last page case and the editor
    // closes.
    EXPECT_EQ(at(2, 1).data().toString(), QStringLiteral("0"));
    EXPECT_EQ(openEditor(), nullptr);
}

TEST_F(ContentTreeTest, UpAndDownStoreAndMoveToTheNeighbour)
{
    QLineEdit *editor = focusCell(at(0, 1));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("4"));
    // Down stores the typed page and opens the editor of the same column in the row below, which
    // holds "2".
    QTest::keyClick(editor, Qt::Key_Down);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(at(0, 1).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(tree->currentIndex(), at(1, 1));
    EXPECT_EQ(editor->text(), QStringLiteral("2"));
    // With Shift held the key stays in the box.
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->currentIndex(), at(1, 1));
    EXPECT_EQ(openEditor(), editor);
    // Up stores the edit and moves back to the first row.
    QTest::keyClick(editor, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->currentIndex(), at(0, 1));
}

TEST_F(ContentTreeTest, ButtonsAppendInsertNestAndDelete)
{
    TSettingForm &f = *form;
    // No node has the focus: the tree does not hold the keyboard focus and nothing is current.
    if (QLineEdit *open = openEditor())
        QTest::keyClick(open, Qt::Key_Escape);
    QCoreApplication::processEvents();
    tree->clearFocus();
    tree->selectionModel()->clearCurrentIndex();
    // Insert and nesting need a current node; without one neither adds anything.
    f.rbt_inserttoc->click(); // no focused node: nothing
    f.rbt_addsubtoc->click();
    EXPECT_EQ(model->rowCount(), 3);

    f.rbt_addtoc->click();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(at(3, 0).data().toString(), QStringLiteral("Untitled"));
    // An appended entry takes the fourth page (CurrentPage 3) and becomes current.
    EXPECT_EQ(at(3, 1).data().toString(), QStringLiteral("4")); // the fourth page was selected
    EXPECT_EQ(tree->currentIndex().row(), 3);

    tree->setCurrentIndex(at(0, 0));
    // Insert puts the new entry after the current one, at row 1.
    f.rbt_inserttoc->click();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(at(1, 0).data().toString(), QStringLiteral("Untitled"));

    tree->setCurrentIndex(at(1, 0));
    QLineEdit *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Section"));
    // A new child keeps the open edit ("Section") on its parent and expands that parent.
    f.rbt_addsubtoc->click();
    EXPECT_EQ(at(1, 0).data().toString(), QStringLiteral("Section")); // the open edit was kept
    ASSERT_EQ(model->rowCount(at(1, 0)), 1);
    EXPECT_TRUE(tree->isExpanded(at(1, 0)));

    // Deleting a node takes its children; a selected child of a deleted node is no trouble.
    tree->selectionModel()->select(at(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->selectionModel()->select(at(0, 0, at(2, 0)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->selectionModel()->select(at(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->selectionModel()->select(at(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->selectionModel()->select(at(0, 0, at(2, 0)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.rbt_deltoc->click();
    ASSERT_EQ(model->rowCount(), 3);

    clickOk();
    TTocNode reread;
    ReadTocFile(GetTocFile(true), reread);
    // Left are Section with its child, End and the appended Untitled; the child carries the fourth
    // page (4).
    ASSERT_EQ(reread.children.size(), 3u);
    EXPECT_EQ(reread.children[0]->data.title, QStringLiteral("Section"));
    ASSERT_EQ(reread.children[0]->children.size(), 1u);
    EXPECT_EQ(reread.children[0]->children[0]->data.page, 4);
    EXPECT_EQ(reread.children[1]->data.title, QStringLiteral("End"));
    EXPECT_EQ(reread.children[2]->data.title, QStringLiteral("Untitled"));
}

TEST_F(SettingFormTest, WithoutATocFileTheTreeIsEmptyAndOkWritesAnEmptyRoot)
{
    // Without a contents file the tree is empty, and OK writes an empty root element.
    QFile::remove(GetTocFile(true));
    TSettingForm &f = showForm();
    EXPECT_EQ(f.ContentModel->rowCount(), 0);
    clickOk();
    EXPECT_EQ(readFileBytes(GetTocFile(true)), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc />\n"));
}

TEST(SettingValuesTest, GradientAndLogoTextsKeepTheirMeaning)
{
    TMBook book;
    TFBProject project;
    project.background.gradienttype = QStringLiteral("linear-vertical");
    project.logo.position = QStringLiteral("logo_right_top");
    // Text is turned into list values: the gradient text stays whole, and "logo_right_top" maps to
    // LogoRightBottom.
    TSettingValues values = SettingValuesFromBook(book, project);
    EXPECT_EQ(values.gradientType, QStringLiteral("linear-vertical"));
    EXPECT_EQ(values.logoCorner, LogoRightBottom);
    // GradientTypes[1] is written as "linear-horziontal"; the logo text goes back unchanged.
    values.gradientType = GradientTypes[1];
    ApplySettingValues(values, book, project, nullptr);
    EXPECT_EQ(project.background.gradienttype, QStringLiteral("linear-horziontal"));
    EXPECT_EQ(project.logo.position, QStringLiteral("logo_right_top"));

    // A text the lists do not know is left as it was.
    project.background.gradienttype = QStringLiteral("conic");
    values = SettingValuesFromBook(book, project);
    EXPECT_TRUE(values.gradientType.isEmpty());
    ApplySettingValues(values, book, project, nullptr);
    EXPECT_EQ(project.background.gradienttype, QStringLiteral("conic"));
}

TEST(SettingValuesTest, LanguageRowsKeepWholeCodes)
{
    // Book codes are split at commas with spaces trimmed, kept whole and checked; folder codes not
    // in the book follow unchecked, so "zh" is a row of its own beside "zh-CN".
    EXPECT_EQ(LanguageRows(QStringLiteral("zh-CN, en"), {QStringLiteral("zh"), QStringLiteral("en")}),
              (QList<LanguageRow>{
                  {QStringLiteral("zh-CN"), true}, {QStringLiteral("en"), true}, {QStringLiteral("zh"), false}}));
    // An empty language text gives one checked row with an empty code.
    EXPECT_EQ(LanguageRows(QString(), {QStringLiteral("de")}),
              (QList<LanguageRow>{{QString(), true}, {QStringLiteral("de"), false}}));
    // A code passes only as a folder name: "../x" and an empty text are refused.
    EXPECT_TRUE(IsLanguageCode(QStringLiteral("zh-CN")));
    EXPECT_FALSE(IsLanguageCode(QStringLiteral("../x")));
    EXPECT_FALSE(IsLanguageCode(QString()));
}

// Pictures of every tab, for judging the look.
class SettingFormLook : public SettingFormTest
{
};

TEST_F(SettingFormLook, ScreenshotOfEveryTab)
{
    makeNonDefault(*book, *project);
    AddTocItem(GetTocFile(true), QStringLiteral("Cover"), 1);
    AddTocItem(GetTocFile(true), QStringLiteral("Contents"), 2);
    TSettingForm &f = showForm();
    // The pictures are saved only when this environment variable names a folder; the layout checks
    // run either way.
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    for (int i = 0; i < f.rpc_setting->count(); ++i) {
        // The language tab is hidden in use; it is shown here only for its own picture.
        f.rpc_setting->setTabVisible(4, i == 4);
        f.rpc_setting->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QImage shot = f.grab().toImage();
        // The dialog keeps a fixed size of 463 by 502 logical pixels, scaled by the device pixel
        // ratio.
        ASSERT_EQ(shot.size(), QSize(463, 502) * shot.devicePixelRatio());
        // Nothing of the tab is cut off: every control lies inside its tab page.
        QWidget *page = f.rpc_setting->widget(i);
        EXPECT_LE(page->minimumSizeHint().height(), page->height()) << i;
        EXPECT_LE(page->minimumSizeHint().width(), page->width()) << i;
        for (QWidget *child : page->findChildren<QWidget *>()) {
            // Only direct children visible on the page are checked, since nested widgets lie in
            // their parents' coordinates.
            if (!child->isVisibleTo(page) || child->parentWidget() != page)
                continue;
            EXPECT_TRUE(page->rect().contains(child->geometry())) << child->objectName().toStdString();
        }
        if (!folder.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(folder));
            EXPECT_TRUE(
                shot.save(QString::fromLocal8Bit(folder) +
                          QStringLiteral("/settings_%1_%2.png").arg(i + 1).arg(f.rpc_setting->tabText(i).toLower())));
        }
    }
}

} // namespace
