// Dock sites: panels that tool windows dock into. A docked window fills its zone edge to edge (no
// grabber strip); a window taken out of a site floats again at the size it had before docking.
#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>

// Where a drag stands in relation to a site.
enum class TDragDockState { Enter, Move, Leave };

// The size a window takes when it floats again: the size it had when it last docked from floating,
// unless set since. Kept on the window itself, like its other sizes.
QSize UndockSize(const QWidget *window);
void SetUndockSize(QWidget *window, const QSize &size);
void SetUndockHeight(QWidget *window, int height);

// The layout of a dock site: its visible docked windows share the site from top to bottom, each
// filling its zone; no room is kept for a grabber above a window.
class TMyDockManager : public QLayout
{
    Q_OBJECT
public:
    explicit TMyDockManager(QWidget *site);
    ~TMyDockManager() override;

    // The rectangle a docked window gets in its zone: the whole zone (no grabber at the top).
    static QRect AdjustDockRect(const QRect &zone) { return zone; }

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> m_items;
};

class TDockSite : public QWidget
{
    Q_OBJECT
public:
    // A site named name (its object name, which the site rules check).
    TDockSite(QWidget *parent, const QString &name);
    // Windows still docked here float again, hidden, rather than going with the site.
    ~TDockSite() override;

    // The site holding window, or null when it floats.
    static TDockSite *DockSiteOf(const QWidget *window);

    QList<QWidget *> DockClients() const;
    int DockClientCount() const { return DockClients().size(); }
    // Docked windows that are not hidden.
    int VisibleDockClientCount() const;
    // Docked windows of this site and of the sites inside it, and how many of them are not hidden.
    int HeldWindowCount() const;
    int ShownWindowCount() const;

    // The width the site's owner gives it. The site takes that room except while it holds docked
    // windows that are all hidden (as when the view they belong to is left): then it is 0 wide,
    // like an empty site, until one of them is shown again.
    void SetDockWidth(int width);
    int DockWidth() const { return std::max(m_dockWidth, 0); }

    // Docks window into this site, filling its zone, taking it out of the site that held it (which
    // may refuse). A window that floated keeps its size as its undock size. It stays shown or hidden
    // as it was. False when the window could not leave its old site.
    bool ManualDock(QWidget *window);
    // Takes client out of the site when OnUnDock allows it, and floats it with its undock size at
    // topLeft (screen coordinates). False when refused or when client is not docked here.
    bool Undock(QWidget *client, const QPoint &topLeft);
    // A dragged window released over the site: docks it here (unless HoldsDroppedWindows is off)
    // and runs OnDockDrop.
    void DockDrop(QWidget *source);
    // A dragged window over the site: runs OnDockOver; true when the site accepts it.
    bool DockOver(QWidget *source, TDragDockState state);
    // Whether the site may take the window at dockRect (screen coordinates): OnGetSiteInfo, or yes.
    bool CanDock(QWidget *source, const QRect &dockRect);
    // The screen area in which a drag counts as over this site.
    QRect InfluenceRect() const;

    // Off for a site made of other sites, whose OnDockDrop places the window in one of them.
    bool HoldsDroppedWindows = true;

    std::function<bool(TDockSite *site, QWidget *source, const QRect &dockRect)> OnGetSiteInfo;
    std::function<bool(QWidget *source, TDragDockState state)> OnDockOver;
    std::function<void(QWidget *source)> OnDockDrop;
    std::function<bool(QWidget *client)> OnUnDock;
    std::function<void()> OnResize;
    // A window docked here was freed while docked (it is no longer among the clients).
    std::function<void()> OnClientFreed;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Watches the docked windows being shown and hidden.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How a docked window floated before it docked.
    struct TClient
    {
        QPointer<QWidget> window;
        QPointer<QWidget> floatingParent;
        Qt::WindowFlags floatingFlags;
        QMetaObject::Connection freed;
    };
    // Takes client out when OnUnDock allows it, returning how it floated; false when refused.
    bool release(QWidget *client, TClient *released);
    static void makeFloating(const TClient &client, const QPoint &topLeft, bool show);
    // Applies the given width, or 0 while every held window is hidden; then the same for the site
    // this one lies in.
    void fitWidth();

    QList<TClient> m_clients;
    int m_dockWidth = -1; // none given: the site's width is left to its parent's layout
};
