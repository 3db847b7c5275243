#include "engine/import/document_import.h"

#include "common/fitting.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text_routines.h"
#include "engine/import/office_print.h"
#include "engine/import/page_size.h"
#include "engine/import/page_words.h"
#include "engine/import/zoom_source.h"
#include "media/image_file.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "storage/toc_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// The link files measure a page scaled so that its longer side is this long.
constexpr double LinkPageLongSide = 800.0;
constexpr int QuickPages = 10;

void logLine(const QString &text)
{
    AppLog().Write(QStringLiteral("[Import]: ") + text);
}

QString badRange(const QString &text, const QString &why)
{
    return QStringLiteral("The page range \"%1\" is not valid: %2. Write pages and ranges separated by commas, "
                          "for example 1,3,6-10.")
        .arg(text, why);
}

int rangeNumber(const QString &text, const QString &part)
{
    int value = 0;
    if (part.trimmed().isEmpty())
        throw TovexError(badRange(text, QStringLiteral("a page number is missing")));
    if (!TryParseInt(part.trimmed(), value))
        throw TovexError(badRange(text, QStringLiteral("\"%1\" is not a page number").arg(part.trimmed())));
    return value;
}

} // namespace

void DocumentImportOptions::ApplyTo(TFBProject &project) const
{
    project.SetPageFormat(pageFormat);
    project.SetRasterizeMode(rasterizeMode);
    project.SetQuality(quality);
    project.settings.extracttoc = extractToc;
    project.settings.genthumbnail = genThumbnail;
}

namespace {

class OfficePrinterConverter : public OfficeConverter
{
public:
    explicit OfficePrinterConverter(const std::atomic_bool *cancel) { m_printer.SetCancelFlag(cancel); }
    bool EnsurePrinter(const QString &source) override { return m_printer.EnsurePrinter(source); }
    bool PrintOfficeFile(const QString &source) override { return m_printer.PrintOfficeFile(source); }
    QString ErrorText() const override { return m_printer.ErrorText(); }
    void KillPrinterProcesses() override { m_printer.KillPrinterProcesses(); }

private:
    TOfficePrinter m_printer;
};

} // namespace

std::unique_ptr<OfficeConverter> MakeOfficePrinter(const std::atomic_bool *cancel)
{
    return std::make_unique<OfficePrinterConverter>(cancel);
}

// ---------------------------------------------------------------------------------------------

// What the converting steps of one page left behind.
struct TImportFileThread::PageFiles
{
    bool movie = false;
    bool picture = false;
    bool cancelled = false;
    QString error;      // a tool that failed outright
    QString limitError; // a tool went past its memory or time limit: the import stops
    // The book page number the page HTML and links were written for; 0: they were not written.
    int bookPage = 0;
    std::shared_ptr<TLinkPos> links;
    std::exception_ptr htmlFailure;  // why the page HTML could not be written
    std::exception_ptr linksFailure; // why the links could not be read
};

// Runs the converting steps of the page list (page movie, its picture, its search text, its HTML
// and links) on several threads ahead of the ordered loop that adds the pages to the book. Each
// page's steps touch only that page's own files, so the pages are independent; each thread has its
// own copy of the wrapper, and the copies share one page server and one run of the text, HTML and
// link tools over the pages, which a thread of its own starts at once. The HTML and links are named by the book page
// the page is expected to become (every page before it imported); the ordered loop writes them again for a page that
// became another.
class TImportFileThread::PageConverter
{
public:
    struct Job
    {
        int page = 0;
        QString movie;
        QString text;
        int bookPage = 0; // the book page it becomes when every page before it is imported
    };

    // outline: the document's outline is read with the runs over the pages, for the end of the import.
    PageConverter(const TQuickPDF &pdf, std::vector<Job> jobs, int threads, int mode, int quality, bool outline,
                  const std::atomic_bool &cancel)
        : m_jobs(std::move(jobs)), m_results(m_jobs.size()), m_done(m_jobs.size(), false),
          m_window(std::max(1, threads) * 2), m_mode(mode), m_quality(quality), m_cancel(cancel)
    {
        if (!m_jobs.empty()) {
            m_threads.emplace_back([this, outline, reader = TQuickPDF(pdf)]() mutable {
                reader.SetCancelFlag(&m_cancel);
                try {
                    reader.ReadDocument(outline);
                } catch (const ToolLimitExceeded &e) {
                    limitExceeded(e.message());
                } catch (const RunCancelled &) {
                    // The import stops as a whole.
                } catch (const std::exception &) {
                    // Each page then asks for its own.
                }
            });
        }
        const int count = std::clamp(threads, 1, std::max(1, int(m_jobs.size())));
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, pdf] { run(pdf); });
    }

    ~PageConverter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Waits until entry index is converted, or the import is cancelled.
    PageFiles take(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_consumed = std::max(m_consumed, index);
        m_changed.notify_all();
        while (!m_done[index]) {
            if (m_cancel.load()) {
                PageFiles cancelled;
                cancelled.cancelled = true;
                return cancelled;
            }
            if (!m_limitError.isEmpty()) {
                PageFiles stopped;
                stopped.limitError = m_limitError;
                return stopped;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        return m_results[index];
    }

    // Why a tool of the runs over the document went past its limits; empty while none did.
    QString limitError()
    {
        const std::lock_guard lock(m_mutex);
        return m_limitError;
    }

private:
    void limitExceeded(const QString &message)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_limitError.isEmpty())
                m_limitError = message;
        }
        m_changed.notify_all();
    }

    void run(TQuickPDF pdf)
    {
        pdf.SetCancelFlag(&m_cancel);
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                // Stay a bounded distance ahead of the ordered loop, so a cancel wastes little.
                while (!m_stop && !m_cancel.load() && m_next < m_jobs.size() && m_next >= m_consumed + m_window)
                    m_changed.wait_for(lock, std::chrono::milliseconds(50));
                if (m_stop || m_cancel.load() || m_next >= m_jobs.size())
                    return;
                index = m_next++;
            }
            const PageFiles files = convert(pdf, m_jobs[index]);
            {
                const std::lock_guard lock(m_mutex);
                m_results[index] = files;
                m_done[index] = true;
            }
            m_changed.notify_all();
        }
    }

    PageFiles convert(TQuickPDF &pdf, const Job &job) const
    {
        PageFiles files;
        const QString picture = QFileInfo(job.movie).path() + QLatin1Char('/') +
                                QFileInfo(job.movie).completeBaseName() + QStringLiteral(".png");
        try {
            // A picture left from an earlier run must not pass for this one.
            QFile::remove(picture);
            files.movie = pdf.PageToSwf(job.movie, job.page, m_mode, true, m_quality);
            if (files.movie)
                pdf.RenderSwfToPng(job.movie);
            files.picture = QFileInfo::exists(picture);
            pdf.ExtractText(job.text, job.page);
            if (files.movie && files.picture)
                exportPage(pdf, job, files);
        } catch (const ToolLimitExceeded &e) {
            files.limitError = e.message();
        } catch (const RunCancelled &) {
            files.cancelled = true;
        } catch (const std::exception &e) {
            files.error = ExceptionText(e);
        }
        return files;
    }

    // The page HTML, then the links, as the ordered loop would write them; failures are kept for it.
    static void exportPage(TQuickPDF &pdf, const Job &job, PageFiles &files)
    {
        try {
            pdf.ExportPageHtml(job.page, job.bookPage);
        } catch (const ToolLimitExceeded &) {
            throw;
        } catch (const std::exception &) {
            files.htmlFailure = std::current_exception();
        }
        if (!files.htmlFailure) {
            try {
                files.links = pdf.ExportPageLinks(job.page, job.bookPage);
            } catch (const ToolLimitExceeded &) {
                throw;
            } catch (const std::exception &) {
                files.linksFailure = std::current_exception();
            }
        }
        files.bookPage = job.bookPage;
    }

    const std::vector<Job> m_jobs;
    std::vector<PageFiles> m_results;
    std::vector<bool> m_done;
    const size_t m_window;
    const int m_mode;
    const int m_quality;
    const std::atomic_bool &m_cancel;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QString m_limitError;
    size_t m_next = 0;
    size_t m_consumed = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// ---------------------------------------------------------------------------------------------

TImportFileThread::TImportFileThread(WindowHandle mainWindow, WindowHandle progressWindow, TFBProject *project,
                                     TMBook *book, const QString &fileName, const QString &token,
                                     DocumentImportEnvironment environment)
    : m_mainWindow(std::move(mainWindow)), m_progressWindow(std::move(progressWindow)), m_project(project),
      m_book(book), m_fileName(fileName), m_token(token), m_pagesDir(environment.work.Files() + GetPagesDir(false)),
      m_outlineFile(environment.work.Root(true) + GetHtmlDir(false) + QStringLiteral("toc.xml")),
      m_environment(std::move(environment)), m_pdf(m_environment.tools)
{
    m_pdf.SetHtmlDir(m_environment.work.Root(true) + GetHtmlDir(false));
    m_pdf.SetCancelFlag(&cancelFlag());
    if (m_environment.officeConverter)
        m_office = m_environment.officeConverter(&cancelFlag());
    start();
}

TImportFileThread::~TImportFileThread()
{
    stop();
}

void TImportFileThread::SetProgressWindow(WindowHandle window)
{
    const std::lock_guard lock(m_mutex);
    m_progressWindow = std::move(window);
}

void TImportFileThread::SetFileName(const QString &fileName)
{
    const std::lock_guard lock(m_mutex);
    m_fileName = fileName;
}

QString TImportFileThread::FileName() const
{
    const std::lock_guard lock(m_mutex);
    return m_fileName;
}

bool TImportFileThread::IsPdf() const
{
    return FileName().toLower().endsWith(QStringLiteral(".pdf"));
}

bool TImportFileThread::OpenPdf(const QString &fileName)
{
    if (!m_pdf.SetFileName(fileName))
        return false;
    m_pageWidth = m_pdf.PageWidth();
    m_pageHeight = m_pdf.PageHeight();
    m_pageCount = m_pdf.PageCount();
    return true;
}

int TImportFileThread::TryPassword(const QString &password)
{
    const int result = m_pdf.OpenInfo(password);
    if (result == TQuickPDF::OpenOk) {
        m_pdf.SetPassword(password);
        m_pageCount = m_pdf.PageCount();
        m_pageWidth = m_pdf.PageWidth();
        m_pageHeight = m_pdf.PageHeight();
    }
    return result;
}

bool TImportFileThread::OpenSource()
{
    if (IsPdf())
        return OpenPdf(FileName());
    {
        const std::lock_guard lock(m_mutex);
        // Taken up once the worker waits; only one request at a time.
        if (isCancelled() || m_command != Command::None)
            return false;
        m_command = Command::Print;
    }
    m_wake.notify_all();
    return true;
}

QStringList TImportFileThread::ParsePageList(const QString &text, int count)
{
    QStringList list;
    const auto range = [&](int first, int last, int step) {
        for (int page = first; page <= last; page += step)
            list.append(QString::number(page));
    };
    if (text == QLatin1String("quick")) {
        range(1, std::min(count, QuickPages), 1);
    } else if (text == QLatin1String("odd")) {
        range(1, count, 2);
    } else if (text == QLatin1String("even")) {
        range(2, count, 2);
    } else if (text.isEmpty() || text == QLatin1String("all")) {
        range(1, count, 1);
    } else {
        QSet<int> seen;
        const auto add = [&](int page) {
            if (page >= 1 && page <= count && !seen.contains(page)) {
                seen.insert(page);
                list.append(QString::number(page));
            }
        };
        for (const QString &piece : SplitString(text, QStringLiteral(","))) {
            const QStringList parts = SplitString(piece, QStringLiteral("-"));
            if (parts.size() == 1) {
                add(rangeNumber(text, parts[0]));
                continue;
            }
            const int a = rangeNumber(text, parts[0]);
            const int b = rangeNumber(text, parts[1]);
            // Only the pages the document has: a range such as 1-2000000000 costs nothing.
            const int first = std::max(std::min(a, b), 1);
            const int last = std::min(std::max(a, b), count);
            for (int page = first; page <= last; ++page)
                add(page);
        }
    }
    return list;
}

void TImportFileThread::BuildPageList(const QString &text)
{
    m_pageList = ParsePageList(text, m_pdf.PageCount());
    m_quick = text == QLatin1String("quick");
}

void TImportFileThread::Release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_command = Command::Release;
    }
    m_wake.notify_all();
}

void TImportFileThread::cancelRequested()
{
    {
        // Taken, so that a worker between its check of the request and its wait is woken too.
        const std::lock_guard lock(m_mutex);
    }
    m_wake.notify_all();
    if (m_office)
        m_office->KillPrinterProcesses();
}

QStringList TImportFileThread::ImportedPages() const
{
    const std::lock_guard lock(m_mutex);
    return m_importedPages;
}

QStringList TImportFileThread::EndNotices() const
{
    const std::lock_guard lock(m_mutex);
    return m_endNotices;
}

WindowHandle TImportFileThread::progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_progressWindow;
}

void TImportFileThread::setError(const QString &text)
{
    logLine(text);
    setErrorText(text);
}

bool TImportFileThread::stopped()
{
    if (!isCancelled())
        return false;
    if (!m_cancelPosted) {
        m_cancelPosted = true;
        progress().post(CM_PROGRESS_CANCEL);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

void TImportFileThread::work()
{
    // The converter check (at once for a PDF).
    bool ready = IsPdf();
    if (!ready) {
        if (!m_office) {
            setError(QStringLiteral("Office documents cannot be imported: no office converter is installed."));
        } else if (m_office->EnsurePrinter(FileName())) {
            m_printerCheckedFor = FileName();
            ready = true;
        } else {
            setError(m_office->ErrorText());
        }
    }
    if (!ready) {
        progress().post(CM_PROGRESS_CANCEL);
        cancel();
        return;
    }
    progress().post(CM_PUBLISH_FINISH);
    if (!waitForCommand())
        return;
    progress().post(CM_PROGRESS_START);
    importPages();
}

void TImportFileThread::reportEnd(Outcome outcome)
{
    if (outcome == Outcome::Cancelled) {
        stopped();
    } else if (outcome == Outcome::Failed) {
        // Never leave the progress dialog waiting for a worker that has gone.
        logLine(QStringLiteral("The import stopped: %1").arg(errorText()));
        progress().post(CM_PROGRESS_CANCEL);
    }
}

bool TImportFileThread::waitForCommand()
{
    for (;;) {
        Command command = Command::None;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return isCancelled() || m_command != Command::None; });
            if (isCancelled())
                return false;
            command = std::exchange(m_command, Command::None);
        }
        if (command == Command::Release)
            return true;
        printOffice();
    }
}

void TImportFileThread::printOffice()
{
    const QString source = FileName();
    // The check ran on the source given at the start; the dialog may have chosen another document.
    if (m_printerCheckedFor != source) {
        if (!m_office) {
            setError(QStringLiteral("Office documents cannot be imported: no office converter is installed."));
            progress().post(CM_PROGRESS_CANCEL);
            return;
        }
        if (!m_office->EnsurePrinter(source)) {
            setError(m_office->ErrorText());
            progress().post(CM_PROGRESS_CANCEL);
            return;
        }
        m_printerCheckedFor = source;
    }
    QFile::remove(TempPdfFile());
    if (m_office->PrintOfficeFile(source) && QFileInfo::exists(TempPdfFile())) {
        progress().post(CM_PRINT_DONE);
        return;
    }
    if (!isCancelled())
        setError(m_office->ErrorText().isEmpty()
                     ? QStringLiteral("%1 could not be converted.").arg(QFileInfo(source).fileName())
                     : m_office->ErrorText());
    progress().post(CM_PROGRESS_CANCEL);
}

QString TImportFileThread::pageFile(const QString &n, const QString &extension) const
{
    return m_pagesDir + QFileInfo(FileName()).completeBaseName() + QLatin1Char('_') + n + QLatin1Char('_') + m_token +
           extension;
}

void TImportFileThread::importPages()
{
    const int chaptersBefore = m_book->Chapters.Count();
    const int pagesBefore = m_book->PageCount();
    const QSize pageSize(m_book->pagewidth, m_book->pageheight);
    try {
        addPages();
    } catch (const ToolLimitExceeded &e) {
        // A document that asks for more than any real one does: nothing of it stays.
        removeAddedPages(chaptersBefore, pagesBefore, pageSize);
        throw TovexError(QStringLiteral("%1 could not be imported: %2. The book is left as it was.")
                             .arg(QFileInfo(FileName()).fileName(), e.message()));
    }
}

void TImportFileThread::removeAddedPages(int chaptersBefore, int pagesBefore, QSize pageSize)
{
    TMPages &pages = m_book->EnsureFirstChapter().Pages;
    QList<int> added;
    for (int q = pagesBefore; q < pages.Count(); ++q)
        added.append(q);
    pages.DeletePages(added);
    {
        const std::lock_guard lock(m_mutex);
        m_importedPages.clear();
    }
    for (const QString &n : m_pageList) {
        for (const QString &extension : {QStringLiteral(".swf"), QStringLiteral(".png"), QStringLiteral(".txt")})
            QFile::remove(pageFile(n, extension));
        QFile::remove(PageWordsFile(pageFile(n, QStringLiteral(".txt"))));
    }
    for (int q = pagesBefore + 1; q <= pagesBefore + int(m_pageList.size()); ++q)
        m_pdf.RemovePageExports(q);
    if (!m_keptDocument.isEmpty()) {
        bool used = false;
        for (int q = 0; q < pages.Count() && !used; ++q)
            used = ZoomSourceOf(pages[q]->print).document == m_keptDocument;
        if (!used)
            QFile::remove(m_keptDocument);
    }
    if (m_book->Chapters.Count() > chaptersBefore && pages.Count() == 0)
        m_book->Chapters.Delete(chaptersBefore);
    if (QSize(m_book->pagewidth, m_book->pageheight) != pageSize) {
        m_book->pagewidth = pageSize.width();
        m_book->pageheight = pageSize.height();
        try {
            ResizeEditorMovie(*m_book, m_environment.work);
        } catch (const TovexError &e) {
            logLine(QStringLiteral("the page editor's size could not be set back: %1").arg(e.message()));
        }
    }
}

void TImportFileThread::addPages()
{
    TMPages &pages = m_book->EnsureFirstChapter().Pages;
    const int pagesBefore = pages.Count();
    findEarlierPages(pagesBefore);
    // However the import ends, the links of the pages it added name book pages.
    auto mapLinks = qScopeGuard([this, pagesBefore] { linkPagesIntoTheBook(pagesBefore, false); });
    QDir().mkpath(m_pagesDir);

    std::vector<PageConverter::Job> jobs;
    // The text, HTML and link runs cover the pages from the list's first to its last, and the
    // earlier pages of the import, which are read again at its end.
    int first = 0;
    int last = 0;
    const auto cover = [&first, &last](int page) {
        first = first == 0 ? page : std::min(first, page);
        last = std::max(last, page);
    };
    for (const QString &n : m_pageList)
        cover(n.toInt());
    for (const auto &[index, page] : m_earlierPages)
        cover(page);
    m_pdf.SetPageRange(first, last);
    for (const QString &n : m_pageList)
        jobs.push_back({n.toInt(), pageFile(n, QStringLiteral(".swf")), pageFile(n, QStringLiteral(".txt")),
                        pagesBefore + int(jobs.size()) + 1});
    // The document stays beside its pages: publishing puts it into the book, which draws the zoomed
    // pages from it; a password-protected one could not be opened there and is not kept.
    m_keptDocument.clear();
    if (!jobs.empty() && m_pdf.Password().isEmpty() && KeepZoomSource(m_pdf.FileName(), jobs.front().movie))
        m_keptDocument = ZoomSourceOf(jobs.front().movie).document;
    // Two pages per core in flight: the page server's threads then always have the next page to
    // render while a converting thread waits for its picture or writes its page's other files.
    const int threads = m_environment.parallelPages > 0 ? m_environment.parallelPages : 2 * QThread::idealThreadCount();
    PageConverter converter(m_pdf, std::move(jobs), threads, m_project->RasterizeMode(), m_project->Quality(),
                            m_project->settings.extracttoc, cancelFlag());
    // The words of the pages with their boxes, in one run over the document beside the conversion;
    // the files of pages that end up left out are removed once both are done.
    std::map<int, QString> words;
    for (const QString &n : m_pageList)
        words[n.toInt()] = PageWordsFile(pageFile(n, QStringLiteral(".txt")));
    QString wordsLimitError; // read once the run has been joined
    std::jthread wordsRun([this, words, reader = TQuickPDF(m_pdf), &wordsLimitError] {
        try {
            ExportPageWords(reader, words, &cancelFlag());
        } catch (const ToolLimitExceeded &e) {
            wordsLimitError = e.message();
        } catch (const RunCancelled &) {
            // The import stops as a whole.
        } catch (const std::exception &) {
            // The pages then keep no word positions.
        }
    });

    try {
        const int total = int(m_pageList.size());
        int lastExported = 0;
        for (int i = 0; i < total; ++i) {
            const QString &n = m_pageList[i];
            if (stopped())
                return;
            const PageFiles files = converter.take(size_t(i));
            if (files.cancelled || stopped()) {
                stopped();
                return;
            }
            if (!files.limitError.isEmpty())
                throw ToolLimitExceeded(files.limitError);
            lastExported = std::max(lastExported, files.bookPage);
            progress().send(CM_PROGRESS_STEP, i + 1, total);
            importPage(n, n.toInt(), files);
            if (isCancelled())
                break;
        }
        if (stopped())
            return;
        // A page left out moved the pages after it: the HTML and links written for numbers past the
        // book's last page belong to no page.
        for (int q = pages.Count() + 1; q <= lastExported; ++q)
            m_pdf.RemovePageExports(q);
        wordsRun.join();
        if (!wordsLimitError.isEmpty())
            throw ToolLimitExceeded(wordsLimitError);
        if (const QString error = converter.limitError(); !error.isEmpty())
            throw ToolLimitExceeded(error);
        const QStringList imported = ImportedPages();
        for (const QString &n : m_pageList)
            if (!imported.contains(n))
                QFile::remove(words[n.toInt()]);
        if (stopped())
            return;
        mapLinks.dismiss();
        linkPagesIntoTheBook(pagesBefore, true);
        if (stopped())
            return;
        if (m_project->settings.extracttoc)
            ImportOutline(m_outlineFile, pagesBefore);
    } catch (const ToolLimitExceeded &) {
        // Ends the tools still at work on the document before the converter waits for them.
        cancel();
        throw;
    }
    progress().post(CM_PUBLISH_FINISH);
}

bool TImportFileThread::importPage(const QString &n, int p, const PageFiles &files)
{
    const QString picture = pageFile(n, QStringLiteral(".png"));
    if (!files.movie || !files.picture) {
        // Nothing of the page goes into the book; the import goes on with the next page.
        logLine(QStringLiteral("page %1 of %2 could not be converted and is left out%3")
                    .arg(n, FileName(), files.error.isEmpty() ? QString() : QStringLiteral(": ") + files.error));
        return false;
    }
    try {
        if (stopped())
            return false;
        const int q = m_book->PageCount() + 1;
        if (files.bookPage != q)
            m_pdf.ExportPageHtml(p, q);
        else if (files.htmlFailure)
            std::rethrow_exception(files.htmlFailure);
        if (stopped())
            return false;
        // The page's search text was written with its movie.
        int width = 0;
        int height = 0;
        GetImageSize(picture, width, height);
        if (width <= 0 || height <= 0)
            throw TovexError(QStringLiteral("%1 has no pixels").arg(picture));
        if (stopped())
            return false;
        AddPdfPage(p, picture, QSize(width, height), files);
    } catch (const ToolLimitExceeded &) {
        throw;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("page %1 of %2 could not be imported and is left out: %3")
                    .arg(n, FileName(), ExceptionText(e)));
        return false;
    }
    return true;
}

void TImportFileThread::AddPdfPage(int p, const QString &picture, QSize pictureSize, const PageFiles &files)
{
    m_mainWindow.send(CM_ADD_PAGE_THUMB, 0, 0, picture);

    const QString movie =
        QFileInfo(picture).path() + QLatin1Char('/') + QFileInfo(picture).completeBaseName() + QStringLiteral(".swf");
    const QString text =
        QFileInfo(picture).path() + QLatin1Char('/') + QFileInfo(picture).completeBaseName() + QStringLiteral(".txt");
    TMPages &pages = *m_book->Pages();
    TMPage *page = pages.Add();
    page->print = movie;
    auto element = std::make_unique<TMImg>(nullptr);
    TMImg *img = element.get();
    page->elem.Add(std::move(element));
    page->searchtxt = text;

    if (pages.Count() == 1) {
        try {
            ApplyPageSize(*m_book, *m_project);
            ResizeEditorMovie(*m_book, m_environment.work);
        } catch (const TovexError &e) {
            logLine(QStringLiteral("the page size could not be taken from %1: %2").arg(movie, e.message()));
        }
        img->priority = 1;
    } else {
        img->priority = p + 20;
    }

    const QRect placement =
        FitSizeInBox(pictureSize.width(), pictureSize.height(), m_book->pagewidth, m_book->pageheight);
    if (m_project->PageFormat() == 0) {
        img->SetSrc(movie);
        img->SetIsSwf(true);
    } else {
        img->SetSrc(picture);
    }
    img->left = placement.left();
    img->top = placement.top();
    img->width = placement.width();
    img->height = placement.height();
    img->orgwd = pictureSize.width();
    img->orght = pictureSize.height();
    img->scaleX = double(img->width) / img->orgwd;
    img->scaleY = double(img->height) / img->orght;

    {
        const std::lock_guard lock(m_mutex);
        m_importedPages.append(QString::number(p));
    }
    try {
        AddPageLinks(p, pages.Count(), placement, pictureSize, files, page->links);
    } catch (const ToolLimitExceeded &) {
        throw;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("the links of page %1 could not be read: %2").arg(p).arg(ExceptionText(e)));
    }
}

void TImportFileThread::AddPageLinks(int p, int q, const QRect &placement, QSize pictureSize, const PageFiles &files,
                                     TMLinks &bookLinks)
{
    if (files.bookPage == q && files.linksFailure)
        std::rethrow_exception(files.linksFailure);
    const std::shared_ptr<TLinkPos> links = files.bookPage == q ? files.links : m_pdf.ExportPageLinks(p, q);
    if (!links || links->Count() == 0)
        return;
    // The link file measures the page with its longer side 800; the page picture is placed at
    // placement, so each link is scaled and moved with it.
    const double longSide = std::max(pictureSize.width(), pictureSize.height());
    const double linkWidth = pictureSize.width() * LinkPageLongSide / longSide;
    const double linkHeight = pictureSize.height() * LinkPageLongSide / longSide;
    const double sx = placement.width() / linkWidth;
    const double sy = placement.height() / linkHeight;
    for (int i = 0; i < links->Count(); ++i) {
        links->SetIndex(i);
        TMLink *link = bookLinks.Add();
        const double left = placement.left() + links->Left() * sx;
        const double top = placement.top() + links->Top() * sy;
        const double right = placement.left() + links->Right() * sx;
        const double bottom = placement.top() + links->Bottom() * sy;
        link->x = qint32(std::lround(left));
        link->y = qint32(std::lround(top));
        link->width = qint32(std::lround(right - left));
        link->height = qint32(std::lround(bottom - top));
        link->urls.Add()->src = CutText(links->Src(), MaxOtherTextLength);
    }
}

std::map<int, int> TImportFileThread::BookPagesOfDocument(int pagesBefore) const
{
    std::map<int, int> bookPages;
    const QStringList imported = ImportedPages();
    for (qsizetype i = 0; i < imported.size(); ++i)
        bookPages[imported[i].toInt()] = pagesBefore + int(i) + 1;
    for (const auto &[index, page] : m_earlierPages)
        bookPages.try_emplace(page, index + 1);
    // The rest of a quick import comes behind its pages, in the document's order.
    if (m_quick && !m_pageList.isEmpty()) {
        const int listed = m_pageList.constLast().toInt();
        for (int page = listed + 1; page <= m_pageCount; ++page)
            bookPages.try_emplace(page, pagesBefore + int(imported.size()) + page - listed);
    }
    // Pages an earlier import of the same document added (the rest after a quick import, another
    // range), known by their kept copies of it.
    if (m_keptDocument.isEmpty())
        return bookPages;
    try {
        const QByteArray document = ZoomSourceKey(m_keptDocument);
        std::map<QString, bool> same;
        const TMPages &pages = *m_book->Pages();
        for (int q = 0; q < pagesBefore; ++q) {
            const TZoomSource source = ZoomSourceOf(pages[q]->print);
            if (source.document.isEmpty() || !QFileInfo(source.document).isFile())
                continue;
            auto known = same.find(source.document);
            if (known == same.end())
                known = same.emplace(source.document, ZoomSourceKey(source.document) == document).first;
            if (known->second)
                bookPages.try_emplace(source.page, q + 1);
        }
    } catch (const TovexError &e) {
        logLine(QStringLiteral("the pages imported before from %1 are not known: %2").arg(FileName(), e.message()));
    }
    return bookPages;
}

void TImportFileThread::findEarlierPages(int pagesBefore)
{
    m_earlierPages.clear();
    // The kept document's name is the document's and the token's: the same for every run under the
    // token, whether or not the document was kept.
    const QString document = ZoomSourceOf(pageFile(QStringLiteral("1"), QStringLiteral(".swf"))).document;
    const TMPages &pages = *m_book->Pages();
    for (int q = 0; q < pagesBefore; ++q) {
        const TZoomSource source = ZoomSourceOf(pages[q]->print);
        if (source.document == document && source.page <= m_pageCount)
            m_earlierPages.emplace_back(q, source.page);
    }
}

void TImportFileThread::linkPagesIntoTheBook(int pagesBefore, bool earlier)
{
    const std::map<int, int> bookPages = BookPagesOfDocument(pagesBefore);
    TMPages &pages = *m_book->Pages();
    std::vector<int> numbers;
    // The earlier pages hold the targets their run could only foresee, so they are read again; a
    // run that did not end, or a cancel, leaves them as they were.
    for (const auto &[index, page] : m_earlierPages) {
        if (!earlier || isCancelled())
            break;
        if (readEarlierPageAgain(index, page, bookPages))
            numbers.push_back(index + 1);
    }
    for (int q = pagesBefore; q < pages.Count(); ++q) {
        renumberDocumentLinks(*pages[q], q + 1, bookPages);
        numbers.push_back(q + 1);
    }
    keepPageOutlines(numbers, bookPages);
    dropLinksBeyondTheBooksRoom(numbers);
}

void TImportFileThread::renumberDocumentLinks(TMPage &page, int q, const std::map<int, int> &bookPages) const
{
    ::MapPageLinks(
        page,
        [&bookPages](int target) {
            const auto found = bookPages.find(target);
            return found == bookPages.end() ? 0 : found->second;
        },
        [&](int target) { logNotInBook(QStringLiteral("the link on page %1").arg(q), target); });
}

namespace {

// Where the picture of an imported page stands and how large it is: its element, wherever the user
// put it, or without one where the import placed it on a page of pageSize. False when neither is known.
bool pagePicture(const TMPage &page, QSize pageSize, QRect &placement, QSize &size)
{
    const QFileInfo movie(page.print);
    for (int i = 0; i < page.elem.Count(); ++i) {
        const auto *img = dynamic_cast<const TMImg *>(page.elem[i]);
        if (img && img->orgwd > 0 && img->orght > 0 &&
            QFileInfo(img->src()).completeBaseName() == movie.completeBaseName()) {
            placement = QRect(img->left, img->top, img->width, img->height);
            size = QSize(img->orgwd, img->orght);
            return true;
        }
    }
    int width = 0;
    int height = 0;
    GetImageSize(movie.path() + QLatin1Char('/') + movie.completeBaseName() + QStringLiteral(".png"), width, height);
    if (width <= 0 || height <= 0)
        return false;
    size = QSize(width, height);
    placement = FitSizeInBox(width, height, pageSize.width(), pageSize.height());
    return true;
}

} // namespace

bool TImportFileThread::readEarlierPageAgain(int index, int page, const std::map<int, int> &bookPages)
{
    TMPage &bookPage = *(*m_book->Pages())[index];
    const int q = index + 1;
    bool html = false;
    try {
        html = m_pdf.ExportPageHtml(page, q);
        QRect placement;
        QSize pictureSize;
        if (!pagePicture(bookPage, QSize(m_book->pagewidth, m_book->pageheight), placement, pictureSize))
            throw TovexError(QStringLiteral("its picture cannot be read"));
        // Read beside the page, so that its elements, whose links name book pages already, stay as they are.
        TMPage read(nullptr);
        AddPageLinks(page, q, placement, pictureSize, PageFiles(), read.links);
        renumberDocumentLinks(read, q, bookPages);
        bookPage.links.TakeItems(read.links);
    } catch (const RunCancelled &) {
        // The page keeps what it had; the import stops.
    } catch (const std::exception &e) {
        if (!isCancelled())
            logLine(QStringLiteral("page %1 of %2 could not be read again and keeps the links it had: %3")
                        .arg(page)
                        .arg(FileName(), ExceptionText(e)));
    }
    return html;
}

void TImportFileThread::dropLinksBeyondTheBooksRoom(const std::vector<int> &bookPageNumbers)
{
    // A document of many links on many pages could take the book past what a project may hold;
    // the last of its links go, so that the saved project opens again.
    qsizetype over = m_book->CountSize().parts - MaxBookPageParts;
    if (over <= 0)
        return;
    TMPages &pages = *m_book->Pages();
    int dropped = 0;
    for (auto q = bookPageNumbers.rbegin(); q != bookPageNumbers.rend() && over > 0; ++q) {
        TMLinks &links = pages[*q - 1]->links;
        while (links.Count() > 0 && over > 0) {
            over -= 1 + links[links.Count() - 1]->urls.Count();
            links.Delete(links.Count() - 1);
            ++dropped;
        }
    }
    logLine(QStringLiteral("%1 links of %2 are left out: the book holds at most %3 elements and links")
                .arg(dropped)
                .arg(FileName())
                .arg(MaxBookPageParts));
}

void TImportFileThread::keepPageOutlines(const std::vector<int> &bookPageNumbers, const std::map<int, int> &bookPages)
{
    // Every page carries the outline of the whole document: each entry that went is told once.
    std::set<std::pair<int, QString>> told;
    for (const int q : bookPageNumbers) {
        std::vector<TOutlineEntry> leftOut;
        try {
            m_pdf.KeepPageOutline(q, bookPages, leftOut);
        } catch (const TovexError &e) {
            logLine(e.message());
        }
        for (const TOutlineEntry &entry : leftOut)
            if (told.emplace(entry.page, entry.title).second)
                logNotInBook(QStringLiteral("the outline entry \"%1\"").arg(entry.title), entry.page);
    }
}

void TImportFileThread::logNotInBook(const QString &what, int page) const
{
    logLine(QStringLiteral("%1 to page %2 of %3 is left out: that page is not in the book")
                .arg(what)
                .arg(page)
                .arg(FileName()));
}

void TImportFileThread::ImportOutline(const QString &outlineFile, int pagesBefore)
{
    m_pdf.ExportOutline(outlineFile);
    try {
        TTocXml *toc = m_environment.toc;
        if (!toc)
            throw TovexError(QStringLiteral("no table of contents is open"));
        // The pages that really became book pages: a page left out takes no number.
        toc->ImportToc(outlineFile, ImportedPages(), pagesBefore);
    } catch (const TocFull &e) {
        logLine(e.message());
        // The pages came in without their outline: a change the user has to know of.
        const QString notice = QStringLiteral("The outline of %1 is left out: with it the table of contents would "
                                              "hold more than %2 entries, the most a book may have.")
                                   .arg(QFileInfo(FileName()).fileName())
                                   .arg(MaxTocEntries);
        const std::lock_guard lock(m_mutex);
        m_endNotices.append(notice);
    } catch (const std::exception &e) {
        AppLog().Write(QStringLiteral("toc convert error!"));
        logLine(ExceptionText(e));
    }
}

// ---------------------------------------------------------------------------------------------

int AskDocumentPassword(const std::function<int(const QString &password)> &tryPassword,
                        const std::function<bool(QString &password)> &prompt)
{
    const auto answer = [](int result) { return result == TQuickPDF::OpenDamaged ? -1 : result; };
    int result = tryPassword(QString());
    if (result == TQuickPDF::OpenOk || result == TQuickPDF::OpenDamaged)
        return answer(result);
    QString password;
    while (prompt(password)) {
        const int tried = tryPassword(password);
        // A file that shows itself damaged only with a password ends the prompt too.
        if (tried == TQuickPDF::OpenOk || tried == TQuickPDF::OpenDamaged)
            return answer(tried);
    }
    return result;
}

namespace {

// Opens the chosen document for the worker; false when the import ends here.
bool openDocument(TImportFileThread &worker, DocumentImportUi &ui, const PdfToolPaths &tools)
{
    const QString name = QFileInfo(worker.FileName()).fileName();
    if (worker.IsPdf()) {
        if (tools.pdfinfo.isEmpty()) {
            // Without it every password looks wrong: say so instead of asking for one.
            ui.ShowMessage(QStringLiteral("%1 cannot be opened: the PDF tool pdfinfo is not installed.").arg(name));
            return false;
        }
        if (worker.OpenSource())
            return true;
        const int result =
            AskDocumentPassword([&](const QString &password) { return worker.TryPassword(password); },
                                [&](QString &password) { return ui.AskPassword(worker.FileName(), password); });
        if (result == -1)
            ui.ShowMessage(QStringLiteral("The file may not be a right PDF file!"));
        return result == 1;
    }

    QFile::remove(TempPdfFile());
    if (!worker.OpenSource())
        return false;
    if (!ui.ShowProgress(QStringLiteral("Print the file: ") + name + QStringLiteral(" Please wait..."))) {
        if (!worker.errorText().isEmpty())
            ui.ShowMessage(worker.errorText());
        return false;
    }
    if (!worker.OpenPdf(TempPdfFile())) {
        // An unreadable conversion would otherwise pass for an empty document.
        ui.ShowMessage(QStringLiteral("The file may not be a right PDF file!"));
        return false;
    }
    return true;
}

} // namespace

QString BookPageRoomProblem(const TMBook &book, qsizetype pages, const QString &what)
{
    TMBook::Size after = book.CountSize();
    after.pages += pages;
    // Every page brings its picture, an element of its own.
    after.parts += pages;
    const QString problem = TMBook::SizeProblem(after);
    if (problem.isEmpty())
        return QString();
    return QStringLiteral("Nothing was imported: %1 would add %2 pages, each with its picture, and the book would "
                          "then hold %3.")
        .arg(what, QString::number(pages), problem);
}

DocumentImportResult RunDocumentImport(TFBProject &project, TMBook &book, const QString &source, const QString &token,
                                       WindowHandle owner, const QString &range, DocumentImportUi &ui,
                                       DocumentImportEnvironment environment)
{
    DocumentImportResult out;
    const PdfToolPaths tools = environment.tools;
    // The worker is stopped and waited for whenever this routine leaves, also by an exception.
    TImportFileThread worker(std::move(owner), ui.ProgressWindow(), &project, &book, source, token,
                             std::move(environment));

    if (!ui.ShowProgress(QStringLiteral("Checking printer"))) {
        worker.cancel();
        if (!worker.errorText().isEmpty())
            ui.ShowMessage(worker.errorText());
        return out;
    }

    bool quick = false;
    QString rangeRead = range;
    if (range.isEmpty()) {
        const bool quickEnabled = book.PageCount() == 0;
        DocumentImportUi::Choice choice;
        if (!ui.AskImport(source, quickEnabled, worker, choice)) {
            worker.cancel();
            return out;
        }
        choice.options.ApplyTo(project);
        worker.SetFileName(choice.source.trimmed());
        if (!openDocument(worker, ui, tools)) {
            worker.cancel();
            return out;
        }
        rangeRead = choice.range.trimmed();
        worker.BuildPageList(rangeRead);
        quick = choice.quick;
    } else {
        if (!openDocument(worker, ui, tools)) {
            worker.cancel();
            return out;
        }
        worker.BuildPageList(range);
    }
    // A quick import's rest follows later, so the whole document must fit.
    const QString problem = BookPageRoomProblem(book, quick ? worker.PageCount() : worker.PageList().size(),
                                                QFileInfo(worker.FileName()).fileName());
    if (!problem.isEmpty()) {
        ui.ShowMessage(problem);
        worker.cancel();
        return out;
    }

    worker.Release();
    if (!ui.ShowProgress(QStringLiteral("Processing file: ") + QFileInfo(worker.FileName()).fileName())) {
        worker.stop();
        // Why the worker stopped, when it was not the user.
        if (!worker.errorText().isEmpty())
            ui.ShowMessage(worker.errorText());
        return out;
    }
    for (const QString &notice : worker.EndNotices())
        ui.ShowMessage(notice);
    out.pageCount = worker.PageCount();
    out.quick = quick && out.pageCount > QuickPages;
    out.source = worker.FileName();
    out.range = rangeRead;
    out.result = 1;
    return out;
}
