// Turns a PDF file or an office document into pages of the open book: the import worker, which
// converts the chosen pages with the PDF tools, and the driver that leads the user through the
// import dialogs, the password prompt and the progress dialog.
#pragma once

#include "common/paths.h"
#include "common/worker.h"
#include "engine/import/pdf_tools.h"
#include "platform/messages.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TFBProject;
class TMBook;
class TMLinks;
class TMPage;
class TTocXml;

// The import options of the settings dialog, copied into the project before an interactive import.
// The defaults are the ones used while no settings dialog exists.
struct DocumentImportOptions
{
    qint32 pageFormat = 0;    // 0 SWF movies, 1 PNG pictures
    qint32 rasterizeMode = 0; // 0 "None", 1 "Vector Shapes", 2 "Vector Shapes & Text"
    qint32 quality = 85;
    bool extractToc = true;
    bool genThumbnail = true;

    void ApplyTo(TFBProject &project) const;
};

// The office conversion the import needs for a source that is not a PDF.
class OfficeConverter
{
public:
    virtual ~OfficeConverter() = default;
    // True when the converter can run (at once for a PDF source).
    virtual bool EnsurePrinter(const QString &source) = 0;
    // Converts source into TempPdfFile(); true when that file holds the new PDF. Blocks the
    // calling thread while the conversion runs.
    virtual bool PrintOfficeFile(const QString &source) = 0;
    // Why the last check or conversion failed, readable by a user.
    virtual QString ErrorText() const = 0;
    // Ends a conversion that is running; any thread may call.
    virtual void KillPrinterProcesses() = 0;
};
// Makes the converter of one import; cancel is the import's own flag (not owned). A factory that
// returns nullptr leaves office documents without a converter.
using OfficeConverterFactory = std::function<std::unique_ptr<OfficeConverter>(const std::atomic_bool *cancel)>;

// The converter of the program: LibreOffice through TOfficePrinter.
std::unique_ptr<OfficeConverter> MakeOfficePrinter(const std::atomic_bool *cancel);

// What the worker works with besides the project and the book.
struct DocumentImportEnvironment
{
    PdfToolPaths tools = PdfToolPaths::Find();
    OfficeConverterFactory officeConverter = MakeOfficePrinter;
    int parallelPages = 0;  // pages converted at the same time; 0: one per core
    TTocXml *toc = nullptr; // the table of contents the outline goes into; nullptr: none is open
    TWorkFolder work;       // where the page files, the page exports and the page editor movie go
};

// The import worker. It starts at once with the converter check, reports to the progress window,
// then waits until the driver releases it (after opening the document and building the page list)
// or cancels it. Released, it converts the pages of the page list in order, adds them to the book
// and imports the outline into the table of contents.
//
// The owner (one thread, normally the user-interface thread) calls every method; the destructor
// cancels the worker and waits for it, so the worker never outlives the project and book it
// changes. While released, the worker alone touches the book, the project and the page files.
// cancel() also ends a tool or conversion the worker is running. errorText() tells why the
// converter check or the office conversion failed, or why the import stopped.
class TImportFileThread : public Worker
{
public:
    // mainWindow receives CM_ADD_PAGE_THUMB, progressWindow the progress messages. project and
    // book are not owned and must outlive this object. token makes the page file names unique; pages
    // of the same document already in the book under it are this import's own (it continues a quick
    // import). The worker starts at once.
    TImportFileThread(WindowHandle mainWindow, WindowHandle progressWindow, TFBProject *project, TMBook *book,
                      const QString &fileName, const QString &token, DocumentImportEnvironment environment = {});
    ~TImportFileThread() override;

    void SetProgressWindow(WindowHandle window);
    // The source document; only while the worker waits.
    void SetFileName(const QString &fileName);
    QString FileName() const;
    // True when the source's extension is ".pdf" (any letter case).
    bool IsPdf() const;

    // Opens fileName with the stored password; on success takes its page count and page size.
    bool OpenPdf(const QString &fileName);
    // TQuickPDF::OpenInfo with password: on 1 the password is kept and the page count and size
    // taken. Returns TQuickPDF::OpenResult.
    int TryPassword(const QString &password);
    // A PDF source: OpenPdf of it. Any other source: hands the conversion to the worker, which
    // ends it with CM_PRINT_DONE (the PDF is in TempPdfFile()) or CM_PROGRESS_CANCEL to the
    // progress window; false when the worker was cancelled or has a request pending.
    bool OpenSource();

    // The page numbers a range text names, as decimal texts, for a document of count pages:
    // "", "all", "quick", "odd", "even", or pages and ranges separated by commas ("1,3,6-10",
    // "10-6" counts upwards). Pages outside 1..count and repeats are left out; the order is the
    // text's. Throws TovexError naming the faulty part for a text that names no page number.
    static QStringList ParsePageList(const QString &text, int count);
    // Replaces the page list by ParsePageList of text and the document's page count.
    void BuildPageList(const QString &text);
    const QStringList &PageList() const { return m_pageList; }

    // Lets the waiting worker go on with the page loop.
    void Release();

    int PageCount() const { return m_pageCount; }
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }
    // The document's pages that became book pages, in order; complete once the worker ended.
    QStringList ImportedPages() const;
    // What the import left out for the book's limits that the user is to be told at its end (an
    // outline the table of contents had no room for); complete once the worker has finished.
    QStringList EndNotices() const;

protected:
    // The converter check, then the requests of the owner until it releases or cancels the worker.
    void work() override;
    // CM_PROGRESS_CANCEL (once) after a cancel or a failure.
    void reportEnd(Outcome outcome) override;
    // Wakes a waiting worker and ends a conversion it is running.
    void cancelRequested() override;

private:
    enum class Command { None, Print, Release };
    struct PageFiles;
    class PageConverter;

    bool waitForCommand();
    void printOffice();
    // Adds the pages of the page list; when a tool goes past its limits, takes out again what the
    // import added and fails with a message that names the document.
    void importPages();
    void addPages();
    // Takes the pages this import added out of the book, with their files, and gives the book back
    // the chapters and page size it had.
    void removeAddedPages(int chaptersBefore, int pagesBefore, QSize pageSize);
    // Imports one converted page; false when it was skipped.
    bool importPage(const QString &n, int p, const PageFiles &files);
    void AddPdfPage(int p, const QString &picture, QSize pictureSize, const PageFiles &files);
    // Appends to links those of document page p as book page q: the ones the page converter read
    // for q, or read now when it read them for another number. Their page targets are the document's.
    void AddPageLinks(int p, int q, const QRect &placement, QSize pictureSize, const PageFiles &files, TMLinks &links);
    // The pages an earlier run under this import's token added (the first pages of a quick import
    // whose rest this is): what m_earlierPages holds, looked up before the page loop.
    void findEarlierPages(int pagesBefore);
    // Once the pages are in, the links and page HTML outlines of this import's pages lead to the book
    // pages their targets became: those added after pagesBefore, and with earlier true also the
    // earlier pages, whose links and HTML are read from the document again.
    void linkPagesIntoTheBook(int pagesBefore, bool earlier);
    // Points the page links of book page q from the document's page numbers to the book pages
    // bookPages gives; a link to a page not in the book goes, logged.
    void renumberDocumentLinks(TMPage &page, int q, const std::map<int, int> &bookPages) const;
    // Writes the HTML and the links of an earlier page of this import (book page index + 1, document
    // page page) anew, its links led by bookPages; links that cannot be read again stay as they were,
    // logged. False when its HTML was not written.
    bool readEarlierPageAgain(int index, int page, const std::map<int, int> &bookPages);
    // Cuts the outline in the HTML of the book pages bookPageNumbers down to the entries of the pages
    // bookPages maps, as TQuickPDF::KeepPageOutline does; each entry that goes is logged once.
    void keepPageOutlines(const std::vector<int> &bookPageNumbers, const std::map<int, int> &bookPages);
    // Drops the last links of the book pages bookPageNumbers (ascending) while the book holds more
    // elements and links than a project may; one log line says how many went.
    void dropLinksBeyondTheBooksRoom(const std::vector<int> &bookPageNumbers);
    // Logs that what, leading to page of the document, is left out because that page is not in the book.
    void logNotInBook(const QString &what, int page) const;
    // The book page (1-based) of each page of the document: those of this import, those an earlier
    // run under its token added, those an earlier import of the same document added, and after a
    // quick import those its rest will add.
    std::map<int, int> BookPagesOfDocument(int pagesBefore) const;
    void ImportOutline(const QString &outlineFile, int pagesBefore);
    QString pageFile(const QString &n, const QString &extension) const;
    // Logs text and keeps it as errorText().
    void setError(const QString &text);
    WindowHandle progress() const;
    // Cancel check between the steps of a page: posts CM_PROGRESS_CANCEL once when terminated.
    bool stopped();

    WindowHandle m_mainWindow;
    WindowHandle m_progressWindow;
    TFBProject *m_project;
    TMBook *m_book;
    QString m_fileName;
    QString m_token;
    QString m_pagesDir;
    QString m_outlineFile;
    DocumentImportEnvironment m_environment;
    TQuickPDF m_pdf;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_pageCount = 0;
    QStringList m_pageList;
    bool m_quick = false; // the page list is the first pages of a quick import, whose rest follows
    // (book page index, document page) of the pages an earlier run under this token added
    std::vector<std::pair<int, int>> m_earlierPages;
    QString m_keptDocument; // the copy of the document kept beside its pages; empty: none

    bool m_cancelPosted = false;
    std::unique_ptr<OfficeConverter> m_office;
    QString m_printerCheckedFor; // the source the converter check succeeded for

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Command m_command = Command::None;
    QStringList m_importedPages;
    QStringList m_endNotices;
};

// The user-interface side of a document import: the import dialog, the password prompt, the
// progress dialog and message boxes. The application implements it with its dialogs; tests fake it.
class DocumentImportUi
{
public:
    virtual ~DocumentImportUi() = default;

    // The window the worker reports progress to; valid for the whole import.
    virtual WindowHandle ProgressWindow() = 0;
    // Shows the progress dialog modally with text; true when it closed with OK (CM_PUBLISH_FINISH,
    // CM_PRINT_DONE), false when with Cancel (CM_PROGRESS_CANCEL or the user).
    virtual bool ShowProgress(const QString &text) = 0;

    // What the import dialog returns.
    struct Choice
    {
        QString source;     // the document chosen
        QString range;      // the range text
        bool quick = false; // the quick import box was checked
        DocumentImportOptions options;
    };
    // Shows the import dialog for source modally, its quick import box enabled when quickEnabled;
    // false when it did not close with OK. worker is the import's worker (its cancel is the
    // dialog's Cancel).
    virtual bool AskImport(const QString &source, bool quickEnabled, TImportFileThread &worker, Choice &choice) = 0;
    // Asks for the password of fileName; false when the prompt was cancelled.
    virtual bool AskPassword(const QString &fileName, QString &password) = 0;
    virtual void ShowMessage(const QString &text) = 0;
};

// Finds the password of a PDF: first the empty one, then the prompt's answers until one opens the
// document or the prompt is cancelled. Returns 1 when opened, 0 when cancelled, -1 when the file
// is no PDF or is damaged (also when that shows only after a password).
int AskDocumentPassword(const std::function<int(const QString &password)> &tryPassword,
                        const std::function<bool(QString &password)> &prompt);

// Why an import that would add pages pages (what names them: a file name, "the 3 chosen files"),
// each with its picture, cannot go into book, or "" when it can (TMBook::SizeProblem): a book past
// its limits saves but no longer opens, so such an import is refused before any page is added.
QString BookPageRoomProblem(const TMBook &book, qsizetype pages, const QString &what);

// The result of RunDocumentImport.
struct DocumentImportResult
{
    int result = 2;     // 1 the import ran to its end, 2 cancelled or failed
    bool quick = false; // only the first ten pages of a longer document were imported
    int pageCount = 0;  // the document's page count
    // The document read, which the import dialog may have chosen in place of the source given,
    // and the range text its pages were chosen by; set when the import ran to its end.
    QString source;
    QString range;
};

// Imports source into book under ui. An empty range is an interactive import (the import dialog
// is shown, its options are copied into the project); otherwise range names the pages. token
// makes the file names unique: a new GUID, or for the rest of a quick import the quick import's
// token, so that the two runs are one import whose links reach across both. Returns when the import ended; a cancelled
// worker has stopped before it returns, so the book may be used at once. Throws TovexError for a range text that names
// no pages (the worker is stopped first).
DocumentImportResult RunDocumentImport(TFBProject &project, TMBook &book, const QString &source, const QString &token,
                                       WindowHandle owner, const QString &range, DocumentImportUi &ui,
                                       DocumentImportEnvironment environment = {});
