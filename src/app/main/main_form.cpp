#include "app/main/main_form.h"

#include "app/flash/design_session.h"
#include "app/flash/flash_params.h"
#include "app/flash/shockwave_flash.h"
#include "app/import_files.h"
#include "app/main/about_form.h"
#include "app/main/design_view_controller.h"
#include "app/main/page_strip_controller.h"
#include "app/main/project_session.h"
#include "app/main/undo_store.h"
#include "app/music/music_form.h"
#include "app/process_form.h"
#include "app/publish/publish_form.h"
#include "app/settings/setting_form.h"
#include "app/settings/setting_values.h"
#include "app/ui_language.h"
#include "app/update/update_form.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/publish/switch_thread.h"
#include "platform/messages.h"
#include "storage/config.h"
#include "storage/nav_template.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QScreen>
#include <QSet>

namespace {

const QSize DesignClientSize(1025, 629);

} // namespace

const QString ImportFilter = QStringLiteral(
    "Support file(*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx)|"
    "*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Portable Document Format(*.pdf)|*.pdf|Office Files|*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Video file(*.flv;*.f4v;*.mp4)|*.flv;*.f4v;*.mp4|SWF file(*.swf)|*.swf|"
    "Image file(*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.gif;*.bmp");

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

// ---------------------------------------------------------------------------------------------
// Building the window

TMainForm::TMainForm(QWidget *owner)
    : TBaseForm(owner), m_project(std::make_unique<TProjectSession>(this)),
      m_designSession(std::make_unique<TDesignSession>())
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

    m_frame.Build(this);
    ConnectCommands();
    connect(&m_frame, &TMainWindowFrame::AddRequested, this, &TMainForm::rbt_AddClick);
    connect(&m_frame, &TMainWindowFrame::StartPanelDismissedChanged, this, [](bool dismissed) {
        SetConfigValue(QStringLiteral("ShowStart"), dismissed ? QStringLiteral("0") : QStringLiteral("1"));
    });
    TProjectSession *project = m_project.get();
    m_strip = std::make_unique<TPageStripController>(m_frame.PageStrip(), project, m_designSession.get(), this);
    m_design = std::make_unique<TDesignViewController>(m_frame, project, m_strip.get(), m_designSession.get(), this);
    SetSettingsAcceptedHandler([project] { project->SettingsAccepted(); });
    connect(&m_frame, &TMainWindowFrame::ViewChanged, this, [this] { rpc_mainPageChange(); });
    // Elements made, edited, reordered or deleted change the project.
    connect(m_designSession.get(), &TDesignSession::ModelChanged, project, &TProjectSession::MarkModified);
    connect(m_strip.get(), &TPageStripController::AddRequested, this, &TMainForm::rbt_AddClick);
    connect(&m_frame, &TMainWindowFrame::SelectAllRequested, m_strip.get(), &TPageStripController::SelectAll1Click);
    ConnectProjectSession();
    UpdateProjectActions();
    SetView(PageView);
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

TFBProject *TMainForm::Project() const
{
    return m_project->Project();
}

TMBook *TMainForm::Book() const
{
    return m_project->Book();
}

bool TMainForm::IsSaved() const
{
    return m_project->IsSaved();
}

int TMainForm::CurrentPage() const
{
    return m_strip->CurrentPage();
}

QAction *TMainForm::Action(const QString &name) const
{
    return m_frame.Action(name);
}

void TMainForm::ConnectCommands()
{
    // Commands that work on the files of the open project run only while its work folder is there.
    static const QSet<QString> workFolderCommands{
        QStringLiteral("ActionImport"),  QStringLiteral("ActionInsert"),  QStringLiteral("ActionDesign"),
        QStringLiteral("ActionPreview"), QStringLiteral("ActionPublish"), QStringLiteral("ActionBatchConvert"),
        QStringLiteral("ActionSetting"), QStringLiteral("ActionSound"),   QStringLiteral("ActionDeleteItem"),
        QStringLiteral("ActionSave"),    QStringLiteral("ActionSaveAs")};
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"ActionNew", [this] { m_project->ActionNewExecute(); }},
        {"ActionOpenProject", [this] { ActionOpenProjectExecute(); }},
        {"ActionSave", [this] { m_project->ActionSaveExecute(); }},
        {"ActionSaveAs", [this] { m_project->ActionSaveAsExecute(); }},
        {"ActionCloseProject", [this] { m_project->ActionCloseProjectExecute(); }},
        {"ActionExit", [this] { ActionExitExecute(); }},
        {"ActionImport", [this] { ActionImportExecute(); }},
        {"ActionInsert", [this] { ActionInsertExecute(); }},
        {"ActionDesign", [this] { m_design->ActionDesignExecute(); }},
        {"ActionPreview", [this] { ActionPreviewExecute(); }},
        {"ActionPublish", [this] { ActionPublishExecute(); }},
        {"ActionBatchConvert", [this] { ActionBatchConvertExecute(); }},
        {"ActionShowStart", [this] { ActionShowStartExecute(); }},
        {"ActionSetting", [this] { ActionSettingExecute(); }},
        {"ActionSound", [this] { ActionSoundExecute(); }},
        {"ActionHelp", [this] { ActionHelpExecute(); }},
        {"ActionUpdate", [this] { ActionUpdateExecute(); }},
        {"ActionAbout", [this] { ActionAboutExecute(); }},
        {"ActionHideView", [this] { ActionHideViewExecute(); }},
        {"ActionShowView", [this] { ActionShowViewExecute(); }},
        {"ActionDeleteItem", [this] { m_strip->DeleteSelectedPages(); }},
    };
    for (const auto &command : commands) {
        const QString name = QString::fromLatin1(command.first);
        const bool usesWorkFolder = workFolderCommands.contains(name);
        connect(Action(name), &QAction::triggered, this, [this, run = command.second, usesWorkFolder] {
            if (!usesWorkFolder || m_project->WorkFolderPresent())
                run();
        });
    }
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
    UpdateStatus();
    UpdateProjectActions();
    m_frame.ShowStartPanel(Config().ShowStart);
    m_frame.SetStartPanelDismissed(!Config().ShowStart);
    m_project->NewProject();
    CreateNavTemplate();
    ShowTitle(QString());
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
    if (event->type() == QEvent::WindowStateChange)
        m_frame.ShowWindowState(windowState() & Qt::WindowMaximized);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: the window may close exactly when the project may.
    if (!m_project->QueryCloseProject()) {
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
    m_design->FreeToolWindows();
}

void TMainForm::FormDestroy()
{
    SetSettingsAcceptedHandler(nullptr);
    // The strip goes with the window; its items are no pages to delete from the book.
    m_strip->Detach();
    // Docked tool windows are children of the view: freed before it.
    m_design.reset();
    m_designSession.reset();
    FreeSettingForm();
    FreeMusicForm();
    FreeUndoStore();
    DeleteFolder(GetWorkRoot(true));
    FreeConfig();
    FreeNavTemplate();
    m_project.reset();
    UILanguage.reset();
}

int TMainForm::View() const
{
    return m_frame.View();
}

void TMainForm::SetView(int view)
{
    m_frame.SetView(view);
}

void TMainForm::rpc_mainPageChange()
{
    if (SWF_Display)
        SWF_Display->SetMovie(QStringLiteral("None.swf"));
}

// ---------------------------------------------------------------------------------------------
// Project state

int TMainForm::PageCount() const
{
    return m_project->PageCount();
}

void TMainForm::UpdateProjectActions()
{
    const bool open = Project() != nullptr;
    // Commands that work on the open project. Save As, Close and Setting belong with them: without
    // a project they have nothing to work on.
    for (const char *name : {"ActionSave", "ActionSaveAs", "ActionCloseProject", "ActionImport", "ActionPreview",
                             "ActionDesign", "ActionPublish", "ActionSound", "ActionSetting"})
        Action(QString::fromLatin1(name))->setEnabled(open);
    // The page strip's commands: hiding and showing offer only what changes the strip.
    Action(QStringLiteral("ActionHideView"))->setEnabled(m_frame.PageStripShown());
    Action(QStringLiteral("ActionShowView"))->setEnabled(!m_frame.PageStripShown());
    m_frame.SetAddEnabled(open);
    m_frame.SetSaveEnabled(open && !IsSaved());
}

void TMainForm::ShowTitle(const QString &projectFile)
{
    m_frame.SetTitle(projectFile.isEmpty() ? QStringLiteral("Tovex") : QFileInfo(projectFile).fileName());
}

void TMainForm::ConnectProjectSession()
{
    TProjectSession *project = m_project.get();
    connect(project, &TProjectSession::Closing, this, [this] { SetView(PageView); });
    connect(project, &TProjectSession::ProjectChanged, this, [this] {
        UpdateProjectActions();
        UpdateStatus();
    });
    connect(project, &TProjectSession::SavedChanged, this,
            [this](bool saved) { m_frame.SetSaveEnabled(!saved && Project()); });
    connect(project, &TProjectSession::TitleChanged, this, &TMainForm::ShowTitle);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainForm::ActionOpenProjectExecute()
{
    // The file first, then the question about changes: a cancelled dialog or question leaves the open
    // project as it is, in the view that showed it. Only then the start view stands while the file
    // loads.
    const QString fileName =
        Dialogs().openFileName(this, QStringLiteral("Open"), DialogStartFolder(Config().OpenPath), ProjectFilter);
    if (fileName.isEmpty())
        return;
    if (!m_project->QuerySaveChanges())
        return;
    const int previousView = View();
    SetView(PageView);
    // The open project is replaced only when the chosen one has opened.
    if (!m_project->OpenProjectFile(fileName) && Book() && previousView == PageDesign)
        m_design->ActionDesignExecute();
    UpdateProjectActions();
}

void TMainForm::ActionExitExecute()
{
    if (m_project->QueryCloseProject())
        close();
}

void TMainForm::ActionInsertExecute()
{
    SetView(PageView);
}

void TMainForm::ActionShowStartExecute()
{
    SetView(PageView);
    m_frame.ShowStartPanel(true);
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
    if (!Book() || !Project() || !ShowSettingDialog(this, Book(), Project(), m_strip->CurrentPage()))
        return;
    if (!Book() || !Project() || PageCount() == 0)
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
    if (!Book() || !Project() || !ShowMusicDialog(this, Book(), Project()))
        return;
    m_project->MarkModified();
    // The preview plays the new music: it is built again.
    if (View() == PagePreview) {
        SetView(PageView);
        ActionPreviewExecute();
    }
}

void TMainForm::ActionPublishExecute()
{
    if (!Book() || !Project())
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
    ShowPublishDialog(this, Project(), Book(), m_project->PartialImport(), m_project->LastImportFiles());
}

void TMainForm::ActionBatchConvertExecute()
{
    // Every batch book starts from the open project's settings (the values accepted for it), or
    // from a new project's defaults when none is open.
    ShowBatchPublishDialog(this, TPublishSettings{Project(), Book()});
}

void TMainForm::ActionUpdateExecute()
{
    ShowUpdateDialog(this);
}

// ---------------------------------------------------------------------------------------------
// Import

void TMainForm::ActionImportExecute()
{
    if (!Book() || !Project())
        return;
    // The dialog opens in the folder of the last import, with the supported files listed.
    const QStringList files = Dialogs().openFileNames(this, QStringLiteral("Open"),
                                                      DialogStartFolder(Config().OpenPath), DialogFilter(ImportFilter));
    if (files.isEmpty())
        return;
    ActionImportAccept(files);
}

void TMainForm::ActionImportAccept(const QStringList &files)
{
    if (!Book() || !Project())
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
    m_project->SetLastImportFiles(files);
    if (View() != PageDesign)
        SetView(PageView);
    SetConfigValue(QStringLiteral("OpenPath"), QFileInfo(files.constFirst()).absolutePath());
    m_project->ImportFiles(files);
    if (PageCount() > 0)
        m_design->ActionDesignExecute();

    m_strip->SelectImportedPages(before > 0);
}

// ---------------------------------------------------------------------------------------------
// Preview

void TMainForm::EnsurePreviewControl()
{
    if (SWF_Display)
        return;
    QWidget *panel = m_frame.PreviewPanel();
    SWF_Display = new TShockwaveFlashEx(panel);
    SWF_Display->setObjectName(QStringLiteral("SWF_Display"));
    panel->layout()->addWidget(SWF_Display);
    connect(SWF_Display, &TShockwaveFlashEx::FlashCall, this, &TMainForm::SWF_DisplayFlashCall);
}

void TMainForm::ActionPreviewExecute()
{
    if (!Book() || !Project())
        return;
    if (PageCount() == 0) {
        ShowInfo(this, QStringLiteral("Please import file first."));
        return;
    }
    if (View() == PagePreview)
        return;
    EnsurePreviewControl();
    SetView(PagePreview);
    SWF_Display->setGeometry(m_frame.PreviewPanel()->rect());
    SWF_Display->SetMovie(QStringLiteral("None.swf"));
    if (BuildPreview()) {
        SWF_Display->SetMovie(GetBookSwf(true));
    } else {
        // A book that was not built is never played.
        ShowInfo(this, QStringLiteral("Cannot copy file, please try again!"));
        SetView(PageView);
    }
    m_project->MarkModified();
}

bool TMainForm::BuildPreview()
{
    TProcessForm progress(this);
    TSwitchThread worker(*Project(), *Book(), progress.Handle(), m_project->Toc());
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
    m_frame.SetUndoRedoEnabled(CanUndo(), CanRedo());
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
    m_frame.ShowPageStrip(visible);
    UpdateProjectActions();
    m_design->LayoutFlashViews();
}

void TMainForm::rbt_AddClick()
{
    if (!Book()) {
        ShowInfo(this, QStringLiteral("Please create a new project first!"));
        return;
    }
    if (!m_project->WorkFolderPresent())
        return;
    if (m_project->PartialImport()) {
        m_project->ImportRemainingPages();
        return;
    }
    if (QAction *import = Action(QStringLiteral("ActionImport")); import->isEnabled())
        import->trigger();
}
