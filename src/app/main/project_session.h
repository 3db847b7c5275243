// The one open project of the main window: its settings and book, whether it is saved, what its
// last import left, and the commands on it (new, open, save, save as, close, import). Owned by the
// main window, over which its questions and messages are shown and to which importers and the
// project loader send the pages they add; it tells the window's parts what changed through its
// signals, and holds the rule every command of the window runs under (ConnectCommand).
// User-interface thread only.
#pragma once

#include "engine/publish/batch_publish.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class QAction;
class QWidget;
class TMainWindowFrame;
class TFBProject;
class TMBook;
class TTocXml;
class TUndoStore;
struct TImportFilesReport;

// The file dialogs' filter of project files.
extern const QString ProjectFilter;
// A dialog filter written as description|patterns pairs ("Images(*.jpg;*.png)|*.jpg;*.png|...")
// in the form the file dialogs take ("Images (*.jpg *.png);;...").
QString DialogFilter(const QString &pairs);
// The filter of the import dialog, as description|patterns pairs.
extern const QString ImportFilter;

class TProjectSession : public QObject
{
    Q_OBJECT
public:
    // window: the owner of the session's dialogs, and the receiver of the page thumbnails
    // (CM_ADD_PAGE_THUMB) and of CM_PAGES_LOADED that imports and the loader of an opened project
    // send, which the session takes from its events (not owned). No project is open until
    // NewProject or OpenProjectFile.
    explicit TProjectSession(QWidget *window);
    // Frees the book and the project; the work folder stays.
    ~TProjectSession() override;

    // The open project and book; both null when no project is open.
    TFBProject *Project() const { return FProject.get(); }
    TMBook *Book() const { return FBook.get(); }
    // The keeper of the open project's table of contents (toc.xml in the work folder), which the
    // page strip, imports and the preview build change; null when no project is open.
    TTocXml *Toc() const { return FToc.get(); }
    // The pages of the open book; 0 without one.
    int PageCount() const;
    bool IsSaved() const { return FSaved; }
    // The undo store of a new project, made with it and let go of with it; none for an opened
    // project or without one.
    const TUndoStore *UndoStore() const { return m_undoStore.get(); }

    // A quick import of a long document leaves the rest of its pages to import later: until they
    // are imported the document and its page count stay what they are, whatever is imported
    // meanwhile. Otherwise DocumentPageCount is that of the last document imported.
    bool PartialImport() const { return !m_quickDocument.isEmpty(); }
    const QString &QuickImportedDocument() const { return m_quickDocument; }
    int DocumentPageCount() const { return FDocumentPageCount; }
    // A quick import of document (of pageCount pages) left its rest out; an empty document: none.
    // token names the quick import's page files; its rest is imported under it.
    void SetQuickImport(const QString &document, int pageCount, const QString &token = QString());
    // While a quick import's rest is left out, the files the book's pages came from, in the order
    // they were imported, the quick-imported document first: what publishing imports again, the
    // quick-imported document in full and every other file with the range it was imported with.
    const QList<TBatchSource> &FilesToReimport() const { return m_filesToReimport; }

    // Imports files into the open book under progress dialogs over the window, which receives the
    // page thumbnails; ImportDone, ImportStopped or ImportRefused (TImportFilesResult). A document
    // imported on its own sets DocumentPageCount, and its quick import PartialImport.
    int ImportFiles(const QStringList &files, const QString &pageRange = QString());
    // Imports the files chosen in the import dialog: none is imported unless every one exists and
    // can be imported (the user is told which cannot). The folder of the first becomes the one the
    // import dialog opens in next.
    void ImportChosenFiles(const QStringList &files);
    // Asks to import the pages a quick import left out and imports them; true when imported.
    bool ImportRemainingPages();
    // Whether every page of the last import is in the book: true at once unless a quick import left
    // pages out, which are then asked about and imported (ImportRemainingPages).
    bool CompleteQuickImport();
    // A change to the project: pages added, deleted or moved, a preview built, music changed.
    void MarkModified();
    // The settings dialog was accepted: the project has changed.
    void SettingsAccepted();

    // Project operations. QuerySaveChanges asks about unsaved changes and saves when told to; true
    // when the caller may go on. QueryCloseProject does so, then closes the project; false leaves
    // everything as it was.
    void NewProject();
    bool QuerySaveChanges();
    bool QueryCloseProject();
    // True while the open project's work folder is there. When something outside the program removed
    // it, says so and offers to reopen the last saved project file (or, for a project never saved,
    // to start a new one); false then, and the command that asked does not run.
    bool WorkFolderPresent();
    // Lets go of the open project and deletes its work folder.
    void ClearProject();
    // Opens fileName as the project, which replaces the open one only once it is in place; when the
    // open is cancelled or fails (the user is told why) the open project stays as it was. True when
    // the project was opened.
    bool OpenProjectFile(const QString &fileName);
    // Saves to the project's file; the user is told the outcome. True when saved.
    bool SaveProjectFile();

    // Whether the command of that name may run now: one that works on the files of the open project
    // only while its work folder is there (WorkFolderPresent, which offers to recover it).
    bool MayRun(const QString &command);
    // Runs run, as long as context lives, whenever command is triggered. A command that works on the
    // files of the open project (the session names them) runs only while its work folder is there
    // (WorkFolderPresent).
    void ConnectCommand(QAction *command, const QObject *context, std::function<void()> run);
    // ConnectCommand for each of owner's commands, named by the action of frame that runs it.
    template <class Frame, class Owner>
    void ConnectCommands(const Frame &frame, Owner *owner,
                         std::initializer_list<std::pair<const char *, void (Owner::*)()>> commands)
    {
        for (const auto &command : commands)
            ConnectCommand(frame.Action(QString::fromLatin1(command.first)), owner,
                           [owner, run = command.second] { (owner->*run)(); });
    }
    // Runs the project's commands of frame from now on: new, open, save, save as, close and import,
    // and the import button (AddFiles).
    void ConnectCommands(const TMainWindowFrame &frame);

    // The commands. The save commands return true when the project was saved.
    void ActionNewExecute();
    // The open dialog, then the question about changes, then OpenProjectFile (OpenChosen before it,
    // OpenFailed when the open project stays).
    void ActionOpenProjectExecute();
    bool ActionSaveExecute();
    bool ActionSaveAsExecute();
    void ActionCloseProjectExecute();
    // The import dialog, then ImportChosenFiles. While a quick import's rest is left out it first
    // offers to import that: when the user agrees the rest is imported instead of the dialog.
    void ActionImportExecute();
    // The import button, or a double click where the page strip shows no page: runs the import
    // command of the frame (ConnectCommands) when it is enabled, as its menus do.
    void AddFiles();

signals:
    // The open book is about to be freed or replaced: whatever shows its pages lets go of them.
    void Releasing();
    // The project is closed next: asked and agreed, or closed unasked because its work folder is gone.
    void Closing();
    // A project was created, opened or closed: the commands follow whether one is open.
    void ProjectChanged();
    // The open command has a file to open and the open project's changes are settled: the file
    // loads next.
    void OpenChosen();
    // The file the open command chose did not open: the open project stays as it was.
    void OpenFailed();
    // A project file was opened and its pages have reached the window.
    void Opened();
    void SavedChanged(bool saved);
    // The project's file changed; empty for a project that has none.
    void TitleChanged(const QString &projectFile);
    // An import runs (ImportFiles): pages arrive one by one until it finishes.
    void ImportStarted();
    void ImportFinished();
    // Files chosen for import passed their checks and are imported next.
    void ImportAccepted();
    // Files chosen for import were imported (ImportChosenFiles); hadPages: the book had pages before.
    void ChosenFilesImported(bool hadPages);
    // An import or the loader of an opened project added a page, whose thumbnail is thumbnail.
    void PageAdded(const QString &thumbnail);
    // Every page of an opened project has arrived.
    void PagesLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool SaveAs();
    void SetSaved(bool saved);
    // ImportFiles without the import state it leaves; continuing as ::ImportFiles takes it.
    int RunImport(const QStringList &files, const QString &pageRange, TImportFilesReport *report,
                  const QString &continuing = QString());
    // Whether the user wants the pages a quick import left out imported now.
    bool RemainingPagesWanted();
    // Imports the pages of the quick-imported document after its first ten; true when imported.
    bool ImportRestOfDocument();
    // Lets go of the open project (table of contents, book, settings, import state, title) and
    // leaves the work folder as it is.
    void ReleaseProject();

    QWidget *m_window;
    // The frame's import command, which the import button runs; none until ConnectCommands.
    QAction *m_importCommand = nullptr;
    std::unique_ptr<TFBProject> FProject;
    std::unique_ptr<TMBook> FBook;
    std::unique_ptr<TTocXml> FToc;
    std::unique_ptr<TUndoStore> m_undoStore;
    bool FSaved = true;
    QString m_quickDocument;
    QString m_quickToken;
    int FDocumentPageCount = 0;
    QList<TBatchSource> m_filesToReimport;
};
