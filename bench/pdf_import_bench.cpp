// Converting every page of a 50-page PDF as the document import does (page movie, its picture,
// page text), against poppler's pdftoppm rendering the same pages at the same size.
#include "engine/import/pdf_tools.h"

#include "pdf_maker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PageCount = 50;
// The long side our page converter renders.
constexpr int LongSidePixels = 1600;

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

void BM_PdfPagesAgainstPdftoppm(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString document = makeDocument(folder);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    TQuickPDF pdf;
    if (!pdf.SetFileName(document) || pdf.Tools().qorswf.isEmpty() || pdftoppm.isEmpty()) {
        state.SkipWithError("the PDF tools are missing");
        return;
    }
    double ours = 0, poppler = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int page = 1; page <= PageCount; ++page) {
            const QString movie = folder.filePath(QStringLiteral("pages/book_%1.swf").arg(page));
            QDir().mkpath(folder.filePath(QStringLiteral("pages")));
            pdf.PageToSwf(movie, page, 0, true, 85);
            pdf.RenderSwfToPng(movie);
            pdf.ExtractText(folder.filePath(QStringLiteral("pages/book_%1.txt").arg(page)), page);
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        ours += seconds;
        state.SetIterationTime(seconds);

        clock.restart();
        QDir().mkpath(folder.filePath(QStringLiteral("ppm")));
        RunProcess(pdftoppm, {QStringLiteral("-scale-to"), QString::number(LongSidePixels), document,
                              folder.filePath(QStringLiteral("ppm/page"))}, false);
        poppler += clock.nsecsElapsed() / 1e9;
    }
    const double runs = double(state.iterations());
    state.counters["s_per_page"] = ours / runs / PageCount;
    state.counters["pdftoppm_s_per_page"] = poppler / runs / PageCount;
    state.counters["ratio"] = ours / poppler;
}
BENCHMARK(BM_PdfPagesAgainstPdftoppm)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace
