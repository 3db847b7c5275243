/*
 * Docks tool windows into sites and floats them out again. A window's floating size lives in two
 * dynamic properties, saved when it first docks and used when it floats. A site takes a window by
 * reparenting it into itself, recording its former parent and flags, watching its show and hide
 * events and its destruction. Releasing reverses this, and makeFloating puts it back at a given
 * point. fitWidth sets a site's fixed width from what it and its directly nested sites hold and
 * passes the change to the enclosing site. TMyDockManager stacks the visible windows of a site top
 * to bottom.
 */
#include "app/dock/dock_site.h"

#include "app/dock/dock_rules.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

const char UndockWidthProperty[] = "UndockWidth";
const char UndockHeightProperty[] = "UndockHeight";

} // namespace

QSize UndockSize(const QWidget *window)
{
    const QVariant width = window->property(UndockWidthProperty);
    const QVariant height = window->property(UndockHeightProperty);
    // Each part falls back to the current size when no value was stored, as for a window that
    // never docked.
    return {width.isValid() ? width.toInt() : window->width(), height.isValid() ? height.toInt() : window->height()};
}

void SetUndockSize(QWidget *window, const QSize &size)
{
    window->setProperty(UndockWidthProperty, size.width());
    window->setProperty(UndockHeightProperty, size.height());
}

void SetUndockHeight(QWidget *window, int height)
{
    window->setProperty(UndockHeightProperty, height);
}

// ---- layout of a site ----

TMyDockManager::TMyDockManager(QWidget *site) : QLayout(site)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TMyDockManager::~TMyDockManager()
{
    // The layout owns its items.
    qDeleteAll(m_items);
}

void TMyDockManager::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *TMyDockManager::itemAt(int index) const
{
    // QList::value gives null past the end, which is how an index past the items reads.
    return m_items.value(index);
}

QLayoutItem *TMyDockManager::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int TMyDockManager::count() const
{
    return m_items.size();
}

QSize TMyDockManager::sizeHint() const
{
    QSize hint(0, 0);
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            hint = QSize(std::max(hint.width(), item->sizeHint().width()), hint.height() + item->sizeHint().height());
    return hint;
}

QSize TMyDockManager::minimumSize() const
{
    QSize least(0, 0);
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            least = QSize(std::max(least.width(), item->minimumSize().width()),
                          least.height() + item->minimumSize().height());
    return least;
}

void TMyDockManager::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    int top = rect.top();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A 100-high rectangle over 3 shown items gives heights 33, 33 and, for the last, 100 - 66
        // = 34.
        const int height = i + 1 == shown.size() ? rect.bottom() + 1 - top : rect.height() / int(shown.size());
        shown[i]->setGeometry(AdjustDockRect(QRect(rect.left(), top, rect.width(), height)));
        top += height;
    }
}

// ---- the site ----

TDockSite::TDockSite(QWidget *parent, const QString &name) : QWidget(parent)
{
    setObjectName(name);
}

TDockSite::~TDockSite()
{
    for (TClient client : std::as_const(m_clients)) {
        if (!client.window)
            continue;
        // The destroyed handler must not reach this site while it is being torn down.
        disconnect(client.freed);
        client.window->removeEventFilter(this);
        // Its old parent may be going too: the window floats on its own.
        client.floatingParent = nullptr;
        // Reparented out before QWidget deletes the site's children, so each window outlives the
        // site and stays hidden.
        makeFloating(client, client.window->mapToGlobal(QPoint(0, 0)), false);
    }
}

TDockSite *TDockSite::DockSiteOf(const QWidget *window)
{
    auto *site = qobject_cast<TDockSite *>(window->parentWidget());
    if (!site)
        return nullptr;
    // A window counts as docked only if its parent is a site that also lists it as a client.
    const bool held = std::any_of(site->m_clients.begin(), site->m_clients.end(),
                                  [window](const TClient &client) { return client.window == window; });
    return held ? site : nullptr;
}

QList<QWidget *> TDockSite::DockClients() const
{
    QList<QWidget *> windows;
    for (const TClient &client : m_clients)
        if (client.window && client.window->parentWidget() == this)
            windows.append(client.window);
    return windows;
}

int TDockSite::VisibleDockClientCount() const
{
    const QList<QWidget *> windows = DockClients();
    return int(std::count_if(windows.begin(), windows.end(), [](const QWidget *w) { return !w->isHidden(); }));
}

int TDockSite::HeldWindowCount() const
{
    int count = DockClientCount();
    // Counts recurse through directly nested sites.
    for (const TDockSite *inner : findChildren<TDockSite *>(QString(), Qt::FindDirectChildrenOnly))
        count += inner->HeldWindowCount();
    return count;
}

int TDockSite::ShownWindowCount() const
{
    int count = VisibleDockClientCount();
    for (const TDockSite *inner : findChildren<TDockSite *>(QString(), Qt::FindDirectChildrenOnly))
        count += inner->ShownWindowCount();
    return count;
}

void TDockSite::SetDockWidth(int width)
{
    m_dockWidth = width;
    fitWidth();
}

void TDockSite::fitWidth()
{
    if (m_dockWidth >= 0)
        setFixedWidth(HeldWindowCount() > 0 && ShownWindowCount() == 0 ? 0 : m_dockWidth);
    if (auto *outer = qobject_cast<TDockSite *>(parentWidget()))
        outer->fitWidth();
}

bool TDockSite::eventFilter(QObject *watched, QEvent *event)
{
    // Only show and hide of the site's own children refit it.
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) && watched->parent() == this)
        fitWidth();
    return QWidget::eventFilter(watched, event);
}

bool TDockSite::ManualDock(QWidget *window)
{
    if (!window)
        return false;
    // Already docked here: success with no change.
    if (DockClients().contains(window))
        return true;
    const bool shown = !window->isHidden();
    // The window's current parent and flags are what it floats back with.
    TClient client{window, window->parentWidget(), window->windowFlags(), {}};
    if (TDockSite *old = DockSiteOf(window)) {
        // Moving from another site, release copies that site's record over this one, so the window
        // keeps the parent, flags and floating size it had before its first dock.
        if (!old->release(window, &client))
            return false;
    } else {
        SetUndockSize(window, window->size());
    }
    // Drops records of windows already gone.
    m_clients.removeIf([](const TClient &c) { return !c.window; });
    // Sent while the window is being destroyed, possibly before pointers to it are cleared.
    client.freed = connect(window, &QObject::destroyed, this, [this](QObject *gone) {
        m_clients.removeIf([gone](const TClient &c) { return !c.window || c.window.data() == gone; });
        fitWidth();
        if (OnClientFreed)
            OnClientFreed();
    });
    m_clients.append(client);
    // setParent hides the window, so its visibility is restored afterwards.
    window->setParent(this, Qt::Widget);
    if (layout())
        layout()->addWidget(window);
    window->setVisible(shown);
    window->installEventFilter(this);
    fitWidth();
    return true;
}

bool TDockSite::Undock(QWidget *client, const QPoint &topLeft)
{
    TClient released;
    // Fails for null, for a window not docked here, or when OnUnDock refuses.
    if (!client || !release(client, &released))
        return false;
    makeFloating(released, topLeft, true);
    return true;
}

bool TDockSite::release(QWidget *window, TClient *released)
{
    const auto found =
        std::find_if(m_clients.begin(), m_clients.end(), [window](const TClient &c) { return c.window == window; });
    if (found == m_clients.end() || window->parentWidget() != this)
        return false;
    // On a refusal the window stays docked and nothing changes.
    if (OnUnDock && !OnUnDock(window))
        return false;
    disconnect(found->freed);
    window->removeEventFilter(this);
    *released = *found;
    m_clients.erase(found);
    if (layout())
        layout()->removeWidget(window);
    fitWidth();
    return true;
}

void TDockSite::makeFloating(const TClient &client, const QPoint &topLeft, bool show)
{
    QWidget *window = client.window;
    // Back to the parent and flags recorded at docking.
    window->setParent(client.floatingParent, client.floatingFlags);
    const QSize size = UndockSize(window);
    // A window of fixed height keeps a fixed height, the one it floats with.
    if (window->minimumHeight() == window->maximumHeight())
        window->setFixedHeight(size.height());
    window->resize(size);
    window->move(topLeft);
    // Without show the window stays hidden, as setParent left it.
    if (show)
        window->show();
}

void TDockSite::DockDrop(QWidget *source)
{
    // A site that does not hold dropped windows only reports the drop; a failed dock reports
    // nothing.
    if (HoldsDroppedWindows && !ManualDock(source))
        return;
    if (OnDockDrop)
        OnDockDrop(source);
}

bool TDockSite::DockOver(QWidget *source, TDragDockState state)
{
    // Without a handler every enter, move and leave is accepted.
    return OnDockOver ? OnDockOver(source, state) : true;
}

bool TDockSite::CanDock(QWidget *source, const QRect &dockRect)
{
    // Without a handler every window and rectangle is accepted.
    return OnGetSiteInfo ? OnGetSiteInfo(this, source, dockRect) : true;
}

QRect TDockSite::InfluenceRect() const
{
    // In screen coordinates, to match the global pointer positions of a drag.
    return DockInfluenceRect(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void TDockSite::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}
