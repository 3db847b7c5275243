// Opening and publishing projects as large as the program reads: each shape is a book at one of
// the limits a project file may reach (pages, page elements, links, bookmarks, table of contents
// entries), saved as a project file, then opened by the main window (its open command's path: the
// opener under the progress dialog, the page strip filling) and published as HTML with the mobile
// version by the program's publishing job, each in a process of its own so that its peak memory is
// its own. The reference, in the same run, is what any program must do at least with the same file:
// unzip it (Info-ZIP's unzip) and parse its book.xml (xmllint --noout --huge, libxml2's checker),
// also in a process of its own.
//
// Counters: "open_s" / "open_MB" and "publish_s" / "publish_MB" are the time and the peak resident
// memory of opening the file in the window and of opening and publishing it; "frozen_ms" the
// longest time the window's event loop did not run while it opened the file (measured by a timer
// of 10 ms), "publish_ui_ms" the longest step of the publishing job on the user-interface thread
// (its copy of the book, made and freed there); "reference_s" / "reference_MB" those of unzip
// plus xmllint, "open_vs_reference" the ratio of the opening times; "file_MB" the project file's
// size, "properties_MB" the published properties.xml's.
#include "app/flash/movie_scheme.h"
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
#include "common/xml_file.h"
#include "engine/publish/publish_thread.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "storage/default_project.h"
#include "storage/project_file.h"
#include "storage/toc_file.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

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

enum class Shape { Pages, ElementsOnePage, ElementsAllPages, LinkedElements, Links, Bookmarks, Toc, LongestTitles };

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
                            {Shape::LongestTitles, "longest_titles"}};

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

// A title as long as a caption may be (model/text_limits.h), a word's worth of text repeated.
QString longestTitle(qsizetype number)
{
    return (QStringLiteral("Title %1 ").arg(number) + QStringLiteral("of a catalogue section ").repeated(50))
        .left(MaxCaptionLength);
}

// A book and table of contents of the shape at its limit, as a real one at that size would be.
void fillShape(Shape shape, TMBook &book, const QString &tocFile)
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
    case Shape::LongestTitles: {
        // Every bookmark and contents entry with a title at its longest, beside as many elements as
        // a book may have.
        fillShape(Shape::ElementsAllPages, book, tocFile);
        for (qsizetype b = 0; b < MaxBookBookmarks; ++b) {
            TMBookmark *bookmark = book.bookmarks.Add();
            bookmark->title = longestTitle(b + 1);
            bookmark->page = int(b + 1);
        }
        pugi::xml_document toc;
        ResetXmlDocument(toc);
        pugi::xml_node root = toc.append_child("toc");
        for (qsizetype t = 0; t < MaxTocEntries; ++t) {
            pugi::xml_node item = root.append_child("item");
            item.append_attribute("page") = int(t + 1);
            item.append_attribute("value") = longestTitle(t + 1).toUtf8().constData();
        }
        SaveXmlDocument(toc, tocFile);
        break;
    }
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
    }
}

// The peak resident memory of this process since it started its program: the kernel's high-water
// mark of the process's own memory (getrusage would also count the memory of the benchmark that
// forked it).
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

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
    std::unique_ptr<TMBook> book;
    std::unique_ptr<TFBProject> project;
    CreateDefaultBook(book);
    CreateDefaultProject(project);
    timer.start();
    TProjectOpener(project.get(), book.get()).Open(projectFile);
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
    std::printf("seconds=%f peak_MB=%f ui_ms=%f properties_MB=%f\n", timer.nsecsElapsed() / 1e9, peakMegabytes(), uiMs,
                propertiesMb);
    std::fflush(stdout);
    return 0;
}

struct StepFigures
{
    double seconds = 0;
    double peakMb = 0;
    double uiMs = 0;
    double propertiesMb = 0;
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
    }
    return figures;
}

void BM_ProjectAtTheLimit(benchmark::State &state, Shape shape)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    StepFigures open, publish, reference;
    double fileMb = 0;
    try {
        SetTempDir(folder + QStringLiteral("/tmp-save"));
        QDir().mkpath(GetWorkRoot(true));
        QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
        std::unique_ptr<TMBook> book;
        std::unique_ptr<TFBProject> project;
        CreateDefaultBook(book);
        CreateDefaultProject(project);
        fillShape(shape, *book, GetTocFile(true));
        TProjectSaver(project.get(), book.get()).Save(folder + QStringLiteral("/limit.tovex"), GetWorkRoot(true));
        fileMb = QFileInfo(folder + QStringLiteral("/limit.tovex")).size() / 1e6;
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        try {
            open = runChild(QStringLiteral("open"), folder);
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
    state.counters["publish_s"] = publish.seconds;
    state.counters["publish_MB"] = publish.peakMb;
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
