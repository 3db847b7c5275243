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

// The objects the resources of pages reach: the pictures, fonts and forms they name, and all that
// those name in turn (a form's own resources, a font's program), short of the page tree.
std::set<QPDFObjGen> reachedFromResources(const std::vector<QPDFPageObjectHelper> &pages)
{
    std::set<QPDFObjGen> reached;
    std::vector<QPDFObjectHandle> pending;
    for (QPDFPageObjectHelper page : pages)
        pending.push_back(page.getObjectHandle().getKey("/Resources"));
    while (!pending.empty()) {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (node.isIndirect() && !reached.insert(node.getObjGen()).second)
            continue;
        if (node.isStream())
            node = node.getDict();
        if (node.isDictionary()) {
            for (auto [key, value] : node.ditems())
                if (key != "/Parent")
                    pending.push_back(value);
        } else if (node.isArray()) {
            for (QPDFObjectHandle item : node.aitems())
                pending.push_back(item);
        }
    }
    return reached;
}

// Whether a page kept and a page left behind reach one object through their resources: one
// resource dictionary, inherited from the page tree or named by both, or one picture, font or form
// that each names in a dictionary of its own. Only then can a kept page's resources hold what a
// page left behind alone draws.
bool sharesResources(const std::vector<QPDFPageObjectHelper> &all, const std::vector<int> &kept)
{
    std::vector<bool> isKept(all.size(), false);
    for (const int page : kept)
        isKept[size_t(page - 1)] = true;
    std::vector<QPDFPageObjectHelper> shown, leftOut;
    for (size_t i = 0; i < all.size(); ++i)
        (isKept[i] ? shown : leftOut).push_back(all[i]);
    const std::set<QPDFObjGen> reachedByShown = reachedFromResources(shown);
    const std::set<QPDFObjGen> reachedByLeftOut = reachedFromResources(leftOut);
    return std::any_of(reachedByLeftOut.begin(), reachedByLeftOut.end(),
                       [&](const QPDFObjGen &object) { return reachedByShown.count(object) != 0; });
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
    // Pages often share what they draw with: one resource dictionary, inherited from the page tree
    // or named by each, or pictures and fonts each page names in a dictionary of its own. Then each
    // kept page gets resources of its own and keeps of them only what its content uses, so that
    // nothing of a page left behind (its pictures, its fonts) comes along. Finding that means
    // reading every kept page's content, which takes far longer than copying the page: when no
    // kept page reaches anything a page left behind reaches, the pages are copied as they are.
    document.pushInheritedAttributesToPage();
    const bool shared = sharesResources(all, kept);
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
