// Importing a PDF the way a user does (TImportFileThread: page movies, their pictures, thumbnails,
// page text, page HTML, links and the outline), against poppler's pdftoppm rendering the same pages
// at the same size, in the same run.
//
// The reference: a user who only wants the pages as pictures would run "pdftoppm -jpeg" on the
// document, the fastest common tool for that; our movies hold a JPEG at quality 85 with 1600 pixels
// on the long side, so it writes "-jpeg -jpegopt quality=85 -scale-to 1600". It is timed twice: as
// one process (how a user runs it) and as eight page ranges at once (what the machine's cores give
// when a user splits the work by hand). Our import does more (movie, text, HTML, links, outline),
// so equal time means the extra work is free. The counters give each side's wall seconds, the
// cores it kept busy (processor time of the process and its children / wall time) and the peak
// resident memory of our process, of the largest tool process it started, and of the whole process
// tree during the import (ours and every tool running at that moment, sampled every 50 ms). range(0) is the page
// count; 400 pages is the size the import's memory goal is stated for.
//
// The import runs one page server for the document that renders the pages on all cores, and one
// run each of pdftotext, pdftohtml and our link tool over the pages. Per page it does more than twice
// the processor work of pdftoppm (a movie around the page's JPEG, and a PNG picture of the page), so the
// ratios depend on how many cores are free: "load" is the machine's one-minute load average when
// the run began (a load at or above the core count leaves neither side spare cores, and the
// ratios then show processor work rather than the time a user waits on a quiet machine).
#include "imported_book.h"
#include "process_tree.h"

#include "common/folders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int LongSidePixels = 1600;
constexpr int JpegQuality = 85;
constexpr int PdftoppmRanges = 8;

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

// Peak resident memory in megabytes of this process (who = RUSAGE_SELF) or of the largest ended
// child (RUSAGE_CHILDREN).
double peakMegabytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The resident memory in megabytes of this process and all processes started under it, summed.
double treeMegabytes()
{
    double total = ProcessStatusMegabytes(QStringLiteral("self"), "VmRSS:");
    for (const int pid : DescendantProcesses())
        total += ProcessStatusMegabytes(QString::number(pid), "VmRSS:");
    return total;
}

// Samples treeMegabytes every 50 ms while it lives; Peak() is the highest sum seen.
class TreeMemoryPeak
{
public:
    TreeMemoryPeak()
        : m_thread([this] {
              while (!m_stop.load()) {
                  const double now = treeMegabytes();
                  double seen = m_peak.load();
                  while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~TreeMemoryPeak()
    {
        m_stop = true;
        m_thread.join();
    }
    double Peak() const { return m_peak.load(); }

private:
    std::atomic<double> m_peak{0};
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
    double memoryPeak = 0; // the whole process tree's resident memory at its highest
};

// The import as the program runs it, into an empty book, every page.
Run import(const QString &document, int pageCount)
{
    TFBProject project;
    TMBook book;
    const TreeMemoryPeak memory;
    const double cpu = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    ImportBenchPdf(project, book, document, pageCount);
    return {clock.nsecsElapsed() / 1e9, processorSeconds() - cpu, memory.Peak()};
}

// pdftoppm over the whole document split into ranges page ranges, all started at once.
Run pdftoppm(const QString &program, const QString &document, const QString &folder, int pageCount, int ranges)
{
    DeleteFolder(folder);
    QDir().mkpath(folder);
    const double cpu = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    const int perRange = (pageCount + ranges - 1) / ranges;
    for (int first = 1; first <= pageCount; first += perRange) {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, {QStringLiteral("-jpeg"), QStringLiteral("-jpegopt"),
                                 QStringLiteral("quality=%1").arg(JpegQuality), QStringLiteral("-scale-to"),
                                 QString::number(LongSidePixels), QStringLiteral("-f"), QString::number(first),
                                 QStringLiteral("-l"), QString::number(std::min(pageCount, first + perRange - 1)),
                                 document, folder + QStringLiteral("/page")});
        processes.push_back(std::move(process));
    }
    for (const auto &process : processes)
        if (!process->waitForFinished(-1) || process->exitCode() != 0)
            throw TovexError(QStringLiteral("pdftoppm failed"));
    return {clock.nsecsElapsed() / 1e9, processorSeconds() - cpu};
}

void BM_PdfImportAgainstPdftoppm(benchmark::State &state)
{
    const int pageCount = int(state.range(0));
    QTemporaryDir folder;
    SetTempDir(folder.filePath(QStringLiteral("temp")));
    const QString document = folder.filePath(QStringLiteral("book.pdf"));
    MakeBenchPdf(document, pageCount);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (program.isEmpty() || PdfToolPaths::Find().qorswf.isEmpty() || PdfToolPaths::Find().pdfxml.isEmpty()) {
        state.SkipWithError("the PDF tools are missing");
        SetTempDir(QString());
        return;
    }
    const QString pictures = folder.filePath(QStringLiteral("ppm"));
    double load = 0;
    getloadavg(&load, 1);
    Run ours, serial, parallel;
    const auto add = [](Run &total, const Run &run) {
        total.seconds += run.seconds;
        total.cpuSeconds += run.cpuSeconds;
    };
    double toolPeak = 0;
    double treePeak = 0;
    for (auto _ : state) {
        const Run run = import(document, pageCount);
        state.SetIterationTime(run.seconds);
        add(ours, run);
        treePeak = std::max(treePeak, run.memoryPeak);
        // The largest child so far is one of the import's tools: pdftoppm has not run yet.
        toolPeak = peakMegabytes(RUSAGE_CHILDREN);
        add(serial, pdftoppm(program, document, pictures, pageCount, 1));
        add(parallel, pdftoppm(program, document, pictures, pageCount, PdftoppmRanges));
    }
    const double runs = double(state.iterations());
    state.counters["load"] = load;
    state.counters["pages"] = pageCount;
    state.counters["s"] = ours.seconds / runs;
    state.counters["cores"] = ours.cpuSeconds / ours.seconds;
    state.counters["pdftoppm_s"] = serial.seconds / runs;
    state.counters["pdftoppm_cores"] = serial.cpuSeconds / serial.seconds;
    state.counters["pdftoppm8_s"] = parallel.seconds / runs;
    state.counters["pdftoppm8_cores"] = parallel.cpuSeconds / parallel.seconds;
    state.counters["vs_pdftoppm"] = ours.seconds / serial.seconds;
    state.counters["vs_pdftoppm8"] = ours.seconds / parallel.seconds;
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_SELF);
    state.counters["tool_peak_MB"] = toolPeak;
    state.counters["import_tree_peak_MB"] = treePeak;
    SetTempDir(QString());
}
BENCHMARK(BM_PdfImportAgainstPdftoppm)
    ->ArgName("pages")
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
// The memory goal's document size; run it alone (--benchmark_filter=pages:400) for its own peak.
BENCHMARK(BM_PdfImportAgainstPdftoppm)
    ->ArgName("pages")
    ->Arg(400)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
