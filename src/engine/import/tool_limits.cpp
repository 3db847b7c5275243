#include "engine/import/tool_limits.h"

#include <QThread>

#include <algorithm>

namespace {

constexpr qint64 MB = 1024 * 1024;
constexpr int Second = 1000;

} // namespace

// The bounds are the address space a tool may map, which is more than the memory it touches: a
// program linked with Qt maps some 80 MB before it reads anything, and every thread its own stack
// and allocation arena. Measured on a 249-page text document and a 44-page picture document (40 MB)
// that LibreOffice made, and on pages scanned at 600 dpi: the smallest address space each tool still
// succeeded with (prlimit --as lowered until it failed), and its longest run:
//   pdfinfo 19 MB; pdftotext and pdftohtml 25 MB and 1 s for all 249 pages; pdfxml 83 MB and 1 s
//   for the words of 249 pages; qorswf 101 MB and 0.6 s for one page; swfrender 200 MB and 0.2 s;
//   qorswf serving all pages on 8 cores 727 MB and 11 s for 249 pages; LibreOffice 370 MB for the
//   text document as .docx, 470 MB for the picture document (1.2 GB mapped when unbounded), 11 s.
// The bounds leave three to twenty times that, so that no real document comes near them, while a
// hostile one is stopped within seconds and all tools together stay within a few gigabytes.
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
        // One thread per core, each rendering a page of its own.
        const qint64 threads = std::max(1, QThread::idealThreadCount());
        return {512 * MB + threads * 192 * MB, 120 * Second, 0};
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
