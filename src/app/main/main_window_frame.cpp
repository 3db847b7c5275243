/*
 * Builds the main window's controls and keeps them in step with the open project and the current
 * view. Build makes the named commands first, then the controls, then the menus, because the
 * tool-bar buttons and menu items look their commands up by name and the menus are found by the
 * names the menu bar gave them. Buttons and menu items do not hold their own state: each one
 * triggers its command and copies that command's enabled state whenever it changes. The project's
 * signals drive what is enabled and which view shows; the stacked widget's current page is the
 * view, and its changes go out as ViewChanged.
 */
#include "app/main/main_window_frame.h"

#include "app/base_form.h"
#include "app/bitmap_button.h"
#include "app/dock/dock_site.h"
#include "app/flash/movie_scheme.h"
#include "app/main/project_session.h"
#include "app/main/skin_label.h"
#include "app/main/undo_store.h"
#include "app/strip/book_viewer.h"
#include "app/ui_paths.h"
#include "storage/config.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QVersionNumber>

#include <cmath>

namespace {

// A skin file that is missing gives a null pixmap, so the label or button shows nothing rather
// than failing.
QPixmap mainPicture(const QString &name)
{
    return QPixmap(SkinDir() + QStringLiteral("main/") + name);
}

// A skin picture shown in a label: stretched, or at its own size.
QLabel *pictureLabel(QWidget *parent, const char *name, const QString &picture, bool stretched)
{
    // The label's parent owns it; positions come from a layout or from setGeometry at the call
    // site.
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(mainPicture(picture));
    label->setScaledContents(stretched);
    // An ignored size policy stops the picture's own size from setting the layout's size, so a
    // stretched strip fits whatever space its row gives it.
    if (stretched)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

// A plain named widget; the names matter because other code looks these panels and menus up with
// findChild.
QWidget *panel(QWidget *parent, const char *name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <class Layout> Layout *tightLayout(QWidget *widget)
{
    // Constructing the layout with the widget installs it there, so callers only add items to the
    // returned layout.
    auto *layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A button drawn from the main window's pictures prefix_up/_hot/_down.png.
BitmapButton *pictureButton(QWidget *parent, const char *name, const char *prefix, const QRect &place)
{
    // setBitmaps takes the pictures in the order up, down, hot, which differs from the file-name
    // order in the comment above.
    auto *button = new BitmapButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    const QString base = QString::fromLatin1(prefix);
    button->setBitmaps(mainPicture(base + QStringLiteral("_up.png")), mainPicture(base + QStringLiteral("_down.png")),
                       mainPicture(base + QStringLiteral("_hot.png")));
    // No focus, so clicking a picture button never takes keyboard focus from the page editors or
    // the strip.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

QLabel *textLabel(QWidget *parent, const char *name, const QString &text, const QRect &place, int pixels, bool bold,
                  const QColor &colour)
{
    // The two font names are fallbacks tried in order; the size is in pixels so the text fits the
    // fixed places drawn on the skin pictures.
    QLabel *label = CreateSkinLabel(parent, name, text, {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
                                    pixels, bold, colour);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Callers that place their own line breaks switch word wrap off again afterwards.
    label->setWordWrap(true);
    return label;
}

// The texts of the start page carry Windows line ends.
QString startText(const char *text)
{
    // For example "Find more information from \r\nour website." becomes two lines joined by one
    // "\n"; trimmed also drops the trailing "\r\n" that one text ends with.
    return QString::fromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

// One style sheet shared by the start menu, the menu-bar menus and the context menus, so all
// popups look the same.
const QString MenuStyle = QStringLiteral("QMenu { background: #fbfcfe; border: 1px solid #8aa3c7; padding: 3px 0; }"
                                         "QMenu::item { padding: 5px 28px 5px 22px; color: #1f3d6b; }"
                                         "QMenu::item:selected { background: #fbe3a9; border: 1px solid #e0b45a; }"
                                         "QMenu::item:disabled { color: #9aa7b8; }"
                                         "QMenu::separator { height: 1px; background: #d5dfec; margin: 3px 8px; }");

} // namespace

QString ShortHint(const QString &hint)
{
    // Takes the part before the first '|': "Open|Opens an existing file" gives "Open"; a hint with
    // no '|' is returned whole.
    return hint.section(QLatin1Char('|'), 0, 0);
}

QSize MainWindowSize(const QSize &screen, const QSize &current)
{
    // Each dimension grows to 90% of the screen only if the result, paired with the other
    // dimension as it stands at that moment, passes MainWindowSizeAllowed; the width is tried
    // first and the height is then checked against the width just chosen.
    QSize size = current;
    const int width = int(std::lround(screen.width() * 0.9));
    // Example: screen 1920x1080 and current 1000x700 gives width 1728 (1728x700 passes), then
    // height 972 (1728x972 passes), so 1728x972. With current 800x500, 1728x500 fails and 800x972
    // fails, so the size stays 800x500.
    if (MainWindowSizeAllowed({width, size.height()}))
        size.setWidth(width);
    const int height = int(std::lround(screen.height() * 0.9));
    if (MainWindowSizeAllowed({size.width(), height}))
        size.setHeight(height);
    return size;
}

bool MainWindowSizeAllowed(const QSize &size)
{
    // Both bounds are strict: 900x700 and 1000x600 are both refused.
    return size.width() > 900 && size.height() > 600;
}

QRegion MainWindowRegion(const QSize &size)
{
    // A rounded rectangle reaching 6 pixels below the window: only the top corners show round.
    QPainterPath path;
    // The rectangle is one pixel wider and six taller than the window, so the lower rounded
    // corners lie outside and are cut off by the intersection below; the 2.5 radius only rounds
    // the two top corners.
    path.addRoundedRect(QRectF(0, 0, size.width() + 1, size.height() + 6), 2.5, 2.5);
    // The path becomes a polygon, so the region follows the curve in whole pixels; the
    // intersection keeps it inside the window's own rectangle.
    return QRegion(path.toFillPolygon().toPolygon()).intersected(QRect(QPoint(0, 0), size));
}

void TMainWindowFrame::Build(TBaseForm *window, TProjectSession *project)
{
    // Must be set before anything else, since every later step parents widgets and actions to the
    // window.
    m_window = window;
    // Actions first: AddCommandButton and AddMenuItem look commands up by name, and a command made
    // later would not be found.
    CreateActions();
    CreateFrame();
    // Menus after the frame: CreateMenus finds the mm_ menus that CreateMenuBar made and fills
    // pm_paint, which the strip's context-menu handler reads when the menu is requested.
    CreateMenus();
    // Drawn through the graphics card, the web views (page editors, preview) make the window that
    // shows one composite its children there. Qt settles how a window composites when it makes the
    // native window, and makes the window anew (a black flash, a new window id) the first time such
    // a child joins a window made without. A hidden child of that kind, made with the window, has the
    // native window made for it from the start. In software (the default) nothing needs it.
    if (!MovieHostDrawsInSoftware()) {
        auto *compositing = new QQuickWidget(m_window);
        compositing->setObjectName(QStringLiteral("GraphicsCompositing"));
        compositing->hide();
    }
    // Needs the buttons from CreateFrame and the ImportFiles1 and SelectAll1 actions from
    // CreateMenus.
    ConnectWindowButtons();
    // ShowProjectState runs once at the end of FollowProject, so the commands match the project's
    // state before any signal arrives.
    FollowProject(project);
    ConnectViewCommands(project);
}

void TMainWindowFrame::FollowProject(TProjectSession *project)
{
    // The captured project pointer must outlive this frame's connections; the lambdas read it
    // again on every signal.
    connect(project, &TProjectSession::ProjectChanged, this, [this, project] { ShowProjectState(*project); });
    connect(project, &TProjectSession::SavedChanged, this,
            [this, project](bool saved) { rbt_Save->setEnabled(!saved && project->Project()); });
    connect(project, &TProjectSession::TitleChanged, this, [this](const QString &projectFile) {
        // Only the file name is shown, without its folder; an empty path means no project file,
        // and the program's name is shown in its place.
        lb_Title->setText(projectFile.isEmpty() ? QStringLiteral("Tovex") : QFileInfo(projectFile).fileName());
    });
    // Closing a project returns to the start view, so the design and preview views never show
    // without a project.
    connect(project, &TProjectSession::Closing, this, [this] { SetView(PageView); });
    // The start view stands while a chosen project file loads; when it does not open, the design view
    // it left comes back.
    connect(project, &TProjectSession::OpenChosen, this, [this] {
        // Recorded before switching, since after SetView the current view is always the start
        // view.
        m_viewBeforeOpen = View();
        SetView(PageView);
    });
    connect(project, &TProjectSession::OpenFailed, this, [this] {
        // The design command is triggered rather than the view set directly, so whatever the
        // design command does on entry runs again.
        if (m_viewBeforeOpen == PageDesign)
            Action(QStringLiteral("ActionDesign"))->trigger();
    });
    // Files about to be imported are not in the preview's book.
    connect(project, &TProjectSession::ImportAccepted, this, [this] {
        // Only the preview is left; the design and start views stay as they are.
        if (View() == PagePreview)
            SetView(PageView);
    });
    ShowProjectState(*project);
}

void TMainWindowFrame::ShowProjectState(const TProjectSession &project)
{
    // A project counts as open when the session holds a non-null project; everything below depends
    // on this single test.
    const bool open = project.Project() != nullptr;
    // Commands that work on the open project. Save As, Close and Setting belong with them: without
    // a project they have nothing to work on.
    for (const char *name : {"ActionSave", "ActionSaveAs", "ActionCloseProject", "ActionImport", "ActionPreview",
                             "ActionDesign", "ActionPublish", "ActionSound", "ActionSetting"})
        Action(QString::fromLatin1(name))->setEnabled(open);
    rbt_Add->setEnabled(open);
    // Save needs both an open project and unsaved changes; the other project commands need only an
    // open project.
    rbt_Save->setEnabled(open && !project.IsSaved());
    const TUndoStore *store = project.UndoStore();
    // With no undo store (no project), undo and redo are both disabled.
    const bool undo = store && store->CanUndo(), redo = store && store->CanRedo();
    rbt_Undo->setEnabled(undo);
    rbt_Redo->setEnabled(redo);
    // The menu items follow these two actions through AddMenuItem, while the title-bar picture
    // buttons are set directly above.
    Action(QStringLiteral("ActionUndo"))->setEnabled(undo);
    Action(QStringLiteral("ActionRedo"))->setEnabled(redo);
}

void TMainWindowFrame::ConnectViewCommands(TProjectSession *project)
{
    // ConnectCommand is given the action, this frame as the receiver, and the lambda to run.
    project->ConnectCommand(Action(QStringLiteral("ActionInsert")), this, [this] { SetView(PageView); });
    project->ConnectCommand(Action(QStringLiteral("ActionShowStart")), this, [this] {
        SetView(PageView);
        // Shows the start panel even when the configuration hid it on startup.
        pnl_start->show();
    });
    // Both go through ShowPageStrip, which does nothing outside the design view.
    project->ConnectCommand(Action(QStringLiteral("ActionHideView")), this, [this] { ShowPageStrip(false); });
    project->ConnectCommand(Action(QStringLiteral("ActionShowView")), this, [this] { ShowPageStrip(true); });
    // Sets the hide/show pair from the strip's current state so exactly one of them is enabled
    // from the start.
    ShowPageStripCommands();
}

void TMainWindowFrame::ConnectWindowButtons()
{
    // The start menu opens directly under the start button, at its bottom-left corner in screen
    // coordinates.
    connect(rbt_Start, &QAbstractButton::clicked, this,
            [this] { pm_Start->popup(rbt_Start->mapToGlobal(QPoint(0, rbt_Start->height()))); });
    connect(rbt_Min, &QAbstractButton::clicked, this, [this] {
        // Already minimized windows are left as they are, so a second click does nothing.
        if (!(m_window->windowState() & Qt::WindowMinimized))
            m_window->showMinimized();
    });
    connect(rbt_Max, &QAbstractButton::clicked, this, [this] {
        if (!(m_window->windowState() & Qt::WindowMaximized))
            m_window->showMaximized();
        // The maximize and restore buttons share one place in the title bar, so one hides as the
        // other shows; the event filter keeps them in step when the state changes some other way.
        rbt_Normal->show();
        rbt_Max->hide();
    });
    connect(rbt_Normal, &QAbstractButton::clicked, this, [this] {
        // Restores from either maximized or minimized; in the normal state only the buttons are
        // swapped.
        if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
            m_window->showNormal();
        rbt_Max->show();
        rbt_Normal->hide();
    });
    // Goes through the window's close, so its closeEvent handling decides whether it actually
    // closes.
    connect(rbt_Close, &QAbstractButton::clicked, m_window, &QWidget::close);
    connect(rbt_Add, &QAbstractButton::clicked, this, &TMainWindowFrame::AddRequested);
    connect(rbt_start_add, &QAbstractButton::clicked, this, &TMainWindowFrame::AddRequested);
    connect(rcb_dialog, &QAbstractButton::clicked, this, [this] {
        // The checkbox means "don't show", so checked stores "0" and unchecked stores "1";
        // ShowConfiguredStartPanel reads the same setting back, inverted.
        SetConfigValue(QStringLiteral("ShowStart"),
                       rcb_dialog->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    });
    // The tool-bar button, the start-page button and the Insert menu item all emit the same
    // AddRequested signal; the frame does not import anything itself.
    connect(ImportFiles1, &QAction::triggered, this, &TMainWindowFrame::AddRequested);
    connect(SelectAll1, &QAction::triggered, this, &TMainWindowFrame::SelectAllRequested);
    connect(rpc_main, &QStackedWidget::currentChanged, this, [this](int view) {
        // The tool windows' commands work while the design view shows, which shows their windows.
        for (const char *name : {"ActionPaint", "ActionLayer", "ActionProp"})
            Action(QString::fromLatin1(name))->setEnabled(view == PageDesign);
        // Emitted after the tool-window commands are updated, so listeners see them already
        // enabled or disabled for the new view.
        emit ViewChanged(view);
    });
    // Installed last; the filter only reacts to the window's state changes.
    m_window->installEventFilter(this);
}

bool TMainWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Covers maximizing and restoring that does not come from the title-bar buttons; the title-bar
    // buttons are then shown to match.
    if (watched == m_window && event->type() == QEvent::WindowStateChange)
        ShowWindowState(m_window->windowState() & Qt::WindowMaximized);
    // Every event is passed on unchanged; the filter only observes.
    return QObject::eventFilter(watched, event);
}

QAction *TMainWindowFrame::AddAction(const char *name, const char *category, const QString &caption,
                                     const QString &hint)
{
    // With no caption the action's text is its own name (for example "ActionNew"); the window is
    // its parent and owner.
    auto *action = new QAction(caption.isEmpty() ? QString::fromLatin1(name) : caption, m_window);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QString::fromLatin1(category));
    if (!hint.isEmpty()) {
        // A hint "Setting|Set options for the job" gives the tool tip "Setting" and the status tip
        // "Set options for the job"; a hint without '|' gives an empty status tip.
        action->setToolTip(ShortHint(hint));
        action->setStatusTip(hint.section(QLatin1Char('|'), 1));
    }
    // The map is keyed by the object name, which is how Action finds the command later.
    act_List.insert(action->objectName(), action);
    return action;
}

// The names here are the keys every later lookup uses, so renaming one means renaming it wherever
// Action or act is called with it.
void TMainWindowFrame::CreateActions()
{
    AddAction("ActionNew", "File", QString(), QString());
    AddAction("ActionOpenProject", "File", QString(), QString());
    // The open dialog itself; the open command runs it.
    AddAction("ActionOpen", "File", QString(), QStringLiteral("Open|Opens an existing file"));
    AddAction("ActionSave", "File", QString(), QString());
    AddAction("ActionSaveAs", "File", QStringLiteral("Save &As..."), QString());
    AddAction("ActionClear", "BookView", QString(), QString());
    AddAction("ActionCloseProject", "File", QStringLiteral("Close Project"), QString());
    AddAction("ActionExit", "File", QString(), QString());
    AddAction("ActionImport", "File", QString(), QString());
    AddAction("ActionUndo", "Edit", QString(), QStringLiteral("Undo|Reverts the last action"));
    AddAction("ActionRedo", "Edit", QString(), QStringLiteral("Redo|Redo the last action"));
    AddAction("ActionInsert", "View", QStringLiteral("Insert"), QString());
    AddAction("ActionDesign", "View", QString(), QString());
    AddAction("ActionPreview", "View", QString(), QString());
    AddAction("ActionPaint", "View", QStringLiteral("Elements"), QString());
    AddAction("ActionProp", "View", QStringLiteral("Properties"), QString());
    AddAction("ActionLayer", "View", QStringLiteral("Layout"), QString());
    AddAction("ActionPublish", "View", QStringLiteral("Publish"), QStringLiteral("Publish| Publish Dialog"));
    AddAction("ActionBatchConvert", "View", QString(), QString());
    AddAction("ActionShowStart", "View", QStringLiteral("Show Start Page"), QString());
    AddAction("ActionSetting", "Setting", QStringLiteral("Setting"), QStringLiteral("Setting|Set options for the job"));
    AddAction("ActionSound", "Sound", QString(), QString());
    AddAction("ActionHelp", "Help", QStringLiteral("Help"), QString());
    AddAction("ActionUpdate", "Help", QString(), QString());
    AddAction("ActionAbout", "Help", QString(), QString());
    AddAction("ActionHideView", "BookView", QString(), QString());
    AddAction("ActionShowView", "BookView", QString(), QString());
    AddAction("ActionDeleteItem", "BookView", QString(), QString());

    // The tool windows' commands work while the design view shows; undo and redo follow the undo
    // history (UpdateStatus).
    for (const char *name : {"ActionPaint", "ActionProp", "ActionLayer", "ActionUndo", "ActionRedo"})
        Action(QString::fromLatin1(name))->setEnabled(false);
}

// Returns null for a name that was never added.
QAction *TMainWindowFrame::Action(const QString &name) const
{
    return act_List.value(name);
}

// The pages' order in CreateBody (design, preview, start) sets the indices View returns and
// SetView takes.
int TMainWindowFrame::View() const
{
    return rpc_main->currentIndex();
}

void TMainWindowFrame::SetView(int view)
{
    // A change of page fires currentChanged, which ConnectWindowButtons turns into ViewChanged and
    // the tool-window command updates.
    rpc_main->setCurrentIndex(view);
}

bool TMainWindowFrame::LaidOut() const
{
    // The top panel's height stays 0 until the layout has run, even though it is fixed at 98, so
    // this tells whether the window has been laid out yet.
    return pnl_Top->height() > 0;
}

void TMainWindowFrame::ShowWindowState(bool maximized)
{
    // Exactly one of the two buttons shows: maximize in the normal state, restore when maximized.
    rbt_Max->setVisible(!maximized);
    rbt_Normal->setVisible(maximized);
}

void TMainWindowFrame::ShowConfiguredStartPanel()
{
    // The checkbox is the inverse of the setting, matching what its click handler stores.
    pnl_start->setVisible(Config().ShowStart);
    rcb_dialog->setChecked(!Config().ShowStart);
}

void TMainWindowFrame::ShowPageStrip(bool visible)
{
    // Outside the design view the call is ignored: no change, no command update and no signal.
    if (View() != PageDesign)
        return;
    pnl_View->setVisible(visible);
    ShowPageStripCommands();
    // Listeners are told only after the panel and both commands have changed.
    emit PageStripShownChanged(visible);
}

void TMainWindowFrame::ShowPageStripCommands()
{
    // isHidden reads the panel's own flag; isVisible would also be false whenever the design view
    // is not the current page, which would wrongly enable Show View.
    const bool shown = !pnl_View->isHidden();
    Action(QStringLiteral("ActionHideView"))->setEnabled(shown);
    Action(QStringLiteral("ActionShowView"))->setEnabled(!shown);
}

// Maps each zone to its site; a value outside the four named zones gives null.
TDockSite *TMainWindowFrame::DockSite(TDockZone zone) const
{
    switch (zone) {
    case DockLeft:
        return pnl_Left;
    case DockRight:
        return pnl_Right;
    case DockRightTop:
        return pnl_RTop;
    case DockRightBottom:
        return pnl_RBottom;
    }
    return nullptr;
}

void TMainWindowFrame::CreateFrame()
{
    // The window gets a single column: top bars, body and bottom frame, with no margins or
    // spacing.
    auto *column = tightLayout<QVBoxLayout>(m_window);

    pnl_Top = panel(m_window, "pnl_Top");
    // 98 is the three bars' fixed heights added up: title 28, menu 25 and tools 45.
    pnl_Top->setFixedHeight(98);
    auto *top = tightLayout<QVBoxLayout>(pnl_Top);
    top->addWidget(CreateTitleBar(pnl_Top));
    top->addWidget(CreateMenuBar(pnl_Top));
    top->addWidget(CreateToolBar(pnl_Top));
    column->addWidget(pnl_Top);

    // Only the body stretches, so resizing the window changes the body and leaves the top and
    // bottom bars at their fixed heights.
    column->addWidget(CreateBody(m_window), 1);

    QWidget *pnl_bottom = panel(m_window, "pnl_bottom");
    pnl_bottom->setFixedHeight(18);
    auto *bottom = tightLayout<QHBoxLayout>(pnl_bottom);
    // The middle strip stretches between the two end pictures, which keep their own sizes.
    bottom->addWidget(pictureLabel(pnl_bottom, "img_bottomleft", QStringLiteral("bottom_left.png"), false));
    bottom->addWidget(pictureLabel(pnl_bottom, "img_bottommiddle", QStringLiteral("bottom_middle.png"), true), 1);
    bottom->addWidget(pictureLabel(pnl_bottom, "img_bottomright", QStringLiteral("bottom_right.png"), false));
    column->addWidget(pnl_bottom);

    // The start button stands over the title and menu bars.
    rbt_Start = pictureButton(pnl_Top, "rbt_Start", "start", QRect(12, 7, 46, 44));
    // The hint is a single word, so the tool tip is the whole text.
    rbt_Start->setToolTip(QStringLiteral("Tovex"));
    // Made after the bars and raised, so it is drawn over the title and menu bars; at y 7 and 44
    // high it reaches into the menu bar, which starts at 28.
    rbt_Start->raise();
}

QWidget *TMainWindowFrame::CreateTitleBar(QWidget *parent)
{
    QWidget *pnl_Title = panel(parent, "pnl_Title");
    pnl_Title->setFixedHeight(28);
    auto *row = tightLayout<QHBoxLayout>(pnl_Title);

    QWidget *pnl_LTitle = panel(pnl_Title, "pnl_LTitle");
    // The picture and the undo/redo buttons in this panel are placed by setGeometry, not by a
    // layout, so the panel's width is fixed to the 153-pixel picture.
    pnl_LTitle->setFixedWidth(153);
    QLabel *Image5 = pictureLabel(pnl_LTitle, "Image5", QStringLiteral("title_left.png"), true);
    Image5->setGeometry(0, 0, 153, 28);
    rbt_Undo = pictureButton(pnl_LTitle, "rbt_Undo", "undo", QRect(57, 6, 39, 16));
    rbt_Undo->setToolTip(QStringLiteral("Undo"));
    rbt_Redo = pictureButton(pnl_LTitle, "rbt_Redo", "redo", QRect(95, 6, 35, 16));
    rbt_Redo->setToolTip(QStringLiteral("Redo"));
    // The undo history records nothing yet, so both stay disabled.
    rbt_Undo->setEnabled(false);
    rbt_Redo->setEnabled(false);
    row->addWidget(pnl_LTitle);

    QLabel *CC = pictureLabel(pnl_Title, "CC", QStringLiteral("title_middle.png"), true);
    auto *titleLayout = tightLayout<QHBoxLayout>(CC);
    // Starts with the program's name; TitleChanged replaces it when a project file is known.
    lb_Title = new QLabel(QStringLiteral("Tovex"), CC);
    lb_Title->setObjectName(QStringLiteral("lb_Title"));
    QFont titleFont(QStringList{QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    lb_Title->setFont(titleFont);
    QPalette titlePalette = lb_Title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    lb_Title->setPalette(titlePalette);
    lb_Title->setAlignment(Qt::AlignCenter);
    titleLayout->addWidget(lb_Title);
    row->addWidget(CC, 1);

    QWidget *pnl_Control = panel(pnl_Title, "pnl_Control");
    // 102 is the three button widths added up: 33 + 32 + 37, with maximize and restore sharing the
    // middle place.
    pnl_Control->setFixedWidth(102);
    pictureLabel(pnl_Control, "img_control", QStringLiteral("title_right.png"), true)->setGeometry(0, 0, 102, 28);
    rbt_Min = pictureButton(pnl_Control, "rbt_Min", "min", QRect(0, 0, 33, 26));
    rbt_Min->setToolTip(QStringLiteral("Minimize"));
    rbt_Normal = pictureButton(pnl_Control, "rbt_Normal", "normal", QRect(33, 0, 32, 26));
    rbt_Normal->setToolTip(QStringLiteral("Restore Down"));
    rbt_Max = pictureButton(pnl_Control, "rbt_Max", "max", QRect(33, 0, 32, 26));
    rbt_Max->setToolTip(QStringLiteral("Maximize"));
    rbt_Close = pictureButton(pnl_Control, "rbt_Close", "close", QRect(65, 0, 37, 26));
    rbt_Close->setToolTip(QStringLiteral("Close"));
    // The window starts in the normal state, so the restore button is hidden and maximize shows.
    rbt_Normal->hide();
    row->addWidget(pnl_Control);

    // These are passed to the window's AddTitleDragControl; the buttons in the same bar are not.
    for (QWidget *control :
         {static_cast<QWidget *>(CC), static_cast<QWidget *>(lb_Title), static_cast<QWidget *>(Image5)})
        m_window->AddTitleDragControl(control);
    return pnl_Title;
}

QWidget *TMainWindowFrame::CreateMenuBar(QWidget *parent)
{
    QWidget *pnl_Menu = panel(parent, "pnl_Menu");
    pnl_Menu->setFixedHeight(25);
    // The grid puts the background picture and the button row in the same cell, stacked as layers,
    // the row added later so it lies on top.
    auto *layers = new QGridLayout(pnl_Menu);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(pictureLabel(pnl_Menu, "img_menu", QStringLiteral("menu_middle.png"), true), 0, 0);

    QWidget *tb_menu = panel(pnl_Menu, "tb_menu");
    tb_menu->setStyleSheet(QStringLiteral(
        "QToolButton { color: #1f3d6b; border: 1px solid transparent; border-radius: 2px; background: transparent; }"
        "QToolButton:hover, QToolButton:pressed { background: #fbe3a9; border-color: #e0b45a; }"
        "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *row = tightLayout<QHBoxLayout>(tb_menu);
    // The 64-pixel left margin keeps the first menu button clear of the start button, which ends
    // at x 58.
    row->setContentsMargins(64, 2, 0, 2);
    for (const char *caption : {"     File     ", "     Edit     ", "     Insert     ", "     View     ",
                                "     Option     ", "     Help     "}) {
        auto *button = new QToolButton(tb_menu);
        // The captions are padded with spaces, but the names come from the trimmed text: "
        // File     " gives the button "tb_File" and the menu "mm_File", which CreateMenus looks
        // up.
        const QString name = QString::fromLatin1(caption).trimmed();
        button->setObjectName(QStringLiteral("tb_") + name);
        button->setText(name);
        button->setFixedSize(69, 21);
        // Instant popup opens the menu on press, as a menu bar does, rather than needing the
        // button's arrow.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setFocusPolicy(Qt::NoFocus);
        auto *menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("mm_") + name);
        menu->setStyleSheet(MenuStyle);
        button->setMenu(menu);
        row->addWidget(button);
        // The edit menu's commands do nothing yet.
        if (name == QLatin1String("Edit"))
            button->hide();
    }
    // The trailing stretch keeps the buttons packed to the left.
    row->addStretch(1);
    layers->addWidget(tb_menu, 0, 0);
    return pnl_Menu;
}

BitmapButton *TMainWindowFrame::AddCommandButton(QWidget *parent, const char *name, const char *picture,
                                                 const QRect &place, const QString &hint, QAction *action)
{
    BitmapButton *button = pictureButton(parent, name, picture, place);
    // The tool tip is the hint's short part, up to the first '|'.
    button->setToolTip(ShortHint(hint));
    if (action) {
        // With an action, a click triggers it and the button's enabled state copies the action's
        // on every change, starting now; with no action the button only carries its picture and
        // tool tip.
        QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        QObject::connect(action, &QAction::changed, button,
                         [button, action] { button->setEnabled(action->isEnabled()); });
        button->setEnabled(action->isEnabled());
    }
    return button;
}

QWidget *TMainWindowFrame::CreateToolBar(QWidget *parent)
{
    QWidget *pnl_Tools = panel(parent, "pnl_Tools");
    pnl_Tools->setFixedHeight(45);
    // The background is made first with no place, then found by name and put into the grid so it
    // fills the whole bar.
    pictureLabel(pnl_Tools, "img_tools", QStringLiteral("tools_middle.png"), true);
    auto *layers = new QGridLayout(pnl_Tools);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(pnl_Tools->findChild<QLabel *>(QStringLiteral("img_tools")), 0, 0);

    AddCommandButton(pnl_Tools, "rbt_New", "new", {12, 5, 67, 34}, QStringLiteral("Create a new project"),
                     Action(QStringLiteral("ActionNew")));
    AddCommandButton(pnl_Tools, "rbt_Open", "open", {79, 5, 91, 34}, QStringLiteral("Open a project"),
                     Action(QStringLiteral("ActionOpenProject")));
    // The save button follows the saved state, not only the action (enabled while there is a change).
    rbt_Save =
        AddCommandButton(pnl_Tools, "rbt_Save", "save", {170, 5, 76, 33}, QStringLiteral("Save a project"), nullptr);
    // Clicks still trigger the save command; only the enabled state is managed separately, by
    // SavedChanged and ShowProjectState.
    QObject::connect(rbt_Save, &QAbstractButton::clicked, Action(QStringLiteral("ActionSave")), &QAction::trigger);
    // Has no action; ConnectWindowButtons turns its click into AddRequested, and ShowProjectState
    // enables it only while a project is open.
    rbt_Add = AddCommandButton(pnl_Tools, "rbt_Add", "import", {251, 5, 116, 34},
                               QStringLiteral("Import files supported"), nullptr);
    AddCommandButton(pnl_Tools, "rbt_music", "music", {367, 5, 91, 34}, QStringLiteral("Edit background music"),
                     Action(QStringLiteral("ActionSound")));
    AddCommandButton(pnl_Tools, "rbt_Design", "design", {464, 5, 91, 34}, QStringLiteral("Design pages"),
                     Action(QStringLiteral("ActionDesign")));
    AddCommandButton(pnl_Tools, "rbt_Preview", "preview", {555, 5, 103, 34}, QStringLiteral("Preview the result"),
                     Action(QStringLiteral("ActionPreview")));
    AddCommandButton(pnl_Tools, "rbt_Publish", "publish", {658, 5, 91, 34}, QStringLiteral("Publish"),
                     Action(QStringLiteral("ActionPublish")));
    AddCommandButton(pnl_Tools, "rbt_batch", "batch", {749, 5, 138, 34}, QStringLiteral("Batch publish"),
                     Action(QStringLiteral("ActionBatchConvert")));
    AddCommandButton(pnl_Tools, "rbt_Setting", "setting", {893, 5, 91, 34},
                     QStringLiteral("Modify the result you will publish"), Action(QStringLiteral("ActionSetting")));
    int separator = 0;
    for (int x : {249, 461, 890}) {
        // Named img_separator1 to img_separator3 in order of x.
        const QByteArray name = "img_separator" + QByteArray::number(++separator);
        pictureLabel(pnl_Tools, name.constData(), QStringLiteral("tools_separator.png"), false)
            ->setGeometry(x, 0, 2, 45);
    }
    // The buttons and separators are placed by geometry on top of the grid's background, so every
    // direct child except the background is raised to be drawn above it.
    for (QWidget *child : pnl_Tools->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName() != QLatin1String("img_tools"))
            child->raise();
    return pnl_Tools;
}

QWidget *TMainWindowFrame::CreateBody(QWidget *parent)
{
    QWidget *pnl_Body = panel(parent, "pnl_Body");
    auto *row = tightLayout<QHBoxLayout>(pnl_Body);
    // The frame's sides: 2 wide, as high as the body.
    const auto side = [pnl_Body](const char *name) {
        QLabel *picture = pictureLabel(pnl_Body, name, QStringLiteral("body_side.png"), true);
        picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        picture->setFixedWidth(2);
        return picture;
    };
    row->addWidget(side("img_bodyleft"));

    // The three pages are added in a fixed order; their indices are what View and SetView use.
    rpc_main = new QStackedWidget(pnl_Body);
    rpc_main->setObjectName(QStringLiteral("rpc_main"));
    rpc_main->addWidget(CreateDesignView());
    rpc_main->addWidget(CreatePreviewView());
    rpc_main->addWidget(CreateStartView());
    row->addWidget(rpc_main, 1);

    row->addWidget(side("img_bodyright"));
    return pnl_Body;
}

QWidget *TMainWindowFrame::CreateDesignView()
{
    // Made without a parent; adding it to the stacked widget reparents it.
    QWidget *PageDesign = panel(nullptr, "PageDesign");
    auto *page = tightLayout<QVBoxLayout>(PageDesign);
    QWidget *pnl_design = panel(PageDesign, "pnl_design");
    pnl_design->setAutoFillBackground(true);
    QPalette viewPalette = pnl_design->palette();
    viewPalette.setColor(QPalette::Window, QColor(0xe7, 0xea, 0xef));
    pnl_design->setPalette(viewPalette);
    page->addWidget(pnl_design, 1);
    auto *row = tightLayout<QHBoxLayout>(pnl_design);

    // The dock sites are 0 wide until a tool window docks into them.
    pnl_Left = new TDockSite(pnl_design, QStringLiteral("pnl_Left"));
    // A site 0 wide takes no room in the row until a tool window docks into it.
    pnl_Left->SetDockWidth(0);
    new TMyDockManager(pnl_Left);
    row->addWidget(pnl_Left);

    QWidget *pnl_display = panel(pnl_design, "pnl_display");
    auto *grid = tightLayout<QGridLayout>(pnl_display);
    // Builds two identical framed areas, one per side, that differ only in their names and in
    // which member stores the inner area.
    for (const char *side : {"left", "right"}) {
        QWidget *framed = panel(pnl_display, (QByteArray("pnl_swf_c_") + side).constData());
        auto *frame = tightLayout<QGridLayout>(framed);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_top").constData(),
                                      QStringLiteral("frame_top.png"), true),
                         0, 0, 1, 3);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_left").constData(),
                                      QStringLiteral("frame_left.png"), true),
                         1, 0);
        QWidget *area = panel(framed, (QByteArray("pnl_swf_") + side).constData());
        tightLayout<QVBoxLayout>(area);
        (side[0] == 'l' ? pnl_swf_left : pnl_swf_right) = area;
        frame->addWidget(area, 1, 1);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_right").constData(),
                                      QStringLiteral("frame_right.png"), true),
                         1, 2);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_bottom").constData(),
                                      QStringLiteral("frame_bottom.png"), true),
                         2, 0, 1, 3);
        // The border rows and columns are at least 4 pixels and only the centre stretches, so the
        // inner area takes all extra space.
        frame->setColumnMinimumWidth(0, 4);
        frame->setColumnMinimumWidth(2, 4);
        frame->setRowMinimumHeight(0, 4);
        frame->setRowMinimumHeight(2, 4);
        frame->setColumnStretch(1, 1);
        frame->setRowStretch(1, 1);
        grid->addWidget(framed, 0, side[0] == 'l' ? 0 : 1);
        // Equal stretch on both columns splits the display into two halves of the same width.
        grid->setColumnStretch(side[0] == 'l' ? 0 : 1, 1);
    }
    row->addWidget(pnl_display, 1);

    // The properties window docks above the layer window: its zone is as high as the window, the
    // layer window's zone takes the rest of the column. Both zones are 0 high while empty.
    pnl_Right = new TDockSite(pnl_design, QStringLiteral("pnl_Right"));
    pnl_Right->SetDockWidth(0);
    auto *rightColumn = tightLayout<QVBoxLayout>(pnl_Right);
    pnl_RTop = new TDockSite(pnl_Right, QStringLiteral("pnl_RTop"));
    // A fixed vertical policy makes the top zone take its contents' size instead of sharing the
    // column's height.
    pnl_RTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    new TMyDockManager(pnl_RTop);
    rightColumn->addWidget(pnl_RTop);
    pnl_RBottom = new TDockSite(pnl_Right, QStringLiteral("pnl_RBottom"));
    // Starts 0 high; it is the zone that takes the column's remaining height once something docks
    // there.
    pnl_RBottom->setMaximumHeight(0);
    new TMyDockManager(pnl_RBottom);
    rightColumn->addWidget(pnl_RBottom, 1);
    rightColumn->addStretch(0);
    row->addWidget(pnl_Right);

    pnl_View = panel(PageDesign, "pnl_View");
    // The page strip panel is fixed at 143 pixels, below the dock sites and display, which take
    // the remaining height.
    pnl_View->setFixedHeight(143);
    auto *stripLayout = tightLayout<QVBoxLayout>(pnl_View);
    bkvw1 = new TBookViewer(pnl_View);
    bkvw1->setObjectName(QStringLiteral("bkvw1"));
    bkvw1->SetColor(QColor(0xf4, 0xf6, 0xfa));
    // Marks, caret and plane frames in one red; grey empty page boxes; a caret as high as a slot's
    // picture; auto-scroll twice the control's pace.
    const QColor markRed(217, 1, 0);
    bkvw1->SetSelectColor(markRed);
    bkvw1->SetCaretColor(markRed);
    bkvw1->SetPlaneFrameColor(markRed);
    bkvw1->SetPageBgColor(QColor(219, 219, 219));
    bkvw1->SetCaretHeight(109);
    bkvw1->SetAutoScrollInterval(50);
    bkvw1->setContextMenuPolicy(Qt::CustomContextMenu);
    // pm_paint is read when the menu is requested, not now; it does not exist yet and is made
    // later in CreateMenus.
    QObject::connect(bkvw1, &QWidget::customContextMenuRequested, bkvw1,
                     [this](const QPoint &pos) { pm_paint->popup(bkvw1->mapToGlobal(pos)); });
    stripLayout->addWidget(bkvw1);
    page->addWidget(pnl_View);
    return PageDesign;
}

QWidget *TMainWindowFrame::CreatePreviewView()
{
    QWidget *PagePreview = panel(nullptr, "PagePreview");
    auto *page = tightLayout<QVBoxLayout>(PagePreview);
    // The preview book's control goes here.
    pnl_swf_display = panel(PagePreview, "pnl_swf_display");
    // Empty apart from its layout, ready to take the preview control.
    tightLayout<QVBoxLayout>(pnl_swf_display);
    page->addWidget(pnl_swf_display, 1);
    return PagePreview;
}

QWidget *TMainWindowFrame::CreateStartView()
{
    QWidget *PageView = panel(nullptr, "PageView");
    PageView->setAutoFillBackground(true);
    QPalette viewPalette = PageView->palette();
    viewPalette.setColor(QPalette::Window, QColor(0xe7, 0xea, 0xef));
    PageView->setPalette(viewPalette);
    // A 3x3 grid with stretching outer rows and columns keeps the fixed-size start panel centred
    // as the view resizes.
    auto *centre = tightLayout<QGridLayout>(PageView);

    pnl_start = panel(PageView, "pnl_start");
    pnl_start->setFixedSize(490, 307);
    // The background picture is placed by geometry to cover the whole 490x307 panel; the labels
    // and buttons are placed over it.
    pictureLabel(pnl_start, "img_start", QStringLiteral("start_panel.png"), true)->setGeometry(0, 0, 490, 307);

    const QColor text(0x33, 0x3f, 0x50), accent(0x1f, 0x3d, 0x6b);
    textLabel(pnl_start, "lb_start_title", QStringLiteral("Getting Started"), {66, 14, 300, 30}, 20, true, Qt::white);
    textLabel(pnl_start, "lb_step1", QStringLiteral("Step1.Click"), {20, 80, 90, 18}, 13, true, accent);
    // Its click emits AddRequested, as the tool-bar import button does.
    rbt_start_add = pictureButton(pnl_start, "rbt_start_add", "start_add", {112, 72, 32, 32});
    rbt_start_add->setToolTip(ShortHint(QStringLiteral("Open|Open existing files")));
    textLabel(pnl_start, "lb_step1_text", QStringLiteral("\"Import Files\" button to add files supported"),
              {20, 110, 270, 34}, 12, false, text);
    textLabel(pnl_start, "lb_step2", QStringLiteral("Step2.Click"), {20, 158, 90, 18}, 13, true, accent);
    // Bound to the publish command, so it is enabled only while a project is open.
    AddCommandButton(pnl_start, "rbt_start_publish", "start_publish", {112, 150, 32, 32}, QStringLiteral("Publish"),
                     Action(QStringLiteral("ActionPublish")));
    textLabel(pnl_start, "lb_step2_text", QStringLiteral("\"Publish\" button to publish your book"), {20, 188, 270, 34},
              12, false, text);
    // The two texts carry their own line breaks.
    textLabel(
        pnl_start, "lb_start_convert",
        startText("Convert PDF, PowerPoint, \r\nWord, Excel files and  \r\nmore to eBook with images, \r\nvideos, "
                  "Flash, etc.\r\n"),
        {312, 76, 176, 80}, 11, false, text)
        ->setWordWrap(false);
    textLabel(pnl_start, "lb_start_website", startText("Find more information from \r\nour website."),
              {312, 168, 176, 40}, 11, false, text)
        ->setWordWrap(false);
    // Only the major and minor parts of the build's version are shown; any further parts are
    // dropped.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(TOVEX_VERSION));
    textLabel(pnl_start, "lb_start_version",
              QStringLiteral("Tovex %1.%2").arg(version.majorVersion()).arg(version.minorVersion()),
              {314, 270, 166, 18}, 12, true, accent);
    // Its clicks store the ShowStart setting (see ConnectWindowButtons); ShowConfiguredStartPanel
    // sets its initial check from that setting.
    rcb_dialog = new QCheckBox(QStringLiteral("Don't show this dialog again"), pnl_start);
    rcb_dialog->setObjectName(QStringLiteral("rcb_dialog"));
    rcb_dialog->setGeometry(20, 262, 270, 24);
    QPalette checkPalette = rcb_dialog->palette();
    checkPalette.setColor(QPalette::WindowText, text);
    rcb_dialog->setPalette(checkPalette);

    // The panel sits in the middle cell, between the stretching rows and columns.
    centre->addWidget(pnl_start, 1, 1);
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);
    return PageView;
}

QAction *TMainWindowFrame::AddMenuItem(QMenu *menu, const QString &caption, QAction *target)
{
    // Each menu shows its own caption for a shared command; the item follows the command's state.
    QAction *item = menu->addAction(caption);
    // The menu owns the new item; triggering it triggers the shared command.
    QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
    const auto follow = [item, target] {
        item->setEnabled(target->isEnabled());
        item->setVisible(target->isVisible());
    };
    QObject::connect(target, &QAction::changed, item, follow);
    // Called once now so the item starts in the command's current state, not just after its next
    // change.
    follow();
    return item;
}

void TMainWindowFrame::CreateMenus()
{
    const auto act = [this](const char *name) { return Action(QString::fromLatin1(name)); };
    // findChild searches all descendants, so it finds menus owned by the menu-bar buttons several
    // levels below the window.
    const auto menu = [this](const char *name) { return m_window->findChild<QMenu *>(QString::fromLatin1(name)); };

    pm_Start = new QMenu(m_window);
    pm_Start->setObjectName(QStringLiteral("pm_Start"));
    pm_Start->setStyleSheet(MenuStyle);
    // Each call adds a new item with this menu's own caption, so one command can appear in several
    // menus under different text.
    AddMenuItem(pm_Start, QStringLiteral("&New"), act("ActionNew"));
    AddMenuItem(pm_Start, QStringLiteral("&Open"), act("ActionOpenProject"));
    AddMenuItem(pm_Start, QStringLiteral("Save &As"), act("ActionSaveAs"));
    // "Close" closes the project, asking about unsaved changes first.
    AddMenuItem(pm_Start, QStringLiteral("Close"), act("ActionCloseProject"));
    pm_Start->addSeparator();
    AddMenuItem(pm_Start, QStringLiteral("&Publish"), act("ActionPublish"));
    AddMenuItem(pm_Start, QStringLiteral("&Batch Publish"), act("ActionBatchConvert"));
    pm_Start->addSeparator();
    AddMenuItem(pm_Start, QStringLiteral("Exit"), act("ActionExit"));

    QMenu *file = menu("mm_File");
    AddMenuItem(file, QStringLiteral("New"), act("ActionNew"));
    file->addSeparator();
    AddMenuItem(file, QStringLiteral("Open"), act("ActionOpenProject"));
    AddMenuItem(file, QStringLiteral("Save"), act("ActionSave"));
    AddMenuItem(file, QStringLiteral("Save &As..."), act("ActionSaveAs"));
    file->addSeparator();
    AddMenuItem(file, QStringLiteral("Exit"), act("ActionExit"));

    QMenu *edit = menu("mm_Edit");
    AddMenuItem(edit, QStringLiteral("Undo"), act("ActionUndo"));
    AddMenuItem(edit, QStringLiteral("Redo"), act("ActionRedo"));

    QMenu *insert = menu("mm_Insert");
    // A plain item, not tied to a command; ConnectWindowButtons turns it into AddRequested.
    ImportFiles1 = insert->addAction(QStringLiteral("Import Files"));
    ImportFiles1->setObjectName(QStringLiteral("ImportFiles1"));
    AddMenuItem(insert, QStringLiteral("Music"), act("ActionSound"));

    QMenu *view = menu("mm_View");
    AddMenuItem(view, QStringLiteral("Elements"), act("ActionPaint"));
    AddMenuItem(view, QStringLiteral("Properties"), act("ActionProp"));
    AddMenuItem(view, QStringLiteral("Layout"), act("ActionLayer"));
    view->addSeparator();
    AddMenuItem(view, QStringLiteral("Design"), act("ActionDesign"));
    AddMenuItem(view, QStringLiteral("Preview"), act("ActionPreview"));
    AddMenuItem(view, QStringLiteral("Publish"), act("ActionPublish"));
    view->addSeparator();
    AddMenuItem(view, QStringLiteral("Batch Convert"), act("ActionBatchConvert"));
    view->addSeparator();
    AddMenuItem(view, QStringLiteral("Show Start Page"), act("ActionShowStart"));

    // The Option menu is filled straight from the lookup, as it has only one item.
    AddMenuItem(menu("mm_Option"), QStringLiteral("Options"), act("ActionSetting"));

    QMenu *help = menu("mm_Help");
    AddMenuItem(help, QStringLiteral("Help"), act("ActionHelp"));
    help->addSeparator();
    AddMenuItem(help, QStringLiteral("Update"), act("ActionUpdate"));
    help->addSeparator();
    AddMenuItem(help, QStringLiteral("About"), act("ActionAbout"));

    // The page strip's and the page editors' menus.
    pm_paint = new QMenu(m_window);
    pm_paint->setObjectName(QStringLiteral("pm_paint"));
    pm_paint->setStyleSheet(MenuStyle);
    AddMenuItem(pm_paint, QStringLiteral("Import Files      "), act("ActionImport"));
    // A plain item; ConnectWindowButtons turns it into SelectAllRequested.
    SelectAll1 = pm_paint->addAction(QStringLiteral("Select All"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    AddMenuItem(pm_paint, QStringLiteral("Delete"), act("ActionDeleteItem"));
    pm_paint->addSeparator();
    // Only one of the pair is enabled at a time, as ShowPageStripCommands sets the two commands as
    // a pair.
    AddMenuItem(pm_paint, QStringLiteral("Hide View"), act("ActionHideView"));
    AddMenuItem(pm_paint, QStringLiteral("Show View"), act("ActionShowView"));

    pm_design = new QMenu(m_window);
    pm_design->setObjectName(QStringLiteral("pm_design"));
    pm_design->setStyleSheet(MenuStyle);
    // The same import command as the strip menu, under a different caption.
    AddMenuItem(pm_design, QStringLiteral("Add Files        "), act("ActionImport"));
    pm_design->addAction(QStringLiteral("Delete Page"))->setEnabled(false);
    pm_design->addSeparator();
    AddMenuItem(pm_design, QStringLiteral("&Hide Viewer"), act("ActionHideView"));
    AddMenuItem(pm_design, QStringLiteral("&Show Viewer"), act("ActionShowView"));
}
