// Opening, previewing and publishing projects as large as the program reads: each shape is a book
// at one of the limits a project file may reach (pages, page elements, links, bookmarks, table of
// contents entries), or one whose contents are as large as the program takes (a document whose
// pages share one content stream of tens of thousands of words, a page's word file or text far
// past any real page's, long titles), saved as a project file, then opened by the main window (its
// open command's path: the opener under the progress dialog, the page strip filling), shown in its
// preview (the preview build and the viewer in the window's web view, until the viewer has read
// the pages' texts) and published as HTML with the mobile version by the program's publishing job,
// each in a process of its own so that its peak memory is its own. The reference, in the same run,
// is what any program must do at least with the same file: unzip it (Info-ZIP's unzip) and parse
// its book.xml (xmllint --noout --huge, libxml2's checker), also in a process of its own.
//
// Counters: "open_s" / "open_MB", "preview_s" / "preview_MB" and "publish_s" / "publish_MB" are the
// time and the peak resident memory of opening the file in the window, of opening and previewing
// it and of opening and publishing it; "preview_children_MB" and "publish_children_MB" the largest
// peak of one of the processes the step started (the web engine's processes, the page tools), and
// "preview_children_sum_MB" the most all of them held at one time (sampled every 50 ms); "frozen_ms" the
// longest time the window's event loop did not run while it opened the file (measured by a timer
// of 10 ms), "publish_ui_ms" the longest step of the publishing job on the user-interface thread
// (its copy of the book, made and freed there); "reference_s" / "reference_MB" those of unzip
// plus xmllint, "open_vs_reference" the ratio of the opening times; "file_MB" the project file's
// size, "properties_MB" the published properties.xml's.
#include "app/flash/movie_scheme.h"
#include "app/flash/shockwave_flash.h"
#include "app/main/main_form.h"
#include "app/main/project_session.h"
#include "app/main/startup.h"
#include "app/strip/book_viewer.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/folders.h"
#include "common/paths.h"
#include "engine/import/page_words.h"
#include "engine/import/pdf_tools.h"
#include "engine/publish/preview_build.h"
#include "engine/publish/publish_thread.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"
#include "storage/default_project.h"
#include "storage/project_file.h"
#include "storage/toc_file.h"

#include "gui_waits.h"
#include "imported_book.h"
#include "process_tree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

const char *const ShapeVariable = "TOVEX_LIMITS_SHAPE";

// Answers every box with its default, keeping its text.
class NoQuestions : public UserDialogs
{
public:
    int messageBox(QWidget *, QMessageBox::Icon, const QString &, const QString &text, QMessageBox::StandardButtons,
                   QMessageBox::StandardButton defaultButton) override
    {
        messages << text;
        return defaultButton;
    }
    QStringList messages;
};

enum class Shape {
    Pages,
    ElementsOnePage,
    ElementsAllPages,
    LinkedElements,
    Links,
    Bookmarks,
    Toc,
    SharedStreamPdf,
    WordsFile,
    PageText,
    LongTitles,
    LongBookTitle
};

struct ShapeInfo
{
    Shape shape;
    const char *name;
};
const ShapeInfo Shapes[] = {{Shape::Pages, "pages"},
                            {Shape::ElementsOnePage, "elements_one_page"},
                            {Shape::ElementsAllPages, "elements_all_pages"},
                            {Shape::LinkedElements, "linked_elements"},
                            {Shape::Links, "links"},
                            {Shape::Bookmarks, "bookmarks"},
                            {Shape::Toc, "toc"},
                            {Shape::SharedStreamPdf, "shared_stream_pdf"},
                            {Shape::WordsFile, "words_file"},
                            {Shape::PageText, "page_text"},
                            {Shape::LongTitles, "long_titles"},
                            {Shape::LongBookTitle, "long_book_title"}};

std::unique_ptr<TMTxt> textElement(int page, int index)
{
    auto text = std::make_unique<TMTxt>(nullptr);
    text->left = 20 + index % 40 * 10;
    text->top = 20 + index / 40 % 60 * 10;
    text->width = 300;
    text->height = 40;
    text->content = QStringLiteral("<p>Text %1 of page %2, as the page editor sets it.</p>").arg(index).arg(page + 1);
    return text;
}

// A PDF of pageCount pages that all draw one compressed content stream of words tiny words (the
// letter "a" at one point, set two points apart): a file of some 30 KB whose pages each hold as many
// words as the stream.
void makeSharedStreamPdf(const QString &path, int pageCount, int words)
{
    QByteArray content = "BT /F1 1 Tf 36 740 Td\n";
    const int perLine = 250;
    for (int w = 0; w < words; w += perLine)
        content += QByteArray("(a) Tj 2 0 Td ").repeated(std::min(perLine, words - w)) + "-500 -1.2 Td\n";
    content += "ET\n";
    // qCompress puts the length before the zlib stream.
    const QByteArray stream = qCompress(content, 9).mid(4);
    QList<QByteArray> objects;
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int p = 0; p < pageCount; ++p)
        kids += QByteArray::number(5 + p) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects << "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream +
                   "\nendstream";
    for (int p = 0; p < pageCount; ++p)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents 4 0 R >>";
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        throw std::runtime_error("cannot write the PDF");
}

// Writes head, piece repeated up to about size bytes and tail to path, a block at a time.
void writeRepeated(const QString &path, const QByteArray &head, const QByteArray &piece, qint64 size,
                   const QByteArray &tail = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    const QByteArray block =
        piece.isEmpty() ? QByteArray()
                        : piece.repeated(std::max<qsizetype>(1, std::min<qint64>(1 << 20, size) / piece.size()));
    while (!block.isEmpty() && file.size() + tail.size() < size)
        if (file.write(block) != block.size())
            throw std::runtime_error("cannot write " + path.toStdString());
    if (file.write(tail) != tail.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// A page of a picture (with no file: only its place counts) and a search text of its own.
TMPage *addTextPage(TMPages &pages)
{
    TMPage *page = pages.Add();
    auto picture = std::make_unique<TMImg>(nullptr);
    picture->width = 595;
    picture->height = 842;
    page->elem.Add(std::move(picture));
    page->searchtxt = GetPagesDir(true) + QStringLiteral("page_%1.txt").arg(pages.Count());
    QDir().mkpath(GetPagesDir(true));
    QFile text(page->searchtxt);
    if (!text.open(QIODevice::WriteOnly) || text.write("A page of a catalogue.\r\n") < 0)
        throw std::runtime_error("cannot write a page text");
    return page;
}

// A title of about length characters, as a real one reads.
QString longTitle(qsizetype length, qsizetype number)
{
    QString title = QStringLiteral("%1: ").arg(number);
    const QString words = QStringLiteral("the section on pumps, valves and fittings for small works ");
    while (title.size() < length)
        title += words;
    title.truncate(length);
    return title;
}

// A book and table of contents of the shape at its limit, as a real one at that size would be.
void fillShape(Shape shape, TMBook &book, const QString &tocFile, const QString &folder)
{
    TMPages &pages = *book.Pages();
    const auto addPages = [&](qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            pages.Add();
    };
    switch (shape) {
    case Shape::Pages:
        addPages(MaxBookPages);
        break;
    case Shape::ElementsOnePage: {
        addPages(1);
        for (qsizetype e = 0; e < MaxBookPageParts; ++e)
            pages[0]->elem.Add(textElement(0, int(e)));
        break;
    }
    case Shape::ElementsAllPages: {
        addPages(MaxBookPages);
        for (qsizetype e = 0; e < MaxBookPageParts; ++e) {
            const int page = int(e % MaxBookPages);
            pages[page]->elem.Add(textElement(page, int(e / MaxBookPages)));
        }
        break;
    }
    case Shape::LinkedElements: {
        // Every element a web link: the largest description of the mobile version.
        addPages(MaxBookPages);
        for (qsizetype e = 0; e < MaxBookPageParts; ++e) {
            const int page = int(e % MaxBookPages);
            std::unique_ptr<TMTxt> text = textElement(page, int(e / MaxBookPages));
            text->linktype = QStringLiteral("url");
            text->url = QStringLiteral("https://example.com/catalogue/item/%1").arg(e);
            pages[page]->elem.Add(std::move(text));
        }
        break;
    }
    case Shape::Links: {
        addPages(MaxBookPages);
        // Each link with one address: two parts.
        for (qsizetype l = 0; l < MaxBookPageParts / 2; ++l) {
            TMLink *link = pages[int(l % MaxBookPages)]->links.Add();
            link->x = 72;
            link->y = 72 + int(l / MaxBookPages) * 20;
            link->width = 300;
            link->height = 18;
            link->urls.Add()->src = QStringLiteral("https://example.com/catalogue/item/%1").arg(l);
        }
        break;
    }
    case Shape::Bookmarks:
        addPages(MaxBookBookmarks);
        for (qsizetype b = 0; b < MaxBookBookmarks; ++b) {
            TMBookmark *bookmark = book.bookmarks.Add();
            bookmark->title = QStringLiteral("Bookmark %1 of the catalogue").arg(b + 1);
            bookmark->page = int(b + 1);
        }
        break;
    case Shape::Toc: {
        addPages(MaxTocEntries);
        // Entries nested as deep as the mobile version carries them, the rest side by side:
        // the deepest indentation the published files can have.
        QByteArray toc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>\n";
        QByteArray closing;
        for (qsizetype t = 0; t < MaxTocEntries; ++t) {
            toc += "<item page=\"" + QByteArray::number(t + 1) + "\" value=\"Chapter " + QByteArray::number(t + 1) +
                   ": a title as long as a real catalogue's section titles are\"";
            if (t < 63) {
                toc += ">\n";
                closing += "</item>\n";
            } else {
                toc += "/>\n";
            }
        }
        toc += closing + "</toc>\n";
        QFile file(tocFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(toc) != toc.size())
            throw std::runtime_error("cannot write the table of contents");
        break;
    }
    case Shape::SharedStreamPdf: {
        // 200 pages of 60,000 words each, with the text and the word file the import keeps of each
        // (as pdftotext and the word step write them: a line of "a" for each line of words, a word
        // element for each word). They are written here: reading the document's pages with the
        // tools outlasts their time bounds on a busy machine. The page pictures, which do not grow
        // with the words, are left out.
        makeSharedStreamPdf(folder + QStringLiteral("/shared.pdf"), 200, 60000);
        QByteArray words = "<page number=\"1\" width=\"612.00\" height=\"792.00\">\n";
        for (int w = 0; w < 60000; ++w) {
            const double left = 36 + w % 250 * 2, top = 51.3 + w / 250 * 1.2;
            words += "  <word left=\"" + QByteArray::number(left, 'f', 2) + "\" top=\"" +
                     QByteArray::number(top, 'f', 2) + "\" right=\"" + QByteArray::number(left + 0.56, 'f', 2) +
                     "\" bottom=\"" + QByteArray::number(top + 1, 'f', 2) + "\">a</word>\n";
        }
        words += "</page>\n";
        for (int p = 1; p <= 200; ++p) {
            const TMPage *page = addTextPage(pages);
            writeRepeated(page->searchtxt, {}, QByteArray("a ").repeated(249) + "a\n", 240 * 500, "\f");
            writeRepeated(PageWordsFile(page->searchtxt), words, {}, 0);
        }
        break;
    }
    case Shape::WordsFile: {
        // A page whose word file holds 250 MB of words beside four usual pages.
        for (int p = 0; p < 5; ++p)
            addTextPage(pages);
        writeRepeated(PageWordsFile(pages[2]->searchtxt), "<page number=\"3\" width=\"612\" height=\"792\">\n",
                      "  <word left=\"10.00\" top=\"20.00\" right=\"30.00\" bottom=\"40.00\">word</word>\n",
                      qint64(250) << 20, "</page>\n");
        break;
    }
    case Shape::PageText:
        // A page whose text file holds 1 GiB beside four usual pages.
        for (int p = 0; p < 5; ++p)
            addTextPage(pages);
        writeRepeated(pages[2]->searchtxt, {}, "some words of a page text\r\n", qint64(1) << 30);
        break;
    case Shape::LongTitles: {
        // Bookmarks and contents entries at their limits with titles of 5 to 25 KB, beside
        // elements at theirs.
        addPages(MaxBookPages);
        for (qsizetype e = 0; e < MaxBookPageParts; ++e) {
            const int page = int(e % MaxBookPages);
            pages[page]->elem.Add(textElement(page, int(e / MaxBookPages)));
        }
        for (qsizetype b = 0; b < MaxBookBookmarks - 1; ++b) {
            TMBookmark *bookmark = book.bookmarks.Add();
            bookmark->title = longTitle(5000 + b * 7919 % 20000, b + 1);
            bookmark->page = int(b + 1);
        }
        QFile file(tocFile);
        if (!file.open(QIODevice::WriteOnly) || file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>\n") < 0)
            throw std::runtime_error("cannot write the table of contents");
        for (qsizetype t = 0; t < MaxTocEntries - 1; ++t)
            file.write("<item page=\"" + QByteArray::number(t + 1) + "\" value=\"" +
                       longTitle(5000 + t * 7919 % 20000, t + 1).toUtf8() + "\"/>\n");
        if (file.write("</toc>\n") < 0)
            throw std::runtime_error("cannot write the table of contents");
        break;
    }
    case Shape::LongBookTitle:
        addPages(4);
        book.title = longTitle(qsizetype(250) << 20, 1);
        break;
    }
}

// The peak resident memory of this process since it started its program: the kernel's high-water
// mark of the process's own memory (getrusage would also count the memory of the benchmark that
// forked it).
double peakMegabytes()
{
    const double peak = ProcessStatusMegabytes(QStringLiteral("self"), "VmHWM:");
    if (peak <= 0)
        throw std::runtime_error("no VmHWM in /proc/self/status");
    return peak;
}

// Watches the processes this one started, and theirs (the web engine's zygote starts its renderers),
// every 50 ms while it lives: the largest peak of one of them and the most all held at one time.
// Those that ended and were waited for count through getrusage's figure for children.
class ChildMemory
{
public:
    ChildMemory()
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~ChildMemory() { stop(); }
    void stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            sample();
        }
    }
    double largestMegabytes() const
    {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return std::max(m_largest, usage.ru_maxrss / 1024.0);
    }
    double sumMegabytes() const { return m_sum; }

private:
    void sample()
    {
        double sum = 0;
        for (const int pid : DescendantProcesses()) {
            m_largest = std::max(m_largest, ProcessStatusMegabytes(QString::number(pid), "VmHWM:"));
            sum += ProcessStatusMegabytes(QString::number(pid), "VmRSS:");
        }
        m_sum = std::max(m_sum, sum);
    }
    std::thread m_thread;
    std::atomic_bool m_stop = false;
    double m_largest = 0;
    double m_sum = 0;
};

// Runs a program under /usr/bin/time and returns its peak resident memory in megabytes.
double runMeasured(const QString &program, const QStringList &arguments, const QString &folder)
{
    const QString report = folder + QStringLiteral("/time.txt");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), report,
                              QStandardPaths::findExecutable(program)} +
                      arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no report of /usr/bin/time");
    return file.readAll().trimmed().toDouble() / 1024.0;
}

// The child's side: one step on the project file in the folder, its figures printed on stdout.
int runStep(const QString &step, const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("/tmp-") + step);
    SetTempDir(folder + QStringLiteral("/tmp-") + step);
    const QString projectFile = folder + QStringLiteral("/limit.tovex");
    QElapsedTimer timer;
    if (step == QLatin1String("reference")) {
        const QString unpacked = folder + QStringLiteral("/reference");
        timer.start();
        const double unzipMb = runMeasured(
            QStringLiteral("unzip"),
            {QStringLiteral("-q"), QStringLiteral("-o"), projectFile, QStringLiteral("-d"), unpacked}, folder);
        const double lintMb = runMeasured(
            QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--huge"), unpacked + QStringLiteral("/book.xml")}, folder);
        std::printf("seconds=%f peak_MB=%f\n", timer.nsecsElapsed() / 1e9, std::max(unzipMb, lintMb));
        std::fflush(stdout);
        return 0;
    }
    if (step == QLatin1String("open")) {
        // The longest gap between two ticks of a 10 ms timer is the longest the window froze.
        QElapsedTimer sinceTick;
        double frozenMs = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            frozenMs = std::max(frozenMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        NoQuestions dialogs;
        SetDialogs(&dialogs);
        auto form = std::make_unique<TMainForm>();
        form->ShowMainForm();
        QCoreApplication::processEvents();
        timer.start();
        sinceTick.start();
        ticker.start();
        if (!form->ProjectSession()->OpenProjectFile(projectFile))
            throw std::runtime_error("the window did not open the project: " +
                                     dialogs.messages.join(' ').toStdString());
        QCoreApplication::processEvents();
        frozenMs = std::max(frozenMs, sinceTick.nsecsElapsed() / 1e6);
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("seconds=%f peak_MB=%f ui_ms=%f properties_MB=0\n", seconds, peakMegabytes(), frozenMs);
        std::fflush(stdout);
        return 0;
    }
    if (step == QLatin1String("preview")) {
        ChildMemory children;
        NoQuestions dialogs;
        SetDialogs(&dialogs);
        auto form = std::make_unique<TMainForm>();
        form->ShowMainForm();
        timer.start();
        if (!form->ProjectSession()->OpenProjectFile(projectFile))
            throw std::runtime_error("the window did not open the project: " +
                                     dialogs.messages.join(' ').toStdString());
        form->Action(QStringLiteral("ActionPreview"))->trigger();
        if (!form->PreviewControl() || !form->PreviewControl()->view())
            throw std::runtime_error("no preview: " + dialogs.messages.join(' ').toStdString());
        // The viewer reads the pages' texts once the first view is painted; they are asked for
        // here so that the step does not hang on painting, and the step ends when they are read.
        QWebEnginePage *page = form->PreviewControl()->view()->page();
        const QString read =
            QStringLiteral("(() => { const v = window.tovexViewer; if (!v || !v.components) return false;"
                           " const t = v.components.textLayer; t.load(); return t.searchTexts !== null; })()");
        if (!waitUntil([&] { return evaluateScript(page, read, 600000).toBool(); }, 1800000))
            throw std::runtime_error("the viewer did not read the pages' texts");
        const double seconds = timer.nsecsElapsed() / 1e9;
        children.stop();
        std::printf("seconds=%f peak_MB=%f ui_ms=0 properties_MB=0 children_MB=%f children_sum_MB=%f\n", seconds,
                    peakMegabytes(), children.largestMegabytes(), children.sumMegabytes());
        std::fflush(stdout);
        return 0;
    }
    ChildMemory children;
    std::unique_ptr<TMBook> book;
    std::unique_ptr<TFBProject> project;
    CreateDefaultBook(book);
    CreateDefaultProject(project);
    timer.start();
    TProjectOpener(project.get(), book.get()).Open(projectFile);
    // Publishing takes the book and its files from the preview build, as the window runs it first.
    CreateWorkFolders();
    CopyPreviewRuntimeFiles();
    {
        const TTocXml toc(GetTocFile(true), true);
        TFlashMaker maker(*project, *book, &toc);
        maker.CopyRuntimeFiles();
        maker.BuildBook();
    }
    project->settings.genmobile = true;
    TPublishOptions options;
    options.openOutput = false;
    options.mobileVersion = true;
    const QString output = folder + QStringLiteral("/out");
    QDir().mkpath(output);
    QElapsedTimer ui;
    ui.start();
    auto job =
        std::make_unique<TPublishThread>(WindowHandle(), *project, *book, output, QStringLiteral("Book"), options);
    double uiMs = ui.nsecsElapsed() / 1e6;
    job->execute();
    if (!job->errorText().isEmpty())
        throw std::runtime_error(job->errorText().toStdString());
    ui.restart();
    job.reset();
    uiMs = std::max(uiMs, ui.nsecsElapsed() / 1e6);
    const double propertiesMb =
        QFileInfo(output + QStringLiteral("/Book/files/res/mobile/properties.xml")).size() / 1e6;
    children.stop();
    std::printf("seconds=%f peak_MB=%f ui_ms=%f properties_MB=%f children_MB=%f children_sum_MB=%f\n",
                timer.nsecsElapsed() / 1e9, peakMegabytes(), uiMs, propertiesMb, children.largestMegabytes(),
                children.sumMegabytes());
    std::fflush(stdout);
    return 0;
}

struct StepFigures
{
    double seconds = 0;
    double peakMb = 0;
    double uiMs = 0;
    double propertiesMb = 0;
    double childrenMb = 0;
    double childrenSumMb = 0;
};

StepFigures runChild(const QString &step, const QString &folder)
{
    QProcess child;
    QStringList environment = QProcess::systemEnvironment();
    environment << QStringLiteral("%1=%2:%3").arg(QLatin1String(ShapeVariable), step, folder)
                << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    child.setEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the " + step.toStdString() + " step failed (exit " +
                                 std::to_string(child.exitCode()) + ", " + child.errorString().toStdString() + ")");
    StepFigures figures;
    QString out;
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("seconds=")))
            out = line.trimmed();
    for (const QString &pair : out.split(QLatin1Char(' '))) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const double value = pair.section(QLatin1Char('='), 1).toDouble();
        if (name == QLatin1String("seconds"))
            figures.seconds = value;
        else if (name == QLatin1String("peak_MB"))
            figures.peakMb = value;
        else if (name == QLatin1String("ui_ms"))
            figures.uiMs = value;
        else if (name == QLatin1String("properties_MB"))
            figures.propertiesMb = value;
        else if (name == QLatin1String("children_MB"))
            figures.childrenMb = value;
        else if (name == QLatin1String("children_sum_MB"))
            figures.childrenSumMb = value;
    }
    return figures;
}

void BM_ProjectAtTheLimit(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    StepFigures open, preview, publish, reference;
    double fileMb = 0;
    try {
        SetTempDir(folder + QStringLiteral("/tmp-save"));
        QDir().mkpath(GetWorkRoot(true));
        QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
        std::unique_ptr<TMBook> book;
        std::unique_ptr<TFBProject> project;
        CreateDefaultBook(book);
        CreateDefaultProject(project);
        fillShape(shape, *book, GetTocFile(true), folder);
        TProjectSaver(project.get(), book.get()).Save(folder + QStringLiteral("/limit.tovex"), GetWorkRoot(true));
        fileMb = QFileInfo(folder + QStringLiteral("/limit.tovex")).size() / 1e6;
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        try {
            open = runChild(QStringLiteral("open"), folder);
            preview = runChild(QStringLiteral("preview"), folder);
            publish = runChild(QStringLiteral("publish"), folder);
            reference = runChild(QStringLiteral("reference"), folder);
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["file_MB"] = fileMb;
    state.counters["open_s"] = open.seconds;
    state.counters["open_MB"] = open.peakMb;
    state.counters["preview_s"] = preview.seconds;
    state.counters["preview_MB"] = preview.peakMb;
    state.counters["preview_children_MB"] = preview.childrenMb;
    state.counters["preview_children_sum_MB"] = preview.childrenSumMb;
    state.counters["publish_s"] = publish.seconds;
    state.counters["publish_MB"] = publish.peakMb;
    state.counters["publish_children_MB"] = publish.childrenMb;
    state.counters["frozen_ms"] = open.uiMs;
    state.counters["publish_ui_ms"] = publish.uiMs;
    state.counters["properties_MB"] = publish.propertiesMb;
    state.counters["reference_s"] = reference.seconds;
    state.counters["reference_MB"] = reference.peakMb;
    state.counters["open_vs_reference"] = open.seconds / reference.seconds;
}

// In a child the one benchmark is its step, which ends the process with the figures printed.
void BM_Step(benchmark::State &state)
{
    const QString text = QString::fromLocal8Bit(std::getenv(ShapeVariable));
    for (auto _ : state) {
        try {
            std::fflush(stdout);
            std::_Exit(runStep(text.section(QLatin1Char(':'), 0, 0), text.section(QLatin1Char(':'), 1)));
        } catch (const TovexError &error) {
            std::fprintf(stderr, "%s\n", qPrintable(error.message()));
            std::_Exit(1);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::_Exit(1);
        }
    }
}

const bool registered = [] {
    if (std::getenv(ShapeVariable)) {
        benchmark::RegisterBenchmark("step", BM_Step)->Iterations(1);
        return true;
    }
    for (const ShapeInfo &info : Shapes)
        benchmark::RegisterBenchmark((std::string("BM_ProjectAtTheLimit/") + info.name).c_str(), BM_ProjectAtTheLimit,
                                     info.shape)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    return true;
}();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InitMovieHostBeforeApplication();
    QApplication app(argc, argv);
    CreateUILanguage(UILanguageConfigFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
