/*
 * Drives the main window under GoogleTest through its buttons, menus and actions. Message boxes,
 * file dialogs and opened links are answered from queues the test fills before each action, and
 * every shown message text is recorded for checking. The free tests at the top check the
 * window-size rule, the window shape and the hint splitter. The MainFormTest fixture then works a
 * shown window: layout, command enabling, the new/open/save/close/exit flows and their question
 * about unsaved changes, recovery from a deleted work folder, the settings, music, publish, help
 * and about dialogs, and the remembered start-page choice.
 */
#include "app/main/design_view_controller.h"
#include "app/main/main_form.h"
#include "app/main/project_session.h"
#include "app/music/music_form.h"
#include "app/publish/publish_form.h"
#include "app/settings/setting_form.h"
#include "app/settings/setting_values.h"

#include "app/bitmap_button.h"
#include "app/main/about_form.h"
#include "app/main/startup.h"
#include "app/process_form.h"
#include "app/strip/book_viewer.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/home_page.h"
#include "model/project_settings.h"
#include "platform/messages.h"
#include "scripted_dialogs.h"
#include "shown_main_window.h"
#include "storage/config.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "storage/zip.h"
#include "test_support.h"
#include "when_shown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Exact texts of the success message and of the unsaved-changes question; tests compare the
// recorded messages against them word for word, so any change in wording breaks those checks.
const QString SavedText = QStringLiteral("Project is saved successfully!");
const QString ModifiedQuestion = QStringLiteral("The project has been modified, do you want to save changes?");

// ---- plain rules ----

TEST(MainWindowSize, NinetyPercentOfTheScreenWhereAllowed)
{
    // One screen size paired with the window size MainWindowSize must give for the 1025x629 design
    // size below.
    struct Case
    {
        QSize screen;
        QSize expected;
    };
    const QSize design(1025, 629);
    // Each side is 90% of the screen side, rounded, and is kept only where allowed; otherwise that
    // side keeps its design value. Traced: 1024x768 gives 921.6→922 and 691.2→691; 1280x667 gives
    // 1152 and 600.3→600, which is refused, so the height stays 629; 800x600 gives 720x540, both
    // refused, so the design size is used whole.
    const Case cases[] = {
        {{1024, 768}, {922, 691}},  {{1920, 1080}, {1728, 972}},
        {{1000, 768}, {1025, 691}}, // 900 wide is refused: the width keeps its value
        {{1280, 667}, {1152, 629}}, // 600 high is refused
        {{800, 600}, {1025, 629}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainWindowSize(c.screen, design), c.expected) << c.screen.width() << "x" << c.screen.height();
    // An allowed size needs a width above 900 and a height above 600. Each of the first two fails
    // on one side only, and 901x601 is the smallest size that passes; it equals the minimum size
    // checked on the shown window.
    EXPECT_FALSE(MainWindowSizeAllowed({900, 700}));
    EXPECT_FALSE(MainWindowSizeAllowed({1000, 600}));
    EXPECT_TRUE(MainWindowSizeAllowed({901, 601}));
}

TEST(MainWindowRegion, RoundTopCornersSquareBottomCorners)
{
    // A 1000x700 region: (0,0) and (999,0) are the top corners and (0,699) and (999,699) the
    // bottom ones.
    const QRegion region = MainWindowRegion({1000, 700});
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(999, 0)));
    EXPECT_TRUE(region.contains(QPoint(0, 699)));
    EXPECT_TRUE(region.contains(QPoint(999, 699)));
    EXPECT_TRUE(region.contains(QPoint(500, 350)));
    // The middle of the top edge is inside, so only the corners themselves are cut away at the
    // top.
    EXPECT_TRUE(region.contains(QPoint(500, 0)));
}

TEST(ShortHint, PartBeforeTheBar)
{
    // The short hint is the text before '|'; text without a bar comes back whole.
    EXPECT_EQ(ShortHint(QStringLiteral("Open|Open existing files")), "Open");
    EXPECT_EQ(ShortHint(QStringLiteral("Publish")), "Publish");
}

// ---- the window ----

class MainFormTest : public ShownMainWindow
{
protected:
    // A file name inside this test's own temporary folder, so each test writes its projects apart
    // from the others.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Pages of the first chapter, or -1 while no book is open; it takes for granted that an open
    // book has a chapter at index 0.
    int pageCount() const { return form->Book() ? form->Book()->Chapters[0]->Pages.Count() : -1; }

    // A page added the way an import adds one: the project is modified.
    void addPage()
    {
        // The page goes into the first chapter; MarkModified then clears IsSaved, which enables
        // rbt_Save and makes New, Open, Close and Exit ask ModifiedQuestion.
        form->Book()->Chapters[0]->Pages.Add();
        form->ProjectSession()->MarkModified();
    }

    // Saves the open project as file through the window: Save As, no question (new file).
    void saveAs(const QString &file)
    {
        // The file name is queued before the action so the scripted file dialog can hand it out;
        // the file must be new, otherwise a replace question would also need a queued button.
        dialogs.fileNames.enqueue(file);
        ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
        // takeLast removes the success message, so callers keep only the messages they had before
        // the save.
        ASSERT_EQ(dialogs.messages.takeLast(), SavedText);
    }

    // A project file holding one page and one table-of-contents entry.
    QString makeProjectFile()
    {
        addPage();
        // The entry is written to the work folder's table-of-contents file before saving, so the
        // saved project carries "Chapter One", which a later test finds after opening.
        AddTocItem(GetTocFile(true), QStringLiteral("Chapter One"), 1);
        const QString file = path("book.tovex");
        saveAs(file);
        return file;
    }

    // Removed with the fixture, together with every project file the tests write through path().
    QTemporaryDir dir;
};

TEST_F(MainFormTest, FirstShowingOpensANewProjectInTheStartView)
{
    ASSERT_NE(form->Project(), nullptr);
    ASSERT_NE(form->Book(), nullptr);
    EXPECT_TRUE(form->IsSaved());
    EXPECT_EQ(form->View(), TMainForm::PageView);
    EXPECT_EQ(form->CurrentPage(), 0);
    // A new project already has its table-of-contents file in the work folder, and the session's
    // keeper points at that same file.
    EXPECT_TRUE(QFileInfo::exists(GetTocFile(true)));
    ASSERT_NE(form->ProjectSession()->Toc(), nullptr);
    EXPECT_EQ(form->ProjectSession()->Toc()->FileName, GetTocFile(true));
    EXPECT_NE(NavTemplate(), nullptr);
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "Tovex");
    EXPECT_EQ(form->windowTitle(), "Tovex");
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    // The window takes the size rule for the primary screen with the 1025x629 design size, so this
    // holds on any screen.
    EXPECT_EQ(form->size(), MainWindowSize(QGuiApplication::primaryScreen()->size(), {1025, 629}));
    // The minimum is the smallest size MainWindowSizeAllowed accepts.
    EXPECT_EQ(form->minimumSize(), QSize(901, 601));
    // The configuration was loaded: its default shows the start panel.
    EXPECT_TRUE(Config().ShowStart);
    EXPECT_TRUE(control("pnl_start")->isVisible());
    EXPECT_FALSE(control<QCheckBox>("rcb_dialog")->isChecked());
    // The start view plays no movie: the preview and the two page editors (web views) are made when
    // first shown, so that the program starts without them.
    EXPECT_EQ(form->PreviewControl(), nullptr);
    EXPECT_EQ(form->DesignView()->LeftEditor(), nullptr);
    EXPECT_EQ(form->DesignView()->RightEditor(), nullptr);
    EXPECT_TRUE(form->findChildren<QWebEngineView *>().isEmpty());
    dialogs.messages.clear();
}

TEST_F(MainFormTest, RegionsControlsAndHintsInTheirPlaces)
{
    // A button's name, its geometry within its parent and its full tooltip text.
    struct Place
    {
        const char *name;
        QRect geometry;
        const char *hint;
    };
    const Place places[] = {
        {"rbt_Start", {12, 7, 46, 44}, "Tovex"},
        {"rbt_New", {12, 5, 67, 34}, "Create a new project"},
        {"rbt_Open", {79, 5, 91, 34}, "Open a project"},
        {"rbt_Save", {170, 5, 76, 33}, "Save a project"},
        {"rbt_Add", {251, 5, 116, 34}, "Import files supported"},
        {"rbt_music", {367, 5, 91, 34}, "Edit background music"},
        {"rbt_Design", {464, 5, 91, 34}, "Design pages"},
        {"rbt_Preview", {555, 5, 103, 34}, "Preview the result"},
        {"rbt_Publish", {658, 5, 91, 34}, "Publish"},
        {"rbt_batch", {749, 5, 138, 34}, "Batch publish"},
        {"rbt_Setting", {893, 5, 91, 34}, "Modify the result you will publish"},
        {"rbt_Undo", {57, 6, 39, 16}, "Undo"},
        {"rbt_Redo", {95, 6, 35, 16}, "Redo"},
        {"rbt_Min", {0, 0, 33, 26}, "Minimize"},
        {"rbt_Max", {33, 0, 32, 26}, "Maximize"},
        {"rbt_Close", {65, 0, 37, 26}, "Close"},
        {"rbt_start_add", {112, 72, 32, 32}, "Open"},
    };
    for (const Place &p : places) {
        auto *button = control<BitmapButton>(p.name);
        ASSERT_NE(button, nullptr) << p.name;
        EXPECT_EQ(button->geometry(), p.geometry) << p.name;
        EXPECT_EQ(button->toolTip(), p.hint) << p.name;
        // Each button must have its up bitmap loaded; without it the button would draw nothing.
        EXPECT_FALSE(button->upBitmap().isNull()) << p.name;
    }
    const struct
    {
        const char *name;
        int height;
    } heights[] = {{"pnl_Top", 98},   {"pnl_Title", 28},  {"pnl_Menu", 25},
                   {"pnl_Tools", 45}, {"pnl_bottom", 18}, {"pnl_View", 143}};
    for (const auto &h : heights)
        EXPECT_EQ(control(h.name)->height(), h.height) << h.name;
    EXPECT_EQ(control("pnl_LTitle")->width(), 153);
    EXPECT_EQ(control("pnl_Control")->width(), 102);
    EXPECT_EQ(control("pnl_start")->size(), QSize(490, 307));
    // Where the other windows' controls go.
    for (const char *name : {"pnl_Left", "pnl_Right", "pnl_RTop", "pnl_RBottom", "pnl_swf_left", "pnl_swf_right",
                             "pnl_swf_c_left", "pnl_swf_c_right", "pnl_swf_display", "pnl_display", "pnl_design"})
        EXPECT_NE(control(name), nullptr) << name;
    EXPECT_EQ(control("img_bodyleft")->width(), 2);
    EXPECT_EQ(control("img_bodyright")->width(), 2);
    // The side panels start collapsed to zero width in the start view.
    EXPECT_EQ(control("pnl_Left")->width(), 0);
    EXPECT_EQ(control("pnl_Right")->width(), 0);
    // The main stacked widget holds three pages.
    EXPECT_EQ(control<QStackedWidget>("rpc_main")->count(), 3);
}

// The strip is dressed as the main window wants it, not in the control's own defaults.
TEST_F(MainFormTest, PageStripWearsTheMainWindowsColoursAndTiming)
{
    // The strip is found by object name, and its values are read through Qt's property system, so
    // the names must match the declared properties exactly, including the case of Thumbheight.
    auto *strip = control<TBookViewer>("bkvw1");
    ASSERT_NE(strip, nullptr);
    // One red is used for selection, caret and page frame.
    const QColor markRed(217, 1, 0);
    const struct
    {
        const char *property;
        QVariant value;
    } values[] = {
        {"SelectColor", markRed},
        {"CaretColor", markRed},
        {"PlaneFrameColor", markRed},
        {"PageBgColor", QColor(219, 219, 219)},
        {"TextBgColor", QColor(Qt::white)},
        {"CaretHeight", 109},
        {"AutoScrollInterval", 50},
        {"Thumbheight", 111},
        {"ThumbWidth", 78},
        {"ThumbOffset", 2},
        {"DrawBoxOffset", 28},
        {"MultiSelect", true},
    };
    for (const auto &v : values)
        EXPECT_EQ(strip->property(v.property), v.value) << v.property;
}

TEST_F(MainFormTest, MenusListTheirCommands)
{
    // Lists a menu's items in order, with separators as "-" and other items by their text, '&'
    // mnemonic markers included.
    const auto captions = [this](const char *name) {
        QStringList list;
        for (QAction *item : control<QMenu>(name)->actions())
            list << (item->isSeparator() ? QStringLiteral("-") : item->text());
        return list;
    };
    EXPECT_EQ(captions("pm_Start"),
              (QStringList{"&New", "&Open", "Save &As", "Close", "-", "&Publish", "&Batch Publish", "-", "Exit"}));
    EXPECT_EQ(captions("mm_File"), (QStringList{"New", "-", "Open", "Save", "Save &As...", "-", "Exit"}));
    EXPECT_EQ(captions("mm_Insert"), (QStringList{"Import Files", "Music"}));
    EXPECT_EQ(captions("mm_View"), (QStringList{"Elements", "Properties", "Layout", "-", "Design", "Preview", "Publish",
                                                "-", "Batch Convert", "-", "Show Start Page"}));
    EXPECT_EQ(captions("mm_Option"), (QStringList{"Options"}));
    EXPECT_EQ(captions("mm_Help"), (QStringList{"Help", "-", "Update", "-", "About"}));
    // Only the file toolbar shows; the edit toolbar stays hidden.
    EXPECT_FALSE(control("tb_Edit")->isVisible());
    EXPECT_TRUE(control("tb_File")->isVisible());
}

TEST_F(MainFormTest, ProjectActionsFollowTheProjectWhileToolAndUndoCommandsStayDisabled)
{
    // These commands are enabled exactly while a project is open.
    const char *projectCommands[] = {"ActionSave",    "ActionSaveAs",  "ActionCloseProject",
                                     "ActionSetting", "ActionSound",   "ActionPublish",
                                     "ActionImport",  "ActionPreview", "ActionDesign"};
    // The tool windows belong to the design view; the undo history records nothing.
    const char *commandsToCome[] = {"ActionPaint", "ActionProp", "ActionLayer", "ActionUndo", "ActionRedo"};
    // These stay enabled with no project open.
    const char *always[] = {"ActionNew",   "ActionOpenProject", "ActionExit",         "ActionHelp",
                            "ActionAbout", "ActionShowStart",   "ActionBatchConvert", "ActionUpdate"};
    for (const char *name : projectCommands)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char *name : commandsToCome)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // ActionSave is enabled while rbt_Save is not: the button follows the modified state, the
    // action only follows whether a project is open.
    EXPECT_FALSE(control("rbt_Save")->isEnabled()); // nothing to save yet
    EXPECT_TRUE(control("rbt_Setting")->isEnabled());
    EXPECT_TRUE(control("rbt_start_add")->isEnabled());

    addPage();
    EXPECT_TRUE(control("rbt_Save")->isEnabled());

    // Queued because addPage left the project modified, so Close asks ModifiedQuestion; No drops
    // the change.
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionCloseProject")->trigger();
    ASSERT_EQ(form->Project(), nullptr);
    for (const char *name : projectCommands)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    for (const char *name : always)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(control("rbt_Save")->isEnabled());
    EXPECT_FALSE(control("rbt_Add")->isEnabled());
    // Without a project the save commands do nothing (no dialog comes up).
    EXPECT_FALSE(form->ProjectSession()->ActionSaveAsExecute());
    EXPECT_FALSE(form->ProjectSession()->ActionSaveExecute());

    // The settings button also needs a project.
    EXPECT_FALSE(control("rbt_Setting")->isEnabled());

    // New needs no answer here, since there is no project to ask about.
    action("ActionNew")->trigger();
    for (const char *name : projectCommands)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char *name : commandsToCome)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(control("rbt_Add")->isEnabled());
}

TEST_F(MainFormTest, NewAsksAboutChangesAndStartsAnEmptyProject)
{
    addPage();
    const TMBook *old = form->Book();
    dialogs.buttons.enqueue(QMessageBox::No);
    // The click asks because of the added page; the queued No discards it, and the new project has
    // no pages and no file.
    QTest::mouseClick(control("rbt_New"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{ModifiedQuestion});
    ASSERT_NE(form->Book(), nullptr);
    EXPECT_EQ(pageCount(), 0);
    EXPECT_TRUE(form->IsSaved());
    EXPECT_TRUE(form->Project()->ProjectFile().isEmpty());
    Q_UNUSED(old);
    // An unchanged project closes without a question.
    dialogs.messages.clear();
    // Triggered on the fresh, unchanged project.
    action("ActionNew")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainFormTest, SaveOfANeverSavedProjectAsksForAFileThenSavesThereWithoutAsking)
{
    addPage();
    const QString file = path("first.tovex");
    // The dialog answers without an extension; the saved file is first.tovex.
    dialogs.fileNames.enqueue(path("first")); // the extension is added
    QTest::mouseClick(control("rbt_Save"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{SavedText});
    EXPECT_TRUE(QFileInfo::exists(file));
    // The project now belongs to the extended name, and the title label shows the file name only.
    EXPECT_EQ(form->Project()->ProjectFile(), file);
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "first.tovex");
    EXPECT_TRUE(form->IsSaved());

    addPage();
    // Contents before the second save, so the check below proves the file was rewritten.
    const QByteArray before = readFileBytes(file);
    action("ActionSave")->trigger(); // no file dialog this time
    // The bytes differ because the second page was written into the same file.
    EXPECT_NE(readFileBytes(file), before);
    EXPECT_TRUE(form->IsSaved());
}

TEST_F(MainFormTest, FileDialogsStartInTheDocumentsFolderWhileTheConfigurationNamesNone)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The Documents folder is created so the dialogs have an existing start folder to report.
    ASSERT_TRUE(QDir().mkpath(documents));
    // An empty OpenPath means the configuration names no folder.
    SetConfigValue(QStringLiteral("OpenPath"), QString());
    // An empty list cancels the import dialog, and the empty names below cancel Open and Save, so
    // none of them changes the project.
    dialogs.fileLists.enqueue({});
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    dialogs.fileNames.enqueue(QString());
    QTest::mouseClick(control("rbt_Open"), Qt::LeftButton);
    // Added because rbt_Save is disabled on an unchanged project and the click would not reach the
    // save dialog.
    addPage();
    dialogs.fileNames.enqueue(QString());
    QTest::mouseClick(control("rbt_Save"), Qt::LeftButton);
    // One start folder per dialog, in the order import, open, save.
    EXPECT_EQ(dialogs.startFolders, QStringList({documents, documents, documents}));

    // A folder the configuration names is where they start.
    SetConfigValue(QStringLiteral("OpenPath"), dir.path());
    dialogs.startFolders.clear();
    // Only the import dialog is checked against the configured folder.
    dialogs.fileLists.enqueue({});
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    EXPECT_EQ(dialogs.startFolders, QStringList{dir.path()});
}

TEST_F(MainFormTest, SaveCancelledInTheDialogLeavesTheProjectModified)
{
    addPage();
    // An empty name cancels the dialog: the save reports false, shows no message and gives the
    // project no file.
    dialogs.fileNames.enqueue(QString());
    EXPECT_FALSE(form->ProjectSession()->ActionSaveExecute());
    EXPECT_FALSE(form->IsSaved());
    EXPECT_TRUE(form->Project()->ProjectFile().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainFormTest, SaveAsOverAnExistingFileAsksFirst)
{
    addPage();
    const QString file = path("existing.tovex");
    // Contents the project must not overwrite without leave.
    writeFileBytes(file, "someone else's file");

    dialogs.fileNames.enqueue(file);
    // No answers the replace question, whose text is looked up through the language texts so the
    // check follows the loaded translation.
    dialogs.buttons.enqueue(QMessageBox::No);
    EXPECT_FALSE(form->ProjectSession()->ActionSaveAsExecute());
    EXPECT_EQ(dialogs.messages, QStringList{GetLangText(QStringLiteral("LANG_REPLACE"))});
    // After No the foreign file is untouched and the project still has no file.
    EXPECT_EQ(readFileBytes(file), "someone else's file");
    EXPECT_TRUE(form->Project()->ProjectFile().isEmpty());
    EXPECT_FALSE(form->IsSaved());

    dialogs.messages.clear();
    dialogs.fileNames.enqueue(file);
    // Yes to the replace question: the question and then the success message are recorded.
    dialogs.buttons.enqueue(QMessageBox::Yes);
    EXPECT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    EXPECT_EQ(dialogs.messages, (QStringList{GetLangText(QStringLiteral("LANG_REPLACE")), SavedText}));
    // The saved project is a ZIP archive, whose data begins with "PK".
    EXPECT_TRUE(readFileBytes(file).startsWith("PK"));
    EXPECT_EQ(form->Project()->ProjectFile(), file);
}

TEST_F(MainFormTest, FailedSaveSaysSoAndKeepsTheOldFile)
{
    // Skipped where this process can write regardless of file permissions, since the failure could
    // not then be produced.
    if (!permissionsApply())
        GTEST_SKIP() << "file permissions do not apply to this process";
    QDir().mkpath(path("locked"));
    const QString file = path("locked/book.tovex");
    writeFileBytes(file, "the old project");
    // The owner loses write permission on the folder that holds the old project.
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);

    addPage();
    dialogs.fileNames.enqueue(file);
    dialogs.buttons.enqueue(QMessageBox::Yes);
    EXPECT_FALSE(form->ProjectSession()->ActionSaveAsExecute());
    // Write permission comes back straight after the save, before any ASSERT can return, so the
    // temporary folder can still be deleted afterwards.
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The replace question and then the error message, with no success message between them.
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_FALSE(dialogs.messages.contains(SavedText));
    EXPECT_TRUE(dialogs.messages[1].startsWith(QStringLiteral("The project could not be saved")))
        << dialogs.messages[1].toStdString();
    // A failed save leaves the old project's bytes and the window title as they were.
    EXPECT_EQ(readFileBytes(file), "the old project");
    EXPECT_FALSE(form->IsSaved());
    // The project did not take the file it could not write.
    EXPECT_TRUE(form->Project()->ProjectFile().isEmpty());
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "Tovex");
}

struct CloseCase
{
    // Label printed with every failing expectation of the case.
    const char *name;
    // The answer to ModifiedQuestion.
    QMessageBox::StandardButton answer;
    QString saveAsFile; // the save-as dialog's answer after Yes ("" cancels it)
    // Whether no project is open afterwards.
    bool closed;
    // Whether the save-as file exists afterwards.
    bool fileWritten;
};

// Close, New, Open and Exit share the modified check; each answer, driven through the start menu's "Close".
TEST_F(MainFormTest, CloseWithEachAnswer)
{
    // Traced: the last case answers Yes and then cancels the save dialog, so the save fails and
    // the close stops, leaving the modified project with its one page.
    const CloseCase cases[] = {
        {"Yes saves, then closes", QMessageBox::Yes, QStringLiteral("yes.tovex"), true, true},
        {"No closes without saving", QMessageBox::No, QString(), true, false},
        {"Cancel keeps the project", QMessageBox::Cancel, QString(), false, false},
        {"Yes with the save-as dialog cancelled keeps the project", QMessageBox::Yes, QString(), false, false},
    };
    // The Close item is found by its caption in the start menu; if several matched, the last one
    // would be used.
    QAction *close = nullptr;
    for (QAction *item : control<QMenu>("pm_Start")->actions())
        if (item->text() == QLatin1String("Close"))
            close = item;
    ASSERT_NE(close, nullptr);

    for (const CloseCase &c : cases) {
        // After a case that closed the project, New opens one; it asks nothing because nothing is
        // modified.
        if (!form->Project())
            action("ActionNew")->trigger();
        addPage();
        TMBook *book = form->Book();
        dialogs.messages.clear();
        dialogs.buttons.enqueue(c.answer);
        // A relative name becomes a path in the temporary folder; an empty name stays empty so the
        // save dialog is cancelled.
        const QString file = c.saveAsFile.isEmpty() ? QString() : path(c.saveAsFile.toLatin1().constData());
        // A file name is queued only for Yes, since only then does the save dialog come up.
        if (c.answer == QMessageBox::Yes)
            dialogs.fileNames.enqueue(file);
        close->trigger();
        // value(0) gives an empty string when no message came, so a missing question fails the
        // check instead of reading past the list.
        EXPECT_EQ(dialogs.messages.value(0), ModifiedQuestion) << c.name;
        EXPECT_EQ(form->Project() == nullptr, c.closed) << c.name;
        EXPECT_EQ(!file.isEmpty() && QFileInfo::exists(file), c.fileWritten) << c.name;
        if (!c.closed) {
            EXPECT_EQ(form->Book(), book) << c.name;
            EXPECT_EQ(pageCount(), 1) << c.name;
            EXPECT_FALSE(form->IsSaved()) << c.name;
            // A kept project keeps its work folder.
            EXPECT_TRUE(QFileInfo::exists(GetWorkRoot(true))) << c.name;
            // Leave it unchanged for the next case.
            dialogs.buttons.enqueue(QMessageBox::No);
            // The extra page keeps the project modified, so this close consumes the No queued just
            // above.
            action("ActionCloseProject")->trigger();
        } else {
            // Closing deletes the work folder and returns to the page view.
            EXPECT_FALSE(QFileInfo::exists(GetWorkRoot(true))) << c.name;
            EXPECT_EQ(form->View(), TMainForm::PageView) << c.name;
        }
        // Each queued answer was consumed, so none carries over into the next case.
        EXPECT_TRUE(dialogs.buttons.isEmpty()) << c.name;
        EXPECT_TRUE(dialogs.fileNames.isEmpty()) << c.name;
    }
}

TEST_F(MainFormTest, NewAndExitStopWhenTheSaveIsCancelled)
{
    addPage();
    TMBook *book = form->Book();
    // Yes and then a cancelled save dialog: New stops and the same book stays open.
    dialogs.buttons.enqueue(QMessageBox::Yes);
    dialogs.fileNames.enqueue(QString());
    action("ActionNew")->trigger();
    EXPECT_EQ(form->Book(), book);
    EXPECT_EQ(pageCount(), 1);

    dialogs.buttons.enqueue(QMessageBox::Yes);
    dialogs.fileNames.enqueue(QString());
    // Exit stops the same way, and the window stays shown.
    action("ActionExit")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Book(), book);
}

TEST_F(MainFormTest, ExitWithCancelKeepsTheWindowAndTheProject)
{
    addPage();
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    action("ActionExit")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(pageCount(), 1);

    // Closing the window itself asks the same.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    // close() returns false because the window refused to close after the Cancel answer.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    // No closes it; the closed signal tells the program to end.
    bool closed = false;
    // Connected only now, so the flag reflects the final exit and not the two cancelled attempts.
    QObject::connect(form.get(), &TMainForm::closed, [&] { closed = true; });
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionExit")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(closed);
    EXPECT_EQ(form->Project(), nullptr);
    // Three questions: two answered Cancel and the last answered No. Exit's own window close does
    // not ask again.
    EXPECT_EQ(dialogs.messages.count(ModifiedQuestion), 3); // no second question after Exit
}

TEST_F(MainFormTest, OpenCancelledInItsDialogKeepsTheOpenProject)
{
    addPage();
    TMBook *book = form->Book();
    // An empty name cancels the open dialog before anything is closed.
    dialogs.fileNames.enqueue(QString());
    QTest::mouseClick(control("rbt_Open"), Qt::LeftButton);
    // No question about the changes: nothing was to be closed.
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(form->Book(), book);
    EXPECT_FALSE(form->IsSaved());
    // Save As stays enabled because the modified project is still open.
    EXPECT_TRUE(action("ActionSaveAs")->isEnabled());
}

TEST_F(MainFormTest, DamagedFileNeverBecomesTheProjectsFileAndTheOpenProjectStays)
{
    addPage();
    TMBook *book = form->Book();
    const QString file = path("damaged.tovex");
    // The file begins like a ZIP archive but is not one, so opening it fails.
    writeFileBytes(file, "PK\x03\x04 not really an archive");
    dialogs.fileNames.enqueue(file);
    // No lets the modified project go, yet the failed open still leaves it in place: the project
    // is replaced only once loading has succeeded.
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionOpenProject")->trigger();

    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0], ModifiedQuestion);
    EXPECT_TRUE(dialogs.messages[1].startsWith(QStringLiteral("The project could not be opened")))
        << dialogs.messages[1].toStdString();
    EXPECT_EQ(form->Book(), book);
    EXPECT_EQ(pageCount(), 1);
    // The damaged file never becomes the project's file, and the title keeps its default.
    EXPECT_EQ(form->Project()->ProjectFile(), QString());
    EXPECT_FALSE(form->IsSaved());
    EXPECT_TRUE(action("ActionSave")->isEnabled());
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "Tovex");
    // A failed open leaves the chosen file's bytes as they were.
    EXPECT_EQ(readFileBytes(file), QByteArray("PK\x03\x04 not really an archive"));
}

// Presses the progress dialog's Cancel as soon as the dialog hears from its worker, which is before
// the worker can have put an opened project in place.
class CancelOnFirstReport : public QObject
{
public:
    // The filter is set on the application, so it sees events for every object, including a
    // progress dialog made later. The destructor removes it when the test's local goes out of
    // scope.
    CancelOnFirstReport() { qApp->installEventFilter(this); }
    ~CancelOnFirstReport() override { qApp->removeEventFilter(this); }
    // Set on the first cancel only, so later progress reports pass untouched; the test checks it
    // to prove a cancel happened.
    bool clicked = false;

protected:
    // The cast and the message lookup give null for other objects and events, so only a
    // CM_PROGRESS_START message to a TProcessForm acts. Returning false still delivers the event
    // to the dialog.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const TWindowMessageEvent *message = TWindowMessageEvent::from(event);
        auto *dialog = qobject_cast<TProcessForm *>(watched);
        if (!clicked && dialog && message && message->message() == CM_PROGRESS_START) {
            clicked = true;
            // The dialog's cancel button is clicked while its event is being dispatched.
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("rbt_cancel")), Qt::LeftButton);
        }
        return false;
    }
};

TEST_F(MainFormTest, CancelWhileOpeningAnotherProjectKeepsTheOpenOneAsItWas)
{
    // The other project holds one page and a table-of-contents entry.
    const QString other = makeProjectFile();
    action("ActionNew")->trigger();
    addPage();
    addPage();
    // first.tovex is saved with two pages; the third page below stays unsaved.
    saveAs(path("first.tovex"));
    addPage();
    TMBook *book = form->Book();
    // File names and bytes of the work folder, so the check after the cancel can prove nothing in
    // it changed.
    const QMap<QString, QByteArray> workBefore = folderContents(GetWorkRoot(true));
    ASSERT_FALSE(workBefore.isEmpty());
    // Strip item count before the attempt; the strip must keep it.
    const int stripBefore = form->PageStrip()->Items().Count();

    CancelOnFirstReport canceller;
    dialogs.fileNames.enqueue(other);
    // No lets the modified project go, so opening starts, and the canceller stops it at its first
    // progress report.
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionOpenProject")->trigger();

    EXPECT_TRUE(canceller.clicked);
    EXPECT_EQ(dialogs.messages, QStringList{ModifiedQuestion}) << "a cancel is no error to show";
    EXPECT_EQ(form->Book(), book);
    EXPECT_EQ(pageCount(), 3);
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "first.tovex");
    EXPECT_EQ(form->Project()->ProjectFile(), path("first.tovex"));
    // The work folder is byte-for-byte as before, and the project stays modified with the three
    // pages and first.tovex as its file.
    EXPECT_EQ(folderContents(GetWorkRoot(true)), workBefore);
    EXPECT_FALSE(form->IsSaved());
    EXPECT_TRUE(action("ActionSave")->isEnabled());
    EXPECT_TRUE(action("ActionImport")->isEnabled());
    EXPECT_TRUE(control("rbt_Save")->isEnabled());
    EXPECT_EQ(form->PageStrip()->Items().Count(), stripBefore);
}

// A project file without the work folder's other files (and so without a table of contents) opens
// whole: the window switches to it completely and its table of contents can be worked on.
TEST_F(MainFormTest, AProjectWithoutItsOtherFilesOpensWhole)
{
    const QString saved = makeProjectFile();
    const QString content = path("content");
    // The saved project is unpacked, files/res/other is deleted, and the rest is packed again as
    // stripped.tovex.
    ASSERT_TRUE(UnzipToFolder(saved, content));
    ASSERT_TRUE(QDir(content + QStringLiteral("/files/res/other")).removeRecursively());
    const QString stripped = path("stripped.tovex");
    ASSERT_TRUE(ZipFolder(content, stripped, 9));
    // New asks nothing, since the project was saved by makeProjectFile.
    action("ActionNew")->trigger();

    dialogs.fileNames.enqueue(stripped);
    action("ActionOpenProject")->trigger();
    // Any shown message is printed on failure.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(pageCount(), 1);
    EXPECT_EQ(form->Project()->ProjectFile(), stripped);
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "stripped.tovex");
    EXPECT_TRUE(form->IsSaved());
    ASSERT_NE(form->ProjectSession()->Toc(), nullptr);
    EXPECT_EQ(form->ProjectSession()->Toc()->FileName, GetTocFile(true));
    // Uses the session's table-of-contents keeper on the opened project, whose file was made at
    // the work folder's usual place.
    form->ProjectSession()->Toc()->SwapPages(1, 2);
}

TEST_F(MainFormTest, OpenKeepsPagesAndTableOfContentsAndResetsTheImportState)
{
    const QString file = makeProjectFile();
    // No question: the project is unchanged since its save.
    action("ActionNew")->trigger();
    ASSERT_EQ(pageCount(), 0);
    // Import state set on the empty project; the open below must clear it.
    form->ProjectSession()->SetQuickImport(QStringLiteral("long.pdf"), 30);

    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(pageCount(), 1);
    EXPECT_EQ(form->Project()->ProjectFile(), file);
    EXPECT_EQ(control<QLabel>("lb_Title")->text(), "book.tovex");
    EXPECT_TRUE(form->IsSaved());
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
    // Opening clears both the partial-import flag and the document page count.
    EXPECT_EQ(form->ProjectSession()->DocumentPageCount(), 0);
    EXPECT_TRUE(action("ActionSave")->isEnabled());
    // The table of contents of the file is kept and its keeper works on it.
    ASSERT_NE(form->ProjectSession()->Toc(), nullptr);
    EXPECT_EQ(form->ProjectSession()->Toc()->FileName, GetTocFile(true));
    EXPECT_TRUE(readFileBytes(GetTocFile(true)).contains("Chapter One"));

    // Save after opening writes to the opened file.
    addPage();
    action("ActionSave")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{SavedText});
    dialogs.messages.clear();
    // New asks nothing after the save; reopening the file then shows the page added since.
    action("ActionNew")->trigger();
    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    EXPECT_EQ(pageCount(), 2);
}

TEST_F(MainFormTest, OpenAsksAboutChangesAfterTheFileIsChosen)
{
    const QString file = makeProjectFile();
    // The open project now has two pages and is modified, while the file holds one.
    addPage();
    dialogs.fileNames.enqueue(file);
    // Cancel, answered after the file was chosen, keeps the modified project.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    action("ActionOpenProject")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{ModifiedQuestion});
    EXPECT_EQ(pageCount(), 2); // still the modified project

    dialogs.messages.clear();
    dialogs.fileNames.enqueue(file);
    // No lets it go, and the file opens with its single page.
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionOpenProject")->trigger();
    EXPECT_EQ(pageCount(), 1);
}

// The question about changes comes while the open project still shows; only an answer that lets it go
// leaves the design view.
TEST_F(MainFormTest, OpenAsksAboutChangesBeforeLeavingTheDesignView)
{
    const QString file = makeProjectFile();
    addPage();
    form->SetView(TMainForm::PageDesign);
    QList<int> viewsAtTheQuestion;
    // Runs at each recorded message and notes which view showed at that moment.
    dialogs.onMessage = [this, &viewsAtTheQuestion](const QString &) { viewsAtTheQuestion << form->View(); };

    dialogs.fileNames.enqueue(file);
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    action("ActionOpenProject")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{ModifiedQuestion});
    EXPECT_EQ(form->View(), TMainForm::PageDesign) << "cancelled: the project still shows";
    EXPECT_EQ(pageCount(), 2);

    dialogs.fileNames.enqueue(file);
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionOpenProject")->trigger();
    // Both questions, the one answered Cancel and the one answered No, came while the design view
    // still showed.
    EXPECT_EQ(viewsAtTheQuestion, QList<int>({TMainForm::PageDesign, TMainForm::PageDesign}));
    EXPECT_EQ(pageCount(), 1);
    EXPECT_EQ(form->View(), TMainForm::PageDesign) << "the opened project shows in the design view";
    // The hook is cleared so it does not run for messages in later code.
    dialogs.onMessage = nullptr;
}

TEST_F(MainFormTest, ImportStateResetsOnClose)
{
    // Import state on the new project; closing must reset it. No answer is queued for the close.
    form->ProjectSession()->SetQuickImport(QStringLiteral("long.pdf"), 30);
    action("ActionCloseProject")->trigger();
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
    EXPECT_EQ(form->ProjectSession()->DocumentPageCount(), 0);
}

TEST_F(MainFormTest, AcceptedSettingsMarkTheProjectModified)
{
    ASSERT_TRUE(form->IsSaved());
    // Called directly, the way an accepted settings dialog reports back.
    form->ProjectSession()->SettingsAccepted();
    EXPECT_FALSE(form->IsSaved());
    EXPECT_TRUE(control("rbt_Save")->isEnabled());
    // Cancel to the question keeps the project that the settings made modified.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    action("ActionNew")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{ModifiedQuestion});
    EXPECT_NE(form->Project(), nullptr);
}

TEST_F(MainFormTest, SettingButtonShowsTheDialogWhoseOkMarksTheProjectModified)
{
    ASSERT_TRUE(form->IsSaved());
    // The zero-delay timer fires when the event loop next runs, which is inside the dialog the
    // click opens; Cancel there leaves the project saved.
    QTimer::singleShot(0, [] { SettingForm()->rbt_cancel->click(); });
    QTest::mouseClick(control("rbt_Setting"), Qt::LeftButton);
    EXPECT_TRUE(form->IsSaved());

    QTimer::singleShot(0, [] {
        // Ticks the hardpage box and presses OK: the project takes the value and becomes modified.
        SettingForm()->rcb_hardpage->setChecked(true);
        SettingForm()->rbt_ok->click();
    });
    QTest::mouseClick(control("rbt_Setting"), Qt::LeftButton);
    EXPECT_FALSE(form->IsSaved());
    EXPECT_TRUE(form->Project()->hardpage);
    EXPECT_TRUE(HasAcceptedSettings());

    // The next project starts without the values accepted for this one.
    dialogs.buttons.enqueue(QMessageBox::No);
    action("ActionNew")->trigger();
    EXPECT_FALSE(HasAcceptedSettings());
    EXPECT_FALSE(form->Project()->hardpage);
}

TEST_F(MainFormTest, MusicButtonShowsTheMusicDialogWhoseListEndsWithTheProject)
{
    // Cancels the music dialog the click opened; ASSERT only returns from the lambda.
    QTimer::singleShot(0, [this] {
        auto *music = form->findChild<TMusicForm *>();
        ASSERT_NE(music, nullptr);
        music->rbt_cancelClick();
    });
    QTest::mouseClick(control("rbt_music"), Qt::LeftButton);
    EXPECT_TRUE(form->IsSaved());
    ASSERT_NE(form->findChild<TMusicForm *>(), nullptr);
    // The dialog remains a child of the window; for a project without music its records are empty.
    EXPECT_TRUE(form->findChild<TMusicForm *>()->Records().empty());
}

TEST_F(MainFormTest, WorkFolderRemovedFromOutsideIsSaidAndTheSavedProjectReopened)
{
    const QString file = makeProjectFile();
    addPage(); // a change not saved
    // The work folder is deleted behind the window's back while an unsaved change exists.
    ASSERT_TRUE(QDir(GetWorkRoot(true)).removeRecursively());
    dialogs.buttons.enqueue(QMessageBox::Yes);
    // Any project command finds the folder missing; here the music button is used.
    QTest::mouseClick(control("rbt_music"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("was removed from outside Tovex")));
    // The message names the saved file, and Yes reopens it, dropping the unsaved page.
    EXPECT_TRUE(dialogs.messages[0].contains(file));
    // The music dialog did not open on a project without its files; the saved one is back.
    EXPECT_EQ(form->findChild<TMusicForm *>(), nullptr);
    EXPECT_EQ(form->Project()->ProjectFile(), file);
    EXPECT_EQ(pageCount(), 1);
    EXPECT_TRUE(form->IsSaved());
    EXPECT_TRUE(QFileInfo(GetTocFile(true)).isFile());
}

TEST_F(MainFormTest, WorkFolderOfANeverSavedProjectRemovedFromOutsideOffersANewProject)
{
    addPage();
    ASSERT_TRUE(QDir(GetWorkRoot(true)).removeRecursively());
    // No leaves the project as it is, so the next command asks again.
    dialogs.buttons.enqueue(QMessageBox::No);
    QTest::mouseClick(control("rbt_music"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("never saved")));
    EXPECT_EQ(pageCount(), 1); // No: nothing changes, and the next command asks again
    dialogs.buttons.enqueue(QMessageBox::Yes);
    // Yes starts a new empty project with a fresh table-of-contents file.
    QTest::mouseClick(control("rbt_music"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(pageCount(), 0);
    EXPECT_TRUE(form->IsSaved());
    EXPECT_TRUE(QFileInfo(GetTocFile(true)).isFile());
}

TEST_F(MainFormTest, PublishAndBatchButtonsShowThePublishDialogInTheirModes)
{
    addPage();
    // Starts in the design view; publishing builds the book and ends in the preview view.
    form->SetView(TMainForm::PageDesign);
    for (const char *button : {"rbt_Publish", "rbt_batch"}) {
        SCOPED_TRACE(button);
        bool batch = false;
        // The callback runs when a TPublishForm shows. rcb_merge shows only in batch mode, and the
        // callback cancels the dialog.
        WhenShown<TPublishForm> publish([&batch](TPublishForm &dialog) {
            batch = dialog.rcb_merge->isVisible();
            QTest::mouseClick(dialog.rbt_cancel, Qt::LeftButton);
        });
        QTest::mouseClick(control(button), Qt::LeftButton);
        // done() tells that the dialog showed and the callback ran.
        EXPECT_TRUE(publish.done());
        EXPECT_EQ(batch, QByteArray(button) == "rbt_batch");
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    // Publishing takes the files only the preview build writes: the book was built first.
    EXPECT_EQ(form->View(), TMainForm::PagePreview);
    // Files the preview build writes, which publishing needs.
    for (const QString &file : {GetSearchFile(true), GetOtherDir(true) + QStringLiteral("toolbardata.xml")})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST_F(MainFormTest, PublishWithoutPagesAsksForAnImport)
{
    // The callback must never run: with no pages the dialog does not open.
    WhenShown<TPublishForm> publish([](TPublishForm &dialog) { dialog.rbt_cancelClick(); });
    QTest::mouseClick(control("rbt_Publish"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Please import file first.")});
    EXPECT_FALSE(publish.done());
    EXPECT_EQ(form->View(), TMainForm::PageView);
    EXPECT_TRUE(form->IsSaved());
}

TEST_F(MainFormTest, StartPageChoiceIsRemembered)
{
    auto *check = control<QCheckBox>("rcb_dialog");
    // The click lands 8 pixels from the left at mid-height, on the box part of the check box.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(Config().ShowStart);
    // The choice is written to the configuration file at once.
    EXPECT_TRUE(readFileBytes(ConfigFilePath()).contains("<ShowStart>0</ShowStart>"));

    // The next window starts without the start panel, until Show Start Page.
    form.reset();
    CreateUILanguage(UILanguageConfigFile());
    form = std::make_unique<TMainForm>();
    form->ShowMainForm();
    EXPECT_FALSE(control("pnl_start")->isVisible());
    EXPECT_TRUE(control<QCheckBox>("rcb_dialog")->isChecked());
    action("ActionShowStart")->trigger();
    EXPECT_TRUE(control("pnl_start")->isVisible());
    EXPECT_EQ(form->View(), TMainForm::PageView);
    // Unticking restores ShowStart in the configuration.
    QTest::mouseClick(control<QCheckBox>("rcb_dialog"), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(Config().ShowStart);
}

TEST_F(MainFormTest, HelpOpensOurHelpPageInTheBrowser)
{
    action("ActionHelp")->trigger();
    // The help link goes to the browser through the scripted dialogs, which record it; it is a
    // local file holding the help page.
    ASSERT_EQ(dialogs.openedUrls, QStringList{TMainForm::HelpFile()});
    EXPECT_TRUE(QFileInfo(TMainForm::HelpFile()).isFile());
    EXPECT_TRUE(readFileBytes(TMainForm::HelpFile()).contains("<title>Tovex Help</title>"));
}

TEST_F(MainFormTest, AboutShowsTheAboutBoxModally)
{
    bool shown = false;
    // The timer has the window as its context and fires inside the about box's modal loop, so the
    // box can be checked while open.
    QTimer::singleShot(0, form.get(), [&] {
        auto *about = form->findChild<TAboutForm *>();
        ASSERT_NE(about, nullptr);
        shown = about->isVisible() && about->isModal();
        // The maker's link shows only in a build that names the maker's address.
        EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("RzURLLabel1"))->isVisible(), !HomePageUrl().isEmpty());
        EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("Label1"))->isVisible(), !HomePageUrl().isEmpty());
        // Clicking the image closes the about box.
        QTest::mouseClick(about->findChild<QLabel *>(QStringLiteral("Image1")), Qt::LeftButton, {}, QPoint(50, 50));
    });
    action("ActionAbout")->trigger();
    EXPECT_TRUE(shown);
    // After closing, the about box is no longer a child of the window.
    EXPECT_EQ(form->findChild<TAboutForm *>(), nullptr);
}

TEST_F(MainFormTest, TitleBarButtonsMaximizeRestoreAndClose)
{
    // Maximize swaps rbt_Max for rbt_Normal, and rbt_Normal restores the window.
    QTest::mouseClick(control("rbt_Max"), Qt::LeftButton);
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(control("rbt_Normal")->isVisible());
    EXPECT_FALSE(control("rbt_Max")->isVisible());
    QTest::mouseClick(control("rbt_Normal"), Qt::LeftButton);
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(control("rbt_Max")->isVisible());

    addPage();
    // rbt_Close asks like Exit; Cancel keeps the window shown.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    QTest::mouseClick(control("rbt_Close"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, LaterStartBringsTheMinimizedWindowBack)
{
    QTest::mouseClick(control("rbt_Min"), Qt::LeftButton);
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    // BringToFront restores a minimized window and keeps it shown.
    form->BringToFront();
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, DestructionDeletesTheWorkFolderAndFreesWhatTheWindowOwns)
{
    ASSERT_TRUE(QFileInfo::exists(GetWorkRoot(true)));
    // Destroying the window deletes the work folder and clears the navigation template and the UI
    // language.
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(GetWorkRoot(true)));
    EXPECT_EQ(NavTemplate(), nullptr);
    EXPECT_EQ(UILanguage, nullptr);
}

// The look of the start view, kept as a picture when TOVEX_ARTIFACT_DIR names a folder.
using MainWindowLook = MainFormTest;
TEST_F(MainWindowLook, StartView)
{
    // Pending layout and paint events run first so the grab shows the finished window.
    QCoreApplication::processEvents();
    const QImage shot = form->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The title bar and the start panel's body are drawn from different pictures.
    EXPECT_NE(shot.pixelColor(400, 14), shot.pixelColor(shot.width() / 2, shot.height() / 2));
    // Pictures are saved only when the variable names a folder; otherwise only the colour check
    // runs.
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/main_window_start.png")));
        // The start menu open over the window.
        auto *menu = control<QMenu>("pm_Start");
        QTest::mouseClick(control("rbt_Start"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(menu->grab().toImage().save(QString::fromLocal8Bit(folder) +
                                                QStringLiteral("/main_window_start_menu.png")));
        // The menu is hidden so it does not stay open after the test.
        menu->hide();
    }
}

} // namespace
