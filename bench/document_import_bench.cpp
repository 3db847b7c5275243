// Importing a 100-page PDF into an empty book, against the outside tools alone running the same
// steps for the same pages one after the other, measured in the same run.
#include "imported_book.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PageCount = 100;

// The tools alone, page after page: what the import runs for each page.
double toolsAlone(TQuickPDF &pdf, const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    QDir().mkpath(folder);
    pdf.SetHtmlDir(folder + QStringLiteral("/html"));
    for (int page = 1; page <= PageCount; ++page) {
        const QString movie = folder + QStringLiteral("/book_%1.swf").arg(page);
        pdf.PageToSwf(movie, page, 0, true, 85);
        pdf.RenderSwfToPng(movie);
        pdf.ExportPageHtml(page, page);
        pdf.ExtractText(folder + QStringLiteral("/book_%1.txt").arg(page), page);
        pdf.ExportPageLinks(page, page);
    }
    pdf.ExportOutline(folder + QStringLiteral("/toc.xml"));
    return clock.nsecsElapsed() / 1e9;
}

double import(const QString &document)
{
    TFBProject project;
    TMBook book;
    QElapsedTimer clock;
    clock.start();
    ImportBenchPdf(project, book, document, PageCount);
    return clock.nsecsElapsed() / 1e9;
}

void BM_DocumentImportAgainstToolsAlone(benchmark::State &state)
{
    QTemporaryDir folder;
    SetTempDir(folder.filePath(QStringLiteral("temp")));
    const QString document = folder.filePath(QStringLiteral("book.pdf"));
    MakeBenchPdf(document, PageCount);
    TQuickPDF pdf;
    if (!pdf.SetFileName(document) || pdf.Tools().qorswf.isEmpty() || pdf.Tools().pdfxml.isEmpty()) {
        state.SkipWithError("the PDF tools are missing");
        return;
    }
    double ours = 0, tools = 0;
    for (auto _ : state) {
        const double seconds = import(document);
        ours += seconds;
        state.SetIterationTime(seconds);
        tools += toolsAlone(pdf, folder.filePath(QStringLiteral("alone")));
    }
    const double runs = double(state.iterations());
    state.counters["s_per_page"] = ours / runs / PageCount;
    state.counters["tools_s_per_page"] = tools / runs / PageCount;
    state.counters["ratio"] = ours / tools;
    SetTempDir(QString());
}
BENCHMARK(BM_DocumentImportAgainstToolsAlone)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
