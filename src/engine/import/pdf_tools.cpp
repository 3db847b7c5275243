/*
 * Drives the outside PDF tools that import a document. TQuickPDF opens the document through
 * pdfinfo, or through pdfxml when a password is set, and then extracts each page's text, HTML,
 * links, outline, movie and picture. PdfToolPaths finds the tools, and TLinkPos reads one page's
 * link file. SetFileName must come first: it resets two pieces of state that copies of the object
 * share through shared pointers, namely the slot of a long-running page server and the cached
 * whole-document runs. ReadDocument fills those runs in parallel. The per-page methods then cut
 * their page out of a run under the run's lock, and fall back to one tool run per page when the
 * run holds nothing for that page.
 */
#include "engine/import/pdf_tools.h"

#include "engine/import/page_server.h"
#include "media/image_file.h"
#include "media/page_thumbnail.h"
#include "media/swf_header.h"

#include "common/file_kinds.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "storage/book_pages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <pugixml.hpp>

#include <cmath>
#include <future>
#include <limits>

namespace {

// A decimal number with "." as separator, rounded to the nearest integer (halves to even).
bool roundedNumber(const QString &text, int &value)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return false;
    value = int(rounded);
    return true;
}

int requireRoundedNumber(const QString &text)
{
    // Same rounding as roundedNumber, but a bad number throws a TovexError that names the trimmed
    // text.
    int value = 0;
    if (!roundedNumber(text, value))
        throw TovexError(QStringLiteral("'%1' is not a valid number").arg(text.trimmed()));
    return value;
}

// The value of the last line that starts with key (pdfinfo prints its own keys at the line start,
// after the document's own information, which may hold any text).
QString infoValue(const QString &text, QStringView key)
{
    QString value;
    // Each matching line overwrites the previous one, so the tool's own line, printed last, wins
    // over a title in the document's information that starts with the same key.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.startsWith(key))
            value = line.mid(key.size()).trimmed().toString();
    }
    return value;
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString withSuffix(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    // completeBaseName drops only the last suffix, so "pages/p4.page.swf" with ".png" becomes
    // "pages/p4.page.png".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + suffix;
}

// The version of the page movies asked for.
constexpr int MovieVersion = 9;
// pdftotext ends the text of every page with a form feed.
constexpr char PageEnd = '\f';

// pdftohtml's link of an outline entry: the file of the pages and the page's number as the anchor.
const QRegularExpression &documentOutlineLink()
{
    // Captures the anchor's page number and the entry's text: <a href="Pages.html#12">Intro</a>
    // gives 12 and Intro. DotMatchesEverything lets text spanning several lines match.
    static const QRegularExpression link(QStringLiteral("^<a href=\"[^\"]*#(\\d+)\">(.*)</a>$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return link;
}

// The search-engine page of the book page a document page became; empty for a page not in the book.
std::function<QByteArray(int)> searchPageOfBookPage(const std::map<int, int> &bookPages)
{
    // bookPages is captured by reference, so the returned function may only be called while that
    // map lives, as it is within KeepPageOutline.
    return [&bookPages](int page) {
        const auto target = bookPages.find(page);
        return target == bookPages.end() ? QByteArray() : SearchPageName(target->second).toUtf8();
    };
}

} // namespace

PdfToolPaths PdfToolPaths::Find()
{
    const auto inProgramFolder = [](const QString &name) {
        const QFileInfo info(AppDir() + name);
        // A file counts only if it is an executable regular file. An empty string is what callers
        // treat as a missing tool.
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    };
    const auto anywhere = [&](const QString &name) {
        const QString local = inProgramFolder(name);
        return local.isEmpty() ? QStandardPaths::findExecutable(name) : local;
    };
    PdfToolPaths tools;
    // The standard tools prefer the program folder and otherwise come from the search path.
    tools.pdfinfo = anywhere(QStringLiteral("pdfinfo"));
    tools.pdftotext = anywhere(QStringLiteral("pdftotext"));
    tools.pdftohtml = anywhere(QStringLiteral("pdftohtml"));
    // Our own tools only from the program folder: a program of the same name elsewhere is not ours.
    tools.pdfxml = inProgramFolder(QStringLiteral("pdfxml"));
    tools.qorswf = inProgramFolder(QStringLiteral("qorswf"));
    tools.swfrender = inProgramFolder(QStringLiteral("swfrender"));
    tools.pdfsubset = inProgramFolder(QStringLiteral("pdfsubset"));
    return tools;
}

// ---------------------------------------------------------------------------------------------

TLinkPos::TLinkPos(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    // A missing file leaves the list empty without a log line, so a page whose link export wrote
    // nothing gets a TLinkPos without links.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        AppLog().Write(QStringLiteral("[PDF]: cannot read the link file %1").arg(fileName));
        return;
    }
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        AppLog().Write(QStringLiteral("[PDF]: the link file %1 is damaged").arg(fileName));
        return;
    }
    // Each element under the root is one link. Non-element nodes are skipped, and child names
    // other than src and the four edges are ignored, so an absent edge keeps TLinkContent's
    // initial value.
    for (pugi::xml_node item : document.document_element().children()) {
        if (item.type() != pugi::node_element)
            continue;
        TLinkContent link;
        for (pugi::xml_node value : item.children()) {
            if (value.type() != pugi::node_element)
                continue;
            const std::string_view name = value.name();
            const QString text = QString::fromUtf8(value.child_value());
            int *number = name == "left"     ? &link.left
                          : name == "right"  ? &link.right
                          : name == "top"    ? &link.top
                          : name == "bottom" ? &link.bottom
                                             : nullptr;
            if (name == "src") {
                link.target = text;
            } else if (number && !roundedNumber(text, *number)) {
                AppLog().Write(QStringLiteral("[PDF]: the link file %1 holds the bad number '%2'").arg(fileName, text));
                return;
            }
        }
        m_items.push_back(std::move(link));
    }
}

void TLinkPos::SetIndex(int index)
{
    // Any index outside 0..Count()-1 becomes -1, which makes every accessor below return an empty
    // string or 0.
    m_index = index >= 0 && index < Count() ? index : -1;
}

const TLinkContent *TLinkPos::current() const
{
    return m_index >= 0 ? &m_items[size_t(m_index)] : nullptr;
}

QString TLinkPos::Src() const
{
    return current() ? current()->target : QString();
}
int TLinkPos::Left() const
{
    return current() ? current()->left : 0;
}
int TLinkPos::Right() const
{
    return current() ? current()->right : 0;
}
int TLinkPos::Top() const
{
    return current() ? current()->top : 0;
}
int TLinkPos::Bottom() const
{
    return current() ? current()->bottom : 0;
}

// ---------------------------------------------------------------------------------------------

TQuickPDF::TQuickPDF() : TQuickPDF(PdfToolPaths::Find()) {}

TQuickPDF::TQuickPDF(PdfToolPaths tools) : m_tools(std::move(tools)) {}

bool TQuickPDF::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    // Fresh shared state: copies made earlier keep the old server slot and runs, and no longer
    // share them with this object. The stored password is reused to open the new file.
    m_server = std::make_shared<SharedServer>();
    m_runs = std::make_shared<DocumentRuns>();
    return OpenInfo(m_password) == OpenOk;
}

void TQuickPDF::SetPageServer(bool use)
{
    m_usePageServer = use;
    // Switching the server off gives this object an empty slot of its own, dropping its reference
    // to a running server. Other copies keep theirs.
    if (!use)
        m_server = std::make_shared<SharedServer>();
}

qint64 TQuickPDF::PageServerId() const
{
    // The slot's mutex guards the pointer that other threads may reset. 0 means no server is
    // running.
    const std::lock_guard lock(m_server->mutex);
    return m_server->server ? m_server->server->ProcessId() : 0;
}

void TQuickPDF::SetPageRange(int first, int last)
{
    m_rangeFirst = first;
    m_rangeLast = last;
}

int TQuickPDF::OpenInfo(const QString &password)
{
    // Without a file or pdfinfo the result is OpenWrongPassword, not OpenDamaged.
    if (m_fileName.isEmpty() || m_tools.pdfinfo.isEmpty())
        return OpenWrongPassword;
    RunOptions options;
    options.cancel = m_cancel;
    RunResult result;
    if (password.isEmpty()) {
        ApplyToolLimit(options, OutsideTool::PdfInfo);
        // The empty -upw argument opens the document with an empty user password.
        result = RunProcess(m_tools.pdfinfo, {QStringLiteral("-upw"), QString(), absolute(m_fileName)}, true, options);
    } else {
        // pdfinfo takes a password only as an argument, which every local user can read: our own
        // tool reads it from its standard input.
        if (m_tools.pdfxml.isEmpty()) {
            AppLog().Write(QStringLiteral("[PDF]: pdfxml is missing: a password-protected document cannot be read"));
            return OpenWrongPassword;
        }
        // The newline ends the password line that pdfxml reads from standard input. Its -pdfinfo
        // mode prints the keys that ParseInfo reads.
        options.input = password.toUtf8() + '\n';
        ApplyToolLimit(options, OutsideTool::PdfXml);
        result =
            RunProcess(m_tools.pdfxml,
                       {QStringLiteral("-upw"), QStringLiteral("-"), QStringLiteral("-pdfinfo"), absolute(m_fileName)},
                       true, options);
    }

    // poppler goes on after many warnings ("May not be a PDF file (continuing anyway)"): the
    // document opened when the tool succeeded and reported its pages.
    if (!result.succeeded() || infoValue(result.output, u"Pages:").isEmpty()) {
        // Damage messages are checked first, so output naming both damage and a wrong password
        // counts as damaged. Output naming neither also counts as damaged.
        if (result.output.contains(QLatin1String("May not be a PDF file")) ||
            result.output.contains(QLatin1String("PDF file is damaged")))
            return OpenDamaged;
        if (result.output.contains(QLatin1String("Incorrect password")))
            return OpenWrongPassword;
        return OpenDamaged;
    }
    // ParseInfo may throw on a bad count or size before the password is stored, which leaves the
    // previous password in place.
    ParseInfo(result.output);
    m_password = password;
    return OpenOk;
}

void TQuickPDF::ParseInfo(const QString &text)
{
    // A missing key keeps the earlier value, while a present but unreadable one throws TovexError.
    const QString pages = infoValue(text, u"Pages:");
    if (!pages.isEmpty()) {
        bool ok = false;
        const int count = pages.toInt(&ok);
        if (!ok || count < 0)
            throw TovexError(QStringLiteral("'%1' is not a valid page count").arg(pages));
        m_pageCount = count;
    }
    // "Page size:       595.276 x 841.89 pts (A4)"
    QString size = infoValue(text, u"Page size:");
    // For example, "595.276 x 841.89 pts (A4)" is cut at "pts", split at the 'x', and rounded to
    // 595 by 842.
    const qsizetype unit = size.indexOf(QLatin1String("pts"));
    if (unit >= 0)
        size.truncate(unit);
    size = size.trimmed();
    if (!size.isEmpty()) {
        const qsizetype x = size.indexOf(QLatin1Char('x'));
        if (x < 0)
            throw TovexError(QStringLiteral("'%1' is not a valid page size").arg(size));
        const int width = requireRoundedNumber(size.left(x));
        const int height = requireRoundedNumber(size.mid(x + 1));
        m_pageWidth = width;
        m_pageHeight = height;
    }
}

void TQuickPDF::ForceFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1").arg(folder));
}

void TQuickPDF::SetHtmlDir(const QString &folder)
{
    // The trailing slash lets htmlFile append "Page_" directly.
    m_htmlDir = WithTrailingSlash(folder);
}

RunOptions TQuickPDF::runOptions(OutsideTool kind, int pages) const
{
    RunOptions options;
    // Every tool runs in the program folder with the shared cancel flag, and its limit grows with
    // the page count. The password travels in secretArguments.
    options.workingFolder = AppDir();
    ApplyToolLimit(options, kind, pages);
    options.cancel = m_cancel;
    if (!m_password.isEmpty())
        options.secretArguments << m_password;
    return options;
}

RunResult TQuickPDF::run(OutsideTool kind, int pages, const QString &tool, const QStringList &arguments,
                         bool withErrorOutput, const QByteArray &input) const
{
    RunOptions options = runOptions(kind, pages);
    options.input = input;
    return RunProcess(tool, arguments, withErrorOutput, options);
}

QString TQuickPDF::documentKey() const
{
    const QFileInfo info(m_fileName);
    // The key joins path, password, size and modification time. A different document or password,
    // or a changed file, therefore gives a new key, which resets the server slot and every cached
    // run.
    return QStringList{info.absoluteFilePath(), m_password, QString::number(info.size()),
                       QString::number(info.lastModified().toMSecsSinceEpoch())}
        .join(QLatin1Char('\n'));
}

TQuickPDF::ServerAnswer TQuickPDF::askPageServer(const QStringList &request, bool startIfNeeded)
{
    // A server that ends unexpectedly (or does not come up) is started once more; after that the
    // tools run once per page.
    constexpr int AllowedLosses = 2;
    // Unavailable tells the caller to run its own tools instead.
    if (!m_usePageServer || m_fileName.isEmpty() || m_tools.qorswf.isEmpty())
        return ServerAnswer::Unavailable;
    const QString key = documentKey();
    SharedServer &slot = *m_server;
    const RunOptions options = runOptions(OutsideTool::PageServer);
    const QString program = QFileInfo(m_tools.qorswf).fileName();
    // Each pass either answers or, after a failed start or a lost server, counts a loss and tries
    // again. For example, a failed start followed by a lost server reaches AllowedLosses, and from
    // then on every call for this document returns Unavailable.
    for (;;) {
        std::shared_ptr<PageServer> server;
        {
            const std::lock_guard lock(slot.mutex);
            if (slot.key != key) {
                // Another document, or this one changed: its server goes once no copy uses it.
                slot.server.reset();
                slot.losses = 0;
                slot.key = key;
            }
            if (slot.losses >= AllowedLosses)
                return ServerAnswer::Unavailable;
            if (!slot.server) {
                if (!startIfNeeded)
                    return ServerAnswer::Unavailable;
                // A cancelled import starts no server and throws RunCancelled here.
                if (options.cancel && options.cancel->load())
                    throw RunCancelled();
                QString error;
                slot.server = PageServer::Start(m_tools.qorswf, absolute(m_fileName), m_password, options, error);
                if (!slot.server) {
                    ++slot.losses;
                    AppLog().Write(
                        QStringLiteral("[PDF]: the page server %1 stopped serving (%2)").arg(program, error));
                    continue;
                }
            }
            // The shared pointer copied under the lock keeps the server alive while Ask runs
            // without holding the slot's mutex.
            server = slot.server;
        }
        QString error;
        PageServer::Answer answer = PageServer::Answer::Lost;
        try {
            answer = server->Ask(request, options, error);
        } catch (...) {
            // Cancelled or too slow: the server was stopped, which is no fault of its own.
            const std::lock_guard lock(slot.mutex);
            // Only a thread whose server is still in the slot clears it, so a newer server started
            // by another thread stays.
            if (slot.server == server)
                slot.server.reset();
            throw;
        }
        switch (answer) {
        case PageServer::Answer::Done:
            return ServerAnswer::Done;
        case PageServer::Answer::Failed:
            // Failed is a refusal of this one request: the server stays in the slot for later
            // requests.
            AppLog().Write(QStringLiteral("[PDF]: %1 %2: %3").arg(program, request.first(), error));
            return ServerAnswer::Failed;
        case PageServer::Answer::Lost: {
            // Every thread that was waiting on it sees the loss: it counts once.
            const std::lock_guard lock(slot.mutex);
            if (slot.server == server) {
                slot.server.reset();
                ++slot.losses;
                AppLog().Write(QStringLiteral("[PDF]: the page server %1 stopped serving (%2)").arg(program, error));
            }
            break;
        }
        }
    }
}

const QByteArray *TQuickPDF::DocumentRun::page(int number) const
{
    // Pages are stored from first onward: with first 3, page 5 is index 2. Any page outside the
    // run, or any page of an empty run, gives null, and the outline run keeps its one file at 0.
    const qsizetype index = qsizetype(number) - first;
    return index >= 0 && index < pages.size() ? &pages[index] : nullptr;
}

void TQuickPDF::DocumentRun::clear()
{
    key.clear();
    first = 0;
    pages.clear();
    base.clear();
    frame.clear();
    indexHead.clear();
    indexTail.clear();
    contentHead.clear();
    contentTail.clear();
    indexLines.clear();
}

std::unique_lock<std::mutex> TQuickPDF::readyRun(RunKind kind, DocumentRun *&run)
{
    // Each kind has its own run and mutex, so the four runs can be made at the same time.
    run = kind == RunKind::Text    ? &m_runs->text
          : kind == RunKind::Html  ? &m_runs->html
          : kind == RunKind::Links ? &m_runs->links
                                   : &m_runs->outline;
    // The lock is handed back to the caller, who reads run while holding it. A second thread
    // asking for the same run waits here until the run is made.
    std::unique_lock lock(run->mutex);
    // For example, with no range set and 40 pages the key ends in "1-40", and a range 5-60 is
    // capped to "5-40". When first exceeds last, the run stays empty.
    const int first = m_rangeFirst > 0 ? m_rangeFirst : 1;
    const int last = m_rangeLast > 0 ? std::min(m_rangeLast, m_pageCount) : m_pageCount;
    const QString key = documentKey() + QStringLiteral("\n%1-%2").arg(first).arg(last);
    if (run->key == key)
        return lock;
    run->clear();
    try {
        if (first <= last) {
            if (kind == RunKind::Text)
                makeTextRun(*run, first, last);
            else if (kind == RunKind::Html)
                makeHtmlRun(*run, first, last);
            else if (kind == RunKind::Links)
                makeLinksRun(*run, first, last);
            else
                makeOutlineRun(*run);
        }
    } catch (const ToolLimitExceeded &) {
        // The document asks for more than any real one: no page is asked for again.
        run->clear();
        run->key = key;
        throw;
    } catch (const TovexError &) {
        // Not started: each page is asked for on its own. A cancel passes, leaving the run as
        // cleared above.
        run->clear();
    }
    // The key is set even when the run failed or came out empty, so this document and range are
    // not run again. Callers then find no page and use their per-page tools.
    run->key = key;
    return lock;
}

void TQuickPDF::ReadDocument(bool outline)
{
    if (!m_useDocumentRuns || m_fileName.isEmpty())
        return;
    // Each task takes its own copy of *this. The copies share m_runs, so the runs they fill are
    // the ones this object reads later.
    const auto make = [](TQuickPDF pdf, RunKind kind) {
        DocumentRun *run = nullptr;
        pdf.readyRun(kind, run);
    };
    std::vector<std::future<void>> others;
    for (const RunKind kind : {RunKind::Html, RunKind::Links, RunKind::Outline}) {
        if (kind != RunKind::Outline || outline)
            others.push_back(std::async(std::launch::async, make, *this, kind));
    }
    std::exception_ptr failure;
    try {
        // The text run is made on the calling thread meanwhile. Every future is waited for, and
        // when several fail, the last failure seen is rethrown.
        make(*this, RunKind::Text);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::future<void> &other : others) {
        try {
            other.get();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TQuickPDF::makeTextRun(DocumentRun &out, int first, int last)
{
    QTemporaryDir folder(GetTempDir() + QStringLiteral("text-XXXXXX"));
    const QString target = folder.filePath(QStringLiteral("document.txt"));
    if (!folder.isValid() || !runTextTool(first, last, target))
        return;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // For example, pages 1 to 3 as "a\fb\fc\f" split into "a", "b", "c" and an empty part: four
    // parts for three pages.
    QList<QByteArray> pages = file.readAll().split(PageEnd);
    // Every page's text ends with a form feed, so the last part is empty. A page whose own text
    // holds a form feed cannot be told apart: then each page is extracted on its own.
    if (pages.size() != last - first + 2 || !pages.last().isEmpty())
        return;
    pages.removeLast();
    // The form feed is put back, so each stored page matches the text tool's own per-page output.
    for (QByteArray &page : pages)
        page += PageEnd;
    out.first = first;
    out.pages = std::move(pages);
}

void TQuickPDF::makeHtmlRun(DocumentRun &out, int first, int last)
{
    if (m_fileName.isEmpty() || m_tools.pdftohtml.isEmpty())
        return;
    // Written into the HTML folder itself: a document without a title gets the path of the files
    // as its title, which then differs from a page's own only in the base name.
    const QByteArray base = "Pages_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    // The run's files share a unique base name that ExportPageHtml later replaces with the page's
    // own name.
    const QString folder = m_htmlDir.isEmpty() ? GetHtmlDir(true) : m_htmlDir;
    const QString target = folder + QString::fromLatin1(base) + QStringLiteral(".html");
    ForceFolderOf(target);
    // take reads one tool file and deletes it, so nothing of the run stays in the folder. A
    // missing file gives empty bytes.
    const auto take = [&](const char *suffix) {
        QFile file(folder + QString::fromLatin1(base) + QLatin1String(suffix));
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        file.remove();
        return bytes;
    };
    bool written = false;
    try {
        written = runHtmlTool(first, last, target);
    } catch (...) {
        // A stopped run leaves nothing of its own in the folder.
        for (const char *suffix : {".html", "_ind.html", "s.html"})
            take(suffix);
        throw;
    }
    // The tool writes three files from the target's base: the frame (.html), the index (_ind.html)
    // and the content (s.html).
    const QByteArray frame = take(".html");
    const QByteArray index = take("_ind.html");
    const QByteArray content = take("s.html");
    if (!written || frame.isEmpty())
        return;

    // The index: one line per page between a head (with the outline's link) and a tail.
    QList<QByteArray> indexLines;
    qsizetype indexStart = -1;
    qsizetype at = 0;
    // The index lines must follow each other directly: for pages 3 to 5, page 4's line must start
    // exactly where page 3's line ended. Any gap or missing line leaves the run empty.
    for (int page = first; page <= last; ++page) {
        const QByteArray line = "<a href=\"" + base + "s.html#" + QByteArray::number(page) +
                                "\" target=\"contents\" >Page " + QByteArray::number(page) + "</a><br/>\n";
        const qsizetype found = index.indexOf(line, at);
        if (found < 0 || (page > first && found != at))
            return;
        if (page == first)
            indexStart = found;
        indexLines << line;
        at = found + line.size();
    }
    const qsizetype indexEnd = at;
    // The content: each page from its anchor to the next page's, then the outline and the end.
    const auto anchor = [](int page) { return "<a name=" + QByteArray::number(page) + "></a>"; };
    QList<qsizetype> starts;
    at = 0;
    // Each anchor is searched after the previous one. Page i spans from its anchor to the next
    // page's anchor, and the last page ends at the outline anchor or, without an outline, at the
    // final body close.
    for (int page = first; page <= last; ++page) {
        const qsizetype found = content.indexOf(anchor(page), at);
        if (found < 0)
            return;
        starts << found;
        at = found + 1;
    }
    qsizetype end = content.indexOf("<a name=\"outline\"></a>", at);
    if (end < 0)
        end = content.lastIndexOf("</body>\n</html>\n");
    // An end before the last anchor means the content is not laid out as expected, so no run is
    // kept.
    if (end < at)
        return;
    starts << end;
    QList<QByteArray> pages;
    for (qsizetype i = 0; i + 1 < starts.size(); ++i)
        pages << content.mid(starts[i], starts[i + 1] - starts[i]);

    out.first = first;
    out.pages = std::move(pages);
    out.base = base;
    out.frame = frame;
    // Head, tail and index lines are kept apart from the pages, so ExportPageHtml can wrap one
    // page's part into files of its own.
    out.indexHead = index.left(indexStart);
    out.indexTail = index.mid(indexEnd);
    out.indexLines = std::move(indexLines);
    out.contentHead = content.left(starts.first());
    out.contentTail = content.mid(end);
}

void TQuickPDF::makeLinksRun(DocumentRun &out, int first, int last)
{
    if (m_fileName.isEmpty() || m_tools.pdfxml.isEmpty())
        return;
    QTemporaryDir folder(GetTempDir() + QStringLiteral("links-XXXXXX"));
    if (!folder.isValid())
        return;
    QStringList arguments{QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last)};
    const QByteArray input = passwordInput(arguments);
    arguments << QStringLiteral("-linkxml") << absolute(m_fileName) << folder.path() << QStringLiteral("-pages");
    if (!run(OutsideTool::PdfXml, last - first + 1, m_tools.pdfxml, arguments, true, input).succeeded())
        return;
    QList<QByteArray> pages;
    for (int page = first; page <= last; ++page) {
        QFile file(folder.filePath(QStringLiteral("%1.xml").arg(page)));
        // Every page's file must exist: one missing file leaves the run empty, and each page then
        // falls back to its own pdfxml run.
        if (!file.open(QIODevice::ReadOnly))
            return;
        pages << file.readAll();
    }
    out.first = first;
    out.pages = std::move(pages);
}

void TQuickPDF::makeOutlineRun(DocumentRun &out)
{
    if (m_fileName.isEmpty() || m_tools.pdfxml.isEmpty())
        return;
    QTemporaryDir folder(GetTempDir() + QStringLiteral("outline-XXXXXX"));
    const QString target = folder.filePath(QStringLiteral("toc.xml"));
    QStringList arguments{absolute(m_fileName)};
    const QByteArray input = passwordInput(arguments);
    arguments << QStringLiteral("-outlinexml") << target;
    QFile file(target);
    if (!folder.isValid() ||
        !run(OutsideTool::PdfXml, m_pageCount, m_tools.pdfxml, arguments, true, input).succeeded() ||
        !file.open(QIODevice::ReadOnly))
        return;
    // The outline is a single file for the whole document, stored at index 0 so that page(0) finds
    // it.
    out.first = 0;
    out.pages = {file.readAll()};
}

QByteArray TQuickPDF::passwordInput(QStringList &arguments) const
{
    // Without a password nothing is added and the input stays empty. With one, "-upw -" makes
    // pdfxml read the password from standard input.
    if (m_password.isEmpty())
        return {};
    arguments << QStringLiteral("-upw") << QStringLiteral("-");
    return m_password.toUtf8() + '\n';
}

bool TQuickPDF::runTextTool(int first, int last, const QString &target)
{
    QStringList arguments{QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last)};
    const int pages = last - first + 1;
    // pdftotext runs only without a password. With one, pdfxml's -pdftotext mode runs instead, and
    // a missing pdfxml makes this fail.
    if (m_password.isEmpty()) {
        arguments << QStringLiteral("-enc") << QStringLiteral("UTF-8") << absolute(m_fileName) << absolute(target);
        return run(OutsideTool::TextTool, pages, m_tools.pdftotext, arguments, true).succeeded();
    }
    if (m_tools.pdfxml.isEmpty())
        return false;
    const QByteArray input = passwordInput(arguments);
    arguments << QStringLiteral("-pdftotext") << absolute(m_fileName) << absolute(target);
    return run(OutsideTool::PdfXml, pages, m_tools.pdfxml, arguments, true, input).succeeded();
}

QString TQuickPDF::htmlFile(int n, const QString &suffix) const
{
    // For example, n 4 and suffix "s.html" give "<folder>Page_4s.html", where the folder is
    // m_htmlDir when set.
    return (m_htmlDir.isEmpty() ? GetHtmlDir(true) : m_htmlDir) + QStringLiteral("Page_") + QString::number(n) + suffix;
}

bool TQuickPDF::runHtmlTool(int first, int last, const QString &target)
{
    QStringList arguments{QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last)};
    const int pages = last - first + 1;
    if (m_password.isEmpty()) {
        arguments << QStringLiteral("-i") << QStringLiteral("-q") << QStringLiteral("-enc") << QStringLiteral("UTF-8")
                  << absolute(m_fileName) << target;
        return run(OutsideTool::TextTool, pages, m_tools.pdftohtml, arguments, true).succeeded();
    }
    if (m_tools.pdfxml.isEmpty())
        return false;
    const QByteArray input = passwordInput(arguments);
    arguments << QStringLiteral("-pdftohtml") << absolute(m_fileName) << target;
    return run(OutsideTool::PdfXml, pages, m_tools.pdfxml, arguments, true, input).succeeded();
}

bool TQuickPDF::ExtractText(const QString &target, int page)
{
    if (m_fileName.isEmpty() || m_tools.pdftotext.isEmpty())
        return false;
    // Removed first so that a file from an earlier import is never taken for this page's text.
    QFile::remove(target);
    if (m_useDocumentRuns) {
        DocumentRun *text = nullptr;
        const auto lock = readyRun(RunKind::Text, text);
        // A page missing from the run, or a failed write, falls through to a text tool run for
        // this page alone.
        if (const QByteArray *bytes = text->page(page); bytes && WriteWorkFile(absolute(target), *bytes))
            return true;
    }
    return runTextTool(page, page, target) && QFileInfo::exists(target);
}

bool TQuickPDF::ExportPageHtml(int page, int n)
{
    const QString target = htmlFile(n, QStringLiteral(".html"));
    ForceFolderOf(target);
    if (m_fileName.isEmpty() || m_tools.pdftohtml.isEmpty())
        return false;
    const QString content = htmlFile(n, QStringLiteral("s.html"));
    QFile::remove(content);
    if (m_useDocumentRuns) {
        // The page's part of the run, with the run's base name replaced by the page's own.
        QByteArray frame, index, contents;
        {
            DocumentRun *html = nullptr;
            const auto lock = readyRun(RunKind::Html, html);
            if (const QByteArray *bytes = html->page(page)) {
                const QByteArray name = "Page_" + QByteArray::number(n);
                const QByteArray link = "href=\"" + html->base + "s.html#";
                const QByteArray pageLink = "href=\"" + name + "s.html#";
                // The run's base name becomes "Page_n" in the frame and the index. In the content
                // only the run's own links are renamed, so the document's text is left untouched.
                frame = QByteArray(html->frame).replace(html->base, name);
                index = QByteArray(html->indexHead + html->indexLines[page - html->first] + html->indexTail)
                            .replace(html->base, name);
                contents = QByteArray(html->contentHead + *bytes + html->contentTail).replace(link, pageLink);
            }
        }
        // The frame is written last. An empty frame means the page was not in the run, and then
        // the tool runs for this page.
        if (!frame.isEmpty() && WriteWorkFile(htmlFile(n, QStringLiteral("_ind.html")), index) &&
            WriteWorkFile(content, contents) && WriteWorkFile(target, frame))
            return true;
    }
    // Success is judged by the content file the tool writes beside the frame.
    return runHtmlTool(page, page, target) && QFileInfo::exists(content);
}

bool TQuickPDF::PageToSwf(const QString &target, int page, int mode, bool links, int quality)
{
    if (m_fileName.isEmpty() || m_tools.qorswf.isEmpty())
        return false;
    // A movie left from an earlier run must not pass for this one.
    QFile::remove(target);
    // The server is started when needed, and its answer stands unless it is Unavailable.
    switch (askPageServer({QStringLiteral("movie"), QString::number(page), QString::number(quality),
                           QString::number(MovieVersion), absolute(target)},
                          true)) {
    case ServerAnswer::Done:
        return QFileInfo::exists(target);
    case ServerAnswer::Failed:
        // The server runs the converter's own code: its refusal stands for every mode.
        return false;
    case ServerAnswer::Unavailable:
        break;
    }

    // Without a server, qorswf runs with these options, and any password goes on standard input.
    QStringList options{QStringLiteral("-q"),          QStringLiteral("-t"),
                        QStringLiteral("-f"),          QStringLiteral("-T"),
                        QString::number(MovieVersion), QStringLiteral("-j") + QString::number(quality)};
    QByteArray input;
    if (!m_password.trimmed().isEmpty()) {
        // "-P -": the converter reads the password from its standard input, out of the process list.
        options << QStringLiteral("-P") << QStringLiteral("-");
        input = m_password.toUtf8() + '\n';
    }
    if (links)
        options << QStringLiteral("-s") << QStringLiteral("internallinkfunction=true");
    options << QStringLiteral("-G");
    const QStringList tail{QStringLiteral("-p"), QString::number(page), QStringLiteral("-f"), absolute(m_fileName),
                           absolute(target)};
    const QStringList poly2bitmap{QStringLiteral("-s"), QStringLiteral("poly2bitmap")};
    const QStringList bitmap{QStringLiteral("-s"), QStringLiteral("bitmap")};

    const auto convert = [&](const QStringList &modeOptions) {
        run(OutsideTool::PageConverter, 1, m_tools.qorswf, options + modeOptions + tail, false, input);
    };
    // Mode 1 asks for poly2bitmap, mode 2 for bitmap, and any other mode for the converter's
    // default. When no movie appears, poly2bitmap and then bitmap are tried. Only the movie's
    // existence counts, never a run's result.
    convert(mode == 1 ? poly2bitmap : mode == 2 ? bitmap : QStringList());
    if (!QFileInfo::exists(target))
        convert(poly2bitmap);
    if (!QFileInfo::exists(target))
        convert(bitmap);
    return QFileInfo::exists(target);
}

void TQuickPDF::RenderSwfToPng(const QString &movie)
{
    // For example, "pages/Page_4.swf" gives "pages/Page_4.png".
    const QString picture = absolute(withSuffix(movie, QStringLiteral(".png")));
    // The server still holds the picture of the movie it has just written.
    if (askPageServer({QStringLiteral("picture"), absolute(movie), picture, QStringLiteral("0"), QStringLiteral("0")},
                      false) != ServerAnswer::Unavailable)
        return;
    // The server is asked but never started, and either of its answers ends the call. swfrender
    // runs only when no server is serving.
    if (m_tools.swfrender.isEmpty())
        return;
    run(OutsideTool::MovieRenderer, 1, m_tools.swfrender, {absolute(movie), QStringLiteral("-o"), picture}, false);
}

std::unique_ptr<TLinkPos> TQuickPDF::ExportPageLinks(int page, int n)
{
    // The folder is made first, and null is returned only when pdfxml is missing. Otherwise a
    // TLinkPos is returned even if no file was written, and it then holds no links.
    const QString target = htmlFile(n, QStringLiteral(".xml"));
    ForceFolderOf(target);
    if (m_tools.pdfxml.isEmpty())
        return nullptr;
    // Links of an earlier import under the same number must not be read back for this page.
    QFile::remove(target);
    if (!m_fileName.isEmpty()) {
        bool written = false;
        if (m_useDocumentRuns) {
            DocumentRun *links = nullptr;
            const auto lock = readyRun(RunKind::Links, links);
            if (const QByteArray *bytes = links->page(page))
                written = WriteWorkFile(target, *bytes);
        }
        if (!written) {
            // One pdfxml run for this page alone. Its result is not checked, since TLinkPos reads
            // whatever file the run left.
            const QString p = QString::number(page);
            QStringList arguments{QStringLiteral("-f"), p, QStringLiteral("-l"), p};
            const QByteArray input = passwordInput(arguments);
            arguments << QStringLiteral("-linkxml") << absolute(m_fileName) << target;
            run(OutsideTool::PdfXml, 1, m_tools.pdfxml, arguments, true, input);
        }
    }
    return std::make_unique<TLinkPos>(target);
}

void TQuickPDF::RemovePageExports(int n) const
{
    // Each export file of page n is removed, and a file that is already missing is skipped.
    for (const QString &suffix : PageExportSuffixes())
        QFile::remove(htmlFile(n, suffix));
}

void TQuickPDF::KeepPageOutline(int n, const std::map<int, int> &bookPages, std::vector<TOutlineEntry> &leftOut) const
{
    // The page's content file is mapped through documentOutlineLink, with each document page
    // turned into its book page's search page name, or an empty name for a page not in the book.
    MapPageOutlineFile(htmlFile(n, QStringLiteral("s.html")), documentOutlineLink(), searchPageOfBookPage(bookPages),
                       leftOut);
}

bool TQuickPDF::ExportOutline(const QString &target)
{
    ForceFolderOf(target);
    if (m_fileName.isEmpty() || m_tools.pdfxml.isEmpty())
        return false;
    QFile::remove(target);
    if (m_useDocumentRuns) {
        DocumentRun *outline = nullptr;
        const auto lock = readyRun(RunKind::Outline, outline);
        // A failed or empty run falls through to a pdfxml run of its own, whose limit is scaled by
        // the page count.
        if (const QByteArray *bytes = outline->page(0); bytes && WriteWorkFile(absolute(target), *bytes))
            return true;
    }
    QStringList arguments{absolute(m_fileName)};
    const QByteArray input = passwordInput(arguments);
    arguments << QStringLiteral("-outlinexml") << absolute(target);
    return run(OutsideTool::PdfXml, m_pageCount, m_tools.pdfxml, arguments, true, input).succeeded() &&
           QFileInfo::exists(target);
}

// ---------------------------------------------------------------------------------------------

void MakePageThumbnail(const QString &source, const QString &target, int pageWidth, int pageHeight, int size,
                       const PdfToolPaths &tools)
{
    // An empty box from StartPageThumbnail, or a missing renderer, ends here without a picture.
    const QSize box = StartPageThumbnail(source, target, pageWidth, pageHeight, size);
    if (box.isEmpty() || tools.swfrender.isEmpty())
        return;
    const bool pageSizeKnown = pageWidth > 0 && pageHeight > 0;
    // The renderer runs only on a movie the program's own reader takes, within the same limits.
    if (!ThumbnailMovieReadable(source))
        return;
    const QString png = absolute(withSuffix(target, QStringLiteral(".png")));
    QStringList arguments;
    // With a known page size the renderer draws straight at the box size. Otherwise it draws at
    // the movie's own size, and the picture is fitted into the box afterwards.
    if (pageSizeKnown)
        arguments << QStringLiteral("-X") << QString::number(box.width()) << QStringLiteral("-Y")
                  << QString::number(box.height());
    arguments << absolute(source) << QStringLiteral("-o") << png;
    RunOptions options;
    options.workingFolder = AppDir();
    ApplyToolLimit(options, OutsideTool::MovieRenderer);
    RunProcess(tools.swfrender, arguments, false, options);
    if (!QFileInfo::exists(png))
        return;
    if (!pageSizeKnown) {
        ResizeImageToFit(png, png, box.width(), box.height());
    }
    // For a target that is not a PNG, the intermediate PNG is written into the target's format and
    // then removed.
    if (LowerExtension(target) != QLatin1String(".png")) {
        ResizeImageToFit(png, target, 0, 0);
        QFile::remove(png);
    }
}
