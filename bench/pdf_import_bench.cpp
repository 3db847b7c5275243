// Converting every page of a 50-page PDF as the document import does (page movie, its picture,
// page text), against poppler's pdftoppm rendering the same pages at the same size.
#include "engine/import/pdf_tools.h"

#include "pdf_maker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int PageCount = 50;
// The long side our page converter renders, and the JPEG quality of the import.
constexpr int LongSidePixels = 1600;
constexpr int JpegQuality = 85;

// Processor time (user and system) of this process and of its ended children.
double processorSeconds()
{
    const auto seconds = [](const rusage &usage) {
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self) + seconds(children);
}

QString makeDocument(const QTemporaryDir &folder)
{
    PdfMaker pdf;
    for (int p = 1; p <= PageCount; ++p) {
        PdfPage page;
        for (int line = 1; line <= 36; ++line)
            page.lines << QByteArray("Page %1, line %2: the quick brown fox jumps over the lazy dog 0123456789")
                              .replace("%1", QByteArray::number(p))
                              .replace("%2", QByteArray::number(line));
        page.links = {{72, 72, 300, 96, "https://example.com/", 0}};
        pdf.pages << page;
    }
    const QString path = folder.filePath(QStringLiteral("book.pdf"));
    pdf.save(path);
    return path;
}

// Converts every page as the import does into folder; the seconds it took, not counting the opening
// of the document. The page server has ended (and its processor time is counted) on return.
double convertPages(const QString &document, const QString &folder, bool pageServer)
{
    TQuickPDF pdf;
    pdf.SetPageServer(pageServer);
    if (!pdf.SetFileName(document))
        return 0;
    QElapsedTimer clock;
    clock.start();
    for (int page = 1; page <= PageCount; ++page) {
        const QString movie = folder + QStringLiteral("/book_%1.swf").arg(page);
        pdf.PageToSwf(movie, page, 0, true, JpegQuality);
        pdf.RenderSwfToPng(movie);
        pdf.ExtractText(folder + QStringLiteral("/book_%1.txt").arg(page), page);
    }
    return clock.nsecsElapsed() / 1e9;
}

// Converts every page as the import does, with a fresh wrapper (so the page server's start and the
// document's text extraction are timed), then pdftoppm renders the same pages at the same size
// into the same kind of picture: our movies hold a JPEG at quality 85 with 1600 pixels on the long
// side, so pdftoppm writes "-jpeg -jpegopt quality=85 -scale-to 1600". Opening the document
// (pdfinfo) is not timed for either. pdftoppm renders on one core; the page server renders the
// next page on another core while the current one's JPEG and PNG are encoded (up to three threads),
// which is how the import runs too: the cpu counters give the processor time each side used, so
// the gain is not mistaken for less work. range(0) = 1 uses the page server, 0 one converter run
// per page.
void BM_PdfPagesAgainstPdftoppm(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString document = makeDocument(folder);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pages = folder.filePath(QStringLiteral("pages"));
    const QString pictures = folder.filePath(QStringLiteral("ppm"));
    QDir().mkpath(pages);
    QDir().mkpath(pictures);
    if (pdftoppm.isEmpty() || TQuickPDF().Tools().qorswf.isEmpty()) {
        state.SkipWithError("the PDF tools are missing");
        return;
    }
    double ours = 0, poppler = 0, oursCpu = 0, popplerCpu = 0;
    for (auto _ : state) {
        double cpu = processorSeconds();
        const double seconds = convertPages(document, pages, state.range(0) != 0);
        ours += seconds;
        state.SetIterationTime(seconds);
        oursCpu += processorSeconds() - cpu;

        cpu = processorSeconds();
        QElapsedTimer clock;
        clock.start();
        RunProcess(pdftoppm, {QStringLiteral("-jpeg"), QStringLiteral("-jpegopt"),
                              QStringLiteral("quality=%1").arg(JpegQuality), QStringLiteral("-scale-to"),
                              QString::number(LongSidePixels), document, pictures + QStringLiteral("/page")},
                   false);
        poppler += clock.nsecsElapsed() / 1e9;
        popplerCpu += processorSeconds() - cpu;
    }
    const double runs = double(state.iterations());
    state.counters["s_per_page"] = ours / runs / PageCount;
    state.counters["pdftoppm_s_per_page"] = poppler / runs / PageCount;
    state.counters["ratio"] = ours / poppler;
    state.counters["cpu_s_per_page"] = oursCpu / runs / PageCount;
    state.counters["pdftoppm_cpu_s_per_page"] = popplerCpu / runs / PageCount;
}
BENCHMARK(BM_PdfPagesAgainstPdftoppm)->ArgName("server")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
