// The design view: the open book's current spread in two page editors, the tool windows around them
// (docked by its TDesignViewDock), and what the editors' mouse, key and call events do to the design
// session. It follows the page strip (the current page, pages moved and deleted), the project
// session (a project opened) and the frame (the views' switches, the page strip hidden or shown), and
// runs the design and tool-window commands. Owned by the main window. User-interface thread only.
#pragma once

#include "app/main/design_view_dock.h"

#include <QObject>
#include <Qt>

#include <memory>

class QMenu;
class QWidget;
class TDesignSession;
class TMBook;
class TMainWindowFrame;
class TPageStripController;
class TProjectSession;
class TShockwaveFlashEx;
struct TElementChange;

class TDesignViewController : public QObject
{
    Q_OBJECT
public:
    // None is owned: frame, the window's controls, of which the controller takes the editors' panels,
    // their menu and the dock sites once, and later only switches the views and runs its commands; project, whose book
    // the editors show; strip, which holds the current page; session, the design session the editors and the tool
    // windows work on; window, over which messages are shown and which owns the properties and layer windows the view
    // commands make.
    TDesignViewController(TMainWindowFrame &frame, TProjectSession *project, TPageStripController *strip,
                          TDesignSession *session, QWidget *window);
    // Frees the tool windows and gives back the cursor it set.
    ~TDesignViewController() override;

    // The dock sites of the view and the tool windows in them.
    TDesignViewDock *Dock() const { return m_dock.get(); }
    // The tool windows: made by the design command and the view commands, freed with the view.
    TDesignToolWindows &ToolWindows() { return m_tools; }
    // The two page editors; none until the design command first runs.
    TShockwaveFlashEx *LeftEditor() const { return SWF_Left; }
    TShockwaveFlashEx *RightEditor() const { return SWF_Right; }
    // The page of the current spread the left or the right editor shows; -1 for none.
    int PageIndexForEditor(bool left) const;

    // The design command: makes and docks the tool windows and the editors the first time, switches
    // to the view and shows the current spread.
    void ActionDesignExecute();
    // Files chosen for import were imported: the view shows the book when it has pages.
    void ShowImportedPages();
    // Shows the tool windows the user did not close (on), or hides every tool window (off); their
    // commands follow the view (the frame).
    void ShowToolWindows(bool on);
    void FreeToolWindows();
    // Places the editors in their panels (while the view shows).
    void LayoutFlashViews();

    // The page editors' events.
    void SWFMouseDown(TShockwaveFlashEx *sender, int x, int y);
    void SWF_RightMouseMove(TShockwaveFlashEx *sender);
    void SWF_RightEnter(TShockwaveFlashEx *sender);
    void SWFKeyDown(TShockwaveFlashEx *sender, int key, Qt::KeyboardModifiers shift);
    // A call of a page editor. Calls that cannot be read, that name numbers that are none, or that
    // come from an editor showing no page are logged and ignored.
    void SWFFlashCall(TShockwaveFlashEx *sender, const QString &request);

private:
    // The view commands of the tool windows: each shows its window, made when there is none.
    void ActionPaintExecute();
    void ActionPropExecute();
    void ActionLayerExecute();
    // Another view is shown: the editors are emptied and the tool windows hidden.
    void ViewLeft();
    // What the page strip changed: page index became current (spreadChanged: on another spread);
    // pages were moved (the first is current); pages were deleted (spreadChanged: the current
    // spread lost one; with no page left the view is left); an opened project's pages have all
    // arrived.
    void ShowPage(int index, bool spreadChanged);
    void PagesMoved();
    void PagesDeleted(bool spreadChanged);
    void PagesLoaded();
    // A project was opened: its tool windows are made anew and its first spread shows.
    void ProjectOpened();
    // The page an editor shows became current: a page holding one element has it chosen.
    void ChooseOnlyElement(TShockwaveFlashEx *sender);
    bool Showing() const;
    TMBook *Book() const;
    int CurrentPage() const;
    int PageCount() const;
    void EnsurePageEditors();
    void LoadPageEditors();
    TShockwaveFlashEx *EditorForPage(int index) const;
    void LoadSpreadIntoEditors();
    void LoadPageIntoEditor(TShockwaveFlashEx *editor, int index);
    void FitFlashToPanel(TShockwaveFlashEx *control, QWidget *panel, int width, int height);
    void UpdateEditorVisibility();
    void WireToolWindows();
    // Points the design session at the page the editor shows (its elements, the editor);
    // false, with the session untouched, when the editor shows no page of the book.
    bool PointBridgeAtEditorPage(TShockwaveFlashEx *editor);
    // Opens page index in the design session, in its editor, with no element current.
    void PointBridgeAtPage(int index);
    void SetCrossCursor(bool on);
    void CreateElementAt(TShockwaveFlashEx *sender, int left, int top, int width, int height);
    void ElementChanged(const TElementChange &change);
    void SelectElement(TShockwaveFlashEx *sender, int index);

    TMainWindowFrame &m_frame;
    TProjectSession *m_project;
    TPageStripController *m_strip;
    TDesignSession *m_designSession;
    QWidget *m_window;
    // The frame's panels of the two page editors and the editors' context menu.
    QWidget *m_leftPanel;
    QWidget *m_rightPanel;
    QMenu *m_editorMenu;
    TDesignToolWindows m_tools;
    std::unique_ptr<TDesignViewDock> m_dock;
    // The page editors; children of their panels.
    TShockwaveFlashEx *SWF_Left = nullptr;
    TShockwaveFlashEx *SWF_Right = nullptr;
    bool m_crossCursor = false; // the cross cursor stands over the editors
};
