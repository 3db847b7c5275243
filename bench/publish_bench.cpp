// Publishing a book made by our own import of a 300-page PDF (movie pages with their pictures) as
// an HTML folder with the mobile version, against what a user would do to get the same files by
// hand: "cp -r" of the work folder plus the same pictures (thumbnail, the two mobile pictures per
// page, and the page at each zoom level's size as one JPEG, not cut into tiles) made from the PDF
// with pdftoppm, the fastest common tool for it, one process per size, in the same run. The counter
// "vs_baseline" is our time divided by the baseline's; "published_MB" is the size of the published
// folder, "zoom_MB" the part of it that the zoom tiles take. TOVEX_BENCH_PAGES sets another page
// count. range(0) is the book's largest zoom: 5 (the default) makes zoom tiles, 1 makes none (the
// published folder as it was before zoom tiles).
#include "engine/publish/publish_thread.h"
#include "engine/publish/zoom_pictures.h"
#include "imported_book.h"
#include "common/folders.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

int pageCount()
{
    const char *value = std::getenv("TOVEX_BENCH_PAGES");
    const int pages = value ? std::atoi(value) : 0;
    return pages > 0 ? pages : 300;
}

// A work folder as our import leaves it for a PDF with text and links on every page.
class WorkFolder
{
public:
    WorkFolder()
    {
        SetTempDir(m_dir.filePath(QStringLiteral("tmp")));
        m_document = m_dir.filePath(QStringLiteral("book.pdf"));
        MakeBenchPdf(m_document, pageCount());
        ImportBenchPdf(m_project, m_book, m_document, pageCount());
    }

    QString scratch(const QString &name) const { return m_dir.filePath(QStringLiteral("out/") + name); }

    QTemporaryDir m_dir;
    QString m_document;
    TMBook m_book;
    TFBProject m_project;
};

WorkFolder &workFolder()
{
    static WorkFolder folder;
    return folder;
}

void run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
}

// cp -r of the work folder, then the thumbnails and the two mobile pictures of every page with pdftoppm.
double baseline(const WorkFolder &work, const QString &target)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QElapsedTimer timer;
    timer.start();
    run(QStringLiteral("cp"), {QStringLiteral("-r"), GetWorkRoot(true), target});
    const int thumbWidth = static_cast<int>(std::nearbyint(work.m_book.pagewidth * work.m_book.thumbscale));
    const int thumbHeight = static_cast<int>(std::nearbyint(work.m_book.pageheight * work.m_book.thumbscale));
    run(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-scale-to-x"), QString::number(thumbWidth),
                   QStringLiteral("-scale-to-y"), QString::number(thumbHeight), work.m_document, target + QStringLiteral("/t")});
    QList<int> sides{800, 1600};
    for (int side = ZoomLargestSide(work.m_book.zoommaxscale); side > 1600; side /= 2)
        sides << side;
    for (const int side : sides)
        run(pdftoppm, {QStringLiteral("-jpeg"), QStringLiteral("-scale-to"), QString::number(side), work.m_document,
                       target + QStringLiteral("/m%1").arg(side)});
    return timer.nsecsElapsed() / 1e9;
}

// The size of the files under folder, in megabytes.
double folderMegabytes(const QString &folder)
{
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return double(bytes) / (1024.0 * 1024.0);
}

void BM_PublishHtmlVsCopyAndThumbnails(benchmark::State &state)
{
    WorkFolder &work = workFolder();
    work.m_book.zoommaxscale = double(state.range(0));
    TPublishOptions options;
    options.openOutput = false;
    double oursTotal = 0, theirsTotal = 0, publishedSize = 0, zoomSize = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeleteFolder(work.scratch(QString()));
        QDir().mkpath(work.scratch(QStringLiteral("theirs")));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        TPublishThread job(WindowHandle(), work.m_project, work.m_book, work.scratch(QString()), QStringLiteral("Book"), options);
        job.Publish();
        oursTotal += timer.nsecsElapsed() / 1e9;
        if (!job.ErrorText().isEmpty())
            state.SkipWithError(job.ErrorText().toUtf8().constData());
        state.PauseTiming();
        publishedSize = folderMegabytes(work.scratch(QStringLiteral("Book")));
        zoomSize = folderMegabytes(work.scratch(QStringLiteral("Book/files/res/zoom")));
        theirsTotal += baseline(work, work.scratch(QStringLiteral("theirs/copy")));
        state.ResumeTiming();
    }
    state.counters["s"] = oursTotal / double(state.iterations());
    state.counters["baseline_s"] = theirsTotal / double(state.iterations());
    state.counters["vs_baseline"] = oursTotal / theirsTotal;
    state.counters["pages"] = pageCount();
    state.counters["published_MB"] = publishedSize;
    state.counters["zoom_MB"] = zoomSize;
}
BENCHMARK(BM_PublishHtmlVsCopyAndThumbnails)->ArgName("zoom")->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
