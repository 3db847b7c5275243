// The project file (.tovex): a ZIP archive of the work folder with book.xml and project.xml; its saver,
// its opener and the worker that opens one under the progress dialog.
#pragma once

#include "common/worker.h"
#include "platform/messages.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class TFBProject;
class TMBook;

// Writes a project file. Holds the project and the book without owning them. Runs on the
// user-interface thread.
class TProjectSaver
{
public:
    TProjectSaver(TFBProject *project, TMBook *book) : m_project(project), m_book(book) {}

    // Writes book.xml and project.xml into workFolder, zips the whole folder (deflate level 9) into
    // a temporary file beside fileName and renames it over fileName; the two XML files are removed
    // from the work folder again in every case. Throws TovexError when anything fails: an existing
    // file at fileName is then as it was. Does nothing when the project or the book is missing.
    void Save(const QString &fileName, const QString &workFolder);

private:
    TFBProject *m_project;
    TMBook *m_book;
};

// Opens a project file into the work folder, the book and the project. Holds the project and the
// book without owning them.
//
// Opening has two steps: Extract unpacks the archive beside the work folder and reads book.xml
// and project.xml into copies (any thread; nothing the user sees changes), Commit puts the work
// folder, the book and the project in place (the user-interface thread). An opener destroyed
// without Commit removes what Extract unpacked.
class TProjectOpener
{
public:
    TProjectOpener(TFBProject *project, TMBook *book);
    ~TProjectOpener();
    TProjectOpener(const TProjectOpener &) = delete;
    TProjectOpener &operator=(const TProjectOpener &) = delete;

    // Replaces the work folder (GetWorkRoot(true)) by the content of fileName and reads the book and
    // the settings from it: Extract, then Commit. All or nothing: throws TovexError when anything
    // fails, leaving work folder, book and project as they were. The project file itself is never
    // changed. Runs on the user-interface thread.
    void Open(const QString &fileName);

    // Unpacks fileName within the archive limits and reads its book into a fresh book and its
    // settings over a copy of the project (what project.xml leaves out keeps its present value).
    // Paths into the work folder the project was saved from are moved onto the present one. Throws
    // TovexError with a text a user can read when the archive is refused, damaged or no project
    // (the book's or the settings' root element is another), or when cancel is set meanwhile (the
    // text is then UnzipCancelledText()).
    void Extract(const QString &fileName, const std::atomic_bool *cancel = nullptr);
    // Puts what Extract read in place; throws TovexError, changing nothing, when the work folder
    // cannot be replaced.
    void Commit();

private:
    struct Staged;

    TFBProject *m_project;
    TMBook *m_book;
    std::unique_ptr<Staged> m_staged;
};

// The picture that stands for a page in the page strip: the source of its first element when that is
// an image (a SWF movie's ".png" preview beside it) or a video (its ".png" preview); otherwise the
// page's own thumbnail, which may be empty.
QString PageThumbPath(const class TMPage &page);

// The worker that opens a project while the progress dialog shows: it posts CM_PROGRESS_START,
// extracts the project file itself, has the opener's commit run on the thread that started it (the
// user-interface thread, whose event loop must run, as the progress dialog's does), then for each page of the first
// chapter posts CM_PROGRESS_STEP (page index, page count) and sends CM_ADD_PAGE_THUMB with the page's picture to the
// main window, sends CM_PAGES_LOADED, and posts CM_PUBLISH_FINISH. When the project cannot be opened it posts
// CM_PROGRESS_CANCEL instead of the page messages (the dialog closes with Cancel) and reports the reason through
// done(). The worker deletes itself when it has ended.
//
// done() (Worker) reports the end on the thread that started the worker: ok false, with a message a
// user can read, when the project could not be opened, or with an empty message when it was
// cancelled (book, project and work folder are unchanged in both cases).
//
// cancel() while the project file is extracted stops the worker: book, project and work folder stay
// as they were. Once the project is in place (committed()) there is nothing left to cancel and the
// worker goes on: every page still reaches the main window, which relies on them.
class TLoadProjectThread : public Worker
{
    Q_OBJECT

public:
    // Creates the worker and starts it at once. Call on the user-interface thread; the project and
    // the book must outlive the worker. The result turns null once the worker has deleted itself.
    static QPointer<TLoadProjectThread> Start(const QString &fileName, TFBProject *project, TMBook *book,
                                              const WindowHandle &progressWindow, const WindowHandle &mainWindow);
    ~TLoadProjectThread() override;

signals:
    // Emitted on the thread that started the worker once the opened project has replaced the work
    // folder, book and project, before the first page message: from here on the open cannot fail
    // or be cancelled.
    void committed();

protected:
    void work() override;
    // Logs a cancel or a failure and posts CM_PROGRESS_CANCEL.
    void reportEnd(Outcome outcome) override;

private:
    TLoadProjectThread(const QString &fileName, TFBProject *project, TMBook *book, const WindowHandle &progressWindow,
                       const WindowHandle &mainWindow);

    QString m_fileName;
    std::unique_ptr<TProjectOpener> m_opener;
    TFBProject *m_project;
    TMBook *m_book;
    WindowHandle m_progressWindow;
    WindowHandle m_mainWindow;
};
