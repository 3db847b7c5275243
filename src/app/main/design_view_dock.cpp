/*
 * Ties the design view's four dock sites to the rules for where the palette, properties and layer
 * windows may dock and how much room each site takes. The constructor gives each site callbacks
 * into this object. It registers only the left and right sites with a drag controller, so the top
 * and bottom zones are filled by the right site's drop handler, which docks windows there by hand.
 * A site gets its width before a window docks into it and goes back to 0 wide when it empties. The
 * empty bottom zone is collapsed by a maximum height of 0. The properties window is refitted
 * whenever the layer window docks or leaves and whenever the column resizes.
 */
#include "app/main/design_view_dock.h"

#include "app/main/main_window_frame.h"

#include "app/bitmap_button.h"
#include "app/dock/dock_drag.h"
#include "app/dock/dock_rules.h"
#include "app/dock/dock_site.h"
#include "app/tools/tool_layer_form.h"
#include "app/tools/tool_paint_form.h"
#include "app/tools/tool_prop_form.h"

#include <QLabel>

#include <algorithm>

namespace {

// The tool window a press on pressed drags: its title area (the title panel and its pictures and
// caption, not its close button), on the palette also its body between the buttons.
QWidget *toolWindowDraggedBy(QWidget *pressed)
{
    // Finds the nearest TToolWindow up the parent chain, starting with the pressed widget itself.
    TToolWindow *window = nullptr;
    for (QWidget *widget = pressed; widget && !window; widget = widget->parentWidget())
        window = qobject_cast<TToolWindow *>(widget);
    if (!window)
        return nullptr;
    const auto *title = window->findChild<QWidget *>(QStringLiteral("pnl_top"), Qt::FindDirectChildrenOnly);
    // Only the title panel itself, or a label directly inside it, starts a drag; any other child
    // of the title, such as its close button, does not.
    if (pressed == title || (pressed->parentWidget() == title && qobject_cast<QLabel *>(pressed)))
        return window;
    if (qobject_cast<TToolPaintForm *>(window) && pressed == window->Body())
        return window;
    return nullptr;
}

bool dockedIn(const QWidget *window, const TDockSite *site)
{
    return window && TDockSite::DockSiteOf(window) == site;
}

void setCloseButtonVisible(TToolWindow *window, bool visible)
{
    if (window)
        window->rbt_close->setVisible(visible);
}

} // namespace

TDesignViewDock::TDesignViewDock(TMainWindowFrame &frame, const TDesignToolWindows &tools, QWidget *window)
    : m_frame(frame), m_tools(tools), pnl_Left(frame.DockSite(TMainWindowFrame::DockLeft)),
      pnl_Right(frame.DockSite(TMainWindowFrame::DockRight)), pnl_RTop(frame.DockSite(TMainWindowFrame::DockRightTop)),
      pnl_RBottom(frame.DockSite(TMainWindowFrame::DockRightBottom))
{
    // One handler serves both the left and the right site; it passes the site along so the rule
    // can tell them apart.
    const auto siteInfo = [this](TDockSite *site, QWidget *client, const QRect &dockRect) {
        return pnl_LRGetSiteInfo(site, client, dockRect);
    };
    pnl_Left->OnGetSiteInfo = siteInfo;
    pnl_Left->OnDockOver = [this](QWidget *source, TDragDockState state) { return LRDockOver(source, state); };
    pnl_Left->OnDockDrop = [this](QWidget *source) { LRDockDrop(source); };
    pnl_Left->OnUnDock = [this](QWidget *client) { return LRUnDock(client); };

    // Windows dropped on the right site go into one of its two zones.
    pnl_Right->HoldsDroppedWindows = false;
    pnl_Right->OnGetSiteInfo = siteInfo;
    pnl_Right->OnDockOver = [this](QWidget *source, TDragDockState state) { return pnl_RightDockOver(source, state); };
    pnl_Right->OnDockDrop = [this](QWidget *source) { pnl_RightDockDrop(source); };
    // The column's height follows the window's: the properties window keeps within it.
    pnl_Right->OnResize = [this] { FitPropertiesWindow(); };
    pnl_RTop->OnUnDock = [this](QWidget *client) { return pnl_RTopUnDock(client); };
    pnl_RTop->OnResize = [this] { pnl_RTopResize(); };
    pnl_RBottom->OnUnDock = [this](QWidget *client) { return pnl_RBottomUnDock(client); };
    for (TDockSite *site : {pnl_Left, pnl_RTop, pnl_RBottom})
        site->OnClientFreed = [this] { DockClientFreed(); };

    // Parented to window, which frees it. Only the left and right sites are drop targets, which is
    // why the right site is told not to hold dropped windows itself.
    auto *dragging = new TDockDragController(&toolWindowDraggedBy, window);
    dragging->setObjectName(QStringLiteral("DockDragging"));
    dragging->AddDropSite(pnl_Left);
    dragging->AddDropSite(pnl_Right);
}

TDesignViewDock::~TDesignViewDock()
{
    // The sites are the window's and can outlive this object; clearing every callback stops them
    // calling through the captured this pointer.
    for (TDockSite *site : {pnl_Left, pnl_Right, pnl_RTop, pnl_RBottom}) {
        site->OnGetSiteInfo = nullptr;
        site->OnDockOver = nullptr;
        site->OnDockDrop = nullptr;
        site->OnUnDock = nullptr;
        site->OnResize = nullptr;
        site->OnClientFreed = nullptr;
    }
}

void TDesignViewDock::DockPaletteWindow()
{
    if (!m_tools.palette)
        return;
    // The site needs its width before docking, or the palette would land in a 0-wide site.
    pnl_Left->SetDockWidth(m_tools.palette->width());
    // A failed dock leaves the close button and the width as they were.
    if (pnl_Left->ManualDock(m_tools.palette.get()))
        LRDockDrop(m_tools.palette.get());
}

void TDesignViewDock::DockPropertiesWindow()
{
    if (!m_tools.properties)
        return;
    pnl_Right->SetDockWidth(UndockSize(m_tools.properties.get()).width());
    if (!pnl_RTop->ManualDock(m_tools.properties.get()))
        return;
    setCloseButtonVisible(m_tools.properties.get(), false);
    m_tools.properties->FitHeight();
    FitPropertiesWindow();
}

void TDesignViewDock::DockLayerWindow()
{
    if (!m_tools.layers)
        return;
    pnl_Right->SetDockWidth(UndockSize(m_tools.layers.get()).width());
    // The bottom zone is capped at 0 height while empty; the cap is lifted so the layer window
    // fits, and put back on failure unless the zone already holds a window.
    pnl_RBottom->setMaximumHeight(QWIDGETSIZE_MAX);
    if (!pnl_RBottom->ManualDock(m_tools.layers.get())) {
        pnl_RBottom->setMaximumHeight(pnl_RBottom->DockClientCount() > 0 ? QWIDGETSIZE_MAX : 0);
        return;
    }
    setCloseButtonVisible(m_tools.layers.get(), false);
    m_tools.layers->FitHeight();
    FitPropertiesWindow();
}

void TDesignViewDock::FitPropertiesWindow()
{
    // Before the design view is shown and laid out, the column has no height worth fitting
    // against.
    if (m_frame.View() != TMainWindowFrame::PageDesign || !m_frame.LaidOut() || !m_tools.properties)
        return;
    TToolPropForm *properties = m_tools.properties.get();
    if (dockedIn(properties, pnl_RTop)) {
        // The layer window's zone keeps the height the layer window has on its own.
        const int bottom = dockedIn(m_tools.layers.get(), pnl_RBottom) ? UndockSize(m_tools.layers.get()).height() : 0;
        // The docked height comes from the window's natural height, the column's height and the
        // room the layer window reserves below it (0 when it is not docked).
        properties->setFixedHeight(DockedPropertiesHeight(properties->RealHeight(), pnl_Right->height(), bottom));
    }
    // A floated properties window gets back its natural height, not the clipped docked one.
    SetUndockHeight(properties, properties->RealHeight());
}

bool TDesignViewDock::pnl_LRGetSiteInfo(TDockSite *site, QWidget *client, const QRect &dockRect)
{
    return SiteAcceptsDock(site->objectName(), client->objectName(), site->VisibleDockClientCount(), site->DockWidth(),
                           dockRect.width());
}

bool TDesignViewDock::LRDockOver(QWidget *source, TDragDockState state)
{
    // On entry the site widens to at least the dragged window's floating width; leaving a site
    // with no visible window closes it again. Every window is accepted here; whether it may dock
    // is left to the site-info handler.
    if (state == TDragDockState::Enter)
        pnl_Left->SetDockWidth(std::max(pnl_Left->DockWidth(), UndockSize(source).width()));
    else if (state == TDragDockState::Leave && pnl_Left->VisibleDockClientCount() == 0)
        pnl_Left->SetDockWidth(0);
    return true;
}

void TDesignViewDock::LRDockDrop(QWidget *source)
{
    setCloseButtonVisible(m_tools.palette.get(), false);
    pnl_Left->SetDockWidth(std::max(pnl_Left->DockWidth(), UndockSize(source).width()));
}

bool TDesignViewDock::LRUnDock(QWidget *)
{
    // A count of 1 is taken to be the leaving window alone, so the site closes.
    if (pnl_Left->VisibleDockClientCount() == 1)
        pnl_Left->SetDockWidth(0);
    setCloseButtonVisible(m_tools.palette.get(), true);
    emit LayoutChanged();
    return true;
}

bool TDesignViewDock::pnl_RightDockOver(QWidget *source, TDragDockState state)
{
    // Unlike the left site, the column takes the dragged window's width outright. It closes on
    // leave only when neither zone holds a window.
    if (state == TDragDockState::Enter)
        pnl_Right->SetDockWidth(UndockSize(source).width());
    else if (state == TDragDockState::Leave && pnl_RTop->DockClientCount() == 0 && pnl_RBottom->DockClientCount() == 0)
        pnl_Right->SetDockWidth(0);
    return true;
}

void TDesignViewDock::pnl_RightDockDrop(QWidget *source)
{
    // Any window not named as the properties window is docked as the layer window.
    if (source->objectName() == DockNames::Properties)
        DockPropertiesWindow();
    else
        DockLayerWindow();
}

bool TDesignViewDock::pnl_RTopUnDock(QWidget *)
{
    // With the layer window still docked, its zone moves up into the emptied column by itself.
    if (pnl_RBottom->DockClientCount() == 0) {
        // If the layer window is still docked, the column keeps its width and the bottom zone
        // takes the room left behind.
        pnl_Right->SetDockWidth(0);
        emit LayoutChanged();
    }
    setCloseButtonVisible(m_tools.properties.get(), true);
    return true;
}

bool TDesignViewDock::pnl_RBottomUnDock(QWidget *)
{
    if (pnl_RTop->DockClientCount() == 0) {
        pnl_Right->SetDockWidth(0);
        emit LayoutChanged();
    }
    setCloseButtonVisible(m_tools.layers.get(), true);
    FitPropertiesWindow();
    if (m_tools.properties)
        m_tools.properties->FitHeight();
    // Collapses the bottom zone so the properties window can fill the column.
    pnl_RBottom->setMaximumHeight(0);
    return true;
}

void TDesignViewDock::pnl_RTopResize()
{
    if (m_frame.View() == TMainWindowFrame::PageDesign && pnl_RTop->width() == 0 && pnl_RBottom->height() == 0 &&
        m_tools.properties)
        m_tools.properties->FitHeight();
}

void TDesignViewDock::DockClientFreed()
{
    // Closes the sites a freed window leaves empty, by the same rules the undock handlers use.
    if (pnl_Left->VisibleDockClientCount() == 0)
        pnl_Left->SetDockWidth(0);
    if (pnl_RBottom->DockClientCount() == 0)
        pnl_RBottom->setMaximumHeight(0);
    if (pnl_RTop->DockClientCount() == 0 && pnl_RBottom->DockClientCount() == 0)
        pnl_Right->SetDockWidth(0);
}
