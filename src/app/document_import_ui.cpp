/*
 * Connects one import run to the program's dialogs. The constructor creates the progress form at
 * once and stores its window handle. Each DocumentImportUi call passes the owner on to a dialog
 * function, and ImportDocumentWithDialogs keeps one such object on the stack for a single
 * RunDocumentImport call.
 */
#include "app/document_import_ui.h"

#include "app/generate_form.h"
#include "app/password_form.h"
#include "app/process_form.h"

TDocumentImportDialogs::TDocumentImportDialogs(QWidget *owner)
    : m_owner(owner), m_progress(new TProcessForm(owner)), m_progressHandle(m_progress->Handle())
{
}

TDocumentImportDialogs::~TDocumentImportDialogs()
{
    // m_progress is a QPointer, so it reads null once the owner has already freed the form, and
    // deleting null does nothing.
    delete m_progress;
}

WindowHandle TDocumentImportDialogs::ProgressWindow()
{
    // The handle is taken once in the constructor, so this keeps returning it even after the form
    // is gone.
    return m_progressHandle;
}

bool TDocumentImportDialogs::ShowProgress(const QString &text)
{
    // After the form has gone with its owner, nothing is shown and the answer is false.
    if (!m_progress)
        return false;
    m_progress->SetDisplayText(text);
    // True only when the modal dialog ends with mrOk.
    return m_progress->ShowModal() == mrOk;
}

bool TDocumentImportDialogs::AskImport(const QString &source, bool quickEnabled, TImportFileThread &worker,
                                       Choice &choice)
{
    return AskDocumentImport(m_owner, source, quickEnabled, worker, choice);
}

bool TDocumentImportDialogs::AskPassword(const QString &fileName, QString &password)
{
    return AskPasswordFor(m_owner, fileName, password);
}

void TDocumentImportDialogs::ShowMessage(const QString &text)
{
    ShowMessageBox(m_owner, text);
}

DocumentImportResult ImportDocumentWithDialogs(TFBProject &project, TMBook &book, const QString &source,
                                               const QString &token, QWidget *owner, const QString &range,
                                               DocumentImportEnvironment environment)
{
    TDocumentImportDialogs dialogs(owner);
    // A null owner is passed on as an empty WindowHandle.
    return RunDocumentImport(project, book, source, token, owner ? WindowHandle(owner) : WindowHandle(), range, dialogs,
                             std::move(environment));
}
