// The modal progress dialog that long jobs show while a worker reports to it by window messages,
// and the routine that opens a project under it.
#pragma once

#include "app/base_form.h"
#include "platform/messages.h"

#include <functional>

class BitmapButton;
class QLabel;
class QProgressBar;
class Worker;
class TFBProject;
class TMBook;

// The progress dialog: a title "Progress", the label lb_display, the bar rpb_process and the
// button rbt_cancel, on the skinned frame. Workers drive it through Handle(); the modal loop ends
// with mrOk on CM_PUBLISH_FINISH, CM_PRINT_PERCENT 100 or CM_PRINT_DONE, and with mrCancel on
// CM_PROGRESS_CANCEL or the Cancel button. It may be shown modally several times in a row. Lives
// on the user-interface thread.
class TProcessForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TProcessForm(QWidget *owner = nullptr);

    // The handle a worker reports to; messages to it are dropped once the dialog is freed.
    WindowHandle Handle() { return WindowHandle(this); }

    // The label's text ("processing,please wait..." until a creator or a message changes it).
    void SetDisplayText(const QString &text);
    // The percent the last report set (1 at first).
    int Percent() const;
    // True while the bar moves to and fro instead of showing a percent: from each showing until a
    // worker reports how far it is, so that a step that cannot tell never shows as done.
    bool Busy() const { return m_busy; }
    // Whether the user can still cancel: false disables the Cancel button and ignores Escape and
    // the window's close button, for a job past the point where a cancel could undo it.
    void SetCancellable(bool cancellable);

    // Shows the dialog modally while worker (already started, reporting to Handle()) runs. When the
    // dialog ends with Cancel while the worker still runs, the worker is cancelled once. Returns the modal result only
    // after the worker has ended; the events of the program keep flowing meanwhile (a worker may wait on the
    // user-interface thread, for a sent message or a synchronised call), though user input waits until then, so that
    // the caller never goes on while the worker still changes what the caller owns. A worker that ends without closing
    // the dialog leaves it with mrCancel. worker may free itself when it ends (deleteLater).
    int ShowModalForWorker(Worker *worker);

protected:
    void customEvent(QEvent *event) override;
    void reject() override;
    // Each showing is centred on the owner's window (the active window when there is no owner) and
    // starts busy.
    void showEvent(QShowEvent *event) override;

private:
    void HandleMessage(const TWindowMessageEvent &message);
    // known false: a step that only says it goes on; a busy bar stays busy.
    void SetPercent(int percent, bool known = true);
    void SetBusy(bool busy);

    QLabel *lb_display = nullptr;
    QProgressBar *rpb_process = nullptr;
    BitmapButton *rbt_cancel = nullptr;
    int m_percent = 1;
    bool m_busy = false;
};

// Opens fileName into project and book with TLoadProjectThread under a progress dialog of its
// own; the worker sends the page thumbnails and CM_PAGES_LOADED to mainWindow. Returns the
// dialog's modal result, mrOk or mrCancel (the user cancelled, or the project could not be opened:
// then errorMessage, when given, receives the reason, empty for a cancel, and book and project are
// as they were). Cancel closes the dialog at once and stops the extraction of the project file;
// once the project is in place there is nothing left to cancel and the dialog's Cancel is
// disabled. The routine returns only when the worker has ended, and when the project was in place
// every page has reached mainWindow. committed, when given, is called on this thread once the
// project is in place (the work folder holds the opened project), before the first page reaches
// mainWindow; it is not called when the open fails or is cancelled. Call on the user-interface thread.
int RunLoadProjectWithProgress(const WindowHandle &mainWindow, const QString &fileName, TFBProject *project,
                               TMBook *book, QString *errorMessage = nullptr,
                               const std::function<void()> &committed = {});
