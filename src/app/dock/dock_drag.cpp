/*
 * Follows a left-button drag from a tool window's handle through an application-wide event filter
 * and docks or floats the window. A press records the window, its handle, the press point and the
 * pointer's offset into the window. Moves past the drag distance go to dragTo, which builds the
 * drag rectangle, moves a floating window, picks a site with siteAt, sends it Enter, Move or
 * Leave, and shows the outline. A release calls drop and then reset, and Escape calls cancel.
 * m_window, m_target, m_accepted and m_dragRect carry the drag's state between these calls.
 */
#include "app/dock/dock_drag.h"

#include "app/dock/dock_site.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>

TDockDragController::TDockDragController(TDragWindowFor dragWindowFor, QObject *parent)
    : QObject(parent), m_dragWindowFor(std::move(dragWindowFor))
{
    // Every event of every object in the application now passes through eventFilter first.
    qApp->installEventFilter(this);
}

TDockDragController::~TDockDragController()
{
    qApp->removeEventFilter(this);
}

void TDockDragController::AddDropSite(TDockSite *site)
{
    // Sites are held as QPointer, so a deleted site turns null and siteAt skips it.
    m_sites.append(site);
}

QRect TDockDragController::OutlineRect() const
{
    return m_outline && m_outline->isVisible() ? m_outline->geometry() : QRect();
}

bool TDockDragController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        auto *pressed = qobject_cast<QWidget *>(watched);
        // While a window is already being tracked, further presses pass through untouched.
        if (mouse->button() != Qt::LeftButton || !pressed || m_window)
            return false;
        // A null result means the press was not on a drag handle, and the event goes on as usual.
        QWidget *window = m_dragWindowFor(pressed);
        if (!window)
            return false;
        m_window = window;
        m_handle = pressed;
        m_pressGlobal = mouse->globalPosition().toPoint();
        // Press at (500, 300) on a window whose top-left is (450, 290) gives an offset of (50,
        // 10).
        m_offset = m_pressGlobal - window->mapToGlobal(QPoint(0, 0));
        // Returning true eats the press, so the handle widget itself never sees it.
        return true;
    }
    case QEvent::MouseMove: {
        // The filter sees the same move for several objects; only the one sent to the handle
        // counts.
        if (!m_window || watched != m_handle)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // The left button is no longer held, as when the release was missed, so the drag ends
        // without docking.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            cancel();
            return false;
        }
        // If the distance were 10, a press at (500, 300) and a move to (506, 303), 9 apart, would
        // be eaten without starting a drag.
        if (!m_dragging && (global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return true;
        m_dragging = true;
        dragTo(global);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_window || watched != m_handle || mouse->button() != Qt::LeftButton)
            return false;
        // A press and release without a drag only resets.
        if (m_dragging)
            drop(mouse->globalPosition().toPoint());
        reset();
        return true;
    }
    case QEvent::KeyPress:
        // Escape is eaten only during a drag; at other times the key passes on.
        if (m_dragging && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TDockDragController::dragTo(const QPoint &global)
{
    QWidget *window = m_window;
    // The QPointer turns null if the window was destroyed mid-drag.
    if (!window) {
        cancel();
        return;
    }
    const bool docked = TDockSite::DockSiteOf(window) != nullptr;
    // A docked window's drag rectangle takes the size it will float with.
    const QSize size = docked ? UndockSize(window) : window->size();
    // A docked window may be wider than it floats: keep the pointer over the floating title.
    const QPoint offset(std::clamp(m_offset.x(), 0, std::max(0, size.width() - 1)), m_offset.y());
    m_dragRect = QRect(global - offset, size);
    // A docked window stays in place; only the outline follows the pointer.
    if (!docked)
        window->move(m_dragRect.topLeft());

    TDockSite *site = siteAt(global, m_dragRect);
    // A new site gets Enter after the old one gets Leave, and Enter's answer decides acceptance;
    // the same site gets Move, which may change it.
    if (site != m_target) {
        if (m_target)
            m_target->DockOver(window, TDragDockState::Leave);
        m_target = site;
        m_accepted = site && site->DockOver(window, TDragDockState::Enter);
    } else if (site) {
        m_accepted = site->DockOver(window, TDragDockState::Move);
    }

    if (m_target && m_accepted) {
        // The site's width may have been set for the window just now, before its next layout.
        const QSize siteSize(std::max(m_target->width(), m_target->minimumWidth()), m_target->height());
        showOutline(QRect(m_target->mapToGlobal(QPoint(0, 0)), siteSize));
    } else if (docked) {
        showOutline(m_dragRect);
    } else if (m_outline) {
        m_outline->hide();
    }
}

void TDockDragController::drop(const QPoint &global)
{
    // Runs one last move so that the target and its acceptance match the release point.
    dragTo(global);
    QWidget *window = m_window;
    if (!window)
        return;
    TDockSite *old = TDockSite::DockSiteOf(window);
    TDockSite *target = m_target;
    if (target && m_accepted) {
        // Dropped where it already is: it stays.
        if (!old || (old != target && !target->isAncestorOf(old)))
            target->DockDrop(window);
    } else {
        // Over no accepting site: a rejecting target hears Leave, and a docked window floats at
        // the drag rectangle's top-left.
        if (target)
            target->DockOver(window, TDragDockState::Leave);
        if (old)
            old->Undock(window, m_dragRect.topLeft());
    }
    // Clearing the target keeps a site that got the drop from also being sent Leave.
    m_target = nullptr;
}

void TDockDragController::cancel()
{
    if (m_target && m_window)
        m_target->DockOver(m_window, TDragDockState::Leave);
    reset();
}

void TDockDragController::reset()
{
    if (m_outline)
        m_outline->hide();
    // A null m_window is what lets the next press start a new drag.
    m_window = nullptr;
    m_handle = nullptr;
    m_dragging = false;
    m_target = nullptr;
    m_accepted = false;
}

TDockSite *TDockDragController::siteAt(const QPoint &global, const QRect &dragRect) const
{
    // The first site, in the order added, that is visible, has the pointer, not the whole drag
    // rectangle, in its influence area and passes CanDock.
    for (TDockSite *site : m_sites)
        if (site && site->isVisible() && site->InfluenceRect().contains(global) && site->CanDock(m_window, dragRect))
            return site;
    return nullptr;
}

void TDockDragController::showOutline(const QRect &rect)
{
    if (!m_outline)
        m_outline = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    m_outline->setGeometry(rect);
    m_outline->show();
}
