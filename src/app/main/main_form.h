// The program's main window: it owns its controls (main_window_frame.h), the open project
// (project_session.h), the page strip (page_strip_controller.h) and the design view
// (design_view_controller.h), which follow one another's signals, as the window wires them, and
// each run their own commands; the window runs the commands that span them (preview, settings, music,
// publishing) and the program's own (exit, batch publishing, help, update, about).
#pragma once

#include "app/base_form.h"
#include "app/main/main_window_frame.h"

#include <QStringList>

#include <memory>

class QAction;
class TBookViewer;
class TDesignSession;
class TDesignViewController;
class TFBProject;
class TMBook;
class TPageStripController;
class TProjectSession;
class TShockwaveFlashEx;

class TMainForm : public TBaseForm
{
    Q_OBJECT
public:
    // The views of rpc_main.
    using TView = TMainWindowFrame::TView;
    using enum TMainWindowFrame::TView;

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

    int View() const;
    void SetView(int view);
    // The action of that name in act_List ("ActionNew", ...); null for another name.
    QAction *Action(const QString &name) const;
    // The help file shipped in the program folder.
    static QString HelpFile();

    // The open project and its commands.
    TProjectSession *ProjectSession() const { return m_project.get(); }
    // The design view: its page editors, their events and the dock sites of its tool windows.
    TDesignViewController *DesignView() const { return m_design.get(); }

    // What the window shows. The open project and book are both null when no project is open.
    TFBProject *Project() const;
    TMBook *Book() const;
    bool IsSaved() const;
    // The page the strip and the page editors work on.
    int CurrentPage() const;
    // The design session of the page designer.
    TDesignSession *DesignSession() const { return m_designSession.get(); }
    TBookViewer *PageStrip() const { return m_frame.PageStrip(); }
    // The preview control; null until the first preview.
    TShockwaveFlashEx *PreviewControl() const { return SWF_Display; }

signals:
    // The window has closed (its project with it).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Escape does not close the main window.
    void reject() override {}

private:
    void FormShow();
    void ApplyRegion();
    void FormDestroy();
    // Connects the commands the window runs itself (those that span its parts) to what they run.
    void ConnectCommands();
    int PageCount() const;
    // Runs after every switch of view: the preview lets go of its book.
    void rpc_mainPageChange();

    // The commands.
    void ActionExitExecute();
    void ActionHelpExecute();
    void ActionAboutExecute();
    // Commands that open the other windows. The settings and the music, accepted while the preview
    // shows, build the preview again; publishing builds it first unless it shows.
    void ActionSettingExecute();
    void ActionSoundExecute();
    void ActionPublishExecute();
    void ActionBatchConvertExecute();
    void ActionUpdateExecute();
    void ActionPreviewExecute();
    void EnsurePreviewControl();
    // Builds the preview book under a progress dialog; true when it was built.
    bool BuildPreview();
    // A call of the preview book.
    void SWF_DisplayFlashCall(const QString &request);

    std::unique_ptr<TProjectSession> m_project;
    // Freed with the window; the strip, the design view and the tool windows hold it unowned.
    std::unique_ptr<TDesignSession> m_designSession;
    // The controls, built by the constructor.
    TMainWindowFrame m_frame;
    std::unique_ptr<TPageStripController> m_strip;
    std::unique_ptr<TDesignViewController> m_design;
    TShockwaveFlashEx *SWF_Display = nullptr;
    bool m_shown = false;
};
