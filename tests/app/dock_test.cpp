/*
 * Tests how tool windows dock into named sites. The tests first check the plain rules: which
 * window may dock where, how near a pointer must be, and how tall a docked properties window may
 * be. They then exercise a lone TDockSite with a bare frameless tool window, and after that the
 * main window's design view with its palette, properties and layer windows, docked by calls, by
 * dragging their titles and by changes of view. Later groups check the undo store's predicates and
 * lifetime, and save screen pictures when an artifact folder is set. Between steps, settle()
 * flushes posted layout requests so geometry checks see finished layouts.
 */
#include "app/dock/dock_drag.h"
#include "app/dock/dock_rules.h"
#include "app/dock/dock_site.h"
#include "app/main/design_view_controller.h"
#include "app/main/design_view_dock.h"
#include "app/main/main_form.h"
#include "app/main/project_session.h"
#include "app/main/startup.h"
#include "app/main/undo_store.h"

#include "app/bitmap_button.h"
#include "app/flash/design_session.h"
#include "app/flash/shockwave_flash.h"
#include "app/tools/tool_layer_form.h"
#include "app/tools/tool_paint_form.h"
#include "app/tools/tool_prop_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/messages.h"
#include "shown_main_window.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// ---- the site rules ----

TEST(DockRules, EachToolWindowDocksOnlyAtItsOwnSite)
{
    // One row per question: a site name, a window name and whether docking must be allowed. Both
    // rule functions must give that same answer.
    struct Case
    {
        const char *site;
        const char *window;
        bool allowed;
    };
    // The inner zones pnl_RTop and pnl_RBottom are refused even for the windows they later hold,
    // so the rules are asked about the outer columns. The lowercase and bare names show that names
    // are matched exactly.
    const Case cases[] = {
        {"pnl_Left", "ToolPaintForm", true},  {"pnl_Left", "ToolPropForm", false},
        {"pnl_Left", "ToolLayerForm", false}, {"pnl_Right", "ToolPaintForm", false},
        {"pnl_Right", "ToolPropForm", true},  {"pnl_Right", "ToolLayerForm", true},
        {"pnl_RTop", "ToolPropForm", false},  {"pnl_RBottom", "ToolLayerForm", false},
        {"pnl_Left", "toolpaintform", false}, {"pnl_Right", "Form", false},
    };
    for (const Case &c : cases) {
        const QString site = QString::fromLatin1(c.site), window = QString::fromLatin1(c.window);
        EXPECT_EQ(MayDockAt(site, window), c.allowed) << c.site << " " << c.window;
        // With no window shown and a zero width, the width rule has nothing to refuse, so
        // SiteAcceptsDock must agree with MayDockAt alone.
        EXPECT_EQ(SiteAcceptsDock(site, window, 0, 0, 300), c.allowed) << c.site << " " << c.window;
    }
}

TEST(DockRules, ASiteShowingSeveralWindowsTakesOnlyADockRectangleOfItsWidth)
{
    struct Case
    {
        int visible;
        int siteWidth;
        int rectWidth;
        bool accepted;
    };
    // With at most one window shown, any rectangle is taken (54 or 300 wide). With two or more
    // shown, the rectangle must be exactly the site's width: 300 against 300 is accepted, 299 is
    // refused, and 60 against a 54-wide site is refused.
    const Case cases[] = {
        {0, 0, 54, true}, {1, 54, 300, true}, {2, 300, 300, true}, {2, 300, 299, false}, {3, 54, 60, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SiteAcceptsDock(DockNames::RightSite, DockNames::Layers, c.visible, c.siteWidth, c.rectWidth),
                  c.accepted)
            << c.visible << " shown, site " << c.siteWidth << ", rectangle " << c.rectWidth;
    // The name rule still decides first: the layer window is refused on the left site even when
    // the widths match.
    EXPECT_FALSE(SiteAcceptsDock(DockNames::LeftSite, DockNames::Layers, 2, 300, 300))
        << "a matching width allows no other window";
}

TEST(DockRules, AnEmptySiteIsReachableTenPixelsAroundIt)
{
    // A zero-wide site at x 100 spanning y 50 to 449 reaches 10 pixels every way. That gives x 90
    // to 109 and y 40 to 459, as the two point lists probe from both sides of each edge.
    const QRect influence = DockInfluenceRect(QRect(100, 50, 0, 400));
    for (const QPoint inside : {QPoint(90, 200), QPoint(100, 200), QPoint(109, 200), QPoint(100, 40), QPoint(100, 459)})
        EXPECT_TRUE(influence.contains(inside)) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(89, 200), QPoint(110, 200), QPoint(100, 39), QPoint(100, 460)})
        EXPECT_FALSE(influence.contains(outside)) << outside.x() << "," << outside.y();
}

TEST(DockRules, DockedPropertiesHeightIsWhatTheLayerWindowLeaves)
{
    struct Case
    {
        // real is the properties window's full height, right the column's height, bottom the layer
        // window's height, and expected the docked height.
        int real, right, bottom, expected;
    };
    // Worked rows: 900-162=738 leaves the full 600. 700-162=538 shrinks it. With no layer window
    // (0) it keeps 600. 100-162 is negative and yields 0. 562-162=400 exactly fits the 400 window.
    const Case cases[] = {
        {600, 900, 162, 600}, // room enough: its full height
        {600, 700, 162, 538}, // shrinks to what the layer window leaves
        {600, 600, 0, 600},   {600, 100, 162, 0}, {400, 562, 162, 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DockedPropertiesHeight(c.real, c.right, c.bottom), c.expected)
            << c.real << " in " << c.right << " over " << c.bottom;
}

// ---- a site on its own ----

void settle()
{
    // Three rounds, because laying out one widget can post further layout requests (a site
    // widening moves its neighbours) that only a later round handles.
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Fixture: a 400x300 host holding one left site at x 10, 120 wide and 300 high, and a separate
// 54x200 frameless tool window floating at (500, 60).
class DockSite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        site->setGeometry(10, 0, 120, 300);
        // The manager gets the site as its Qt parent, so it is deleted with the site and never
        // here.
        new TMyDockManager(site);
        host.show();
        window->resize(54, 200);
        window->move(500, 60);
        window->show();
    }

    QWidget host;
    // Built after host, which it needs as parent, so host owns and deletes it.
    TDockSite *site = new TDockSite(&host, QStringLiteral("pnl_Left"));
    // Declared last, so it is destroyed first, before the host and site, even while still docked
    // in the site.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
};

TEST_F(DockSite, ADockedWindowFillsItsZoneAndFloatsBackAtItsSize)
{
    // Docking reparents the window into the site, as the next checks confirm.
    ASSERT_TRUE(site->ManualDock(window.get()));
    settle();
    EXPECT_EQ(window->parentWidget(), site);
    EXPECT_EQ(TDockSite::DockSiteOf(window.get()), site);
    // With one window, its zone is the site's whole 120x300 rectangle.
    EXPECT_EQ(window->geometry(), site->rect()) << "no grabber strip above the window";
    EXPECT_TRUE(window->isVisible());
    // The size the window floated with, 54x200, is remembered while it is stretched to fill the
    // site.
    EXPECT_EQ(UndockSize(window.get()), QSize(54, 200));
    EXPECT_EQ(site->DockClientCount(), 1);
    EXPECT_EQ(site->VisibleDockClientCount(), 1);

    // Undocking at the global point (30, 40) makes it a top-level tool window again, placed there
    // at its remembered size.
    ASSERT_TRUE(site->Undock(window.get(), QPoint(30, 40)));
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    EXPECT_EQ(window->size(), QSize(54, 200));
    EXPECT_EQ(window->pos(), QPoint(30, 40));
    EXPECT_EQ(TDockSite::DockSiteOf(window.get()), nullptr);
    EXPECT_EQ(site->DockClientCount(), 0);
}

TEST_F(DockSite, SeveralWindowsShareTheSiteTopToBottom)
{
    QWidget second(nullptr, Qt::Tool);
    second.resize(80, 80);
    second.show();
    ASSERT_TRUE(site->ManualDock(window.get()));
    ASSERT_TRUE(site->ManualDock(&second));
    settle();
    // Two shown windows split the 300-pixel height evenly, 150 each, in the order they were
    // docked.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 120, 150));
    EXPECT_EQ(second.geometry(), QRect(0, 150, 120, 150));
    // A hidden window gives its zone to the others and does not count as shown.
    second.hide();
    settle();
    // The remaining shown window now fills the whole site again.
    EXPECT_EQ(window->geometry(), site->rect());
    EXPECT_EQ(site->DockClientCount(), 2);
    EXPECT_EQ(site->VisibleDockClientCount(), 1);
    ASSERT_TRUE(site->Undock(&second, QPoint(0, 0)));
}

TEST_F(DockSite, HiddenWindowsDockHidden)
{
    // A window docked while hidden must stay hidden and not count as shown.
    window->hide();
    ASSERT_TRUE(site->ManualDock(window.get()));
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(site->VisibleDockClientCount(), 0);
}

TEST_F(DockSite, ASiteWhoseWindowsAreAllHiddenTakesNoRoomUntilOneIsShownAgain)
{
    // Sets the width the site opens to. The checks below show the site's actual width drops to 0
    // while DockWidth keeps 120.
    site->SetDockWidth(120);
    QWidget second(nullptr, Qt::Tool);
    second.resize(80, 80);
    second.show();
    ASSERT_TRUE(site->ManualDock(window.get()));
    ASSERT_TRUE(site->ManualDock(&second));
    EXPECT_EQ(site->width(), 120);

    window->hide();
    EXPECT_EQ(site->width(), 120) << "one window still shows";
    second.hide();
    EXPECT_EQ(site->width(), 0);
    EXPECT_EQ(site->DockWidth(), 120);
    EXPECT_EQ(site->DockClientCount(), 2) << "hidden, not taken out";
    // ShownWindowCount is 0 while DockClientCount is still 2: hiding a window keeps it docked.
    EXPECT_EQ(site->ShownWindowCount(), 0);

    second.show();
    settle();
    // Showing one window again reopens the site to its DockWidth, and that window fills the whole
    // site.
    EXPECT_EQ(site->width(), 120);
    EXPECT_EQ(second.geometry(), site->rect());

    // The shown window taken out leaves only the hidden one: closed again. Empty, the site has the
    // width it is given; a window docked hidden closes it.
    ASSERT_TRUE(site->Undock(&second, QPoint(0, 0)));
    EXPECT_EQ(site->width(), 0);
    ASSERT_TRUE(site->Undock(window.get(), QPoint(0, 0)));
    EXPECT_EQ(site->width(), 120);
    window->hide();
    ASSERT_TRUE(site->ManualDock(window.get()));
    EXPECT_EQ(site->width(), 0);
}

TEST_F(DockSite, AColumnOfSitesClosesWhileEveryWindowInItIsHidden)
{
    // A column site whose vertical layout holds two zone sites. Only the zones get dock managers,
    // and the column counts the windows held in them.
    TDockSite column(&host, QStringLiteral("pnl_Right"));
    auto *zones = new QVBoxLayout(&column);
    TDockSite *top = new TDockSite(&column, QStringLiteral("pnl_RTop"));
    TDockSite *bottom = new TDockSite(&column, QStringLiteral("pnl_RBottom"));
    for (TDockSite *zone : {top, bottom}) {
        new TMyDockManager(zone);
        zones->addWidget(zone);
    }
    column.SetDockWidth(300);
    QWidget second(nullptr, Qt::Tool);
    second.show();
    ASSERT_TRUE(top->ManualDock(window.get()));
    ASSERT_TRUE(bottom->ManualDock(&second));
    EXPECT_EQ(column.HeldWindowCount(), 2);

    struct Step
    {
        bool firstShown, secondShown;
        int width;
    };
    // Each step sets both windows' visibility and then reads the column's width with no settle in
    // between. The column is 300 wide while either window shows and 0 only when both are hidden.
    const Step steps[] = {{false, true, 300}, {false, false, 0}, {true, false, 300}, {true, true, 300}};
    for (const Step &step : steps) {
        window->setVisible(step.firstShown);
        second.setVisible(step.secondShown);
        EXPECT_EQ(column.width(), step.width) << step.firstShown << " " << step.secondShown;
    }
    ASSERT_TRUE(top->Undock(window.get(), QPoint(0, 0)));
    ASSERT_TRUE(bottom->Undock(&second, QPoint(0, 0)));
}

TEST_F(DockSite, AWindowItsSiteWillNotReleaseStaysDocked)
{
    TDockSite other(&host, QStringLiteral("pnl_Right"));
    new TMyDockManager(&other);
    ASSERT_TRUE(site->ManualDock(window.get()));
    int asked = 0;
    // The veto counts its calls and refuses each one.
    site->OnUnDock = [&asked](QWidget *) {
        ++asked;
        return false;
    };
    EXPECT_FALSE(site->Undock(window.get(), QPoint(0, 0)));
    // Another site taking the window also asks the current site to release it, so the veto runs
    // here too, making two calls in all.
    EXPECT_FALSE(other.ManualDock(window.get()));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(TDockSite::DockSiteOf(window.get()), site);

    // Allowed, it moves from one site to the other and keeps the size it floated with.
    site->OnUnDock = [](QWidget *) { return true; };
    ASSERT_TRUE(other.ManualDock(window.get()));
    EXPECT_EQ(TDockSite::DockSiteOf(window.get()), &other);
    EXPECT_EQ(site->DockClientCount(), 0);
    // Moving straight from one site to the other keeps the 54x200 floating size, not the 120-wide
    // zone it filled.
    EXPECT_EQ(UndockSize(window.get()), QSize(54, 200));
    ASSERT_TRUE(other.Undock(window.get(), QPoint(5, 5)));
    EXPECT_EQ(window->size(), QSize(54, 200));
}

TEST_F(DockSite, WindowsStillDockedOutliveTheirSite)
{
    // Held in a unique_ptr rather than left to the host, so the test can destroy the site while a
    // window is still docked.
    auto owned = std::make_unique<TDockSite>(&host, QStringLiteral("pnl_RTop"));
    new TMyDockManager(owned.get());
    ASSERT_TRUE(owned->ManualDock(window.get()));
    // Destroying the site hands the window back as a hidden top-level without a parent; the
    // fixture still owns it.
    owned.reset();
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_TRUE(window->isHidden());
}

// ---- the design view's sites ----

// The main window with its dock sites.
class DockingMainWindow : public ShownMainWindow
{
protected:
    // Looks up a TDockSite among the main window's children by object name.
    TDockSite *site(const char *name) const { return control<TDockSite>(name); }
    // Holders of the design view's palette, properties and layer windows; resetting one deletes
    // that window.
    TDesignToolWindows &windows() const { return form->DesignView()->ToolWindows(); }
    // The shown window with a book of one page, at the top left of the screen and large enough for
    // the design view.
    void SetUpOnePageBook()
    {
        // Calls the base SetUp directly. This helper is not itself a SetUp override, so subclasses
        // call it from their own SetUp.
        ShownMainWindow::SetUp();
        // Adds one page to the first chapter, so the book has a page for the design view to show.
        form->Book()->Chapters[0]->Pages.Add();
        form->move(0, 0);
        form->resize(1280, 860);
    }
};

// The design view with the three tool windows floating over it.
class DesignDock : public DockingMainWindow
{
protected:
    // Enters the design view first, then creates the three windows here rather than through the
    // view's command, all floating at the same spot 300,200 from the form's corner.
    void SetUp() override
    {
        ShownMainWindow::SetUp();
        form->SetView(TMainForm::PageDesign);
        windows().palette = std::make_unique<TToolPaintForm>();
        windows().properties = std::make_unique<TToolPropForm>();
        windows().properties->ShowTextPanel();
        windows().layers = std::make_unique<TToolLayerForm>();
        for (TToolWindow *window : tools()) {
            window->move(form->pos() + QPoint(300, 200));
            window->show();
        }
        settle();
    }

    void TearDown() override { ShownMainWindow::TearDown(); }

    QList<TToolWindow *> tools() const
    {
        // Same order as dockAll: palette, then properties, then layers.
        return {windows().palette.get(), windows().properties.get(), windows().layers.get()};
    }
    TDockDragController *dragging() const
    {
        // The drag controller is found by object name among the form's descendants, not held by
        // the test.
        return form->findChild<TDockDragController *>(QStringLiteral("DockDragging"));
    }
    void dockAll()
    {
        // All docking goes through the design view's dock object, and settle() afterwards lets the
        // sites reach their final widths.
        form->DesignView()->Dock()->DockPaletteWindow();
        form->DesignView()->Dock()->DockPropertiesWindow();
        form->DesignView()->Dock()->DockLayerWindow();
        settle();
    }
    // Where a window dragged by its title is docked: just beside the (possibly empty) site.
    QPoint leftSiteSpot() const { return site("pnl_Left")->mapToGlobal(QPoint(4, 120)); }
    QPoint rightSiteSpot() const { return site("pnl_Right")->mapToGlobal(QPoint(-4, 120)); }
    // The form's centre in global coordinates, over the pages and away from both sites.
    QPoint viewCentre() const { return form->mapToGlobal(form->rect().center()); }

    static QWidget *titleOf(TToolWindow *window)
    {
        // Only direct children are searched, so a nested widget with the same name is never
        // picked.
        return window->findChild<QWidget *>(QStringLiteral("pnl_top"), Qt::FindDirectChildrenOnly);
    }
    // Presses the window's title, moves past the drag distance, then to target and (unless held)
    // releases there.
    void dragTitle(TToolWindow *window, const QPoint &target, bool release = true)
    {
        QWidget *title = titleOf(window);
        // The press point is 12 pixels in from the left, halfway down the title.
        const QPoint grip(12, title->height() / 2);
        QTest::mousePress(title, Qt::LeftButton, {}, grip);
        QTest::mouseMove(title, grip + QPoint(15, 15));
        // Twice: the first arrival may widen the site under the pointer.
        QTest::mouseMove(title, title->mapFromGlobal(target));
        settle();
        QTest::mouseMove(title, title->mapFromGlobal(target));
        // With release false, the drag stays held so a test can inspect the hover state or end the
        // drag another way.
        if (release)
            QTest::mouseRelease(title, Qt::LeftButton, {}, title->mapFromGlobal(target));
        settle();
    }
};

TEST_F(DesignDock, SitesAreZeroWideWhileEmpty)
{
    // Before anything docks, the outer sites have no width and the zones have no clients and no
    // height.
    for (const char *name : {"pnl_Left", "pnl_Right"})
        EXPECT_EQ(site(name)->width(), 0) << name;
    for (const char *name : {"pnl_RTop", "pnl_RBottom"}) {
        EXPECT_EQ(site(name)->DockClientCount(), 0) << name;
        EXPECT_EQ(site(name)->height(), 0) << name;
    }

    dockAll();
    EXPECT_GT(site("pnl_Left")->width(), 0);
    EXPECT_GT(site("pnl_Right")->width(), 0);
    for (TToolWindow *window : tools())
        ASSERT_TRUE(TDockSite::DockSiteOf(window)->Undock(window, form->pos() + QPoint(400, 300)));
    settle();
    for (const char *name : {"pnl_Left", "pnl_Right"})
        EXPECT_EQ(site(name)->width(), 0) << name << " after every window floated again";
}

TEST_F(DesignDock, EachToolWindowDocksIntoItsZoneFillingIt)
{
    dockAll();
    struct Case
    {
        TToolWindow *window;
        const char *zone;
    };
    const Case cases[] = {{windows().palette.get(), "pnl_Left"},
                          {windows().properties.get(), "pnl_RTop"},
                          {windows().layers.get(), "pnl_RBottom"}};
    for (const Case &c : cases) {
        TDockSite *zone = site(c.zone);
        EXPECT_EQ(TDockSite::DockSiteOf(c.window), zone) << c.zone;
        EXPECT_EQ(c.window->geometry(), zone->rect()) << c.zone << ": the window covers its whole zone";
        EXPECT_TRUE(c.window->isVisible()) << c.zone;
        // Docked windows hide their close button; the floating checks below show it return.
        EXPECT_TRUE(c.window->rbt_close->isHidden()) << c.zone << ": no close button while docked";
        // No strip above the window: the zone's top row is the window's own title.
        const QImage zonePicture = zone->grab().toImage();
        const QImage windowPicture = c.window->grab().toImage();
        // Compares the middle pixel of the top row of the zone and of the window, so any strip
        // drawn above the window would differ.
        EXPECT_EQ(zonePicture.pixel(zone->width() / 2, 0), windowPicture.pixel(zone->width() / 2, 0)) << c.zone;
    }
    // Each outer site opens to the floating width of the window that sizes it: the palette on the
    // left, the properties window on the right.
    EXPECT_EQ(site("pnl_Left")->width(), UndockSize(windows().palette.get()).width());
    EXPECT_EQ(site("pnl_Right")->width(), UndockSize(windows().properties.get()).width());
    // The properties window above, the layer window below it, to the column's foot.
    EXPECT_EQ(site("pnl_RTop")->y(), 0);
    EXPECT_EQ(site("pnl_RTop")->height(), windows().properties->height());
    EXPECT_EQ(site("pnl_RBottom")->y(), site("pnl_RTop")->height());
    EXPECT_EQ(site("pnl_RBottom")->geometry().bottom(), site("pnl_Right")->height() - 1);
}

TEST_F(DesignDock, EachToolWindowFloatsOutOfItsZone)
{
    dockAll();
    // Recorded while docked, to show that the height it floats with is its full height even if the
    // column shrank it.
    const int propertiesHeight = windows().properties->RealHeight();

    const QPoint spot = form->pos() + QPoint(200, 150);
    ASSERT_TRUE(site("pnl_Left")->Undock(windows().palette.get(), spot));
    settle();
    EXPECT_TRUE(windows().palette->isWindow());
    EXPECT_TRUE(windows().palette->isVisible());
    EXPECT_EQ(windows().palette->pos(), spot);
    EXPECT_EQ(windows().palette->size(), UndockSize(windows().palette.get()));
    EXPECT_FALSE(windows().palette->rbt_close->isHidden());
    EXPECT_EQ(site("pnl_Left")->width(), 0);

    // The properties window leaves; the layer window moves up to the top of the column.
    ASSERT_TRUE(site("pnl_RTop")->Undock(windows().properties.get(), spot));
    settle();
    EXPECT_TRUE(windows().properties->isWindow());
    EXPECT_EQ(windows().properties->height(), propertiesHeight);
    EXPECT_FALSE(windows().properties->rbt_close->isHidden());
    EXPECT_EQ(site("pnl_Right")->width(), UndockSize(windows().layers.get()).width());
    EXPECT_EQ(site("pnl_RTop")->height(), 0);
    // The layer window's top-left maps to the column's origin, so it now starts at the column's
    // top.
    EXPECT_EQ(windows().layers->mapTo(site("pnl_Right"), QPoint(0, 0)), QPoint(0, 0));

    ASSERT_TRUE(site("pnl_RBottom")->Undock(windows().layers.get(), spot));
    settle();
    EXPECT_TRUE(windows().layers->isWindow());
    EXPECT_FALSE(windows().layers->rbt_close->isHidden());
    EXPECT_EQ(site("pnl_Right")->width(), 0);
    EXPECT_EQ(site("pnl_RBottom")->height(), 0);

    // Docked again through the calls, each is back in its zone.
    dockAll();
    EXPECT_EQ(TDockSite::DockSiteOf(windows().palette.get()), site("pnl_Left"));
    EXPECT_EQ(TDockSite::DockSiteOf(windows().properties.get()), site("pnl_RTop"));
    EXPECT_EQ(TDockSite::DockSiteOf(windows().layers.get()), site("pnl_RBottom"));
}

// A project's pages have loaded: the layer and properties windows that exist go back to their sites.
TEST_F(DesignDock, LoadedPagesDockTheLayerAndPropertiesWindowsAgain)
{
    // Only the right column is emptied; the palette stays docked and is not part of this check.
    dockAll();
    const QPoint spot = form->pos() + QPoint(200, 150);
    ASSERT_TRUE(site("pnl_RTop")->Undock(windows().properties.get(), spot));
    ASSERT_TRUE(site("pnl_RBottom")->Undock(windows().layers.get(), spot + QPoint(40, 40)));
    settle();
    ASSERT_EQ(site("pnl_Right")->width(), 0);

    // The pages-loaded message is delivered straight to the form with sendEvent and empty
    // parameters.
    TWindowMessageEvent loaded(CM_PAGES_LOADED, 0, 0);
    QCoreApplication::sendEvent(form.get(), &loaded);
    settle();
    EXPECT_EQ(TDockSite::DockSiteOf(windows().properties.get()), site("pnl_RTop"));
    EXPECT_EQ(TDockSite::DockSiteOf(windows().layers.get()), site("pnl_RBottom"));
    EXPECT_GT(site("pnl_Right")->width(), 0);
    EXPECT_TRUE(windows().properties->rbt_close->isHidden());
}

TEST_F(DesignDock, SitesCloseWhenTheirDockedWindowsAreFreed)
{
    dockAll();
    const int right = site("pnl_Right")->width();
    // Resetting the holders deletes the docked windows themselves, and the sites react to the
    // deletion without any undock call.
    windows().palette.reset();
    windows().layers.reset();
    settle();
    EXPECT_EQ(site("pnl_Left")->width(), 0);
    EXPECT_EQ(site("pnl_Left")->DockClientCount(), 0);
    EXPECT_EQ(site("pnl_RBottom")->height(), 0);
    EXPECT_EQ(site("pnl_Right")->width(), right) << "the properties window is still docked";
    // With the layer window gone, the properties window sits at the column's top.
    EXPECT_EQ(windows().properties->mapTo(site("pnl_Right"), QPoint(0, 0)), QPoint(0, 0));
    windows().properties.reset();
    settle();
    EXPECT_EQ(site("pnl_Right")->width(), 0);

    // New windows dock into the emptied sites as before, docked before they are first shown.
    windows().palette = std::make_unique<TToolPaintForm>();
    windows().properties = std::make_unique<TToolPropForm>();
    windows().layers = std::make_unique<TToolLayerForm>();
    dockAll();
    for (TToolWindow *window : tools())
        window->show();
    settle();
    EXPECT_EQ(site("pnl_Left")->width(), UndockSize(windows().palette.get()).width());
    EXPECT_EQ(TDockSite::DockSiteOf(windows().layers.get()), site("pnl_RBottom"));
    EXPECT_GT(site("pnl_RBottom")->height(), 0);
}

TEST_F(DesignDock, DraggingAFloatingWindowByItsTitleOntoItsSiteDocksIt)
{
    struct Case
    {
        TToolWindow *window;
        bool left;
        const char *zone;
    };
    const Case cases[] = {{windows().palette.get(), true, "pnl_Left"},
                          {windows().properties.get(), false, "pnl_RTop"},
                          {windows().layers.get(), false, "pnl_RBottom"}};
    for (const Case &c : cases) {
        dragTitle(c.window, c.left ? leftSiteSpot() : rightSiteSpot());
        // After the release the controller has ended the drag, whether or not it docked.
        EXPECT_FALSE(dragging()->IsDragging());
        EXPECT_EQ(TDockSite::DockSiteOf(c.window), site(c.zone)) << c.zone;
        EXPECT_EQ(c.window->geometry(), site(c.zone)->rect()) << c.zone;
        EXPECT_TRUE(c.window->rbt_close->isHidden()) << c.zone;
    }
    EXPECT_EQ(site("pnl_Left")->width(), UndockSize(windows().palette.get()).width());
    EXPECT_EQ(site("pnl_Right")->width(), UndockSize(windows().properties.get()).width());
}

TEST_F(DesignDock, DraggingADockedWindowOutByItsTitleFloatsItWhereReleased)
{
    dockAll();
    // Each window is dragged out by its title to the view's centre in turn, so the sites empty one
    // by one.
    for (TToolWindow *window : tools()) {
        const QPoint drop = viewCentre();
        dragTitle(window, drop);
        EXPECT_TRUE(window->isWindow()) << window->objectName().toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->size(), UndockSize(window));
        EXPECT_TRUE(window->geometry().contains(drop)) << "floats under the pointer";
        EXPECT_FALSE(window->rbt_close->isHidden());
    }
    EXPECT_EQ(site("pnl_Left")->width(), 0);
    EXPECT_EQ(site("pnl_Right")->width(), 0);

    // A floating window dragged over no site just moves with the pointer.
    const QPoint before = windows().palette->pos();
    dragTitle(windows().palette.get(), viewCentre() + QPoint(40, 30));
    EXPECT_EQ(windows().palette->pos(), before + QPoint(40, 30));
    EXPECT_TRUE(windows().palette->isWindow());
}

TEST_F(DesignDock, AWindowDraggedToAnotherWindowsSiteStaysFloating)
{
    // The palette over the right site must not even widen it, so the right width stays 0.
    dragTitle(windows().palette.get(), rightSiteSpot());
    EXPECT_TRUE(windows().palette->isWindow());
    EXPECT_EQ(site("pnl_Right")->width(), 0) << "the right site never took the palette in";
    for (TToolWindow *window :
         {static_cast<TToolWindow *>(windows().properties.get()), static_cast<TToolWindow *>(windows().layers.get())}) {
        dragTitle(window, leftSiteSpot());
        EXPECT_TRUE(window->isWindow()) << window->objectName().toStdString();
    }
    EXPECT_EQ(site("pnl_Left")->width(), 0);
}

TEST_F(DesignDock, HoveringOverASiteWidensAndOutlinesItLeavingNarrowsItAgain)
{
    // Held over the left site without releasing, to inspect the hover state.
    dragTitle(windows().palette.get(), leftSiteSpot(), false);
    EXPECT_TRUE(dragging()->IsDragging());
    // Hovering opens the site to the palette's floating width, and the outline starts at the
    // site's global top-left with the same width.
    EXPECT_EQ(site("pnl_Left")->width(), UndockSize(windows().palette.get()).width());
    const QRect outline = dragging()->OutlineRect();
    EXPECT_EQ(outline.topLeft(), site("pnl_Left")->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(outline.width(), site("pnl_Left")->width());

    QWidget *title = titleOf(windows().palette.get());
    // Moving away over the pages while still pressed narrows the empty site back to 0 and clears
    // the outline.
    QTest::mouseMove(title, title->mapFromGlobal(viewCentre()));
    settle();
    EXPECT_EQ(site("pnl_Left")->width(), 0) << "left again with nothing docked";
    EXPECT_TRUE(dragging()->OutlineRect().isEmpty());

    // Back over the site, Escape ends the drag without docking.
    QTest::mouseMove(title, title->mapFromGlobal(leftSiteSpot()));
    settle();
    EXPECT_GT(site("pnl_Left")->width(), 0);
    // Escape ends the drag and closes the site again; the release that follows must then dock
    // nothing.
    QTest::keyClick(title, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dragging()->IsDragging());
    EXPECT_EQ(site("pnl_Left")->width(), 0);
    QTest::mouseRelease(title, Qt::LeftButton, {}, title->mapFromGlobal(leftSiteSpot()));
    EXPECT_TRUE(windows().palette->isWindow());
}

TEST_F(DesignDock, ADragWhoseReleaseNeverCameEndsAtTheNextPress)
{
    // The drag is left held, then the palette is hidden so its release never arrives.
    dragTitle(windows().palette.get(), leftSiteSpot(), false);
    ASSERT_TRUE(dragging()->IsDragging());
    windows().palette->hide(); // the release goes nowhere
    // Pressing on the layer window's title must first end the stale palette drag, then dock the
    // layer window normally.
    dragTitle(windows().layers.get(), rightSiteSpot());
    EXPECT_EQ(TDockSite::DockSiteOf(windows().layers.get()), site("pnl_RBottom"));
    EXPECT_TRUE(windows().palette->isWindow());
    EXPECT_EQ(site("pnl_Left")->width(), 0) << "the palette's drag left the site again";
}

TEST_F(DesignDock, PressingTheCloseButtonOrABodyControlStartsNoDrag)
{
    // Presses on the text button and the close button, then moves over the left site; neither may
    // start a drag or dock.
    for (QWidget *button :
         {static_cast<QWidget *>(windows().palette->rbt_text), static_cast<QWidget *>(windows().palette->rbt_close)}) {
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(button, button->mapFromGlobal(leftSiteSpot()));
        EXPECT_FALSE(dragging()->IsDragging()) << button->objectName().toStdString();
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->mapFromGlobal(leftSiteSpot()));
        EXPECT_TRUE(windows().palette->isWindow());
        EXPECT_EQ(site("pnl_Left")->width(), 0);
    }

    // The palette also drags from its body between the buttons.
    QWidget *body = windows().palette->Body();
    // Near the bottom middle of the body. The assertion makes sure no child control sits there, so
    // the press reaches the body itself.
    const QPoint grip(body->width() / 2, body->height() - 4);
    ASSERT_EQ(body->childAt(grip), nullptr);
    QTest::mousePress(body, Qt::LeftButton, {}, grip);
    QTest::mouseMove(body, grip + QPoint(15, 15));
    QTest::mouseMove(body, body->mapFromGlobal(leftSiteSpot()));
    settle();
    QTest::mouseMove(body, body->mapFromGlobal(leftSiteSpot()));
    QTest::mouseRelease(body, Qt::LeftButton, {}, body->mapFromGlobal(leftSiteSpot()));
    settle();
    EXPECT_EQ(TDockSite::DockSiteOf(windows().palette.get()), site("pnl_Left"));
}

TEST_F(DesignDock, PropertiesWindowShrinksToTheRoomTheLayerWindowLeaves)
{
    // A 640-high form makes the column shorter than the properties and layer windows together.
    form->resize(1000, 640);
    dockAll();
    const int real = windows().properties->RealHeight();
    const int layer = UndockSize(windows().layers.get()).height();
    const int column = site("pnl_Right")->height();
    ASSERT_LT(column, real + layer) << "the window is low enough to need shrinking";
    // Docked, the properties window gets the column minus the layer window's height, and the layer
    // window keeps its own.
    EXPECT_EQ(windows().properties->height(), column - layer);
    EXPECT_EQ(site("pnl_RBottom")->height(), layer);
    EXPECT_EQ(UndockSize(windows().properties.get()).height(), real) << "it floats at its full height";

    // A higher window gives the room back.
    form->resize(1000, 1100);
    settle();
    // In the taller form it again takes the smaller of its full height and the room the layer
    // window leaves.
    EXPECT_EQ(windows().properties->height(), std::min(real, site("pnl_Right")->height() - layer));
    EXPECT_GT(windows().properties->height(), column - layer);

    // Without the layer window it has the column to itself; floating, its full height.
    ASSERT_TRUE(site("pnl_RBottom")->Undock(windows().layers.get(), form->pos()));
    settle();
    EXPECT_EQ(windows().properties->height(), std::min(real, site("pnl_Right")->height()));
    ASSERT_TRUE(site("pnl_RTop")->Undock(windows().properties.get(), form->pos()));
    EXPECT_EQ(windows().properties->height(), real);
}

// The design view entered by its command for a book of one page: the command makes and docks the
// tool windows.
class DesignViewDocking : public DockingMainWindow
{
protected:
    // Unlike DesignDock, the windows are made and docked by the design command itself.
    void SetUp() override
    {
        SetUpOnePageBook();
        command("ActionDesign");
        ASSERT_EQ(form->View(), TMainForm::PageDesign);
    }

    void command(const char *name)
    {
        form->Action(QString::fromLatin1(name))->trigger();
        settle();
    }
    // Finds any widget below the form by object name, not only dock sites.
    QWidget *control(const char *name) const { return form->findChild<QWidget *>(QString::fromLatin1(name)); }

    struct Docked
    {
        TToolWindow *window;
        const char *zone;
    };
    QList<Docked> docked() const
    {
        return {{windows().palette.get(), "pnl_Left"},
                {windows().properties.get(), "pnl_RTop"},
                {windows().layers.get(), "pnl_RBottom"}};
    }
    // Where everything of the design view stands.
    QList<QRect> layout() const
    {
        QList<QRect> places;
        for (const char *name : {"pnl_Left", "pnl_display", "pnl_Right", "pnl_RTop", "pnl_RBottom"})
            places.append(control(name)->geometry());
        for (const Docked &d : docked())
            places.append(d.window->geometry());
        return places;
    }
};

TEST_F(DesignViewDocking, LeavingTheViewClosesTheSitesOfItsHiddenWindowsAndComingBackRestoresThem)
{
    const QList<QRect> before = layout();
    ASSERT_GT(site("pnl_Left")->width(), 0);
    ASSERT_GT(site("pnl_Right")->width(), 0);

    // Switching to the start page hides the tool windows but leaves them docked in their zones.
    command("ActionShowStart");
    ASSERT_EQ(form->View(), TMainForm::PageView);
    for (const Docked &d : docked()) {
        EXPECT_TRUE(d.window->isHidden()) << d.zone;
        EXPECT_EQ(TDockSite::DockSiteOf(d.window), site(d.zone)) << d.zone << ": hidden, still docked";
    }
    for (const char *name : {"pnl_Left", "pnl_Right"})
        EXPECT_EQ(site(name)->width(), 0) << name << " takes no room while its windows are hidden";

    // Re-entering the design view must reproduce every panel and window rectangle taken before
    // leaving.
    command("ActionDesign");
    EXPECT_EQ(layout(), before) << "the same layout as before";
    for (const Docked &d : docked())
        EXPECT_TRUE(d.window->isVisible()) << d.zone;
}

TEST_F(DesignViewDocking, HiddenToolWindowsLeaveTheWholeWidthToThePages)
{
    const QList<QRect> before = layout();
    // With all three windows hidden, both outer sites close, so the display panel spans the design
    // panel's whole width.
    form->DesignView()->ShowToolWindows(false);
    settle();
    EXPECT_EQ(control("pnl_display")->width(), control("pnl_design")->width()) << "no empty strip beside the pages";

    // One window shown again opens its own site only.
    windows().palette->show();
    settle();
    // Showing only the palette reopens only the left site, at its earlier width.
    EXPECT_EQ(site("pnl_Left")->width(), before[0].width());
    EXPECT_EQ(site("pnl_Right")->width(), 0);
    windows().layers->show();
    settle();
    EXPECT_EQ(site("pnl_Right")->width(), before[2].width());
    // The layer window alone in the column sits at its top, since its zone moved up.
    EXPECT_EQ(windows().layers->mapTo(site("pnl_Right"), QPoint(0, 0)), QPoint(0, 0)) << "at the top of its column";

    form->DesignView()->ShowToolWindows(true);
    settle();
    EXPECT_EQ(layout(), before);
}

// The work folder removed from outside while the design view shows: the saved project that comes back
// shows as after any open, its tool windows docked where they were and its first page in its editor.
TEST_F(DesignViewDocking, TheSavedProjectReopenedAfterTheWorkFolderVanishedShowsAsAfterAnOpen)
{
    // A temporary folder for the saved project, removed when the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("book.tovex"));
    // Queued file name answering the save-as dialog.
    dialogs.fileNames.enqueue(file);
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    const QList<QRect> before = layout();

    // The work folder is removed behind the program's back.
    ASSERT_TRUE(QDir(GetWorkRoot(true)).removeRecursively());
    // Queued answer to the question asked when the vanished folder is noticed; the check below
    // shows that the command consumed it.
    dialogs.buttons.enqueue(QMessageBox::Yes);
    command("ActionSound");
    ASSERT_TRUE(dialogs.buttons.isEmpty()) << "the vanished folder was not noticed";
    // The project that comes back is the one just saved.
    ASSERT_EQ(form->Project()->ProjectFile(), file);

    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    for (const Docked &d : docked()) {
        ASSERT_NE(d.window, nullptr) << d.zone;
        EXPECT_TRUE(d.window->isVisible()) << d.zone;
        EXPECT_EQ(TDockSite::DockSiteOf(d.window), site(d.zone)) << d.zone;
    }
    EXPECT_EQ(layout(), before);
    // Page 1 stands alone on the right and is the page the designer edits.
    TShockwaveFlashEx *right = form->DesignView()->RightEditor();
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->isVisible());
    EXPECT_EQ(form->DesignSession()->Flash(), right);
}

// ---- the undo store ----

TEST(UndoStore, PredicatesFollowTheCurrentSnapshot)
{
    // Worked rows: current -1 of 0 allows neither. Index 0 can only redo when later snapshots
    // exist. The middle of three allows both. The last of three only undoes.
    struct Case
    {
        int current;
        int snapshots;
        bool undo, redo;
    };
    const Case cases[] = {
        {-1, 0, false, false}, {0, 1, false, false}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false},
    };
    for (const Case &c : cases) {
        TUndoStore store;
        for (int i = 0; i < c.snapshots; ++i)
            store.Manager.Mementos.push_back(std::make_unique<TOriginator>());
        // Current is set directly, bypassing any recording, to pin each case.
        store.Manager.Current = c.current;
        EXPECT_EQ(store.CanUndo(), c.undo) << c.current << " of " << c.snapshots;
        EXPECT_EQ(store.CanRedo(), c.redo) << c.current << " of " << c.snapshots;
    }
}

TEST(UndoStore, IsCreatedEmpty)
{
    // A fresh store starts at -1 with no snapshots, and its originator holds a project and a book
    // that have no owner.
    const TUndoStore store;
    EXPECT_EQ(store.Manager.Current, -1);
    EXPECT_TRUE(store.Manager.Mementos.empty());
    ASSERT_TRUE(store.Originator.Project && store.Originator.Book);
    EXPECT_EQ(store.Originator.Book->Owner, nullptr);
    EXPECT_EQ(store.Originator.Project->Owner, nullptr);
    EXPECT_FALSE(store.CanUndo());
    EXPECT_FALSE(store.CanRedo());
}

void expectUndoButtonsDisabled(const TMainForm &form)
{
    // The undo and redo buttons are found by object name and must both be disabled.
    for (const char *name : {"rbt_Undo", "rbt_Redo"})
        EXPECT_FALSE(form.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled()) << name;
}

using UndoStoreOfTheWindow = ShownMainWindow;
TEST_F(UndoStoreOfTheWindow, LivesAsLongAsTheNewProject)
{
    TProjectSession &session = *form->ProjectSession();
    // Showing the main window has already made a new project, and with it an undo store.
    const TUndoStore *store = session.UndoStore();
    ASSERT_NE(store, nullptr) << "the first showing creates a new project";
    EXPECT_EQ(store->Manager.Current, -1);
    EXPECT_FALSE(store->CanUndo());
    EXPECT_FALSE(store->CanRedo());
    expectUndoButtonsDisabled(*form);

    // Closing the project drops its store and keeps the buttons disabled.
    session.ActionCloseProjectExecute();
    EXPECT_EQ(session.UndoStore(), nullptr);
    expectUndoButtonsDisabled(*form);
    // Clearing again with no project must leave the store null.
    session.ClearProject();
    EXPECT_EQ(session.UndoStore(), nullptr) << "letting go of no project twice";

    // A new project gets a fresh store, starting at -1.
    session.ActionNewExecute();
    ASSERT_NE(session.UndoStore(), nullptr);
    EXPECT_EQ(session.UndoStore()->Manager.Current, -1);
    expectUndoButtonsDisabled(*form);
}

// ---- pictures ----

void keepPicture(const QImage &picture, const QString &name)
{
    // With no artifact folder in the environment, the picture is not saved and the test is
    // unaffected.
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name));
}

// What the screen shows over the main window, floating windows and drag outlines included.
QImage screenOver(const QWidget &window)
{
    // Grabs the screen area under the form's frame rather than the form itself, so floating tool
    // windows and drag outlines over it appear.
    const QRect area = window.frameGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

using DesignDockLook = DesignDock;
TEST_F(DesignDockLook, ToolWindowsDockedAndOneFloating)
{
    form->move(0, 0);
    form->resize(1280, 860);
    dockAll();
    const QImage docked = form->grab().toImage();
    ASSERT_FALSE(docked.isNull());
    keepPicture(docked, QStringLiteral("design_view_docked.png"));

    // The palette dragged out over the pages floats there.
    dragTitle(windows().palette.get(), form->mapToGlobal(QPoint(420, 260)));
    ASSERT_TRUE(windows().palette->isWindow());
    // Gives the window system time to paint the floating palette before the screen is read.
    QTest::qWait(200);
    const QImage floating = screenOver(*form);
    EXPECT_EQ(floating.size(), form->size());
    keepPicture(floating, QStringLiteral("design_view_palette_floating.png"));

    // Dragged back over the left edge, the site opens and is outlined before the palette drops.
    dragTitle(windows().palette.get(), leftSiteSpot(), false);
    ASSERT_TRUE(dragging()->IsDragging());
    QTest::qWait(200);
    keepPicture(screenOver(*form), QStringLiteral("design_view_palette_over_site.png"));
    QWidget *title = titleOf(windows().palette.get());
    QTest::mouseRelease(title, Qt::LeftButton, {}, title->mapFromGlobal(leftSiteSpot()));
    EXPECT_EQ(TDockSite::DockSiteOf(windows().palette.get()), site("pnl_Left"));
}

using DesignViewDockingLook = DesignViewDocking;
TEST_F(DesignViewDockingLook, DesignViewLeftAndEnteredAgain)
{
    // Waits before each picture so the view change has been painted.
    QTest::qWait(200);
    keepPicture(form->grab().toImage(), QStringLiteral("design_view_entered.png"));
    command("ActionShowStart");
    QTest::qWait(200);
    keepPicture(form->grab().toImage(), QStringLiteral("design_view_left.png"));
    // What the design page holds while its tool windows are hidden.
    QWidget *page = control("PageDesign");
    keepPicture(page->grab().toImage(), QStringLiteral("design_view_left_page.png"));
    command("ActionDesign");
    QTest::qWait(200);
    keepPicture(form->grab().toImage(), QStringLiteral("design_view_entered_again.png"));
    EXPECT_GT(site("pnl_Left")->width(), 0);
}

// The first design view brings the first web views into the main window, on a real (virtual) X
// server: the window keeps the native window it was shown in, and what the screen shows of it then is
// kept as a picture.
class FirstDesignViewLook : public DockingMainWindow
{
protected:
    void SetUp() override
    {
        SetUpOnePageBook();
        settle();
    }
};

TEST_F(FirstDesignViewLook, KeepsTheNativeWindowTheMainWindowWasShownIn)
{
    // A real X server is required; on any other platform the test stops here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "a real X server shows the window";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The web views are still made only when first needed.
    ASSERT_TRUE(form->findChildren<QWebEngineView *>().isEmpty());
    // The native window id and QWindow are recorded before the first web views arrive.
    const WId shown = form->winId();
    QWindow *const window = form->windowHandle();

    form->Action(QStringLiteral("ActionDesign"))->trigger();
    settle();
    ASSERT_EQ(form->View(), TMainForm::PageDesign);
    ASSERT_FALSE(form->findChildren<QWebEngineView *>().isEmpty());
    QTest::qWait(500);
    // Making the web views must not replace the form's native window or its QWindow.
    EXPECT_EQ(form->winId(), shown);
    EXPECT_EQ(form->windowHandle(), window);
    EXPECT_TRUE(form->isVisible());
    QTest::qWait(300);
    keepPicture(screenOver(*form), QStringLiteral("first_design_view_on_screen.png"));
}

} // namespace
