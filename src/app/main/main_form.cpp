#include "app/main/main_form.h"

#include "app/flash/design_session.h"
#include "app/flash/flash_params.h"
#include "app/flash/shockwave_flash.h"
#include "app/import_files.h"
#include "app/main/about_form.h"
#include "app/main/design_view_controller.h"
#include "app/main/page_strip_controller.h"
#include "app/main/project_session.h"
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

namespace {

const QSize DesignClientSize(1025, 629);

} // namespace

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

    TProjectSession *project = m_project.get();
    m_frame.Build(this, project);
    project->ConnectCommands(m_frame);
    ConnectCommands();
    m_strip = std::make_unique<TPageStripController>(m_frame.PageStrip(), project, m_designSession.get(), this);
    m_strip->ConnectCommands(m_frame);
    m_design = std::make_unique<TDesignViewController>(m_frame, project, m_strip.get(), m_designSession.get(), this);
    connect(&m_frame, &TMainWindowFrame::ViewChanged, this, [this] { rpc_mainPageChange(); });
    // A closed window lets its tool windows go; the settings and music dialogs and the design session
    // are freed with the window.
    connect(this, &TMainForm::closed, m_design.get(), &TDesignViewController::FreeToolWindows);
    // Elements made, edited, reordered or deleted change the project.
    connect(m_designSession.get(), &TDesignSession::ModelChanged, project, &TProjectSession::MarkModified);
    connect(m_strip.get(), &TPageStripController::AddRequested, project, &TProjectSession::AddFiles);
    // Chosen files imported: the design view shows the book, then the strip chooses the page to work
    // on, which the view follows.
    connect(project, &TProjectSession::ChosenFilesImported, m_design.get(), &TDesignViewController::ShowImportedPages);
    connect(project, &TProjectSession::ChosenFilesImported, m_strip.get(), &TPageStripController::SelectImportedPages);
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
    m_project->ConnectCommands(m_frame, this,
                               {{"ActionExit", &TMainForm::ActionExitExecute},
                                {"ActionPreview", &TMainForm::ActionPreviewExecute},
                                {"ActionPublish", &TMainForm::ActionPublishExecute},
                                {"ActionBatchConvert", &TMainForm::ActionBatchConvertExecute},
                                {"ActionSetting", &TMainForm::ActionSettingExecute},
                                {"ActionSound", &TMainForm::ActionSoundExecute},
                                {"ActionHelp", &TMainForm::ActionHelpExecute},
                                {"ActionUpdate", &TMainForm::ActionUpdateExecute},
                                {"ActionAbout", &TMainForm::ActionAboutExecute}});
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
    m_frame.ShowConfiguredStartPanel();
    m_project->NewProject();
    CreateNavTemplate();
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

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: the window may close exactly when the project may.
    if (!m_project->QueryCloseProject()) {
        event->ignore();
        return;
    }
    event->accept();
    hide();
    emit closed();
}

void TMainForm::FormDestroy()
{
    // Docked tool windows are children of the view: freed before it. The strip's items go with the
    // window, after its controller: they are no pages to delete from the book.
    m_design.reset();
    m_strip.reset();
    m_designSession.reset();
    FreeSettingForm();
    FreeMusicForm();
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

// ---------------------------------------------------------------------------------------------
// Commands

void TMainForm::ActionExitExecute()
{
    // The window closes exactly when the project may (closeEvent).
    close();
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
    if (!Book() || !Project() || !ShowSettingDialog(this, Book(), Project(), CurrentPage()))
        return;
    m_project->SettingsAccepted();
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
    ShowPublishDialog(this, Project(), Book(), m_project->PartialImport(), m_project->FilesToReimport());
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
    SWF_Display->setGeometry(SWF_Display->parentWidget()->rect());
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
