// The main window's controls: its skinned frame (title, menu and tool bars, bottom edge), the three
// views of rpc_main, the commands and the menus, and the window's size and shape. Build makes the
// controls once as children of the window, which owns them; the frame keeps them to itself and offers
// what the window's parts need of them: the commands, the views, the panels the parts fill, and
// signals for the buttons that run no command. It follows the project session: the title, the state
// of the commands and buttons that work on the open project, the start view when it closes and when
// files are imported into it while the preview shows.
#pragma once

#include <QHash>
#include <QObject>
#include <QRegion>
#include <QSize>
#include <QString>

class BitmapButton;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QRect;
class QStackedWidget;
class QWidget;
class TBaseForm;
class TBookViewer;
class TDockSite;
class TProjectSession;

// The window's size on a screen: 90 % of each screen dimension, rounded, where that size is
// allowed; a dimension whose 90 % is not allowed keeps its value in current.
QSize MainWindowSize(const QSize &screen, const QSize &current);
// Sizes the window may take: wider than 900 and higher than 600.
bool MainWindowSizeAllowed(const QSize &size);
// The window's shape: rounded top corners (5 x 5), square bottom corners.
QRegion MainWindowRegion(const QSize &size);
// The short part of a hint ("Open|Open existing files" gives "Open"), shown as the tool tip.
QString ShortHint(const QString &hint);

class TMainWindowFrame : public QObject
{
    Q_OBJECT
public:
    // The views of rpc_main.
    enum TView { PageDesign = 0, PagePreview = 1, PageView = 2 };
    // The dock sites of the design view: the palette's on the left, the column on the right and
    // its two zones, the properties window's above the layer window's.
    enum TDockZone { DockLeft, DockRight, DockRightTop, DockRightBottom };

    // Builds the commands (act_List: none runs anything yet; the tool-window, undo and redo
    // commands start disabled), the frame with its views, then the menus, into window. A command
    // button or menu item follows its command's state and triggers it; the title area drags the
    // window; the start button opens pm_Start and the window buttons minimize, maximize, restore
    // and close the window; the page strip's context menu is pm_paint, the page editors' is
    // pm_design. From then on the frame follows project (not owned) and runs the commands that only
    // switch its views under project's rule (TProjectSession::ConnectCommand): insert, the start
    // page, hiding and showing the page strip.
    void Build(TBaseForm *window, TProjectSession *project);

    // The command of that name in act_List ("ActionNew", ...); null for another name.
    QAction *Action(const QString &name) const;
    // The view rpc_main shows (TView); switching views emits ViewChanged.
    int View() const;
    void SetView(int view);
    // Whether the window has been laid out (its title area has a height).
    bool LaidOut() const;

    // The start view's panel as the configuration says (ShowStart), which its check box "Don't show
    // this dialog again" shows and changes.
    void ShowConfiguredStartPanel();

    // The design view: the page strip, the panels of the two page editors and their context menu,
    // the dock sites.
    TBookViewer *PageStrip() const { return bkvw1; }
    QWidget *EditorPanel(bool left) const { return left ? pnl_swf_left : pnl_swf_right; }
    QMenu *EditorMenu() const { return pm_design; }
    TDockSite *DockSite(TDockZone zone) const;
    // The preview view: the preview book's control goes here.
    QWidget *PreviewPanel() const { return pnl_swf_display; }

signals:
    // rpc_main shows another view.
    void ViewChanged(int view);
    // The import button, the start view's import button or the menu item "Import Files".
    void AddRequested();
    // The page strip's "Select All".
    void SelectAllRequested();
    // The design view's page strip was hidden or shown: the page editors have more or less room.
    void PageStripShownChanged(bool shown);

protected:
    // The window's maximize and restore buttons follow its state.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *AddAction(const char *name, const char *category, const QString &caption, const QString &hint);
    void CreateActions();
    void CreateFrame();
    QWidget *CreateTitleBar(QWidget *parent);
    QWidget *CreateMenuBar(QWidget *parent);
    QWidget *CreateToolBar(QWidget *parent);
    QWidget *CreateBody(QWidget *parent);
    QWidget *CreateDesignView();
    QWidget *CreatePreviewView();
    QWidget *CreateStartView();
    void CreateMenus();
    void ConnectWindowButtons();
    // The title shows the project file's name, or the program's for a project without a file; a
    // project about to close leaves the start view showing, and so do a project file while it loads
    // and files imported while the preview shows.
    void FollowProject(TProjectSession *project);
    // What works on the open project is enabled while one is open, save while it has a change; undo
    // and redo follow the project's undo store (undo_store.h), which records no snapshots.
    void ShowProjectState(const TProjectSession &project);
    void ConnectViewCommands(TProjectSession *project);
    // Hides or shows the page strip while the design view shows; its hide and show commands offer
    // only what changes it.
    void ShowPageStrip(bool visible);
    void ShowPageStripCommands();
    void ShowWindowState(bool maximized);
    BitmapButton *AddCommandButton(QWidget *parent, const char *name, const char *picture, const QRect &place,
                                   const QString &hint, QAction *action);
    QAction *AddMenuItem(QMenu *menu, const QString &caption, QAction *target);

    TBaseForm *m_window = nullptr;
    // The view that showed when the open command chose a file.
    int m_viewBeforeOpen = PageView;
    QHash<QString, QAction *> act_List;

    // The title bar: the start button, undo and redo, the project's title and the window buttons.
    QWidget *pnl_Top = nullptr;
    QLabel *lb_Title = nullptr;
    BitmapButton *rbt_Start = nullptr;
    BitmapButton *rbt_Min = nullptr;
    BitmapButton *rbt_Max = nullptr;
    BitmapButton *rbt_Normal = nullptr;
    BitmapButton *rbt_Close = nullptr;
    BitmapButton *rbt_Undo = nullptr;
    BitmapButton *rbt_Redo = nullptr;
    BitmapButton *rbt_Save = nullptr;
    BitmapButton *rbt_Add = nullptr;

    // The views, in the order of TView.
    QStackedWidget *rpc_main = nullptr;
    // The design view: the dock sites, the panels of the two page editors and the page strip.
    TDockSite *pnl_Left = nullptr;
    TDockSite *pnl_Right = nullptr;
    TDockSite *pnl_RTop = nullptr;
    TDockSite *pnl_RBottom = nullptr;
    QWidget *pnl_swf_left = nullptr;
    QWidget *pnl_swf_right = nullptr;
    QWidget *pnl_View = nullptr;
    TBookViewer *bkvw1 = nullptr;
    QWidget *pnl_swf_display = nullptr;
    // The start view.
    QWidget *pnl_start = nullptr;
    BitmapButton *rbt_start_add = nullptr;
    QCheckBox *rcb_dialog = nullptr;

    // The menus of the start button, the page strip and the page editors, and their items that
    // run no command.
    QMenu *pm_Start = nullptr;
    QMenu *pm_paint = nullptr;
    QMenu *pm_design = nullptr;
    QAction *ImportFiles1 = nullptr;
    QAction *SelectAll1 = nullptr;
};
