// The outside PDF tools: the wrapper that builds every tool's arguments for one PDF file, the reader
// of the page-link XML and the page thumbnail made by the movie renderer.
#pragma once

#include "common/error.h"
#include "engine/import/tool_limits.h"
#include "platform/process.h"
#include "storage/page_outline.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PageServer;

// Where each outside tool is; an empty path means the tool is missing.
struct PdfToolPaths
{
    QString pdfinfo;   // poppler: page count and size, damage check
    QString pdftotext; // poppler: the text of a page
    QString pdftohtml; // poppler: the HTML of a page
    // ours: the link XML of a page and the outline XML of the document; for a password-protected
    // document also what pdfinfo, pdftotext and pdftohtml give, the password read from its input
    QString pdfxml;
    QString qorswf;    // ours: one page as a SWF movie
    QString swfrender; // ours: a SWF movie as a PNG picture
    QString pdfsubset; // ours: some pages of a PDF as a document of their own

    // Each tool from the program folder first, then from the search path.
    static PdfToolPaths Find();
};

// One item of a page's link XML.
struct TLinkContent
{
    QString target;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The links of one page, read from the link XML that TQuickPDF::ExportPageLinks writes.
class TLinkPos
{
public:
    // Reads the file; a missing file gives no items, and a damaged one the items read completely
    // before the damage.
    explicit TLinkPos(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    int Count() const { return int(m_items.size()); }
    int Index() const { return m_index; }
    // Selects the item the accessors read; an index outside 0 .. Count()-1 selects none.
    void SetIndex(int index);

    // The current item's values: "" and 0 while none is selected.
    QString Src() const;
    int Left() const;
    int Right() const;
    int Top() const;
    int Bottom() const;

private:
    const TLinkContent *current() const;

    QString m_fileName;
    int m_index = -1;
    std::vector<TLinkContent> m_items;
};

// Knows one PDF file and its password and runs the tools on it. Belongs to one thread at a time.
//
// The page movies and their pictures come from one page converter kept running in serve mode for
// the file (started on the first PageToSwf, ended when the last copy goes or the file changes); it
// works on the requests of all copies together. A server that ends unexpectedly is restarted once,
// after that every page runs the converter on its own. The text, the page HTML and the links of a
// page range (the whole document unless SetPageRange chose one) come from one run of each tool,
// made on the first page asked for (or at once by ReadDocument) and handed out page by page; a
// page the run does not give runs its tool on its own. Copies share the server and the runs.
class TQuickPDF
{
public:
    // OpenInfo results.
    enum OpenResult { OpenWrongPassword = 0, OpenOk = 1, OpenDamaged = 255 };

    TQuickPDF();
    explicit TQuickPDF(PdfToolPaths tools);

    // Stores the file and opens it with the stored password; true when that succeeds.
    bool SetFileName(const QString &fileName);
    void SetPassword(const QString &password) { m_password = password; }
    // OpenDamaged when the file is not a PDF or cannot be read, OpenWrongPassword when it needs
    // another password (also when no file is set or pdfinfo is missing), OpenOk when it opened:
    // then the password, page count and first page's size are stored.
    int OpenInfo(const QString &password);
    // Reads page count and page size from pdfinfo's output; raises TovexError on a number that
    // cannot be read.
    void ParseInfo(const QString &text);
    // Creates the folder of path with all missing parents; raises TovexError when it cannot.
    static void ForceFolderOf(const QString &path);

    // The text of one page into target; true when the tool wrote it.
    bool ExtractText(const QString &target, int page);
    // The HTML of one page as "Page_<n>.html" in the HTML folder (the content itself goes to
    // "Page_<n>s.html"); true when the tool wrote it.
    bool ExportPageHtml(int page, int n);
    // One page as a SWF movie; mode 0 vector, 1 shapes as bitmaps, 2 whole page as bitmap.
    // Falls back to the bitmap modes when a run leaves no movie; true when target exists. (The
    // page server writes the bitmap movie that every mode of our converter gives.)
    bool PageToSwf(const QString &target, int page, int mode, bool links, int quality);
    // The PNG of the movie's first frame beside it, at the movie's size.
    void RenderSwfToPng(const QString &movie);
    // The links of one page as "Page_<n>.xml" in the HTML folder, read back; null when the tool
    // is missing.
    std::unique_ptr<TLinkPos> ExportPageLinks(int page, int n);
    // pdftohtml ends the HTML of every page with the outline of the whole document, each entry leading
    // to a page of the document. Cuts that outline in the HTML of book page n (ExportPageHtml) down
    // (MapPageOutline) to the entries of the pages that bookPages maps (document page -> book page),
    // each then leading to its book page's search-engine page; those that go are added to leftOut.
    // Raises TovexError when the file cannot be written; a page without HTML is left alone.
    void KeepPageOutline(int n, const std::map<int, int> &bookPages, std::vector<TOutlineEntry> &leftOut) const;
    // Removes what ExportPageHtml and ExportPageLinks wrote as book page n.
    void RemovePageExports(int n) const;
    // The document outline as target; true when the tool wrote it.
    bool ExportOutline(const QString &target);

    // The pages the text, page HTML and link runs cover; 0 for both: the whole document.
    void SetPageRange(int first, int last);
    // Makes the text, page HTML and link runs over the page range now, all at once, and with
    // outline true also the outline's, which ExportOutline then writes.
    void ReadDocument(bool outline = false);
    // Whether text, page HTML and links come from one run over the page range (the default) or
    // from one tool run per page.
    void SetDocumentRuns(bool use) { m_useDocumentRuns = use; }

    // The folder the page HTML and link files go to; by default the work root's "html" folder.
    void SetHtmlDir(const QString &folder);
    // A flag polled while a tool runs; setting it kills the tool. Not owned.
    void SetCancelFlag(const std::atomic_bool *cancel) { m_cancel = cancel; }
    // Whether page movies come from a page server (the default) or from one converter run each.
    void SetPageServer(bool use);
    // The process id of the running page server; 0 when none runs.
    qint64 PageServerId() const;

    const QString &FileName() const { return m_fileName; }
    const QString &Password() const { return m_password; }
    int PageCount() const { return m_pageCount; }
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }
    const PdfToolPaths &Tools() const { return m_tools; }

private:
    // One run of a tool over the page range, split into its pages.
    struct DocumentRun
    {
        std::mutex mutex;
        QString key;             // the document and range it was made for; empty before the first attempt
        int first = 0;           // the page of pages[0]
        QList<QByteArray> pages; // empty when the run failed or cannot be split into its pages
        // The page HTML around the pages, written for the base name of the run.
        QByteArray base, frame, indexHead, indexTail, contentHead, contentTail;
        QList<QByteArray> indexLines;

        // The entry of page; null when the run does not give it.
        const QByteArray *page(int number) const;
        void clear();
    };
    struct DocumentRuns
    {
        DocumentRun text, html, links, outline; // the outline is the one "page" 0 of its run
    };
    enum class RunKind { Text, Html, Links, Outline };

    // Runs tool, of kind, within its limits for a run over pages pages. A tool that goes past them
    // raises ToolLimitExceeded.
    RunResult run(OutsideTool kind, int pages, const QString &tool, const QStringList &arguments, bool withErrorOutput,
                  const QByteArray &input = {}) const;
    // Adds the arguments that make our tools read the stored password from their standard input
    // and returns that input (nothing when there is no password).
    QByteArray passwordInput(QStringList &arguments) const;
    // The text of pages first to last into target: pdftotext for an open document, our own tool for
    // a password-protected one.
    bool runTextTool(int first, int last, const QString &target);
    // The page HTML of pages first to last as target: pdftohtml for an open document, our own tool
    // for a password-protected one.
    bool runHtmlTool(int first, int last, const QString &target);
    QString htmlFile(int n, const QString &suffix) const;
    RunOptions runOptions(OutsideTool kind, int pages = 1) const;
    // What identifies the document a server belongs to: file, password and the file's size and
    // time of change.
    QString documentKey() const;
    enum class ServerAnswer { Done, Failed, Unavailable };
    // Asks the page server (started when needed); Unavailable when none can serve.
    ServerAnswer askPageServer(const QStringList &request, bool startIfNeeded);
    // The run of kind, made now when it was not made for this document and range yet; locked.
    std::unique_lock<std::mutex> readyRun(RunKind kind, DocumentRun *&run);
    void makeTextRun(DocumentRun &run, int first, int last);
    void makeHtmlRun(DocumentRun &run, int first, int last);
    void makeLinksRun(DocumentRun &run, int first, int last);
    void makeOutlineRun(DocumentRun &run);

    // The page server of the document, shared by the copies that work on it.
    struct SharedServer
    {
        std::mutex mutex;
        QString key; // the document it serves
        std::shared_ptr<PageServer> server;
        int losses = 0; // servers of this document that ended unexpectedly or did not start
    };

    PdfToolPaths m_tools;
    QString m_fileName;
    QString m_password;
    int m_pageCount = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    QString m_htmlDir;
    const std::atomic_bool *m_cancel = nullptr;
    bool m_usePageServer = true;
    bool m_useDocumentRuns = true;
    int m_rangeFirst = 0;
    int m_rangeLast = 0;
    std::shared_ptr<SharedServer> m_server = std::make_shared<SharedServer>();
    std::shared_ptr<DocumentRuns> m_runs = std::make_shared<DocumentRuns>();
};

// Writes a thumbnail of a page picture or page movie whose longer side is size, shaped like a
// pageWidth x pageHeight page (like the source itself when the page size is unknown). Does nothing
// when source does not exist; a ".swf" source needs swfrender (tools gives it).
void MakePageThumbnail(const QString &source, const QString &target, int pageWidth, int pageHeight, int size,
                       const PdfToolPaths &tools = PdfToolPaths::Find());
