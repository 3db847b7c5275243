// How much memory and time each outside program that the import and publishing start may take. A hostile
// document (a content stream that inflates to millions of operators, say) would otherwise drive a
// tool to take the machine's memory or to run for ever; a real one stays far inside these bounds.
#pragma once

#include "platform/process.h"

#include <QtGlobal>

enum class OutsideTool {
    PdfInfo,       // poppler's pdfinfo
    TextTool,      // poppler's pdftotext and pdftohtml
    PdfXml,        // our pdfxml: links, outline, words, and the text tools' work on a locked document
    PageConverter, // our qorswf, one page per run
    PageServer,    // our qorswf in serve mode, all of a document's pages on every core
    MovieRenderer, // our swfrender
    Office,        // LibreOffice printing an office document into a PDF
    PageSubset,    // our pdfsubset, the pages a published book shows of a document
};

struct ToolLimit
{
    qint64 memoryBytes = 0; // the tool's address space
    int timeLimitMs = 0;    // a run over one page (for the page server: one request, or its start)
    int timePerPageMs = 0;  // added for each further page of a run over several pages
};

ToolLimit OutsideToolLimit(OutsideTool tool);

// False in a build with the address sanitizer: our own tools of such a build map terabytes of
// shadow memory as they start, which no address-space bound admits, so there only the programs of
// others (poppler's, LibreOffice) are bounded.
bool OwnToolsTakeAMemoryBound();

// Sets the memory bound and the time limit of tool for a run over pages pages.
void ApplyToolLimit(RunOptions &options, OutsideTool tool, int pages = 1);
