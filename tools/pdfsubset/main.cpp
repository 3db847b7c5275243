// The page subset: writes the given pages of a PDF document, each once and in the order given, as a
// document of their own, leaving behind the other pages. Pages the document does not have are
// skipped. When the pages are every page of the document in its own order nothing is written: the
// document itself is the answer.
//
//   pdfsubset source.pdf output.pdf page...
//
// Prints one line: "whole", or the pages output.pdf holds, in its order, separated by blanks.
// The program runs it in a process of its own under a memory and time bound: a hostile document may
// exhaust either, or the stack, and that must not take the program down.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

enum ExitCode { Ok = 0, Failed = 1, BadArguments = 4 };

int fail(int code, const std::string &message)
{
    std::cerr << "pdfsubset: " << message << std::endl;
    return code;
}

bool pageNumber(const char *text, int &page)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 1000000000)
        return false;
    page = int(value);
    return true;
}

// The pages of source the book shows (1-based, each once, in the order given), those the document
// has written into output; "whole" when they are all its pages in its own order.
std::string writeSubset(const char *source, const char *output, const std::vector<int> &asked)
{
    QPDF document;
    document.setSuppressWarnings(true);
    document.processFile(source);
    const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(document).getAllPages();
    std::vector<int> kept;
    std::copy_if(asked.begin(), asked.end(), std::back_inserter(kept),
                 [&all](int page) { return page <= int(all.size()); });
    bool whole = kept.size() == all.size();
    for (size_t i = 0; whole && i < kept.size(); ++i)
        whole = kept[i] == int(i) + 1;
    if (whole)
        return "whole";

    QPDF subset;
    subset.setSuppressWarnings(true);
    subset.emptyPDF();
    QPDFPageDocumentHelper pages(subset);
    for (const int page : kept)
        pages.addPage(all[size_t(page - 1)], false);
    QPDFWriter writer(subset, output);
    // Streams stay as they are compressed; the other objects are packed together.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setDeterministicID(true);
    writer.write();
    std::string line;
    for (const int page : kept)
        line += (line.empty() ? "" : " ") + std::to_string(page);
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    // A document that overflows the stack ends this process; it leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (argc < 3)
        return fail(BadArguments, "usage: pdfsubset source.pdf output.pdf page...");
    std::vector<int> asked;
    std::set<int> seen;
    for (int i = 3; i < argc; ++i) {
        int page = 0;
        if (!pageNumber(argv[i], page))
            return fail(BadArguments, std::string("bad page number ") + argv[i]);
        if (seen.insert(page).second)
            asked.push_back(page);
    }
    try {
        std::cout << writeSubset(argv[1], argv[2], asked) << std::endl;
    } catch (const std::exception &e) {
        // Also the memory bound reached (std::bad_alloc).
        return fail(Failed, std::string(argv[1]) + ": " + e.what());
    }
    return Ok;
}
