// The page strip and its current page on their own: a strip in a plain widget, the project session
// whose book it shows and the design session; no main window and no page editors.
#include "app/main/page_strip_controller.h"

#include "app/base_form.h"
#include "app/flash/design_session.h"
#include "app/import_files.h"
#include "app/main/main_window_frame.h"
#include "app/main/project_session.h"
#include "app/main/startup.h"
#include "app/strip/book_viewer.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "model/book.h"
#include "scripted_dialogs.h"
#include "storage/config.h"
#include "test_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A strip in a plain 900 by 160 window, a project session and a controller that joins the strip,
// the project and the design session; changes keeps every CurrentPageChanged emission as an
// (index, spreadChanged) pair in the order it came, so tests can check what the controller
// announced and not only where it ended.
class PageStripControllerTest : public ::testing::Test
{
protected:
    // The UI language and configuration are loaded before any widget is built; the recording
    // connection is made before NewProject, so changes also holds whatever the fresh book
    // announces.
    void SetUp() override
    {
        CreateUILanguage(UILanguageConfigFile());
        LoadConfig(UserDataDir());
        window.resize(900, 160);
        auto *layout = new QVBoxLayout(&window);
        strip = new TBookViewer(&window);
        layout->addWidget(strip);
        window.show();
        project = std::make_unique<TProjectSession>(&window);
        controller = std::make_unique<TPageStripController>(strip, project.get(), &design, &window);
        QObject::connect(controller.get(), &TPageStripController::CurrentPageChanged, controller.get(),
                         [this](int index, bool spreadChanged) { changes.emplace_back(index, spreadChanged); });
        project->NewProject();
    }
    // Runs in the reverse order of SetUp: the controller is detached and freed while the project
    // it points at still exists, then the project is cleared and freed, and only then are the
    // configuration and UI language released.
    void TearDown() override
    {
        controller->Detach();
        controller.reset();
        project->ClearProject();
        project.reset();
        FreeConfig();
        UILanguage.reset();
    }

    // Imports count pictures as pages, as the import command does, and lets the strip read them.
    void importPages(int count)
    {
        // Read before the import: SelectImportedPages makes the first page current for a book that
        // was empty and the last imported page current for one that already had pages.
        const bool hadPages = project->PageCount() > 0;
        QStringList files;
        for (int i = 0; i < count; ++i) {
            QImage image(120, 160, QImage::Format_RGB32);
            // Hues step by 53 degrees so neighbouring pages differ: page 0 gets hue 0, page 1 hue
            // 53, page 7 wraps to 371 % 360 = 11.
            image.fill(QColor::fromHsv((i * 53) % 360, 90, 230));
            // The name carries the page count before this import, so a second call into a
            // three-page book writes p3-0.png and p3-1.png beside p0-0.png to p0-2.png instead of
            // over them.
            files << dir.filePath(QStringLiteral("p%1-%2.png").arg(project->PageCount()).arg(i));
            // A fatal failure here returns from this helper only; the calling test goes on.
            ASSERT_TRUE(image.save(files.last()));
        }
        ASSERT_EQ(project->ImportFiles(files), ImportDone);
        controller->SelectImportedPages(hadPages);
        QCoreApplication::processEvents();
    }
    TMPage *page(int index) const { return project->Book()->Page(index); }
    // Page pointers in book order; tests compare them before and after deletes and moves to prove
    // which pages went where, not only how many are left.
    std::vector<TMPage *> pages() const
    {
        std::vector<TMPage *> list;
        for (int i = 0; i < project->PageCount(); ++i)
            list.push_back(page(i));
        return list;
    }
    // Sets the mark of every strip item: exactly the listed indexes end up selected and all others
    // are cleared, so mark({}) clears the whole strip.
    void mark(std::initializer_list<int> indexes)
    {
        for (int i = 0; i < strip->Items().Count(); ++i)
            strip->Items()[i]->SetSelected(std::find(indexes.begin(), indexes.end(), i) != indexes.end());
    }

    // Holds the pictures each import writes; QTemporaryDir removes it with the fixture.
    QTemporaryDir dir;
    // Scripted message boxes: tests queue the buttons to answer with and read back the messages
    // shown.
    ScriptedDialogs dialogs;
    QWidget window;
    // A child of window, which frees it; the fixture keeps only a plain pointer.
    TBookViewer *strip = nullptr;
    TDesignSession design;
    std::unique_ptr<TProjectSession> project;
    std::unique_ptr<TPageStripController> controller;
    std::vector<std::pair<int, bool>> changes;
};

TEST_F(PageStripControllerTest, ImportedPagesGetItemsInBookOrderAndTheFirstIsCurrent)
{
    importPages(3);
    ASSERT_EQ(strip->Items().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->Items()[i]->Index(), i);
        EXPECT_FALSE(strip->Items()[i]->Thumbnail().isNull()) << i;
    }
    EXPECT_EQ(strip->ItemIndex(), 0);
    EXPECT_EQ(controller->CurrentPage(), 0);
    // Pages added change the project.
    EXPECT_FALSE(project->IsSaved());

    // Into a book with pages, the last page imported becomes current.
    importPages(2);
    ASSERT_EQ(strip->Items().Count(), 5);
    EXPECT_EQ(strip->ItemIndex(), 4);
    EXPECT_EQ(controller->CurrentPage(), 4);
    // Only the new current item is marked, not all five.
    EXPECT_EQ(strip->SelCount(), 1);
}

TEST_F(PageStripControllerTest, ChoosingAPageTellsWhetherTheSpreadChanged)
{
    importPages(6);
    changes.clear();
    // Page 0 stands alone, then 1 and 2, 3 and 4, 5 on its own.
    const std::pair<int, bool> steps[] = {{1, true},  {2, false}, {1, false}, {4, true},
                                          {3, false}, {5, true},  {0, true}};
    // Each pair is (page chosen, whether the spread changed): 0 to 1 enters spread 1–2, 2 and back
    // to 1 stay in it, 4 enters 3–4, 3 stays, and 5 and 0 each stand alone.
    for (const auto &[index, spreadChanged] : steps) {
        // Clears every mark so none left from the previous step is present when the next item is
        // chosen.
        mark({});
        strip->SetItemIndex(index);
        ASSERT_FALSE(changes.empty()) << index;
        EXPECT_EQ(changes.back(), std::make_pair(index, spreadChanged)) << index;
        EXPECT_EQ(controller->CurrentPage(), index);
    }
}

TEST_F(PageStripControllerTest, APagePressedInAnEditorBecomesCurrentAndTheStripFollows)
{
    importPages(5);
    changes.clear();
    // True because the strip had to move; exactly one announcement follows.
    EXPECT_TRUE(controller->ChoosePage(3));
    EXPECT_EQ(controller->CurrentPage(), 3);
    EXPECT_EQ(strip->ItemIndex(), 3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, 3);
    // The strip shows that page already: nothing more to select.
    EXPECT_FALSE(controller->ChoosePage(3));
    EXPECT_FALSE(controller->SelectCurrentPage());
    // Neither call announced anything: the count stays at the one from the first choice.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PageStripControllerTest, ItemsChosenWhileAnImportRunsChangeNoPage)
{
    importPages(2);
    changes.clear();
    int chosenDuringImport = -1;
    // Runs for each page the second import adds but acts once, when item 1 exists and
    // chosenDuringImport is still -1; it chooses item 1 and records the controller's current page,
    // which must still be 0, the page current before the import.
    QObject::connect(project.get(), &TProjectSession::PageAdded, controller.get(), [&] {
        if (chosenDuringImport == -1 && strip->Items().Count() > 1) {
            mark({});
            strip->SetItemIndex(1);
            chosenDuringImport = controller->CurrentPage();
        }
    });
    importPages(2);
    EXPECT_EQ(chosenDuringImport, 0);
    // After the import the strip follows choices again: the last page imported is current.
    EXPECT_EQ(controller->CurrentPage(), 3);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().first, 3);
}

TEST_F(PageStripControllerTest, PagesAFailedImportTookOutAgainLeaveNoItems)
{
    importPages(2);
    // The files of the two pages that must remain, to check the right items are dropped.
    const QString first = strip->Items()[0]->FileName;
    const QString second = strip->Items()[1]->FileName;
    importPages(2);
    ASSERT_EQ(strip->Items().Count(), 4);
    ASSERT_EQ(strip->ItemIndex(), 3);
    // A document import that fails takes the pages it added out of the book before it ends.
    emit project->ImportStarted();
    project->Book()->EnsureFirstChapter().Pages.DeletePages({2, 3});
    emit project->ImportFinished();
    ASSERT_EQ(strip->Items().Count(), 2);
    EXPECT_EQ(strip->Items()[0]->FileName, first);
    EXPECT_EQ(strip->Items()[1]->FileName, second);
    // Item 3 was current and is gone; the strip settles on item 1, the last one left.
    EXPECT_EQ(strip->ItemIndex(), 1);
}

TEST_F(PageStripControllerTest, ABookLetGoOfEmptiesTheStripAndPageZeroIsCurrent)
{
    importPages(4);
    strip->SetItemIndex(3);
    ASSERT_EQ(controller->CurrentPage(), 3);
    // The current page is opened in the design session so the test can see the session let go of
    // it when the book goes.
    design.OpenPage(&page(3)->elem, nullptr);
    dialogs.buttons.enqueue(QMessageBox::No);
    project->ActionNewExecute();
    EXPECT_EQ(strip->Items().Count(), 0);
    EXPECT_EQ(controller->CurrentPage(), 0);
    EXPECT_EQ(design.Elements(), nullptr);
}

TEST_F(PageStripControllerTest, DeletingMarkedPagesTakesThemOutOfBookAndStrip)
{
    importPages(5);
    strip->SetItemIndex(4);
    const std::vector<TMPage *> before = pages();
    // Starts true so the first check proves the signal itself set it to false.
    bool spreadLostAPage = true;
    int deletions = 0;
    QObject::connect(controller.get(), &TPageStripController::PagesDeleted, controller.get(), [&](bool changed) {
        ++deletions;
        spreadLostAPage = changed;
    });
    project->MarkModified();

    // A page in front of the current spread: the current page stays the page it was.
    mark({1});
    controller->DeleteSelectedPages();
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(spreadLostAPage);
    ASSERT_EQ(project->PageCount(), 4);
    ASSERT_EQ(strip->Items().Count(), 4);
    EXPECT_EQ(pages(), (std::vector<TMPage *>{before[0], before[2], before[3], before[4]}));
    // Only agreement between controller and strip is checked, not which index the current page has
    // after the shift.
    EXPECT_EQ(controller->CurrentPage(), strip->ItemIndex());

    // The current page itself, the one being edited: its spread lost a page, and the design session
    // lets go of the page's elements.
    TMPage *current = page(controller->CurrentPage());
    design.OpenPage(&current->elem, nullptr);
    // The page open in the design session is the only one marked, and this time it goes by the
    // Delete key rather than the controller's method.
    mark({controller->CurrentPage()});
    QTest::keyClick(strip, Qt::Key_Delete);
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(spreadLostAPage);
    std::vector<TMPage *> left{before[0], before[2], before[3], before[4]};
    // The expected order is the four remaining pages with the current one removed wherever it
    // sits.
    left.erase(std::find(left.begin(), left.end(), current));
    EXPECT_EQ(pages(), left);
    EXPECT_EQ(strip->Items().Count(), 3);
    EXPECT_EQ(design.Elements(), nullptr);
}

TEST_F(PageStripControllerTest, MovedPagesMoveInTheBookAndTheFirstOfThemIsCurrent)
{
    importPages(4);
    const std::vector<TMPage *> before = pages();
    int moves = 0;
    QObject::connect(controller.get(), &TPageStripController::PagesMoved, controller.get(), [&] { ++moves; });
    // Moves item 0 to position 3 of four: a, b, c, d becomes b, c, a, d, so the target counts
    // positions before the move and the page lands in front of the old page 3.
    EXPECT_TRUE(controller->bkvw1PageMoveStart({strip->Items()[0]}, 3));
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(pages(), (std::vector<TMPage *>{before[1], before[2], before[0], before[3]}));
    // The moved page, not whatever now sits at its old index, is current.
    EXPECT_EQ(page(controller->CurrentPage()), before[0]);
}

TEST_F(PageStripControllerTest, DoubleClickWhereNoPageShowsAsksForAnImport)
{
    int asked = 0;
    QObject::connect(controller.get(), &TPageStripController::AddRequested, controller.get(), [&] { ++asked; });
    // The book is empty after NewProject, so this point hits no item.
    QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(asked, 1);
}

// The strip runs its commands of the window's frame: "Select All" of its menu marks every page;
// Delete, from the menu or the key, deletes the marked pages, but nothing while the work folder is gone.
TEST_F(PageStripControllerTest, FrameCommandsSelectAllAndDeleteOnlyWhileTheWorkFolderIsThere)
{
    // The frame is built on its own form for the project, and the controller is wired to its
    // commands before any page is imported.
    TBaseForm frameWindow;
    TMainWindowFrame frame;
    frame.Build(&frameWindow, project.get());
    controller->ConnectCommands(frame);
    importPages(4);

    auto *menu = frameWindow.findChild<QMenu *>(QStringLiteral("pm_paint"));
    ASSERT_NE(menu, nullptr);
    auto *selectAll = menu->findChild<QAction *>(QStringLiteral("SelectAll1"));
    ASSERT_NE(selectAll, nullptr);
    selectAll->trigger();
    EXPECT_EQ(strip->SelCount(), 4);

    // Both ways of deleting run the same checks; each entry carries a name for failure messages
    // and the action that performs it.
    const struct
    {
        const char *way;
        std::function<void()> press;
    } deletes[] = {
        {"the menu's Delete", [&] { frame.Action(QStringLiteral("ActionDeleteItem"))->trigger(); }},
        {"the Delete key", [&] { QTest::keyClick(strip, Qt::Key_Delete); }},
    };
    // Each way removes the marked page 1: 4 pages become 3, then 2.
    int pagesLeft = 4;
    for (const auto &d : deletes) {
        mark({1});
        d.press();
        EXPECT_EQ(project->PageCount(), --pagesLeft) << d.way;
        EXPECT_EQ(strip->Items().Count(), pagesLeft) << d.way;
    }

    // With the work folder gone, each way shows exactly one message mentioning "never saved",
    // answered No, and the page and item counts stay at 2.
    ASSERT_TRUE(QDir(GetWorkRoot(true)).removeRecursively());
    for (const auto &d : deletes) {
        mark({1});
        // Cleared per way so each way's message is counted on its own.
        dialogs.messages.clear();
        dialogs.buttons.enqueue(QMessageBox::No);
        d.press();
        ASSERT_EQ(dialogs.messages.size(), 1) << d.way;
        EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("never saved"))) << d.way;
        EXPECT_EQ(project->PageCount(), pagesLeft) << d.way;
        EXPECT_EQ(strip->Items().Count(), pagesLeft) << d.way;
    }
}

} // namespace
