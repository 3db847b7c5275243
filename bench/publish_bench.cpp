// Publishing a book made by our own import of a 300-page PDF (movie pages with their pictures) as
// an HTML folder with the mobile version, against what a user would do to get the same files by
// hand: "cp -r" of the work folder plus the same pictures (thumbnail, the two mobile pictures per
// page) made from the PDF with pdftoppm, the fastest common tool for it, one process per size, in
// the same run. The counter "vs_baseline" is our time divided by the baseline's. TOVEX_BENCH_PAGES
// sets another page count.
#include "engine/publish/publish_thread.h"
#include "engine/import/document_import.h"
#include "common/folders.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/recording_receiver.h"
#include "storage/toc_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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
        PdfMaker pdf;
        for (int p = 1; p <= pageCount(); ++p) {
            PdfPage page;
            for (int line = 1; line <= 36; ++line)
                page.lines << "Page " + QByteArray::number(p) + ", line " + QByteArray::number(line) +
                                  ": the quick brown fox jumps over the lazy dog 0123456789";
            page.links = {{72, 72, 300, 96, "https://example.com/", 0}};
            pdf.pages << page;
        }
        m_document = m_dir.filePath(QStringLiteral("book.pdf"));
        pdf.save(m_document);

        RecordingReceiver progress;
        RecordingReceiver mainWindow;
        QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
        CreateTocXml(GetTocFile(true));
        TImportFileThread worker(mainWindow.handle(), progress.handle(), &m_project, &m_book, m_document, QStringLiteral("{B}"));
        progress.waitForMessage(CM_PUBLISH_FINISH, 60000);
        if (!worker.OpenSource())
            throw std::runtime_error("cannot open the document");
        m_book.pagewidth = worker.PageWidth();
        m_book.pageheight = worker.PageHeight();
        worker.BuildPageList(QString());
        worker.Release();
        worker.WaitForEnd();
        FreeTocXml();
        if (m_book.Chapters.Count() == 0 || m_book.Chapters[0]->Pages.Count() != pageCount())
            throw std::runtime_error("the import left pages out");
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
    for (const int side : {800, 1600})
        run(pdftoppm, {QStringLiteral("-jpeg"), QStringLiteral("-scale-to"), QString::number(side), work.m_document,
                       target + QStringLiteral("/m%1").arg(side)});
    return timer.nsecsElapsed() / 1e9;
}

void BM_PublishHtmlVsCopyAndThumbnails(benchmark::State &state)
{
    WorkFolder &work = workFolder();
    TPublishOptions options;
    options.openOutput = false;
    double oursTotal = 0, theirsTotal = 0;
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
        theirsTotal += baseline(work, work.scratch(QStringLiteral("theirs/copy")));
        state.ResumeTiming();
    }
    state.counters["s"] = oursTotal / double(state.iterations());
    state.counters["baseline_s"] = theirsTotal / double(state.iterations());
    state.counters["vs_baseline"] = oursTotal / theirsTotal;
    state.counters["pages"] = pageCount();
}
BENCHMARK(BM_PublishHtmlVsCopyAndThumbnails)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
