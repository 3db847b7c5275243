// The page subset: writes the given pages of a PDF document, each once and in the order given, as a
// document of their own, leaving behind the other pages and the resources only they use. Pages the
// document does not have are skipped. When the pages are every page of the document in its own
// order nothing is written: the document itself is the answer.
//
//   pdfsubset source.pdf output.pdf < pages
//
// The pages come on standard input, 1-based numbers separated by blanks or line ends: a book may
// show thousands, more than a command line should carry. Prints one line: "whole", or the pages
// output.pdf holds, in its order, separated by blanks.
//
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
#include <deque>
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

// Whether pages share what they draw with: a page that inherits its resources from the page tree,
// or a resource dictionary, or one kind of resource in it (the fonts, the pictures), that more than
// one page or form names. Only then can a page's resources hold what another page alone uses.
bool sharesResources(const std::vector<QPDFPageObjectHelper> &pages)
{
    std::set<QPDFObjGen> resources, visited;
    std::deque<QPDFObjectHandle> drawn;
    for (const QPDFPageObjectHelper &page : pages) {
        QPDFObjectHandle object = page.getObjectHandle();
        if (!object.hasKey("/Resources"))
            return true;
        drawn.push_back(object);
    }
    const auto seenBefore = [&resources](QPDFObjectHandle &object) {
        return object.isIndirect() && !resources.insert(object.getObjGen()).second;
    };
    while (!drawn.empty()) {
        QPDFObjectHandle node = drawn.front();
        drawn.pop_front();
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second)
            continue;
        QPDFObjectHandle owner = node.isStream() ? node.getDict() : node;
        QPDFObjectHandle used = owner.getKey("/Resources");
        if (!used.isDictionary())
            continue;
        if (seenBefore(used))
            return true;
        for (const std::string &kind : used.getKeys()) {
            QPDFObjectHandle ofKind = used.getKey(kind);
            if (seenBefore(ofKind))
                return true;
            if (kind != "/XObject" || !ofKind.isDictionary())
                continue;
            // Forms drawn on a page have resources of their own.
            for (const std::string &name : ofKind.getKeys()) {
                QPDFObjectHandle form = ofKind.getKey(name);
                if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
                    drawn.push_back(form);
            }
        }
    }
    return false;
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
    // Pages often share one resource dictionary, inherited from the page tree or named by each:
    // then each kept page gets its own and keeps of it only what its content uses, so that nothing
    // of a page left behind (its pictures, its fonts) comes along. Finding that means reading every
    // kept page's content, which takes far longer than copying the page: pages with resources of
    // their own are copied as they are.
    const bool shared = sharesResources(all);
    document.pushInheritedAttributesToPage();
    for (const int page : kept) {
        QPDFPageObjectHelper shown = all[size_t(page - 1)];
        if (shared)
            shown.removeUnreferencedResources();
        pages.addPage(shown, false);
    }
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
    if (argc != 3)
        return fail(BadArguments, "usage: pdfsubset source.pdf output.pdf < pages");
    std::vector<int> asked;
    std::set<int> seen;
    std::string number;
    while (std::cin >> number) {
        int page = 0;
        if (!pageNumber(number.c_str(), page))
            return fail(BadArguments, "bad page number " + number);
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
