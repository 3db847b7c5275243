// The project file (.tovex): a ZIP archive of the work folder with book.xml and project.xml; its saver,
// its opener and the worker that opens one under the progress dialog.
#pragma once

#include "platform/messages.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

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
// book without owning them. Runs on the user-interface thread.
class TProjectOpener
{
public:
    TProjectOpener(TFBProject *project, TMBook *book) : m_project(project), m_book(book) {}

    // Replaces the work folder (GetWorkRoot(true)) by the content of fileName and reads the book and
    // the settings from it. All or nothing: the archive is extracted beside the work folder and read
    // into copies first; only when that has succeeded are the work folder, the book and the project
    // replaced. Throws TovexError otherwise, leaving all three as they were. The project file itself
    // is never changed.
    void Open(const QString &fileName);

private:
    TFBProject *m_project;
    TMBook *m_book;
};

// The picture that stands for a page in the page strip: the source of its first element when that is
// an image (a SWF movie's ".png" preview beside it) or a video (its ".png" preview); otherwise the
// page's own thumbnail, which may be empty.
QString PageThumbPath(const class TMPage &page);

// The worker that opens a project while the progress dialog shows: it posts CM_PROGRESS_START, has
// the opener run on the thread that started it (the user-interface thread, whose event loop must
// run, as the progress dialog's does), then for each page of the first chapter posts
// CM_PROGRESS_STEP (page index, page count) and sends CM_ADD_PAGE_THUMB with the page's picture to
// the main window, sends CM_PAGES_LOADED, and posts CM_PUBLISH_FINISH. When the project cannot be
// opened it posts CM_PROGRESS_CANCEL instead of the page messages (the dialog closes with Cancel)
// and reports the reason through done(). The worker deletes itself when it has ended.
class TLoadProjectThread : public QThread
{
    Q_OBJECT

public:
    // Creates the worker and starts it at once. Call on the user-interface thread; the project and
    // the book must outlive the worker. The result turns null once the worker has deleted itself.
    static QPointer<TLoadProjectThread> Start(const QString &fileName, TFBProject *project, TMBook *book,
                                              const WindowHandle &progressWindow, const WindowHandle &mainWindow);

    // Asks the worker to stop. The worker goes on regardless: the project is opened completely and
    // every page still reaches the main window, which relies on them; only the progress window,
    // closed by then, misses its messages.
    void Cancel() { requestInterruption(); }

signals:
    // Emitted once from the worker's thread at the end of the job: ok false, with a message a user
    // can read, when the project could not be opened (book, project and work folder are unchanged).
    void done(bool ok, const QString &message);

protected:
    void run() override;

private:
    TLoadProjectThread(const QString &fileName, TFBProject *project, TMBook *book, const WindowHandle &progressWindow,
                       const WindowHandle &mainWindow);

    // Runs the opener and collects the page pictures; on the thread that started the worker.
    void OpenProject();

    QString m_fileName;
    TFBProject *m_project;
    TMBook *m_book;
    WindowHandle m_progressWindow;
    WindowHandle m_mainWindow;
    // Written by OpenProject before run() reads them (the blocking call orders the two).
    QStringList m_pageThumbs;
    QString m_error;
};
