// The design view's dock sites: the palette on the left (pnl_Left), the properties window above the
// layer window on the right (pnl_RTop over pnl_RBottom in pnl_Right). A docked tool window fills its
// zone without a grabber and hides its close button; an empty site is 0 wide, and so is a site whose
// docked windows are all hidden (the design view left), until one of them is shown again. Tool
// windows dock and float by dragging their titles. Owned by the design view's controller; the sites
// are the window's. User-interface thread only.
#pragma once

#include <QObject>

#include <memory>

class QRect;
class QWidget;
class TDockSite;
class TMainWindowFrame;
class TToolLayerForm;
class TToolPaintForm;
class TToolPropForm;
enum class TDragDockState;

// The design view's tool windows, each made when first needed; none is there before. Owned by the
// design view's controller, which frees them before the view.
struct TDesignToolWindows
{
    std::unique_ptr<TToolPaintForm> palette;
    std::unique_ptr<TToolPropForm> properties;
    std::unique_ptr<TToolLayerForm> layers;
};

class TDesignViewDock : public QObject
{
    Q_OBJECT
public:
    // Handles the events of frame's dock sites from now on, docking the tool windows of tools; window
    // owns the dragging of tool windows into them (DockDragging). None is owned.
    TDesignViewDock(TMainWindowFrame &frame, const TDesignToolWindows &tools, QWidget *window);
    // The sites call nothing of it any more.
    ~TDesignViewDock() override;

    // Docks the palette, the properties window or the layer window, when there is one, into its site.
    void DockPaletteWindow();
    void DockPropertiesWindow();
    void DockLayerWindow();
    // Keeps the docked properties window within the room the layer window leaves it.
    void FitPropertiesWindow();

signals:
    // A window was taken out of a site: the pages may have more room.
    void LayoutChanged();

private:
    // The sites' events: which window may dock where, the sites' widths while a window is dragged
    // over them, dropped on them or taken out of them.
    bool pnl_LRGetSiteInfo(TDockSite *site, QWidget *client, const QRect &dockRect);
    bool LRDockOver(QWidget *source, TDragDockState state);
    void LRDockDrop(QWidget *source);
    bool LRUnDock(QWidget *client);
    bool pnl_RightDockOver(QWidget *source, TDragDockState state);
    void pnl_RightDockDrop(QWidget *source);
    bool pnl_RTopUnDock(QWidget *client);
    bool pnl_RBottomUnDock(QWidget *client);
    void pnl_RTopResize();
    // A docked tool window was freed: the sites it leaves empty close as if it had been taken out.
    void DockClientFreed();

    TMainWindowFrame &m_frame;
    const TDesignToolWindows &m_tools;
    TDockSite *pnl_Left;
    TDockSite *pnl_Right;
    TDockSite *pnl_RTop;
    TDockSite *pnl_RBottom;
};
