// The program's main window: its skinned frame, menus, command buttons and views, and the project
// commands (new, open, save, save as, close, exit) on the one open project.
#pragma once

#include "app/base_form.h"
#include "app/main/main_window_frame.h"

#include <QList>
#include <QRegion>
#include <QSize>

#include <memory>

class QAction;
class TBookViewer;
class TDesignSession;
class TDockSite;
enum class TDragDockState;
class TPageStripController;
class TShockwaveFlashEx;
struct TElementChange;
class TFBProject;
class TMBook;
class TProjectSession;

// The window's size on a screen: 90 % of each screen dimension, rounded, where that size is
// allowed; a dimension whose 90 % is not allowed keeps its value in current.
QSize MainWindowSize(const QSize &screen, const QSize &current);
// Sizes the window may take: wider than 900 and higher than 600.
bool MainWindowSizeAllowed(const QSize &size);
// The window's shape: rounded top corners (5 x 5), square bottom corners.
QRegion MainWindowRegion(const QSize &size);
// A dialog filter written as description|patterns pairs ("Images(*.jpg;*.png)|*.jpg;*.png|...")
// in the form the file dialogs take ("Images (*.jpg *.png);;...").
QString DialogFilter(const QString &pairs);
// The filter of the import dialog, as description|patterns pairs.
extern const QString ImportFilter;

class TMainForm : public TBaseForm
{
    Q_OBJECT
public:
    // The views of rpc_main.
    enum TView { PageDesign = 0, PagePreview = 1, PageView = 2 };

    // Builds the controls only; the first showing (ShowMainForm) loads the configuration and
    // creates the first project.
    explicit TMainForm(QWidget *owner = nullptr);
    // Deletes the work folder and frees the configuration, the navigation-bar template, the
    // project, the book and the UI language.
    ~TMainForm() override;

    // The first showing: FormShow (size, configuration, start page, new project), then visible.
    // Errors raised on the way reach the caller.
    void ShowMainForm();
    // Restores the window when minimized and brings it to the front (a later start asked for it).
    void BringToFront();

    // The open project and its commands (project_session.h).
    TProjectSession *ProjectSession() const { return m_project.get(); }
    // The open project and book; both null when no project is open.
    TFBProject *Project() const;
    TMBook *Book() const;
    bool IsSaved() const;
    // The design session of the page designer.
    TDesignSession *DesignSession() const { return m_designSession.get(); }
    // The page the strip and the page editors work on.
    int CurrentPage() const;
    int View() const;
    void SetView(int view);

    void UpdateProjectActions();

    // The commands.
    void ActionOpenProjectExecute();
    void ActionExitExecute();
    void ActionInsertExecute();
    void ActionShowStartExecute();
    void ActionHelpExecute();
    void ActionAboutExecute();
    // Commands that open the other windows. The settings and the music, accepted while the preview
    // shows, build the preview again; publishing builds it first unless it shows.
    void ActionSettingExecute();
    void ActionSoundExecute();
    void ActionPublishExecute();
    void ActionBatchConvertExecute();
    void ActionUpdateExecute();
    void ActionImportExecute();
    void ActionPreviewExecute();
    void ActionDesignExecute();
    void ActionPaintExecute();
    void ActionPropExecute();
    void ActionLayerExecute();
    void rbt_AddClick();

    // Imports the files chosen in the import dialog: none is imported unless every one exists.
    void ActionImportAccept(const QStringList &files);
    // Imports files into the open book under progress dialogs; ImportDone, ImportStopped or
    // ImportRefused (TImportFilesResult). A quick document import leaves FPartialImport set.
    int ImportFiles(const QStringList &files, const QString &pageRange = QString());
    // Asks to import the pages a quick import left out and imports them; true when imported.
    bool ImportRemainingPages();
    // Builds the preview book under a progress dialog; true when it was built.
    bool BuildPreview();
    // Runs after every switch of view.
    void rpc_mainPageChange();
    // A call of the preview book.
    void SWF_DisplayFlashCall(const QString &request);

    // The page strip (page_strip_controller.h handles its events).
    TBookViewer *PageStrip() const { return m_frame.bkvw1; }
    // The preview control; null until the first preview.
    TShockwaveFlashEx *PreviewControl() const { return SWF_Display; }
    void ActionHideViewExecute();
    void ActionShowViewExecute();
    void SetPageStripVisible(bool visible);
    // The pages of the current spread and the editor that shows a page.
    int PageIndexForEditor(bool left) const;
    TShockwaveFlashEx *EditorForPage(int index) const;
    void LoadSpreadIntoEditors();
    void LayoutFlashViews();
    void UpdateEditorVisibility();
    // The design view (main_form_design.cpp): the two page editors, none until the design command
    // first runs, and what the window does with their events.
    TShockwaveFlashEx *LeftEditor() const { return SWF_Left; }
    TShockwaveFlashEx *RightEditor() const { return SWF_Right; }
    void LoadPageEditors();
    void LoadPageIntoEditor(TShockwaveFlashEx *editor, int index);
    void FitFlashToPanel(TShockwaveFlashEx *control, QWidget *panel, int width, int height);
    // Enables the tool-window commands and shows the tool windows the user did not close (on), or
    // disables them and hides every tool window (off).
    void ShowToolWindows(bool on);
    void SWFMouseDown(TShockwaveFlashEx *sender, int x, int y);
    void SWF_RightMouseMove(TShockwaveFlashEx *sender);
    void SWF_RightEnter(TShockwaveFlashEx *sender);
    void SWFKeyDown(TShockwaveFlashEx *sender, int key, Qt::KeyboardModifiers shift);
    // A call of a page editor. Calls that cannot be read, that name numbers that are none, or that
    // come from an editor showing no page are logged and ignored.
    void SWFFlashCall(TShockwaveFlashEx *sender, const QString &request);
    void CreateElementAt(TShockwaveFlashEx *sender, int left, int top, int width, int height);
    void ElementChanged(const TElementChange &change);
    void SelectElement(TShockwaveFlashEx *sender, int index);
    // Docking of the tool windows into the design view's sites (main_form_dock.cpp): the palette
    // into pnl_Left, the properties window into pnl_RTop, the layer window into pnl_RBottom.
    void DockPaletteWindow();
    void DockPropertiesWindow();
    void DockLayerWindow();
    // Keeps the docked properties window within the room the layer window leaves it.
    void FitPropertiesWindow();
    // The dock sites' events: which window may dock where, the sites' widths while a window is
    // dragged over them, dropped on them or taken out of them.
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
    // Undo and redo follow the undo store (undo_store.h), which records no snapshots: both stay
    // disabled.
    void UpdateStatus();

    // The action of that name in act_List ("ActionNew", ...); null for another name.
    QAction *Action(const QString &name) const;

    // The help file shipped in the program folder.
    static QString HelpFile();

signals:
    // The window has closed (its project with it).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void customEvent(QEvent *event) override;
    // Escape does not close the main window.
    void reject() override {}

private:
    void FormShow();
    void ApplyRegion();
    void FormClose();
    void FormDestroy();
    // Wires the page strip's signals to the page editors and the project.
    void ConnectPageStrip();
    // Wires the project session's signals to the strip, the views and the commands.
    void ConnectProjectSession();
    // The title shows the project file's name, or the program's for a project without a file.
    void ShowTitle(const QString &projectFile);
    int PageCount() const;
    void EnsurePreviewControl();
    // The design view (main_form_design.cpp).
    void EnsurePageEditors();
    void FreeToolWindows();
    void WireToolWindows();
    // Points the design session at the page the editor shows (its elements, the editor);
    // false, with the session untouched, when the editor shows no page of the book.
    bool PointBridgeAtEditorPage(TShockwaveFlashEx *editor);
    // Opens page index in the design session, in its editor, with no element current.
    void PointBridgeAtPage(int index);
    void SetCrossCursor(bool on);

    void rbt_MinClick();
    void rbt_MaxClick();
    void rbt_NormalClick();
    void rbt_StartClick();
    void rcb_dialogClick();

    // Connects each command of the frame to what it runs.
    void ConnectCommands();
    // Wires the dock sites' events and the dragging of tool windows into them (main_form_dock.cpp).
    void InstallDockSites();

    std::unique_ptr<TProjectSession> m_project;
    // Freed with the window; the strip and the tool windows hold it unowned.
    std::unique_ptr<TDesignSession> m_designSession;
    std::unique_ptr<TPageStripController> m_strip;
    bool m_shown = false;

    // The controls, built by the constructor.
    TMainWindowFrame m_frame;
    TShockwaveFlashEx *SWF_Display = nullptr;
    // The page editors of the design view; none until the design view builds them.
    TShockwaveFlashEx *SWF_Left = nullptr;
    TShockwaveFlashEx *SWF_Right = nullptr;
    bool m_crossCursor = false; // the cross cursor stands over the editors
};
