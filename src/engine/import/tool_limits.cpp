#include "engine/import/tool_limits.h"

#include <QThread>

#include <algorithm>

namespace {

constexpr qint64 MB = 1024 * 1024;
constexpr int Second = 1000;

} // namespace

// The bounds are the address space a tool may map, which is more than the memory it touches: a
// program linked with Qt maps some 80 MB before it reads anything, and every thread its stack. Our
// own tools allocate from one arena for all their threads (M_ARENA_MAX): the C library would
// otherwise reserve 64 MB of address space for each thread, one per core, and a page server on 8
// cores mapped 1.3 GB to touch 150 MB. Measured with each tool pinned to 1, 2 and 8 cores
// (taskset), on a 550-page text document and a 24-page picture document (17 MB) that LibreOffice
// printed, and on 4 pages scanned at 600 dpi (128 MB): the peak address space, and the peak resident
// memory beside it.
//   pdfinfo 17 MB; pdftotext 20 MB and pdftohtml 20 MB (12 MB resident), 10 s for all 550 pages;
//   pdfxml 81 MB (24 MB), 18 s for the words of 550 pages; qorswf 96 MB (39 MB) and 6 s for one
//   page; swfrender 87, 95 and 144 MB on 1, 2 and 8 cores (22 MB); pdfsubset 126 MB (109 MB) for
//   the odd pages of the scans; qorswf serving all pages 119, 159 and 361 MB on 1, 2 and 8 cores
//   (46, 70 and 176 MB resident; 35 s for the 550 pages on one core); LibreOffice 492 MB (213 MB)
//   for the text document as .docx and 875 MB (492 MB) for the picture document, 145 s on a machine
//   busy many times over. Only swfrender and the page server grew with the cores.
// The bounds leave at least five times that (LibreOffice more than four), so that no real document
// comes near them, while a hostile one is stopped within seconds and all tools together stay within
// a few gigabytes.
static ToolLimit measuredToolLimit(OutsideTool tool)
{
    switch (tool) {
    case OutsideTool::PdfInfo:
        return {256 * MB, 60 * Second, 0};
    case OutsideTool::TextTool:
        return {512 * MB, 60 * Second, 1 * Second};
    case OutsideTool::PdfXml:
        return {768 * MB, 60 * Second, 1 * Second};
    case OutsideTool::PageConverter:
        return {1024 * MB, 120 * Second, 0};
    case OutsideTool::PageServer: {
        // One thread per core this program may use (as the server counts them), each rendering a
        // page of its own: what the one-page converter may take, and beside it each thread's stack
        // and its page's pictures.
        const qint64 threads = std::max(1, QThread::idealThreadCount());
        return {1024 * MB + threads * 128 * MB, 120 * Second, 0};
    }
    case OutsideTool::MovieRenderer:
        return {1024 * MB, 60 * Second, 0};
    case OutsideTool::Office:
        return {4096 * MB, 180 * Second, 0};
    case OutsideTool::PageSubset:
        // 2,352 pages that share their resources took 45 MB and 7.5 s (about 4 ms a page, reading
        // what each page's content uses), a merge of 18,816 pages 220 MB and 8 s, a page picture
        // stored as 192 MB of samples 380 MB and 29 s.
        return {1024 * MB, 120 * Second, 50};
    }
    return {};
}

bool OwnToolsTakeAMemoryBound()
{
#ifdef TOVEX_SANITIZE
    return false;
#else
    return true;
#endif
}

ToolLimit OutsideToolLimit(OutsideTool tool)
{
    ToolLimit limit = measuredToolLimit(tool);
    const bool own = tool != OutsideTool::PdfInfo && tool != OutsideTool::TextTool && tool != OutsideTool::Office;
    if (own && !OwnToolsTakeAMemoryBound())
        limit.memoryBytes = 0;
    return limit;
}

void ApplyToolLimit(RunOptions &options, OutsideTool tool, int pages)
{
    const ToolLimit limit = OutsideToolLimit(tool);
    options.memoryLimitBytes = limit.memoryBytes;
    options.timeLimitMs = limit.timeLimitMs + limit.timePerPageMs * std::max(0, pages - 1);
}
