// Pictures, SWF movies and videos imported as pages of a book: the import worker.
#pragma once

#include "common/paths.h"
#include "common/worker.h"
#include "engine/import/pdf_tools.h"
#include "platform/messages.h"

#include <QStringList>

class TFBProject;
class TMBook;

// The name an imported file gets in folder (ending with "/"): the source's name with "_", a new
// GUID and the source's extension appended, so that importing the same file again never collides.
QString ImportedFileName(const QString &folder, const QString &source);

// Copies a file the user chose for a page element (picture, SWF movie, video, sound) into the work
// folder's pages folder under ImportedFileName and returns the copy's full path, so that the page
// editor and the preview, which serve only the work folder, show it and the saved project carries
// it. A file already inside the work folder is returned as it is. Throws TovexError when the file
// cannot be read or copied.
QString CopyElementFile(const QString &source);
// The same into folder, a folder of the work folder: the logo and the background picture the user
// chooses in the settings go to the work folder's other files, where the preview and publishing
// take them from.
QString CopyIntoWorkFolder(const QString &source, const QString &folder);

// Imports a list of media files, each as one new page at the end of the book's first chapter (made
// when the book has none), with its files in the work folder's pages folder named with a new GUID,
// a table-of-contents entry and a thumbnail message. Reports to the progress window: CM_PROGRESS_START
// (sent), then per file CM_PROGRESS_FILE (posted, the name without folder) and CM_PROGRESS_STEP (sent,
// files done of all), and CM_PUBLISH_FINISH (sent) at the end, also after a cancel or a file that
// could not be imported; to the main window CM_ADD_PAGE_THUMB (sent) with each page's preview path.
//
// A file that cannot be imported (unreadable, damaged, not a picture, copy failed) is skipped with
// a log line and leaves nothing behind; the others still become pages. A page for which the table
// of contents has no room left comes in without its entry, with a log line and EndNotice.
//
// The worker changes the book and the project from its own thread: nobody else may use them until
// it has ended. The book and the project are not owned; the destructor asks the worker to stop and
// waits for it (handling the window messages it sends to receivers on the destroying thread
// meanwhile), so destroying the worker before them is always safe.
//
// A cancel is seen between files, and stops a movie renderer the worker runs: the file whose movie
// was being drawn is then left out too.
class TImportImageThread : public Worker
{
public:
    // Copies the list. Does not start the thread: call start(), or execute() on a thread of your own.
    // The page files, the table of contents and the page editor movie are written in work.
    TImportImageThread(const WindowHandle &progressWindow, const WindowHandle &mainWindow, const QStringList &files,
                       TFBProject *project, TMBook *book, TWorkFolder work = TWorkFolder(),
                       const PdfToolPaths &tools = PdfToolPaths::Find());
    ~TImportImageThread() override;

    // Imports one file as a new page; pageCount is the number of pages in the first chapter before it.
    // False, with a log line, when the file was skipped.
    bool ImportMediaFile(const QString &source, int pageCount);
    // Writes source re-encoded in target's format: pictures above 2000 pixels in a side fitted into
    // 2000 x 2000, pictures below 800 in both sides enlarged into 800 x 800, others at their own size.
    void ResizeMediaImage(const QString &source, const QString &target);
    // The PNG picture of the movie beside it, at the movie's stage size. A renderer failure is logged.
    void MakeSwfThumbnail(const QString &movie);
    // ApplyPageSize (engine/import/page_size.h) with videos measured by their decoder; a failure is logged.
    void ApplyPageSize();
    // ResizeEditorMovie for the book; a failure is logged.
    void ResizeEditorMovie();

    // The files that were skipped, in order. Read once the worker has ended.
    const QStringList &SkippedFiles() const { return m_skipped; }
    // What the import left out for the book's limits that the user is to be told at its end (the
    // contents entries of pages the table of contents had no room for), or "". Read once the worker
    // has ended.
    QString EndNotice() const;

protected:
    void work() override;
    // Logs a failure; CM_PUBLISH_FINISH however the job ended.
    void reportEnd(Outcome outcome) override;

private:
    struct MediaFiles;
    // Writes the page's files for source; throws TovexError, removing what it wrote, when it cannot.
    MediaFiles PrepareMediaFiles(const QString &source);
    void AddMediaPage(const QString &source, const MediaFiles &files, int pageCount);

    WindowHandle m_progressWindow;
    WindowHandle m_mainWindow;
    const QStringList m_files;
    TFBProject *m_project;
    TMBook *m_book;
    const TWorkFolder m_work;
    const PdfToolPaths m_tools;
    QStringList m_skipped;
    QStringList m_withoutTocEntry; // the files whose pages came in without their contents entry
};
