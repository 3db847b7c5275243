/*
 * Runs the page design view. Two page editors show the current spread, left and right. Three tool
 * windows (properties, layers, palette) edit the current page's elements through a shared design
 * session. The page strip drives the controller: a page change, a move, a deletion or a load each
 * reloads the spread or points the session at another page. Editor calls are checked with
 * PointBridgeAtEditorPage, so the session's elements and editor belong to the page the call came
 * from before anything changes. The editors are made once, on the first design command; the tool
 * windows live in m_tools until a project opens or the controller ends.
 */
#include "app/main/design_view_controller.h"

#include "app/flash/design_session.h"
#include "app/flash/flash_params.h"
#include "app/flash/shockwave_flash.h"
#include "app/main/design_view.h"
#include "app/main/design_view_dock.h"
#include "app/main/main_window_frame.h"
#include "app/main/page_strip_controller.h"
#include "app/main/project_session.h"
#include "app/tools/tool_layer_form.h"
#include "app/tools/tool_paint_form.h"
#include "app/tools/tool_prop_form.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/fitting.h"
#include "common/log.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/page_elements.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QToolButton>

#include <algorithm>

namespace {

// Runs a function whenever one of the watched widgets changes its size.
class ResizeWatcher : public QObject
{
public:
    // The watcher does not install itself: its owner installs it on each widget to watch.
    ResizeWatcher(QObject *parent, std::function<void()> resized) : QObject(parent), m_resized(std::move(resized)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_resized();
        // The event always goes on to the widget; the watcher only listens.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_resized;
};

void logIgnoredCall(const QString &name, const QString &reason)
{
    AppLog().Write(QStringLiteral("Page editor call %1 ignored: %2").arg(name, reason));
}

} // namespace

TDesignViewController::TDesignViewController(TMainWindowFrame &frame, TProjectSession *project,
                                             TPageStripController *strip, TDesignSession *session, QWidget *window)
    : m_frame(frame), m_project(project), m_strip(strip), m_designSession(session), m_window(window),
      m_leftPanel(frame.EditorPanel(true)), m_rightPanel(frame.EditorPanel(false)), m_editorMenu(frame.EditorMenu()),
      m_dock(std::make_unique<TDesignViewDock>(frame, m_tools, window))
{
    connect(m_dock.get(), &TDesignViewDock::LayoutChanged, this, &TDesignViewController::LayoutFlashViews);
    connect(strip, &TPageStripController::CurrentPageChanged, this, &TDesignViewController::ShowPage);
    connect(strip, &TPageStripController::PagesMoved, this, &TDesignViewController::PagesMoved);
    connect(strip, &TPageStripController::PagesDeleted, this, &TDesignViewController::PagesDeleted);
    connect(strip, &TPageStripController::Loaded, this, &TDesignViewController::PagesLoaded);
    connect(project, &TProjectSession::Opened, this, &TDesignViewController::ProjectOpened);
    // Leaving the design view for any other view disposes the editors' pages and hides the tool
    // windows.
    connect(&frame, &TMainWindowFrame::ViewChanged, this, [this](int view) {
        if (view != TMainWindowFrame::PageDesign)
            ViewLeft();
    });
    connect(&frame, &TMainWindowFrame::PageStripShownChanged, this, &TDesignViewController::LayoutFlashViews);
    // The four design commands are connected by action name through the project session.
    project->ConnectCommands(frame, this,
                             {{"ActionDesign", &TDesignViewController::ActionDesignExecute},
                              {"ActionPaint", &TDesignViewController::ActionPaintExecute},
                              {"ActionProp", &TDesignViewController::ActionPropExecute},
                              {"ActionLayer", &TDesignViewController::ActionLayerExecute}});
}

void TDesignViewController::ProjectOpened()
{
    // The old project's tool windows are dropped before the design command runs for the new one.
    FreeToolWindows();
    ActionDesignExecute();
}

TDesignViewController::~TDesignViewController()
{
    // Docked tool windows are children of the view: freed before it.
    FreeToolWindows();
    // Gives back an override cursor the controller still holds, so the cross does not outlive it.
    SetCrossCursor(false);
}

bool TDesignViewController::Showing() const
{
    return m_frame.View() == TMainWindowFrame::PageDesign;
}

TMBook *TDesignViewController::Book() const
{
    return m_project->Book();
}

int TDesignViewController::PageCount() const
{
    return m_project->PageCount();
}

int TDesignViewController::CurrentPage() const
{
    return m_strip->CurrentPage();
}

// ---------------------------------------------------------------------------------------------
// The design command and the editors

void TDesignViewController::ActionDesignExecute()
{
    // Does nothing without a book and a project; an empty book gets a notice instead of the view.
    if (!Book() || !m_project->Project())
        return;
    if (PageCount() == 0) {
        ShowInfo(m_window, QStringLiteral("Please import file first."));
        return;
    }
    // Already in the design view: nothing is rebuilt or reloaded.
    if (Showing())
        return;
    // Each tool window is docked as it is made, so that it never shows as a window of its own first.
    if (!m_tools.properties) {
        m_tools.properties = std::make_unique<TToolPropForm>();
        m_dock->DockPropertiesWindow();
        m_tools.properties->ShowTextPanel();
        m_tools.properties->show();
    }
    if (!m_tools.layers) {
        m_tools.layers = std::make_unique<TToolLayerForm>();
        m_dock->DockLayerWindow();
        m_tools.layers->show();
    }
    if (!m_tools.palette) {
        m_tools.palette = std::make_unique<TToolPaintForm>();
        m_dock->DockPaletteWindow();
        m_tools.palette->show();
    }
    // The order matters. The tool windows get the session, the editors exist before the view
    // switches, and they get the page editor movie and then the spread. Only then are they fitted,
    // because LayoutFlashViews does nothing until the view shows and both editors have a movie.
    WireToolWindows();
    EnsurePageEditors();
    m_frame.SetView(TMainWindowFrame::PageDesign);
    LoadPageEditors();
    LoadSpreadIntoEditors();
    LayoutFlashViews();
    ShowToolWindows(true);
    UpdateEditorVisibility();
}

void TDesignViewController::ShowImportedPages()
{
    // Only a book with pages enters the view, so an import that made no pages shows no notice.
    if (PageCount() > 0)
        ActionDesignExecute();
}

void TDesignViewController::EnsurePageEditors()
{
    // Both editors are made together, so SWF_Left set means SWF_Right is too.
    if (SWF_Left)
        return;
    const auto make = [this](QWidget *panel, const char *name) {
        // Placed by LayoutFlashViews, not by the panel's layout.
        auto *editor = new TShockwaveFlashEx(panel);
        editor->setObjectName(QString::fromLatin1(name));
        editor->SetBackgroundColor(QColor(0xe7, 0xea, 0xef));
        editor->SetPopupMenu(m_editorMenu);
        editor->hide();
        connect(editor, &TShockwaveFlashEx::OnMouseDown, this,
                [this](TShockwaveFlashEx *sender, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                    SWFMouseDown(sender, x, y);
                });
        connect(editor, &TShockwaveFlashEx::OnMouseMove, this,
                [this](TShockwaveFlashEx *sender, Qt::KeyboardModifiers, int, int) { SWF_RightMouseMove(sender); });
        connect(editor, &TShockwaveFlashEx::OnMouseLeave, this, [this] { SetCrossCursor(false); });
        connect(editor, &TShockwaveFlashEx::OnEnter, this, &TDesignViewController::SWF_RightEnter);
        connect(editor, &TShockwaveFlashEx::OnKeyDown, this,
                [this](TShockwaveFlashEx *sender, int &key, Qt::KeyboardModifiers shift) {
                    SWFKeyDown(sender, key, shift);
                });
        connect(editor, &TShockwaveFlashEx::FlashCall, this,
                [this, editor](const QString &request) { SWFFlashCall(editor, request); });
        return editor;
    };
    SWF_Left = make(m_leftPanel, "SWF_Left");
    SWF_Right = make(m_rightPanel, "SWF_Right");
    // LayoutFlashViews places the editors only while the view shows.
    auto *watcher = new ResizeWatcher(this, [this] { LayoutFlashViews(); });
    // One watcher, owned by the controller, serves both panels.
    for (QWidget *panel : {m_leftPanel, m_rightPanel})
        panel->installEventFilter(watcher);
}

void TDesignViewController::LoadPageEditors()
{
    const QString movie = GetPageEditorSwf(true);
    for (TShockwaveFlashEx *editor : {SWF_Left, SWF_Right}) {
        if (!editor)
            continue;
        // Each editor first gets none.swf, so the page editor movie is set anew even when it was
        // already the editor's movie.
        editor->SetMovie(QStringLiteral("none.swf"));
        editor->SetMovie(movie);
    }
}

int TDesignViewController::PageIndexForEditor(bool left) const
{
    // A side of the spread with no page gives -1, which UpdateEditorVisibility reads as "hide".
    const TSpread spread = SpreadOfPage(CurrentPage(), PageCount());
    return left ? spread.left : spread.right;
}

TShockwaveFlashEx *TDesignViewController::EditorForPage(int index) const
{
    // Odd page indices belong to the left editor, even ones to the right: page 0 right, 1 left, 2
    // right.
    return index % 2 != 0 ? SWF_Left : SWF_Right;
}

void TDesignViewController::LoadSpreadIntoEditors()
{
    LoadPageIntoEditor(SWF_Left, PageIndexForEditor(true));
    LoadPageIntoEditor(SWF_Right, PageIndexForEditor(false));
    // Loading pointed the session at the last editor loaded; edits go to the current page's editor.
    if (m_designSession && CurrentPage() >= 0 && CurrentPage() < PageCount())
        m_designSession->SetFlash(EditorForPage(CurrentPage()));
}

void TDesignViewController::LoadPageIntoEditor(TShockwaveFlashEx *editor, int index)
{
    if (!editor || !m_designSession || !Book())
        return;
    const QFileInfo movie(editor->Movie());
    // Nothing happens until the editor holds a movie file with an absolute path on disk.
    if (!movie.isAbsolute() || !movie.isFile())
        return;
    // The old page is disposed before the index check, so a side with no page is left empty rather
    // than showing what it had.
    m_designSession->Dispose(editor, editor->Movie());
    if (index < 0 || index >= PageCount())
        return;
    m_designSession->SetFlash(editor);
    try {
        m_designSession->LoadPage(Book()->Page(index)->GetPublishXML(), AppDir(), Book()->pagewidth,
                                  Book()->pageheight);
    } catch (const TovexError &error) {
        // A page that fails to load is only logged; the other side still loads.
        AppLog().WriteError(QStringLiteral("Page %1 not shown in the editor: %2").arg(index + 1).arg(error.message()));
    }
}

void TDesignViewController::LayoutFlashViews()
{
    if (!Showing())
        return;
    // Both editors need a movie and the book a page size before anything is fitted.
    if (!SWF_Left || !SWF_Right || SWF_Left->Movie().isEmpty() || SWF_Right->Movie().isEmpty() || !Book())
        return;
    // The left page stands against the right edge of its panel, the right page against the left
    // edge of its own: they meet in the middle like an open book.
    FitFlashToPanel(SWF_Left, m_leftPanel, Book()->pagewidth, Book()->pageheight);
    // FitFlashToPanel sets the size and the y; only the x is changed here.
    SWF_Left->move(m_leftPanel->width() - SWF_Left->width(), SWF_Left->y());
    FitFlashToPanel(SWF_Right, m_rightPanel, Book()->pagewidth, Book()->pageheight);
    SWF_Right->move(0, SWF_Right->y());
    // A resize alone never shows an editor that has no page to show.
    UpdateEditorVisibility();
}

void TDesignViewController::FitFlashToPanel(TShockwaveFlashEx *control, QWidget *panel, int width, int height)
{
    // An editor without a movie is not fitted; the panel is repainted after a fit.
    if (!control || !panel || control->Movie().isEmpty())
        return;
    FitControlToPanel(panel, control, width, height);
    panel->update();
}

void TDesignViewController::UpdateEditorVisibility()
{
    // An editor shows only when its side of the spread has a page, so for a one-page side the
    // other editor hides.
    if (SWF_Left)
        SWF_Left->setVisible(PageIndexForEditor(true) != -1);
    if (SWF_Right)
        SWF_Right->setVisible(PageIndexForEditor(false) != -1);
}

// ---------------------------------------------------------------------------------------------
// Tool windows

void TDesignViewController::ShowToolWindows(bool on)
{
    // Hiding hides every tool window that exists; showing skips the ones the user closed, so the
    // view does not bring them back.
    for (TToolWindow *window :
         std::initializer_list<TToolWindow *>{m_tools.palette.get(), m_tools.properties.get(), m_tools.layers.get()}) {
        if (!window)
            continue;
        if (!on)
            window->hide();
        else if (!window->ClosedByUser)
            window->show();
    }
}

void TDesignViewController::ActionPaintExecute()
{
    // Made here without docking or an owner; the palette needs no session, so it is not wired.
    if (!m_tools.palette)
        m_tools.palette = std::make_unique<TToolPaintForm>();
    m_tools.palette->show();
}

void TDesignViewController::ActionPropExecute()
{
    // Made over the main window when the design command has not made it yet, and wired to the
    // session before it shows.
    if (!m_tools.properties)
        m_tools.properties = std::make_unique<TToolPropForm>(m_window);
    WireToolWindows();
    m_tools.properties->show();
}

void TDesignViewController::ActionLayerExecute()
{
    if (!m_tools.layers)
        m_tools.layers = std::make_unique<TToolLayerForm>(m_window);
    WireToolWindows();
    m_tools.layers->show();
}

void TDesignViewController::WireToolWindows()
{
    // The layer list and the properties panel follow the session: an element chosen in one is the
    // one the other shows.
    if (m_tools.layers)
        m_tools.layers->SetSession(m_designSession);
    if (m_tools.properties)
        m_tools.properties->SetSession(m_designSession);
}

void TDesignViewController::FreeToolWindows()
{
    // Destroying the forms closes them; the next design command makes and docks new ones.
    m_tools.palette.reset();
    m_tools.properties.reset();
    m_tools.layers.reset();
}

// ---------------------------------------------------------------------------------------------
// Switching views and pages

void TDesignViewController::ViewLeft()
{
    if (!m_designSession)
        return;
    // Leaving the view gives up both pages: each is disposed from the session and the editor
    // switches to the None.swf movie, so the next design command loads everything afresh.
    for (TShockwaveFlashEx *editor : {SWF_Left, SWF_Right}) {
        if (!editor)
            continue;
        m_designSession->Dispose(editor, editor->Movie());
        editor->SetMovie(QStringLiteral("None.swf"));
    }
    ShowToolWindows(false);
}

void TDesignViewController::ShowPage(int index, bool spreadChanged)
{
    for (TShockwaveFlashEx *editor : {SWF_Left, SWF_Right})
        if (editor)
            editor->show();
    // The tool windows show the new page: its layers, no element chosen.
    PointBridgeAtPage(index);
    // When the spread is unchanged the new page is already in an editor, so only the session moves
    // to it.
    if (spreadChanged) {
        LoadSpreadIntoEditors();
        LayoutFlashViews();
    }
    UpdateEditorVisibility();
}

void TDesignViewController::PagesMoved()
{
    // After a move the shown spread may hold other pages, so the session and both editors are
    // reloaded even if the current index stayed.
    PointBridgeAtPage(CurrentPage());
    LoadSpreadIntoEditors();
    UpdateEditorVisibility();
}

void TDesignViewController::PagesDeleted(bool spreadChanged)
{
    if (spreadChanged) {
        LoadSpreadIntoEditors();
        UpdateEditorVisibility();
    }
    // An empty book leaves the design view for the page view, and the view-change handler then
    // disposes the editors.
    if (PageCount() == 0)
        m_frame.SetView(TMainWindowFrame::PageView);
}

void TDesignViewController::PagesLoaded()
{
    // Tool windows that outlived the loading go back to their sites.
    if (m_tools.layers)
        m_dock->DockLayerWindow();
    if (m_tools.properties)
        m_dock->DockPropertiesWindow();
}

// ---------------------------------------------------------------------------------------------
// Editor events

void TDesignViewController::PointBridgeAtPage(int index)
{
    // The session opens the page's elements in the editor of its side; an index outside the book
    // is ignored.
    if (!Book() || !m_designSession || index < 0 || index >= PageCount())
        return;
    m_designSession->OpenPage(&Book()->Page(index)->elem, EditorForPage(index), Book());
}

bool TDesignViewController::PointBridgeAtEditorPage(TShockwaveFlashEx *editor)
{
    // Only the two editors of this view are accepted.
    if (!Book() || !m_designSession || !editor || (editor != SWF_Left && editor != SWF_Right))
        return false;
    const int index = PageIndexForEditor(editor == SWF_Left);
    if (index < 0 || index >= PageCount())
        return false;
    TBasicVisualPageElements *elements = &Book()->Page(index)->elem;
    // The element index goes back to 0 only when the session switches to another page's elements,
    // so a choice on the same page is kept.
    if (m_designSession->Elements() != elements) {
        m_designSession->SetElements(elements);
        m_designSession->SetIndex(0);
    }
    m_designSession->SetFlash(editor);
    return true;
}

void TDesignViewController::SWFMouseDown(TShockwaveFlashEx *sender, int x, int y)
{
    if (!Book() || !sender)
        return;
    const int index = PageIndexForEditor(sender == SWF_Left);
    if (index < 0 || index >= PageCount())
        return;
    // One element is chosen at a time: the other editor lets its choice go.
    TShockwaveFlashEx *other = sender == SWF_Left ? SWF_Right : SWF_Left;
    // Only an editor whose movie is loaded is told to select element 0, which clears its choice.
    if (other && other->MovieLoaded()) {
        try {
            TFlashParamMerger merger(QStringLiteral("selectElem"));
            merger.AddNumber(QStringLiteral("0"));
            other->CallFunction(merger.GetRequest());
        } catch (const TovexError &) {
            // An editor without a page has nothing chosen.
        }
    }
    // The page pressed becomes current and the strip follows it; every later change goes to that page.
    if (m_strip->ChoosePage(index))
        ChooseOnlyElement(sender);
    // The session is pointed after the strip may have changed the current page, so it follows the
    // page that was pressed.
    if (!PointBridgeAtEditorPage(sender))
        return;
    // Only a creation tool goes on: the press becomes the start of a drawn element.
    if (!IsInsertMode(m_tools.palette.get()))
        return;
    // The session's index is set to the last element before the press is sent.
    m_designSession->SetIndex(m_designSession->Elements()->Count() - 1);
    try {
        m_designSession->SendMouseDown(x, y);
    } catch (const TovexError &error) {
        AppLog().WriteError(QStringLiteral("No element drawn: ") + error.message());
    }
}

void TDesignViewController::SWF_RightMouseMove(TShockwaveFlashEx *sender)
{
    Q_UNUSED(sender);
    // Both editors' mouse moves land here, despite the name; the cross shows while the palette is
    // in insert mode.
    SetCrossCursor(IsInsertMode(m_tools.palette.get()));
}

void TDesignViewController::SetCrossCursor(bool on)
{
    // The page in the editor sets its own pointers on the view's inner widget; an application
    // cursor stands above them while a creation tool is chosen and the pointer is over an editor.
    if (on == m_crossCursor)
        return;
    // The flag makes each override be restored once, since Qt keeps override cursors on a stack.
    m_crossCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::CrossCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TDesignViewController::SWF_RightEnter(TShockwaveFlashEx *sender)
{
    // When entering an editor makes the strip select the current page, a lone element on it is
    // chosen.
    if (m_strip->SelectCurrentPage())
        ChooseOnlyElement(sender);
}

void TDesignViewController::ChooseOnlyElement(TShockwaveFlashEx *sender)
{
    const int page = CurrentPage();
    // A page with exactly two elements has one besides element 0, and that one is chosen; other
    // counts leave the choice alone. Without a sender, the editor of the page's side is used.
    if (Book() && page < PageCount() && Book()->Page(page)->elem.Count() == 2)
        SelectElement(sender ? sender : EditorForPage(page), 1);
}

void TDesignViewController::SWFKeyDown(TShockwaveFlashEx *sender, int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(sender);
    // Delete, and the decimal key of the numeric keypad (Delete with Num Lock off).
    const bool keypadDecimal = (key == Qt::Key_Period || key == Qt::Key_Comma) && shift.testFlag(Qt::KeypadModifier);
    if (key != Qt::Key_Delete && !keypadDecimal)
        return;
    // Nothing is removed without an element past 0 chosen in the session and a row selected in the
    // layer list; element 0 is never deleted this way.
    if (!m_designSession || !m_designSession->Elements() || m_designSession->Index() <= 0 || !m_tools.layers ||
        m_tools.layers->SelectedRow() < 0)
        return;
    // The layer list shows the page without it; the properties panel, with nothing to edit, turns off.
    m_designSession->RemoveElement();
}

void TDesignViewController::SWFFlashCall(TShockwaveFlashEx *sender, const QString &request)
{
    QString name;
    QStringList args;
    try {
        // A request the parser cannot read is logged without a name and dropped.
        const TFlashParamParser parser(request);
        name = parser.GetName();
        args = parser.Args;
    } catch (const TovexError &error) {
        logIgnoredCall(QString(), error.message());
        return;
    }
    // Calls with other names are dropped silently, before the session is moved.
    if (name != QLatin1String("onMouseUp") && name != QLatin1String("f_onElemChanged") &&
        name != QLatin1String("f_onElemSelected"))
        return;
    // A call of an editor that shows no page (any more) belongs to no element of the book.
    if (!PointBridgeAtEditorPage(sender)) {
        logIgnoredCall(name, QStringLiteral("the editor shows no page"));
        return;
    }
    if (name == QLatin1String("onMouseUp")) {
        QList<int> box;
        // The box is left, top, width and height; a missing argument reads as an empty string,
        // which EditorInteger rejects.
        for (int i = 0; i < 4; ++i) {
            const std::optional<int> value = EditorInteger(args.value(i));
            if (!value) {
                logIgnoredCall(name,
                               QStringLiteral("argument %1 \"%2\" is not a whole number").arg(i).arg(args.value(i)));
                return;
            }
            box << *value;
        }
        // A pending quick import is finished first; if that fails or is refused, no element is
        // drawn.
        if (!m_project->CompleteQuickImport())
            return;
        // The import may have changed the pages around the editor.
        if (!PointBridgeAtEditorPage(sender))
            return;
        CreateElementAt(sender, box[0], box[1], box[2], box[3]);
    } else if (name == QLatin1String("f_onElemChanged")) {
        QString reason;
        const std::optional<TElementChange> change = ParseElementChange(args, &reason);
        if (!change) {
            logIgnoredCall(name, reason);
            return;
        }
        ElementChanged(*change);
    } else {
        // f_onElemSelected carries the index of the element chosen in the editor.
        const std::optional<int> index = EditorInteger(args.value(0));
        if (!index) {
            logIgnoredCall(name, QStringLiteral("\"%1\" is not a whole number").arg(args.value(0)));
            return;
        }
        SelectElement(sender, *index);
    }
}

void TDesignViewController::CreateElementAt(TShockwaveFlashEx *sender, int left, int top, int width, int height)
{
    // Needs the palette, and a session with elements and an editor.
    if (!m_tools.palette || !m_designSession || !m_designSession->Elements() || !m_designSession->Flash())
        return;
    // A click with zero width or height gets 200 in that direction: the box (10, 20, 0, 50) gives
    // 200 x 50 at 10, 20.
    const QSize size = NewElementSize(width, height);
    struct Tool
    {
        QToolButton *button;
        void (TDesignSession::*add)(int, int, int, int);
    };
    TToolPaintForm &palette = *m_tools.palette;
    // Each creation button maps to the session's add method. The first checked button wins, and
    // with none checked the release draws nothing.
    const Tool tools[] = {
        {palette.rbt_link, &TDesignSession::AddLink},   {palette.rbt_text, &TDesignSession::AddText},
        {palette.rbt_video, &TDesignSession::AddVideo}, {palette.rbt_flash, &TDesignSession::AddSwf},
        {palette.rbt_sound, &TDesignSession::AddSound}, {palette.rbt_image, &TDesignSession::AddImage},
        {palette.rbt_y2b, &TDesignSession::AddYouTube}, {palette.rbt_HotSpot, &TDesignSession::AddHotSpot},
    };
    const auto chosen =
        std::find_if(std::begin(tools), std::end(tools), [](const Tool &tool) { return tool.button->isChecked(); });
    if (chosen == std::end(tools))
        return;
    // The palette goes back to the arrow tool before the element is added.
    palette.rbt_arrowClick();
    // The count before the add tells a refusal (count unchanged, a notice shown) from an element
    // that was added but not shown in the editor.
    const int before = m_designSession->Elements()->Count();
    try {
        (m_designSession->*chosen->add)(left, top, size.width(), size.height());
    } catch (const TovexError &error) {
        if (m_designSession->Elements()->Count() == before) {
            // Refused: the book is full.
            ShowInfo(m_window, error.message());
            return;
        }
        // The element is in the book; the editor shows it when the page is loaded again.
        AppLog().WriteError(QStringLiteral("New element not shown in the editor: ") + error.message());
    }
    // The new element is the selected one, in the editor and in the tool windows.
    SelectElement(sender, m_designSession->Index());
    try {
        // The editor is told to select the new element; a failure is only logged.
        m_designSession->SendSelectElem();
    } catch (const TovexError &error) {
        AppLog().WriteError(QStringLiteral("New element not selected in the editor: ") + error.message());
    }
}

void TDesignViewController::ElementChanged(const TElementChange &change)
{
    // The properties panel shows the new place; the project has changed.
    if (m_designSession)
        m_designSession->PlaceElement(change);
}

void TDesignViewController::SelectElement(TShockwaveFlashEx *sender, int index)
{
    Q_UNUSED(sender);
    // An index past the page's elements is ignored; a negative one becomes 0.
    if (!Book() || !m_designSession || !m_designSession->Elements() || index >= m_designSession->Elements()->Count())
        return;
    // The properties panel and the layer list show the element; with nothing chosen in the editor,
    // nothing is current for the panel, the layer list or Delete.
    m_designSession->ChooseElement(index > 0 ? index : 0);
}
