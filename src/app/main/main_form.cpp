#include "app/main/main_form.h"

#include "app/bitmap_button.h"
#include "app/dock/dock_site.h"
#include "app/flash/design_session.h"
#include "app/flash/flash_params.h"
#include "app/flash/shockwave_flash.h"
#include "app/import_files.h"
#include "app/main/about_form.h"
#include "app/main/skin_label.h"
#include "app/main/undo_store.h"
#include "app/music/music_form.h"
#include "app/process_form.h"
#include "app/publish/publish_form.h"
#include "app/settings/setting_form.h"
#include "app/settings/setting_values.h"
#include "app/strip/book_viewer.h"
#include "app/tools/tool_layer_form.h"
#include "app/tools/tool_prop_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/update/update_form.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "engine/publish/switch_thread.h"
#include "model/book.h"
#include "model/page_order.h"
#include "model/project_settings.h"
#include "platform/messages.h"
#include "storage/book_pages.h"
#include "storage/config.h"
#include "storage/default_project.h"
#include "storage/nav_template.h"
#include "storage/project_file.h"
#include "storage/toc_file.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVersionNumber>

#include <cmath>

namespace {

const QSize DesignClientSize(1025, 629);
const QString ProjectFilter = QStringLiteral("Tovex Project(*.tovex)");

QPixmap mainPicture(const QString &name)
{
    return QPixmap(SkinDir() + QStringLiteral("main/") + name);
}

// A skin picture shown in a label: stretched, or at its own size.
QLabel *pictureLabel(QWidget *parent, const char *name, const QString &picture, bool stretched)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(mainPicture(picture));
    label->setScaledContents(stretched);
    if (stretched)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

QWidget *panel(QWidget *parent, const char *name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <class Layout>
Layout *tightLayout(QWidget *widget)
{
    auto *layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A button drawn from the main window's pictures prefix_up/_hot/_down.png.
BitmapButton *pictureButton(QWidget *parent, const char *name, const char *prefix, const QRect &place)
{
    auto *button = new BitmapButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    const QString base = QString::fromLatin1(prefix);
    button->setBitmaps(mainPicture(base + QStringLiteral("_up.png")), mainPicture(base + QStringLiteral("_down.png")),
                       mainPicture(base + QStringLiteral("_hot.png")));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

QLabel *textLabel(QWidget *parent, const char *name, const QString &text, const QRect &place, int pixels, bool bold,
                  const QColor &colour)
{
    QLabel *label = CreateSkinLabel(parent, name, text, {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")},
                                    pixels, bold, colour);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// The texts of the start page carry Windows line ends.
QString startText(const char *text)
{
    return QString::fromLatin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
}

const QString MenuStyle = QStringLiteral(
    "QMenu { background: #fbfcfe; border: 1px solid #8aa3c7; padding: 3px 0; }"
    "QMenu::item { padding: 5px 28px 5px 22px; color: #1f3d6b; }"
    "QMenu::item:selected { background: #fbe3a9; border: 1px solid #e0b45a; }"
    "QMenu::item:disabled { color: #9aa7b8; }"
    "QMenu::separator { height: 1px; background: #d5dfec; margin: 3px 8px; }");

} // namespace

QSize MainWindowSize(const QSize &screen, const QSize &current)
{
    QSize size = current;
    const int width = int(std::lround(screen.width() * 0.9));
    if (MainWindowSizeAllowed({width, size.height()}))
        size.setWidth(width);
    const int height = int(std::lround(screen.height() * 0.9));
    if (MainWindowSizeAllowed({size.width(), height}))
        size.setHeight(height);
    return size;
}

bool MainWindowSizeAllowed(const QSize &size)
{
    return size.width() > 900 && size.height() > 600;
}

QRegion MainWindowRegion(const QSize &size)
{
    // A rounded rectangle reaching 6 pixels below the window: only the top corners show round.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width() + 1, size.height() + 6), 2.5, 2.5);
    return QRegion(path.toFillPolygon().toPolygon()).intersected(QRect(QPoint(0, 0), size));
}

const QString ImportFilter = QStringLiteral(
    "Support file(*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx)|"
    "*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Portable Document Format(*.pdf)|*.pdf|Office Files|*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Video file(*.flv;*.f4v;*.mp4)|*.flv;*.f4v;*.mp4|SWF file(*.swf)|*.swf|"
    "Image file(*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.gif;*.bmp");

TSpread SpreadOfPage(int page, int pageCount)
{
    const bool odd = page % 2 != 0; // -1 counts as odd
    TSpread spread{odd ? page : page - 1, odd ? page + 1 : page};
    if (spread.left == pageCount)
        spread.left = -1;
    if (spread.right == pageCount)
        spread.right = -1;
    return spread;
}

QString DialogFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].section(QLatin1Char('('), 0, 0).trimmed();
        QString patterns = parts[i + 1];
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

QString ShortHint(const QString &hint)
{
    return hint.section(QLatin1Char('|'), 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Building the window

TMainForm::TMainForm(QWidget *owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    setWindowTitle(QStringLiteral("Tovex"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    setPalette(palette);
    setBackgroundRole(QPalette::Window);
    setMinimumSize(901, 601);
    resize(DesignClientSize);
    setModal(false);

    CreateActions();
    CreateFrame();
    CreateMenus();
    SetSettingsAcceptedHandler([this] { SettingsAccepted(); });
    connect(rpc_main, &QStackedWidget::currentChanged, this, [this] { rpc_mainPageChange(); });
    UpdateProjectActions();
    SetSaved(true);
    SetView(PageView);
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

QAction *TMainForm::AddAction(const char *name, const char *category, const QString &caption, const QString &hint,
                              void (TMainForm::*handler)())
{
    auto *action = new QAction(caption.isEmpty() ? QString::fromLatin1(name) : caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QString::fromLatin1(category));
    if (!hint.isEmpty()) {
        action->setToolTip(ShortHint(hint));
        action->setStatusTip(hint.section(QLatin1Char('|'), 1));
    }
    // Commands that work on the files of the open project.
    static const QSet<QString> workFolderCommands{
        QStringLiteral("ActionImport"),  QStringLiteral("ActionInsert"),       QStringLiteral("ActionDesign"),
        QStringLiteral("ActionPreview"), QStringLiteral("ActionPublish"),      QStringLiteral("ActionBatchConvert"),
        QStringLiteral("ActionSetting"), QStringLiteral("ActionSound"),        QStringLiteral("ActionDeleteItem")};
    const bool usesWorkFolder = workFolderCommands.contains(action->objectName());
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler, usesWorkFolder] {
            if (!usesWorkFolder || WorkFolderPresent())
                (this->*handler)();
        });
    act_List.insert(action->objectName(), action);
    return action;
}

void TMainForm::CreateActions()
{
    AddAction("ActionNew", "File", QString(), QString(), &TMainForm::ActionNewExecute);
    AddAction("ActionOpenProject", "File", QString(), QString(), &TMainForm::ActionOpenProjectExecute);
    // The open dialog itself; the open command runs it.
    AddAction("ActionOpen", "File", QString(), QStringLiteral("Open|Opens an existing file"), nullptr);
    connect(AddAction("ActionSave", "File", QString(), QString(), nullptr), &QAction::triggered, this, [this] {
        if (WorkFolderPresent())
            ActionSaveExecute();
    });
    connect(AddAction("ActionSaveAs", "File", QStringLiteral("Save &As..."), QString(), nullptr), &QAction::triggered,
            this, [this] {
                if (WorkFolderPresent())
                    ActionSaveAsExecute();
            });
    AddAction("ActionClear", "BookView", QString(), QString(), nullptr);
    AddAction("ActionCloseProject", "File", QStringLiteral("Close Project"), QString(),
              &TMainForm::ActionCloseProjectExecute);
    AddAction("ActionExit", "File", QString(), QString(), &TMainForm::ActionExitExecute);
    AddAction("ActionImport", "File", QString(), QString(), &TMainForm::ActionImportExecute);
    AddAction("ActionUndo", "Edit", QString(), QStringLiteral("Undo|Reverts the last action"),
              &TMainForm::ActionUndoExecute);
    AddAction("ActionRedo", "Edit", QString(), QStringLiteral("Redo|Redo the last action"),
              &TMainForm::ActionRedoExecute);
    AddAction("ActionInsert", "View", QStringLiteral("Insert"), QString(), &TMainForm::ActionInsertExecute);
    AddAction("ActionDesign", "View", QString(), QString(), &TMainForm::ActionDesignExecute);
    AddAction("ActionPreview", "View", QString(), QString(), &TMainForm::ActionPreviewExecute);
    AddAction("ActionPaint", "View", QStringLiteral("Elements"), QString(), &TMainForm::ActionPaintExecute);
    AddAction("ActionProp", "View", QStringLiteral("Properties"), QString(), &TMainForm::ActionPropExecute);
    AddAction("ActionLayer", "View", QStringLiteral("Layout"), QString(), &TMainForm::ActionLayerExecute);
    AddAction("ActionPublish", "View", QStringLiteral("Publish"), QStringLiteral("Publish| Publish Dialog"),
              &TMainForm::ActionPublishExecute);
    AddAction("ActionBatchConvert", "View", QString(), QString(), &TMainForm::ActionBatchConvertExecute);
    AddAction("ActionShowStart", "View", QStringLiteral("Show Start Page"), QString(),
              &TMainForm::ActionShowStartExecute);
    AddAction("ActionSetting", "Setting", QStringLiteral("Setting"), QStringLiteral("Setting|Set options for the job"),
              &TMainForm::ActionSettingExecute);
    AddAction("ActionSound", "Sound", QString(), QString(), &TMainForm::ActionSoundExecute);
    AddAction("ActionHelp", "Help", QStringLiteral("Help"), QString(), &TMainForm::ActionHelpExecute);
    AddAction("ActionUpdate", "Help", QString(), QString(), &TMainForm::ActionUpdateExecute);
    AddAction("ActionAbout", "Help", QString(), QString(), &TMainForm::ActionAboutExecute);
    AddAction("ActionHideView", "BookView", QString(), QString(), &TMainForm::ActionHideViewExecute);
    AddAction("ActionShowView", "BookView", QString(), QString(), &TMainForm::ActionShowViewExecute);
    AddAction("ActionDeleteItem", "BookView", QString(), QString(), &TMainForm::ActionDeleteItemExecute);

    // The tool windows' commands belong to the design view (ShowToolWindows); undo and redo follow
    // the undo history (UpdateStatus).
    for (const char *name : {"ActionPaint", "ActionProp", "ActionLayer", "ActionUndo", "ActionRedo"})
        Action(QString::fromLatin1(name))->setEnabled(false);
}

QAction *TMainForm::Action(const QString &name) const
{
    return act_List.value(name);
}

void TMainForm::CreateFrame()
{
    auto *column = tightLayout<QVBoxLayout>(this);

    pnl_Top = panel(this, "pnl_Top");
    pnl_Top->setFixedHeight(98);
    auto *top = tightLayout<QVBoxLayout>(pnl_Top);
    top->addWidget(CreateTitleBar(pnl_Top));
    top->addWidget(CreateMenuBar(pnl_Top));
    top->addWidget(CreateToolBar(pnl_Top));
    column->addWidget(pnl_Top);

    column->addWidget(CreateBody(this), 1);

    QWidget *pnl_bottom = panel(this, "pnl_bottom");
    pnl_bottom->setFixedHeight(18);
    auto *bottom = tightLayout<QHBoxLayout>(pnl_bottom);
    bottom->addWidget(pictureLabel(pnl_bottom, "img_bottomleft", QStringLiteral("bottom_left.png"), false));
    bottom->addWidget(pictureLabel(pnl_bottom, "img_bottommiddle", QStringLiteral("bottom_middle.png"), true), 1);
    bottom->addWidget(pictureLabel(pnl_bottom, "img_bottomright", QStringLiteral("bottom_right.png"), false));
    column->addWidget(pnl_bottom);

    // The start button stands over the title and menu bars.
    rbt_Start = pictureButton(pnl_Top, "rbt_Start", "start", QRect(12, 7, 46, 44));
    rbt_Start->setToolTip(QStringLiteral("Tovex"));
    connect(rbt_Start, &QAbstractButton::clicked, this, &TMainForm::rbt_StartClick);
    rbt_Start->raise();
}

QWidget *TMainForm::CreateTitleBar(QWidget *parent)
{
    QWidget *pnl_Title = panel(parent, "pnl_Title");
    pnl_Title->setFixedHeight(28);
    auto *row = tightLayout<QHBoxLayout>(pnl_Title);

    QWidget *pnl_LTitle = panel(pnl_Title, "pnl_LTitle");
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
    rbt_Normal->hide();
    connect(rbt_Min, &QAbstractButton::clicked, this, &TMainForm::rbt_MinClick);
    connect(rbt_Max, &QAbstractButton::clicked, this, &TMainForm::rbt_MaxClick);
    connect(rbt_Normal, &QAbstractButton::clicked, this, &TMainForm::rbt_NormalClick);
    connect(rbt_Close, &QAbstractButton::clicked, this, &QWidget::close);
    row->addWidget(pnl_Control);

    for (QWidget *control : {static_cast<QWidget *>(CC), static_cast<QWidget *>(lb_Title), static_cast<QWidget *>(Image5)})
        AddTitleDragControl(control);
    return pnl_Title;
}

QWidget *TMainForm::CreateMenuBar(QWidget *parent)
{
    QWidget *pnl_Menu = panel(parent, "pnl_Menu");
    pnl_Menu->setFixedHeight(25);
    auto *layers = new QGridLayout(pnl_Menu);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(pictureLabel(pnl_Menu, "img_menu", QStringLiteral("menu_middle.png"), true), 0, 0);

    QWidget *tb_menu = panel(pnl_Menu, "tb_menu");
    tb_menu->setStyleSheet(QStringLiteral(
        "QToolButton { color: #1f3d6b; border: 1px solid transparent; border-radius: 2px; background: transparent; }"
        "QToolButton:hover, QToolButton:pressed { background: #fbe3a9; border-color: #e0b45a; }"
        "QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *row = tightLayout<QHBoxLayout>(tb_menu);
    row->setContentsMargins(64, 2, 0, 2);
    for (const char *caption : {"     File     ", "     Edit     ", "     Insert     ", "     View     ",
                                "     Option     ", "     Help     "}) {
        auto *button = new QToolButton(tb_menu);
        const QString name = QString::fromLatin1(caption).trimmed();
        button->setObjectName(QStringLiteral("tb_") + name);
        button->setText(name);
        button->setFixedSize(69, 21);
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
    row->addStretch(1);
    layers->addWidget(tb_menu, 0, 0);
    return pnl_Menu;
}

BitmapButton *TMainForm::AddCommandButton(QWidget *parent, const char *name, const char *picture, const QRect &place,
                                          const QString &hint, QAction *action)
{
    BitmapButton *button = pictureButton(parent, name, picture, place);
    button->setToolTip(ShortHint(hint));
    if (action) {
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        button->setEnabled(action->isEnabled());
    }
    return button;
}

QWidget *TMainForm::CreateToolBar(QWidget *parent)
{
    QWidget *pnl_Tools = panel(parent, "pnl_Tools");
    pnl_Tools->setFixedHeight(45);
    pictureLabel(pnl_Tools, "img_tools", QStringLiteral("tools_middle.png"), true);
    auto *layers = new QGridLayout(pnl_Tools);
    layers->setContentsMargins(0, 0, 0, 0);
    layers->addWidget(pnl_Tools->findChild<QLabel *>(QStringLiteral("img_tools")), 0, 0);

    AddCommandButton(pnl_Tools, "rbt_New", "new", {12, 5, 67, 34}, QStringLiteral("Create a new project"),
                     Action(QStringLiteral("ActionNew")));
    AddCommandButton(pnl_Tools, "rbt_Open", "open", {79, 5, 91, 34}, QStringLiteral("Open a project"),
                     Action(QStringLiteral("ActionOpenProject")));
    // The save button follows the saved state, not only the action (enabled while there is a change).
    rbt_Save = AddCommandButton(pnl_Tools, "rbt_Save", "save", {170, 5, 76, 33}, QStringLiteral("Save a project"), nullptr);
    connect(rbt_Save, &QAbstractButton::clicked, Action(QStringLiteral("ActionSave")), &QAction::trigger);
    rbt_Add = AddCommandButton(pnl_Tools, "rbt_Add", "import", {251, 5, 116, 34},
                               QStringLiteral("Import files supported"), nullptr);
    connect(rbt_Add, &QAbstractButton::clicked, this, &TMainForm::rbt_AddClick);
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
        const QByteArray name = "img_separator" + QByteArray::number(++separator);
        pictureLabel(pnl_Tools, name.constData(), QStringLiteral("tools_separator.png"), false)->setGeometry(x, 0, 2, 45);
    }
    for (QWidget *child : pnl_Tools->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName() != QLatin1String("img_tools"))
            child->raise();
    return pnl_Tools;
}

QWidget *TMainForm::CreateBody(QWidget *parent)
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

    rpc_main = new QStackedWidget(pnl_Body);
    rpc_main->setObjectName(QStringLiteral("rpc_main"));
    rpc_main->addWidget(CreateDesignView());
    rpc_main->addWidget(CreatePreviewView());
    rpc_main->addWidget(CreateStartView());
    row->addWidget(rpc_main, 1);

    row->addWidget(side("img_bodyright"));
    return pnl_Body;
}

QWidget *TMainForm::CreateDesignView()
{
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
    pnl_Left->SetDockWidth(0);
    new TMyDockManager(pnl_Left);
    row->addWidget(pnl_Left);

    QWidget *pnl_display = panel(pnl_design, "pnl_display");
    auto *grid = tightLayout<QGridLayout>(pnl_display);
    for (const char *side : {"left", "right"}) {
        QWidget *framed = panel(pnl_display, (QByteArray("pnl_swf_c_") + side).constData());
        auto *frame = tightLayout<QGridLayout>(framed);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_top").constData(),
                                      QStringLiteral("frame_top.png"), true), 0, 0, 1, 3);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_left").constData(),
                                      QStringLiteral("frame_left.png"), true), 1, 0);
        QWidget *area = panel(framed, (QByteArray("pnl_swf_") + side).constData());
        tightLayout<QVBoxLayout>(area);
        frame->addWidget(area, 1, 1);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_right").constData(),
                                      QStringLiteral("frame_right.png"), true), 1, 2);
        frame->addWidget(pictureLabel(framed, (QByteArray("img_") + side + "_bottom").constData(),
                                      QStringLiteral("frame_bottom.png"), true), 2, 0, 1, 3);
        frame->setColumnMinimumWidth(0, 4);
        frame->setColumnMinimumWidth(2, 4);
        frame->setRowMinimumHeight(0, 4);
        frame->setRowMinimumHeight(2, 4);
        frame->setColumnStretch(1, 1);
        frame->setRowStretch(1, 1);
        grid->addWidget(framed, 0, side[0] == 'l' ? 0 : 1);
        grid->setColumnStretch(side[0] == 'l' ? 0 : 1, 1);
    }
    row->addWidget(pnl_display, 1);

    // The properties window docks above the layer window: its zone is as high as the window, the
    // layer window's zone takes the rest of the column. Both zones are 0 high while empty.
    pnl_Right = new TDockSite(pnl_design, QStringLiteral("pnl_Right"));
    pnl_Right->SetDockWidth(0);
    auto *rightColumn = tightLayout<QVBoxLayout>(pnl_Right);
    pnl_RTop = new TDockSite(pnl_Right, QStringLiteral("pnl_RTop"));
    pnl_RTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    new TMyDockManager(pnl_RTop);
    rightColumn->addWidget(pnl_RTop);
    pnl_RBottom = new TDockSite(pnl_Right, QStringLiteral("pnl_RBottom"));
    pnl_RBottom->setMaximumHeight(0);
    new TMyDockManager(pnl_RBottom);
    rightColumn->addWidget(pnl_RBottom, 1);
    rightColumn->addStretch(0);
    row->addWidget(pnl_Right);
    InstallDockSites();

    pnl_View = panel(PageDesign, "pnl_View");
    pnl_View->setFixedHeight(143);
    auto *stripLayout = tightLayout<QVBoxLayout>(pnl_View);
    bkvw1 = new TBookViewer(pnl_View);
    bkvw1->setObjectName(QStringLiteral("bkvw1"));
    bkvw1->SetColor(QColor(0xf4, 0xf6, 0xfa));
    bkvw1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bkvw1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pm_paint->popup(bkvw1->mapToGlobal(pos)); });
    bkvw1->OnDeletion = [this](TCustomBookViewer *, TPageItem *item) { bkvw1Deletion(item); };
    bkvw1->OnPageMoveStart = [this](TCustomBookViewer *, const QList<TPageItem *> &list, int insertIndex) {
        return bkvw1PageMoveStart(list, insertIndex);
    };
    bkvw1->OnKeyDown = [this](TCustomBookViewer *, QKeyEvent *event) { bkvw1KeyDown(event); };
    bkvw1->OnDblClick = [this](TCustomBookViewer *) { bkvw1DblClick(); };
    stripLayout->addWidget(bkvw1);
    page->addWidget(pnl_View);
    return PageDesign;
}

QWidget *TMainForm::CreatePreviewView()
{
    QWidget *PagePreview = panel(nullptr, "PagePreview");
    auto *page = tightLayout<QVBoxLayout>(PagePreview);
    // The preview book's control goes here.
    pnl_swf_display = panel(PagePreview, "pnl_swf_display");
    tightLayout<QVBoxLayout>(pnl_swf_display);
    page->addWidget(pnl_swf_display, 1);
    return PagePreview;
}

QWidget *TMainForm::CreateStartView()
{
    QWidget *PageView = panel(nullptr, "PageView");
    PageView->setAutoFillBackground(true);
    QPalette viewPalette = PageView->palette();
    viewPalette.setColor(QPalette::Window, QColor(0xe7, 0xea, 0xef));
    PageView->setPalette(viewPalette);
    auto *centre = tightLayout<QGridLayout>(PageView);

    pnl_start = panel(PageView, "pnl_start");
    pnl_start->setFixedSize(490, 307);
    pictureLabel(pnl_start, "img_start", QStringLiteral("start_panel.png"), true)->setGeometry(0, 0, 490, 307);

    const QColor text(0x33, 0x3f, 0x50), accent(0x1f, 0x3d, 0x6b);
    textLabel(pnl_start, "lb_start_title", QStringLiteral("Getting Started"), {66, 14, 300, 30}, 20, true, Qt::white);
    textLabel(pnl_start, "lb_step1", QStringLiteral("Step1.Click"), {20, 80, 90, 18}, 13, true, accent);
    BitmapButton *rbt_start_add = pictureButton(pnl_start, "rbt_start_add", "start_add", {112, 72, 32, 32});
    rbt_start_add->setToolTip(ShortHint(QStringLiteral("Open|Open existing files")));
    connect(rbt_start_add, &QAbstractButton::clicked, this, &TMainForm::rbt_AddClick);
    textLabel(pnl_start, "lb_step1_text", QStringLiteral("\"Import Files\" button to add files supported"),
              {20, 110, 270, 34}, 12, false, text);
    textLabel(pnl_start, "lb_step2", QStringLiteral("Step2.Click"), {20, 158, 90, 18}, 13, true, accent);
    AddCommandButton(pnl_start, "rbt_start_publish", "start_publish", {112, 150, 32, 32}, QStringLiteral("Publish"),
                     Action(QStringLiteral("ActionPublish")));
    textLabel(pnl_start, "lb_step2_text", QStringLiteral("\"Publish\" button to publish your book"), {20, 188, 270, 34},
              12, false, text);
    // The two texts carry their own line breaks.
    textLabel(pnl_start, "lb_start_convert",
              startText("Convert PDF, PowerPoint, \r\nWord, Excel files and  \r\nmore to eBook with images, \r\nvideos, "
                        "Flash, etc.\r\n"),
              {312, 76, 176, 80}, 11, false, text)
        ->setWordWrap(false);
    textLabel(pnl_start, "lb_start_website", startText("Find more information from \r\nour website."),
              {312, 168, 176, 40}, 11, false, text)
        ->setWordWrap(false);
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(TOVEX_VERSION));
    textLabel(pnl_start, "lb_start_version",
              QStringLiteral("Tovex %1.%2").arg(version.majorVersion()).arg(version.minorVersion()),
              {314, 270, 166, 18}, 12, true, accent);
    rcb_dialog = new QCheckBox(QStringLiteral("Don't show this dialog again"), pnl_start);
    rcb_dialog->setObjectName(QStringLiteral("rcb_dialog"));
    rcb_dialog->setGeometry(20, 262, 270, 24);
    QPalette checkPalette = rcb_dialog->palette();
    checkPalette.setColor(QPalette::WindowText, text);
    rcb_dialog->setPalette(checkPalette);
    connect(rcb_dialog, &QAbstractButton::clicked, this, &TMainForm::rcb_dialogClick);

    centre->addWidget(pnl_start, 1, 1);
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);
    return PageView;
}

QAction *TMainForm::AddMenuItem(QMenu *menu, const QString &caption, QAction *target)
{
    // Each menu shows its own caption for a shared command; the item follows the command's state.
    QAction *item = menu->addAction(caption);
    connect(item, &QAction::triggered, target, &QAction::trigger);
    const auto follow = [item, target] {
        item->setEnabled(target->isEnabled());
        item->setVisible(target->isVisible());
    };
    connect(target, &QAction::changed, item, follow);
    follow();
    return item;
}

void TMainForm::CreateMenus()
{
    const auto act = [this](const char *name) { return Action(QString::fromLatin1(name)); };
    const auto menu = [this](const char *name) { return findChild<QMenu *>(QString::fromLatin1(name)); };

    pm_Start = new QMenu(this);
    pm_Start->setObjectName(QStringLiteral("pm_Start"));
    pm_Start->setStyleSheet(MenuStyle);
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
    QAction *importFiles = insert->addAction(QStringLiteral("Import Files"));
    importFiles->setObjectName(QStringLiteral("ImportFiles1"));
    connect(importFiles, &QAction::triggered, this, &TMainForm::rbt_AddClick);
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

    AddMenuItem(menu("mm_Option"), QStringLiteral("Options"), act("ActionSetting"));

    QMenu *help = menu("mm_Help");
    AddMenuItem(help, QStringLiteral("Help"), act("ActionHelp"));
    help->addSeparator();
    AddMenuItem(help, QStringLiteral("Update"), act("ActionUpdate"));
    help->addSeparator();
    AddMenuItem(help, QStringLiteral("About"), act("ActionAbout"));

    // The page strip's and the page editors' menus.
    pm_paint = new QMenu(this);
    pm_paint->setObjectName(QStringLiteral("pm_paint"));
    pm_paint->setStyleSheet(MenuStyle);
    AddMenuItem(pm_paint, QStringLiteral("Import Files      "), act("ActionImport"));
    QAction *selectAll = pm_paint->addAction(QStringLiteral("Select All"));
    selectAll->setObjectName(QStringLiteral("SelectAll1"));
    connect(selectAll, &QAction::triggered, this, &TMainForm::SelectAll1Click);
    AddMenuItem(pm_paint, QStringLiteral("Delete"), act("ActionDeleteItem"));
    pm_paint->addSeparator();
    AddMenuItem(pm_paint, QStringLiteral("Hide View"), act("ActionHideView"));
    AddMenuItem(pm_paint, QStringLiteral("Show View"), act("ActionShowView"));

    pm_design = new QMenu(this);
    pm_design->setObjectName(QStringLiteral("pm_design"));
    pm_design->setStyleSheet(MenuStyle);
    AddMenuItem(pm_design, QStringLiteral("Add Files        "), act("ActionImport"));
    pm_design->addAction(QStringLiteral("Delete Page"))->setEnabled(false);
    pm_design->addSeparator();
    AddMenuItem(pm_design, QStringLiteral("&Hide Viewer"), act("ActionHideView"));
    AddMenuItem(pm_design, QStringLiteral("&Show Viewer"), act("ActionShowView"));
}

// ---------------------------------------------------------------------------------------------
// Window events

void TMainForm::ShowMainForm()
{
    FormShow();
    show();
}

void TMainForm::FormShow()
{
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(MainWindowSize(screen->size(), size()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ApplyRegion();

    LoadConfig(UserDataDir());
    if (!m_designSession) {
        m_designSession = std::make_unique<TDesignSession>();
        // Elements made, edited, reordered or deleted change the project.
        connect(m_designSession.get(), &TDesignSession::ModelChanged, this, &TMainForm::MarkModified);
    }
    FCurrentPage = 0;
    UpdateStatus();
    UpdateProjectActions();
    pnl_start->setVisible(Config().ShowStart);
    rcb_dialog->setChecked(!Config().ShowStart);
    NewProject();
    CreateNavTemplate();
    ResetTitle();
}

void TMainForm::BringToFront()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    TBaseForm::resizeEvent(event);
    ApplyRegion();
}

void TMainForm::ApplyRegion()
{
    // Platforms without windows on a screen (offscreen) have no window shapes.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        setMask(MainWindowRegion(size()));
}

void TMainForm::changeEvent(QEvent *event)
{
    TBaseForm::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const bool maximized = windowState() & Qt::WindowMaximized;
        rbt_Max->setVisible(!maximized);
        rbt_Normal->setVisible(maximized);
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: the window may close exactly when the project may.
    if (!QueryCloseProject()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    hide();
    emit closed();
}

void TMainForm::FormClose()
{
    // The settings and music dialogs and the design session are freed when the window is.
    FreeToolWindows();
}

void TMainForm::FormDestroy()
{
    SetSettingsAcceptedHandler(nullptr);
    // The strip goes with the window; its items are no pages to delete from the book.
    bkvw1->OnDeletion = nullptr;
    bkvw1->OnChange = nullptr;
    LastStripItem = nullptr;
    // Docked tool windows are children of the view: freed before it.
    FreeToolWindows();
    SetCrossCursor(false);
    m_designSession.reset();
    FreeSettingForm();
    FreeMusicForm();
    FreeUndoStore();
    DeleteFolder(GetWorkRoot(true));
    FreeTocXml();
    FreeConfig();
    FreeNavTemplate();
    FBook.reset();
    FProject.reset();
    UILanguage.reset();
}

void TMainForm::customEvent(QEvent *event)
{
    const TWindowMessageEvent *message = TWindowMessageEvent::from(event);
    if (!message) {
        TBaseForm::customEvent(event);
        return;
    }
    if (message->message() == CM_ADD_PAGE_THUMB)
        AddPageThumbnail(message->text());
    else if (message->message() == CM_PAGES_LOADED)
        PagesLoaded();
}

namespace {

// The picture of a page whose thumbnail cannot be read: a blank page with a grey frame and cross.
QImage placeholderPage()
{
    QImage image(84, 118, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xb0, 0xb8, 0xc4), 2));
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    painter.drawLine(18, 40, 66, 78);
    painter.drawLine(66, 40, 18, 78);
    return image;
}

} // namespace

void TMainForm::AddPageThumbnail(const QString &path)
{
    // Every page gets its item at once, so that strip index and page index stay the same. The
    // sender waits for this message: its picture is read once the sender has gone on, and a page
    // whose picture is missing or unreadable keeps the placeholder.
    static const QImage placeholder = placeholderPage();
    TPageItem *item = bkvw1->AddPage(path, placeholder);
    item->Data = path;
    item->Tag = ++m_thumbnailSerial;
    m_pendingThumbnails.append(item->Tag);
    if (m_pendingThumbnails.size() == 1)
        QMetaObject::invokeMethod(this, &TMainForm::LoadPendingThumbnails, Qt::QueuedConnection);
    MarkModified();
}

void TMainForm::LoadPendingThumbnails()
{
    const QList<quintptr> pending = std::exchange(m_pendingThumbnails, {});
    const QSize available(bkvw1->ThumbWidth() - 2 * bkvw1->ThumbOffset(),
                          bkvw1->Thumbheight() - bkvw1->TextHeight() - 2 * bkvw1->ThumbOffset());
    for (const quintptr serial : pending) {
        // The item may have been deleted or moved meanwhile.
        TPageItem *item = nullptr;
        for (int i = bkvw1->Items().Count() - 1; i >= 0 && !item; --i)
            if (bkvw1->Items()[i]->Tag == serial)
                item = bkvw1->Items()[i];
        if (!item)
            continue;
        QImageReader reader(item->FileName);
        if (reader.size().isValid())
            reader.setScaledSize(FitThumbnailSize(reader.size(), available));
        const QImage image = reader.read();
        if (!image.isNull())
            item->SetThumbnail(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32)));
    }
    bkvw1->viewport()->update();
}

void TMainForm::PagesLoaded()
{
    AttachStripChange(true);
    if (bkvw1->ItemIndex() == -1 && bkvw1->Items().Count() > 0)
        bkvw1->SetItemIndex(0);
    // Tool windows that outlived the loading go back to their sites.
    if (ToolLayerForm)
        DockLayerWindow();
    if (ToolPropForm)
        DockPropertiesWindow();
}

void TMainForm::AttachStripChange(bool attached)
{
    if (attached)
        bkvw1->OnChange = [this](TCustomBookViewer *, TPageItem *item) { bkvw1ChangeEx(item); };
    else
        bkvw1->OnChange = nullptr;
}

void TMainForm::ClearStrip()
{
    // The book the items stood for is gone or replaced: nothing to delete from it.
    const auto deletion = std::move(bkvw1->OnDeletion);
    bkvw1->OnDeletion = nullptr;
    AttachStripChange(false);
    bkvw1->Clear();
    bkvw1->OnDeletion = deletion;
    LastStripItem = nullptr;
    if (m_designSession)
        m_designSession->ClosePage();
}

void TMainForm::rbt_MinClick()
{
    if (!(windowState() & Qt::WindowMinimized))
        showMinimized();
}

void TMainForm::rbt_MaxClick()
{
    if (!(windowState() & Qt::WindowMaximized))
        showMaximized();
    rbt_Normal->show();
    rbt_Max->hide();
}

void TMainForm::rbt_NormalClick()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        showNormal();
    rbt_Max->show();
    rbt_Normal->hide();
}

void TMainForm::rbt_StartClick()
{
    pm_Start->popup(rbt_Start->mapToGlobal(QPoint(0, rbt_Start->height())));
}

void TMainForm::rcb_dialogClick()
{
    SetConfigValue(QStringLiteral("ShowStart"), rcb_dialog->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
}

int TMainForm::View() const
{
    return rpc_main->currentIndex();
}

void TMainForm::SetView(int view)
{
    rpc_main->setCurrentIndex(view);
}

void TMainForm::rpc_mainPageChange()
{
    if (View() != PageDesign && m_designSession) {
        for (TShockwaveFlashEx *editor : {SWF_Left, SWF_Right}) {
            if (!editor)
                continue;
            m_designSession->Dispose(editor, editor->Movie());
            editor->SetMovie(QStringLiteral("None.swf"));
        }
        ShowToolWindows(false);
    }
    if (SWF_Display)
        SWF_Display->SetMovie(QStringLiteral("None.swf"));
}

// ---------------------------------------------------------------------------------------------
// Project state

int TMainForm::PageCount() const
{
    return FBook ? FBook->PageCount() : 0;
}

void TMainForm::SetSaved(bool saved)
{
    FSaved = saved;
    rbt_Save->setEnabled(!saved && FProject);
}

void TMainForm::MarkModified()
{
    if (FProject)
        SetSaved(false);
}

void TMainForm::SettingsAccepted()
{
    MarkModified();
}

void TMainForm::SetDocumentImport(bool partial, int pageCount)
{
    FPartialImport = partial;
    FDocumentPageCount = pageCount;
}

void TMainForm::UpdateProjectActions()
{
    const bool open = FProject != nullptr;
    // Commands that work on the open project. Save As, Close and Setting belong with them: without
    // a project they have nothing to work on.
    for (const char *name : {"ActionSave", "ActionSaveAs", "ActionCloseProject", "ActionImport", "ActionPreview",
                             "ActionDesign", "ActionPublish", "ActionSound", "ActionSetting"})
        Action(QString::fromLatin1(name))->setEnabled(open);
    // The page strip's commands: hiding and showing offer only what changes the strip.
    Action(QStringLiteral("ActionHideView"))->setEnabled(!pnl_View->isHidden());
    Action(QStringLiteral("ActionShowView"))->setEnabled(pnl_View->isHidden());
    rbt_Add->setEnabled(open);
    rbt_Save->setEnabled(open && !FSaved);
}

void TMainForm::ResetTitle()
{
    lb_Title->setText(QStringLiteral("Tovex"));
}

void TMainForm::NewProject()
{
    ClearStrip();
    CreateDefaultBook(FBook);
    CreateDefaultProject(FProject);
    FPartialImport = false;
    FDocumentPageCount = 0;
    FLastImportFiles.clear();
    FCurrentPage = 0;
    UpdateProjectActions();
    SetSaved(true);
    CreateWorkFolders();
    CopyPreviewRuntimeFiles();
    CreateTocXml(GetTocFile(true));
    // Settings accepted and music listed for another project never reach this one.
    ResetAcceptedSettings(FBook.get(), FProject.get());
    ResetMusicDialog();
    CreateUndoStore();
    UpdateStatus();
}

bool TMainForm::QuerySaveChanges()
{
    if (!FProject && !FBook)
        return true;
    // Any unsaved change counts, pages or settings alike.
    if (!FSaved) {
        const int answer =
            AskYesNo(this, QStringLiteral("The project has been modified, do you want to save changes?"), true);
        if (answer == QMessageBox::Cancel)
            return false;
        // A save that was cancelled or failed keeps the project: closing it would lose the changes.
        if (answer == QMessageBox::Yes && !ActionSaveExecute())
            return false;
    }
    return true;
}

bool TMainForm::QueryCloseProject()
{
    if (!QuerySaveChanges())
        return false;
    SetView(PageView);
    ClearProject();
    return true;
}

bool TMainForm::WorkFolderPresent()
{
    // Gone or emptied; a folder that still holds something is left to the command's own checks.
    const QDir root(GetWorkRoot(true));
    if (!FProject || (root.exists() && !root.isEmpty()))
        return true;
    const QString saved = FProject->ProjectFile();
    AppLog().WriteError(QStringLiteral("The work folder %1 was removed from outside.").arg(GetWorkRoot(true)));
    // What is left of the project in memory refers to files that are gone: it is closed unasked.
    if (!saved.isEmpty() && QFileInfo(saved).isFile()) {
        if (AskYesNo(this, FormatLangText(QStringLiteral("LANG_WORK_FOLDER_GONE"), QDir::toNativeSeparators(saved))) ==
            QMessageBox::Yes) {
            ClearProject();
            OpenProjectFile(saved);
            UpdateProjectActions();
        }
    } else if (AskYesNo(this, GetLangText(QStringLiteral("LANG_WORK_FOLDER_GONE_UNSAVED"))) == QMessageBox::Yes) {
        ClearProject();
        NewProject();
    }
    return false;
}

void TMainForm::ClearProject()
{
    ReleaseProject();
    DeleteFolder(GetWorkRoot(true));
}

void TMainForm::ReleaseProject()
{
    ClearStrip();
    FreeUndoStore();
    UpdateStatus();
    FreeTocXml();
    FProject.reset();
    FBook.reset();
    FPartialImport = false;
    FDocumentPageCount = 0;
    FLastImportFiles.clear();
    FCurrentPage = 0;
    UpdateProjectActions();
    ResetTitle();
    SetSaved(true);
}

bool TMainForm::OpenProjectFile(const QString &fileName)
{
    // The file is read into a book and settings of their own: the open project, its work folder,
    // strip and title stay as they are until the opened one has taken the work folder's place, so
    // that a cancelled or failed open leaves it untouched.
    std::unique_ptr<TMBook> book;
    std::unique_ptr<TFBProject> project;
    CreateDefaultBook(book);
    CreateDefaultProject(project);
    bool committed = false;
    QString error;
    RunLoadProjectWithProgress(WindowHandle(this), fileName, project.get(), book.get(), &error, [&] {
        // The work folder is the opened project's now; the loader sends each page's thumbnail
        // next, then CM_PAGES_LOADED attaches the change event.
        committed = true;
        ReleaseProject();
        FBook = std::move(book);
        FProject = std::move(project);
        lb_Title->setText(QFileInfo(fileName).fileName());
    });
    if (!committed) {
        // A project that did not open never takes the file's name, so no later save can overwrite
        // the file with a partial book.
        if (error.isEmpty()) {
            AppLog().Write(QStringLiteral("Opening %1 was cancelled; the open project stays").arg(fileName));
        } else {
            AppLog().WriteError(QStringLiteral("Project %1 not opened: %2").arg(fileName, error));
            ShowError(this, FormatLangText(QStringLiteral("LANG_OPEN_FAILED"), error));
        }
        return false;
    }
    FProject->SetProjectFile(fileName);
    // The opened table of contents is the project's own: keep its entries.
    AttachTocXml(GetTocFile(true));
    FPartialImport = false;
    FDocumentPageCount = 0;
    FLastImportFiles.clear();
    FCurrentPage = 0;
    ResetAcceptedSettings(FBook.get(), FProject.get());
    ResetMusicDialog();
    UpdateProjectActions();
    FreeToolWindows();
    // Each page the loader added scrolled the strip on: the current first page comes into sight.
    bkvw1->horizontalScrollBar()->setValue(0);
    ActionDesignExecute();
    SetSaved(true);
    return true;
}

bool TMainForm::SaveProjectFile()
{
    if (!FProject || !FBook)
        return false;
    const QString target = FProject->ProjectFile();
    try {
        // The saver writes beside the target and renames over it: the old file stays until the new
        // one is complete.
        TProjectSaver(FProject.get(), FBook.get()).Save(target, GetWorkRoot(true));
    } catch (const TovexError &error) {
        AppLog().WriteError(QStringLiteral("Project %1 not saved: %2").arg(target, error.message()));
        ShowError(this, FormatLangText(QStringLiteral("LANG_SAVE_FAILED"), error.message()));
        return false;
    }
    ShowInfo(this, QStringLiteral("Project is saved successfully!"));
    SetSaved(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainForm::ActionNewExecute()
{
    if (QueryCloseProject())
        NewProject();
}

void TMainForm::ActionOpenProjectExecute()
{
    const int previousView = View();
    SetView(PageView);
    // The file first: a cancelled dialog leaves the open project as it is.
    const QString fileName =
        Dialogs().openFileName(this, QStringLiteral("Open"), DialogStartFolder(Config().OpenPath), ProjectFilter);
    if (fileName.isEmpty())
        return;
    if (!QuerySaveChanges())
        return;
    // The open project is replaced only when the chosen one has opened.
    if (!OpenProjectFile(fileName) && FBook && previousView == PageDesign)
        ActionDesignExecute();
    UpdateProjectActions();
}

bool TMainForm::ActionSaveExecute()
{
    if (!FProject)
        return false;
    if (!FProject->ProjectFile().trimmed().isEmpty())
        return SaveProjectFile();
    return ActionSaveAsExecute();
}

bool TMainForm::ActionSaveAsExecute()
{
    if (!FProject)
        return false;
    return SaveAs();
}

bool TMainForm::SaveAs()
{
    // A project never saved starts in the folder of the open dialog.
    const QString start =
        FProject->ProjectFile().isEmpty() ? DialogStartFolder(Config().OpenPath) : FProject->ProjectFile();
    QString fileName = Dialogs().saveFileName(this, QStringLiteral("Save As"), start, ProjectFilter);
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".tovex");
    if (QFileInfo::exists(fileName)
        && Dialogs().messageBox(this, QMessageBox::Information, GetLangText(QStringLiteral("LANG_INFO")),
                                GetLangText(QStringLiteral("LANG_REPLACE")), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes)
               != QMessageBox::Yes)
        return false;

    const QString previous = FProject->ProjectFile();
    FProject->SetProjectFile(fileName);
    lb_Title->setText(QFileInfo(fileName).fileName());
    if (SaveProjectFile())
        return true;
    // Nothing was written there: the project keeps the file it had.
    FProject->SetProjectFile(previous);
    if (previous.isEmpty())
        ResetTitle();
    else
        lb_Title->setText(QFileInfo(previous).fileName());
    return false;
}

void TMainForm::ActionCloseProjectExecute()
{
    QueryCloseProject();
}

void TMainForm::ActionExitExecute()
{
    if (QueryCloseProject())
        close();
}

void TMainForm::ActionInsertExecute()
{
    SetView(PageView);
}

void TMainForm::ActionShowStartExecute()
{
    SetView(PageView);
    pnl_start->show();
}

QString TMainForm::HelpFile()
{
    return AppDir() + QStringLiteral("res/help/index.html");
}

void TMainForm::ActionHelpExecute()
{
    Dialogs().openUrl(HelpFile());
}

void TMainForm::ActionAboutExecute()
{
    TAboutForm about(this);
    about.ShowModal();
}

void TMainForm::ActionSettingExecute()
{
    if (!FBook || !FProject || !ShowSettingDialog(this, FBook.get(), FProject.get(), FCurrentPage))
        return;
    if (!FBook || !FProject || PageCount() == 0)
        return;
    // The preview shows the settings at once: it is built again. The design view leaves the
    // preview unloaded, to be built when it is next shown.
    if (View() == PagePreview) {
        if (SWF_Display)
            SWF_Display->SetMovie(GetBookSwf(true));
        SetView(PageView);
        ActionPreviewExecute();
    } else if (View() == PageDesign && SWF_Display) {
        SWF_Display->SetMovie(QStringLiteral("None.swf"));
    }
}

void TMainForm::ActionSoundExecute()
{
    if (!FBook || !FProject || !ShowMusicDialog(this, FBook.get(), FProject.get()))
        return;
    MarkModified();
    // The preview plays the new music: it is built again.
    if (View() == PagePreview) {
        SetView(PageView);
        ActionPreviewExecute();
    }
}

void TMainForm::ActionPublishExecute()
{
    if (!FBook || !FProject)
        return;
    if (PageCount() == 0) {
        ShowInfo(this, QStringLiteral("Please import file first."));
        return;
    }
    // Publishing takes the search text, the navigation bar and the viewer's texts from the preview
    // build, so the book is built first unless the preview shows it as it stands. A book that
    // could not be built is not published (the preview command has said why).
    if (View() != PagePreview) {
        ActionPreviewExecute();
        if (View() != PagePreview)
            return;
    }
    ShowPublishDialog(this, FProject.get(), FBook.get(), FPartialImport, FLastImportFiles);
}

void TMainForm::ActionBatchConvertExecute()
{
    // Every batch book starts from the open project's settings (the values accepted for it), or
    // from a new project's defaults when none is open.
    ShowBatchPublishDialog(this, TPublishSettings{FProject.get(), FBook.get()});
}

void TMainForm::ActionUpdateExecute()
{
    ShowUpdateDialog(this);
}

// ---------------------------------------------------------------------------------------------
// Import

void TMainForm::ActionImportExecute()
{
    if (!FBook || !FProject)
        return;
    // The dialog opens in the folder of the last import, with the supported files listed.
    const QStringList files =
        Dialogs().openFileNames(this, QStringLiteral("Open"), DialogStartFolder(Config().OpenPath),
                                DialogFilter(ImportFilter));
    if (files.isEmpty())
        return;
    ActionImportAccept(files);
}

void TMainForm::ActionImportAccept(const QStringList &files)
{
    if (!FBook || !FProject)
        return;
    const int before = PageCount();
    for (const QString &file : files) {
        if (!QFileInfo::exists(file)) {
            ShowInfo(this, QFileInfo(file).fileName() + QStringLiteral("File does not exist! Please try again."));
            return;
        }
        if (const QString problem = ImportFileProblem(file); !problem.isEmpty()) {
            ShowInfo(this, problem);
            return;
        }
    }
    FLastImportFiles = files;
    if (View() != PageDesign)
        SetView(PageView);
    AttachStripChange(false);
    SetConfigValue(QStringLiteral("OpenPath"), QFileInfo(files.constFirst()).absolutePath());
    ImportFiles(files);
    AttachStripChange(true);
    if (PageCount() > 0)
        ActionDesignExecute();

    const int count = bkvw1->Items().Count();
    if (before > 0 && count > 0) {
        if (FCurrentPage >= 0 && FCurrentPage < count)
            bkvw1->Items()[FCurrentPage]->SetSelected(false);
        bkvw1->SetItemIndex(0);
        bkvw1->Items()[0]->SetSelected(false);
        bkvw1->SetItemIndex(count - 1);
    } else if (bkvw1->ItemIndex() == -1 && count > 0) {
        bkvw1->SetItemIndex(0);
    }
}

int TMainForm::ImportFiles(const QStringList &files, const QString &pageRange)
{
    if (!FBook || !FProject)
        return ImportRefused;
    TImportFilesReport report;
    const int result = ::ImportFiles(files, *FProject, *FBook, this, pageRange, &report);
    if (!IsMediaFile(files.value(0)) && files.size() == 1) {
        FPartialImport = report.quick;
        FDocumentPageCount = report.documentPageCount;
    }
    return result;
}

bool TMainForm::ImportRemainingPages()
{
    if (!FBook || !FProject)
        return false;
    const int answer = Dialogs().messageBox(
        this, QMessageBox::Information, QStringLiteral("Warning"),
        QStringLiteral("You have to import all pages to edit this book, would you like to import the rest pages now?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return false;
    const QString range = QStringLiteral("11-") + QString::number(FDocumentPageCount);
    AttachStripChange(false);
    const bool success = ImportFiles(FLastImportFiles, range) == ImportDone;
    AttachStripChange(true);
    FPartialImport = !success;
    return success;
}

// ---------------------------------------------------------------------------------------------
// Preview

void TMainForm::EnsurePreviewControl()
{
    if (SWF_Display)
        return;
    SWF_Display = new TShockwaveFlashEx(pnl_swf_display);
    SWF_Display->setObjectName(QStringLiteral("SWF_Display"));
    pnl_swf_display->layout()->addWidget(SWF_Display);
    connect(SWF_Display, &TShockwaveFlashEx::FlashCall, this, &TMainForm::SWF_DisplayFlashCall);
}

void TMainForm::ActionPreviewExecute()
{
    if (!FBook || !FProject)
        return;
    if (PageCount() == 0) {
        ShowInfo(this, QStringLiteral("Please import file first."));
        return;
    }
    if (View() == PagePreview)
        return;
    EnsurePreviewControl();
    SetView(PagePreview);
    LayoutFlashViews();
    SWF_Display->SetMovie(QStringLiteral("None.swf"));
    if (BuildPreview()) {
        SWF_Display->SetMovie(GetBookSwf(true));
    } else {
        // A book that was not built is never played.
        ShowInfo(this, QStringLiteral("Cannot copy file, please try again!"));
        SetView(PageView);
    }
    MarkModified();
}

bool TMainForm::BuildPreview()
{
    TProcessForm progress(this);
    TSwitchThread worker(*FProject, *FBook, progress.Handle());
    worker.maker().SaveSettingsToBook = AcceptedSettingsHook();
    worker.start();
    progress.SetDisplayText(QStringLiteral("Copying necessary files, please wait..."));
    const int result = progress.ShowModalForWorker(&worker);
    worker.wait();
    if (!worker.errorText().isEmpty())
        AppLog().WriteError(QStringLiteral("Preview not built: ") + worker.errorText());
    return result == mrOk && worker.errorText().isEmpty();
}

void TMainForm::SWF_DisplayFlashCall(const QString &request)
{
    if (request.contains(QStringLiteral("function(")))
        return;
    try {
        const TFlashParamParser parser(request);
        if (parser.GetName() == QLatin1String("flash_error"))
            AppLog().Write(parser.Args.value(0) + QStringLiteral(": ") + parser.Args.value(1));
    } catch (const TovexError &) {
        // Not a request: ignored like any other call the window does not answer.
    }
}

// ---------------------------------------------------------------------------------------------
// Design view and page strip

void TMainForm::UpdateStatus()
{
    rbt_Undo->setEnabled(CanUndo());
    rbt_Redo->setEnabled(CanRedo());
    Action(QStringLiteral("ActionUndo"))->setEnabled(CanUndo());
    Action(QStringLiteral("ActionRedo"))->setEnabled(CanRedo());
}

void TMainForm::bkvw1ChangeEx(TPageItem *item)
{
    if (bkvw1->Items().Count() == 0 || !item) {
        LastStripItem = nullptr;
        return;
    }
    if (item == LastStripItem)
        return;
    for (TShockwaveFlashEx *editor : {SWF_Left, SWF_Right})
        if (editor)
            editor->show();
    const int index = item->Index();
    const bool sameSpread = SpreadOfPage(FCurrentPage, PageCount()).contains(index);
    FCurrentPage = index;
    // The tool windows show the new page: its layers, no element chosen.
    PointBridgeAtPage(index);
    LastStripItem = item;
    if (!sameSpread) {
        LoadSpreadIntoEditors();
        LayoutFlashViews();
    }
    UpdateEditorVisibility();
}

void TMainForm::bkvw1Deletion(TPageItem *item)
{
    if (!item)
        return;
    // Indexes shift: the item last handled is compared no more, whichever item goes.
    LastStripItem = nullptr;
    item->Data.clear();
}

void TMainForm::DeleteSelectedPages()
{
    if (bkvw1->SelCount() == 0)
        return;
    if (FBook) {
        std::vector<int> selection;
        QList<int> indexes;
        for (int i = 0; i < std::min(bkvw1->Items().Count(), PageCount()); ++i)
            if (bkvw1->Items()[i]->Selected()) {
                selection.push_back(i);
                indexes << i;
            }
        const int count = PageCount();
        const TSpread spread = SpreadOfPage(FCurrentPage, count);
        const bool editedGoes = m_designSession && std::any_of(selection.begin(), selection.end(), [this](int i) {
                                    return m_designSession->Elements() == &FBook->Page(i)->elem;
                                });
        try {
            DeleteBookPages(*FBook, TocXml(), indexes);
        } catch (const TovexError &error) {
            AppLog().WriteError(QStringLiteral("Pages not deleted: ") + error.message());
            ShowError(this, FormatLangText(QStringLiteral("LANG_PAGES_NOT_DELETED"), error.message()));
            return;
        }
        if (editedGoes)
            m_designSession->ClosePage();
        // The current page stays the page it was; when it was deleted, its place is taken by the
        // page after it (or the last page).
        FCurrentPage = PageIndexAfterDeletion(FCurrentPage, selection, count);
        if (std::any_of(selection.begin(), selection.end(), [&spread](int i) { return spread.contains(i); })) {
            LoadSpreadIntoEditors();
            UpdateEditorVisibility();
        }
        if (PageCount() == 0)
            SetView(PageView);
    }
    bkvw1->DeleteSelected();
    MarkModified();
}

bool TMainForm::bkvw1PageMoveStart(const QList<TPageItem *> &list, int insertIndex)
{
    if (!FBook)
        return true;
    std::vector<int> selection;
    QList<int> indexes;
    for (const TPageItem *item : list) {
        selection.push_back(item->Index());
        indexes << item->Index();
    }
    if (selection.empty())
        return true;
    try {
        MoveBookPages(*FBook, TocXml(), indexes, insertIndex);
    } catch (const TovexError &error) {
        AppLog().WriteError(QStringLiteral("Pages not moved: ") + error.message());
        ShowError(this, FormatLangText(QStringLiteral("LANG_PAGES_NOT_MOVED"), error.message()));
        return false;
    }
    // The strip makes the first moved page current.
    AppLog().Write(QStringLiteral("move from: ") + QString::number(FCurrentPage));
    FCurrentPage = MovedPageIndex(selection.front(), selection, insertIndex);
    AppLog().Write(QStringLiteral("target: ") + QString::number(FCurrentPage));
    LastStripItem = list.value(0);
    PointBridgeAtPage(FCurrentPage);
    LoadSpreadIntoEditors();
    UpdateEditorVisibility();
    MarkModified();
    return true;
}

void TMainForm::bkvw1KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        DeleteSelectedPages();
}

void TMainForm::bkvw1DblClick()
{
    if (bkvw1->ItemIndex() == -1)
        rbt_AddClick();
}

void TMainForm::SelectAll1Click()
{
    bkvw1->SelectAll();
    bkvw1->viewport()->update();
}

void TMainForm::ActionDeleteItemExecute()
{
    DeleteSelectedPages();
}

void TMainForm::ActionHideViewExecute()
{
    SetPageStripVisible(false);
}

void TMainForm::ActionShowViewExecute()
{
    SetPageStripVisible(true);
}

void TMainForm::SetPageStripVisible(bool visible)
{
    if (View() != PageDesign)
        return;
    pnl_View->setVisible(visible);
    UpdateProjectActions();
    LayoutFlashViews();
}

void TMainForm::rbt_AddClick()
{
    if (!FBook) {
        ShowInfo(this, QStringLiteral("Please create a new project first!"));
        return;
    }
    if (!WorkFolderPresent())
        return;
    if (FPartialImport) {
        ImportRemainingPages();
        return;
    }
    if (QAction *import = Action(QStringLiteral("ActionImport")); import->isEnabled())
        import->trigger();
}
