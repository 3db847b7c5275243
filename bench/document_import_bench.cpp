// Importing a 100-page PDF into an empty book, against the outside tools alone running the same
// steps for the same pages one after the other, measured in the same run.
#include "engine/import/document_import.h"

#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/recording_receiver.h"
#include "common/paths.h"
#include "storage/toc_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int PageCount = 100;

QString makeDocument(const QTemporaryDir &folder)
{
    PdfMaker pdf;
    for (int p = 1; p <= PageCount; ++p) {
        PdfPage page;
        for (int line = 1; line <= 36; ++line)
            page.lines << "Page " + QByteArray::number(p) + ", line " + QByteArray::number(line) +
                              ": the quick brown fox jumps over the lazy dog 0123456789";
        page.links = {{72, 72, 300, 96, "https://example.com/", 0}};
        pdf.pages << page;
    }
    pdf.outline = {{"First", 1, {}}, {"Middle", PageCount / 2, {}}};
    const QString path = folder.filePath(QStringLiteral("book.pdf"));
    pdf.save(path);
    return path;
}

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
    RecordingReceiver progress;
    RecordingReceiver mainWindow;
    QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
    CreateTocXml(GetTocFile(true));
    QElapsedTimer clock;
    clock.start();
    TImportFileThread worker(mainWindow.handle(), progress.handle(), &project, &book, document, QStringLiteral("{B}"));
    progress.waitForMessage(CM_PUBLISH_FINISH, 60000);
    if (!worker.OpenSource())
        throw TovexError(QStringLiteral("cannot open the document"));
    worker.BuildPageList(QString());
    worker.Release();
    worker.WaitForEnd();
    const double seconds = clock.nsecsElapsed() / 1e9;
    FreeTocXml();
    if (book.Chapters.Count() == 0 || book.Chapters[0]->Pages.Count() != PageCount)
        throw TovexError(QStringLiteral("the import left pages out"));
    return seconds;
}

void BM_DocumentImportAgainstToolsAlone(benchmark::State &state)
{
    QTemporaryDir folder;
    SetTempDir(folder.filePath(QStringLiteral("temp")));
    const QString document = makeDocument(folder);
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
