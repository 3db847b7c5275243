// Dragging tool windows by their titles into and out of dock sites.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QRubberBand;
class QWidget;
class TDockSite;

// Watches the application's mouse input. A press on a window's drag handle (dragWindowFor names
// the window, or null for no handle) and a move past the drag distance start a drag: a floating
// window follows the pointer; over a site that takes it (within the site's influence area, allowed
// by its site info and accepted by its dock-over event) an outline shows the site, and releasing
// there docks the window. A docked window dragged away is outlined and floats where it is
// released. Escape ends a drag without docking.
class TDockDragController : public QObject
{
    Q_OBJECT
public:
    using TDragWindowFor = std::function<QWidget *(QWidget *pressed)>;
    TDockDragController(TDragWindowFor dragWindowFor, QObject *parent);
    ~TDockDragController() override;

    // A site that dragged windows may be dropped on; sites are tried in the order added.
    void AddDropSite(TDockSite *site);
    bool IsDragging() const { return m_dragging; }
    // The outline of a drag shown now (screen coordinates); empty when none.
    QRect OutlineRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dragTo(const QPoint &global);
    void drop(const QPoint &global);
    void cancel();
    void reset();
    TDockSite *siteAt(const QPoint &global, const QRect &dragRect) const;
    void showOutline(const QRect &rect);

    TDragWindowFor m_dragWindowFor;
    QList<QPointer<TDockSite>> m_sites;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_handle;
    QPoint m_pressGlobal;
    QPoint m_offset; // from the window's top-left corner to the pointer
    bool m_dragging = false;
    QPointer<TDockSite> m_target;
    bool m_accepted = false;
    QRect m_dragRect;
    std::unique_ptr<QRubberBand> m_outline;
};
