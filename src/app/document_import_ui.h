// The program's dialogs for a document import: the progress dialog the worker reports to, the import
// dialog, the password prompt and message boxes.
#pragma once

#include "engine/import/document_import.h"

#include <QPointer>

class QWidget;
class TProcessForm;

// One import's dialogs over owner. The progress dialog lives as long as this object, so that the
// worker's messages reach it through every showing. UI thread only.
class TDocumentImportDialogs : public DocumentImportUi
{
public:
    explicit TDocumentImportDialogs(QWidget *owner = nullptr);
    ~TDocumentImportDialogs() override;
    TDocumentImportDialogs(const TDocumentImportDialogs &) = delete;
    TDocumentImportDialogs &operator=(const TDocumentImportDialogs &) = delete;

    WindowHandle ProgressWindow() override;
    bool ShowProgress(const QString &text) override;
    bool AskImport(const QString &source, bool quickEnabled, TImportFileThread &worker, Choice &choice) override;
    bool AskPassword(const QString &fileName, QString &password) override;
    void ShowMessage(const QString &text) override;

    TProcessForm *ProgressForm() const { return m_progress; }

private:
    QWidget *m_owner;
    QPointer<TProcessForm> m_progress; // freed here, or with the owner when that goes first
    WindowHandle m_progressHandle;
};

// RunDocumentImport with the program's dialogs: they come up over owner, which also receives the
// page thumbnails (CM_ADD_PAGE_THUMB). An empty range is the interactive import. Throws TovexError
// for a range text that names no pages.
DocumentImportResult ImportDocumentWithDialogs(TFBProject &project, TMBook &book, const QString &source,
                                               const QString &token, QWidget *owner, const QString &range,
                                               DocumentImportEnvironment environment = {});
