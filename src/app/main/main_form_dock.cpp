// The design view's dock sites: the palette on the left, the properties window above the layer
// window on the right. A docked tool window fills its zone without a grabber and hides its close
// button; an empty site is 0 wide, and so is a site whose docked windows are all hidden (the design
// view left), until one of them is shown again. Tool windows dock and float by dragging their titles.
#include "app/main/main_form.h"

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
    TToolWindow *window = nullptr;
    for (QWidget *widget = pressed; widget && !window; widget = widget->parentWidget())
        window = qobject_cast<TToolWindow *>(widget);
    if (!window)
        return nullptr;
    const auto *title = window->findChild<QWidget *>(QStringLiteral("pnl_top"), Qt::FindDirectChildrenOnly);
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

void TMainForm::InstallDockSites()
{
    const auto siteInfo = [this](TDockSite *site, QWidget *client, const QRect &dockRect) {
        return pnl_LRGetSiteInfo(site, client, dockRect);
    };
    m_frame.pnl_Left->OnGetSiteInfo = siteInfo;
    m_frame.pnl_Left->OnDockOver = [this](QWidget *source, TDragDockState state) { return LRDockOver(source, state); };
    m_frame.pnl_Left->OnDockDrop = [this](QWidget *source) { LRDockDrop(source); };
    m_frame.pnl_Left->OnUnDock = [this](QWidget *client) { return LRUnDock(client); };

    // Windows dropped on the right site go into one of its two zones.
    m_frame.pnl_Right->HoldsDroppedWindows = false;
    m_frame.pnl_Right->OnGetSiteInfo = siteInfo;
    m_frame.pnl_Right->OnDockOver = [this](QWidget *source, TDragDockState state) { return pnl_RightDockOver(source, state); };
    m_frame.pnl_Right->OnDockDrop = [this](QWidget *source) { pnl_RightDockDrop(source); };
    // The column's height follows the window's: the properties window keeps within it.
    m_frame.pnl_Right->OnResize = [this] { FitPropertiesWindow(); };
    m_frame.pnl_RTop->OnUnDock = [this](QWidget *client) { return pnl_RTopUnDock(client); };
    m_frame.pnl_RTop->OnResize = [this] { pnl_RTopResize(); };
    m_frame.pnl_RBottom->OnUnDock = [this](QWidget *client) { return pnl_RBottomUnDock(client); };
    for (TDockSite *site : {m_frame.pnl_Left, m_frame.pnl_RTop, m_frame.pnl_RBottom})
        site->OnClientFreed = [this] { DockClientFreed(); };

    auto *dragging = new TDockDragController(&toolWindowDraggedBy, this);
    dragging->setObjectName(QStringLiteral("DockDragging"));
    dragging->AddDropSite(m_frame.pnl_Left);
    dragging->AddDropSite(m_frame.pnl_Right);
}

void TMainForm::DockPaletteWindow()
{
    if (!ToolPaintForm)
        return;
    m_frame.pnl_Left->SetDockWidth(ToolPaintForm->width());
    if (m_frame.pnl_Left->ManualDock(ToolPaintForm.get()))
        LRDockDrop(ToolPaintForm.get());
}

void TMainForm::DockPropertiesWindow()
{
    if (!ToolPropForm)
        return;
    m_frame.pnl_Right->SetDockWidth(UndockSize(ToolPropForm.get()).width());
    if (!m_frame.pnl_RTop->ManualDock(ToolPropForm.get()))
        return;
    setCloseButtonVisible(ToolPropForm.get(), false);
    ToolPropForm->FitHeight();
    FitPropertiesWindow();
}

void TMainForm::DockLayerWindow()
{
    if (!ToolLayerForm)
        return;
    m_frame.pnl_Right->SetDockWidth(UndockSize(ToolLayerForm.get()).width());
    m_frame.pnl_RBottom->setMaximumHeight(QWIDGETSIZE_MAX);
    if (!m_frame.pnl_RBottom->ManualDock(ToolLayerForm.get())) {
        m_frame.pnl_RBottom->setMaximumHeight(m_frame.pnl_RBottom->DockClientCount() > 0 ? QWIDGETSIZE_MAX : 0);
        return;
    }
    setCloseButtonVisible(ToolLayerForm.get(), false);
    ToolLayerForm->FitHeight();
    FitPropertiesWindow();
}

void TMainForm::FitPropertiesWindow()
{
    if (View() != PageDesign || m_frame.pnl_Top->height() <= 0 || !ToolPropForm)
        return;
    TToolPropForm *properties = ToolPropForm.get();
    if (dockedIn(properties, m_frame.pnl_RTop)) {
        // The layer window's zone keeps the height the layer window has on its own.
        const int bottom = dockedIn(ToolLayerForm.get(), m_frame.pnl_RBottom) ? UndockSize(ToolLayerForm.get()).height() : 0;
        properties->setFixedHeight(DockedPropertiesHeight(properties->RealHeight(), m_frame.pnl_Right->height(), bottom));
    }
    SetUndockHeight(properties, properties->RealHeight());
}

bool TMainForm::pnl_LRGetSiteInfo(TDockSite *site, QWidget *client, const QRect &dockRect)
{
    return SiteAcceptsDock(site->objectName(), client->objectName(), site->VisibleDockClientCount(), site->DockWidth(),
                           dockRect.width());
}

bool TMainForm::LRDockOver(QWidget *source, TDragDockState state)
{
    if (state == TDragDockState::Enter)
        m_frame.pnl_Left->SetDockWidth(std::max(m_frame.pnl_Left->DockWidth(), UndockSize(source).width()));
    else if (state == TDragDockState::Leave && m_frame.pnl_Left->VisibleDockClientCount() == 0)
        m_frame.pnl_Left->SetDockWidth(0);
    return true;
}

void TMainForm::LRDockDrop(QWidget *source)
{
    setCloseButtonVisible(ToolPaintForm.get(), false);
    m_frame.pnl_Left->SetDockWidth(std::max(m_frame.pnl_Left->DockWidth(), UndockSize(source).width()));
}

bool TMainForm::LRUnDock(QWidget *)
{
    if (m_frame.pnl_Left->VisibleDockClientCount() == 1)
        m_frame.pnl_Left->SetDockWidth(0);
    setCloseButtonVisible(ToolPaintForm.get(), true);
    LayoutFlashViews();
    return true;
}

bool TMainForm::pnl_RightDockOver(QWidget *source, TDragDockState state)
{
    if (state == TDragDockState::Enter)
        m_frame.pnl_Right->SetDockWidth(UndockSize(source).width());
    else if (state == TDragDockState::Leave && m_frame.pnl_RTop->DockClientCount() == 0 && m_frame.pnl_RBottom->DockClientCount() == 0)
        m_frame.pnl_Right->SetDockWidth(0);
    return true;
}

void TMainForm::pnl_RightDockDrop(QWidget *source)
{
    if (source->objectName() == DockNames::Properties)
        DockPropertiesWindow();
    else
        DockLayerWindow();
}

bool TMainForm::pnl_RTopUnDock(QWidget *)
{
    // With the layer window still docked, its zone moves up into the emptied column by itself.
    if (m_frame.pnl_RBottom->DockClientCount() == 0) {
        m_frame.pnl_Right->SetDockWidth(0);
        LayoutFlashViews();
    }
    setCloseButtonVisible(ToolPropForm.get(), true);
    return true;
}

bool TMainForm::pnl_RBottomUnDock(QWidget *)
{
    if (m_frame.pnl_RTop->DockClientCount() == 0) {
        m_frame.pnl_Right->SetDockWidth(0);
        LayoutFlashViews();
    }
    setCloseButtonVisible(ToolLayerForm.get(), true);
    FitPropertiesWindow();
    if (ToolPropForm)
        ToolPropForm->FitHeight();
    m_frame.pnl_RBottom->setMaximumHeight(0);
    return true;
}

void TMainForm::pnl_RTopResize()
{
    if (View() == PageDesign && m_frame.pnl_RTop->width() == 0 && m_frame.pnl_RBottom->height() == 0 && ToolPropForm)
        ToolPropForm->FitHeight();
}

void TMainForm::DockClientFreed()
{
    if (m_frame.pnl_Left->VisibleDockClientCount() == 0)
        m_frame.pnl_Left->SetDockWidth(0);
    if (m_frame.pnl_RBottom->DockClientCount() == 0)
        m_frame.pnl_RBottom->setMaximumHeight(0);
    if (m_frame.pnl_RTop->DockClientCount() == 0 && m_frame.pnl_RBottom->DockClientCount() == 0)
        m_frame.pnl_Right->SetDockWidth(0);
}
