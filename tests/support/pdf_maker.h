// Writes small PDF files for the tests and benchmarks: pages of any size with text, link
// annotations (web address or page) and a document outline, laid out by hand so that every
// byte is ours.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <stdexcept>

// One clickable rectangle on a page. build writes it as a borderless Link annotation that opens
// uri when uri is set, and otherwise jumps to targetPage.
struct PdfLink
{
    double left, bottom, right, top; // in PDF points, origin at the page's lower left
    QByteArray uri;                  // a web address, or empty for a jump to targetPage
    int targetPage = 0;              // 1-based
};

// One bookmark in the document outline. build writes an outline only when PdfMaker::outline has
// entries, and each entry's children nest under it.
struct PdfOutlineEntry
{
    QByteArray title;
    int page = 0; // 1-based; 0 for a heading without a destination
    QList<PdfOutlineEntry> children;
};

// A page defaults to 612 by 792 points, which is 8.5 by 11 inches at 72 points per inch. Its lines
// are set in 18-point Helvetica, 20 points apart.
struct PdfPage
{
    double width = 612, height = 792;
    QList<QByteArray> lines; // text lines set from the top
    QList<PdfLink> links;
};

// Fill pages, outline and title, then call build or save. Those three members are all the state,
// so build can run any number of times.
class PdfMaker
{
public:
    QList<PdfPage> pages;
    QList<PdfOutlineEntry> outline;
    // Written as /Title in the document information dictionary (object 4), escaped like all text.
    QByteArray title;

    // Builds the file in memory. The body of object number n goes into objects[n - 1]. The objects
    // are then written in order, each offset is recorded, and the cross-reference table and
    // trailer follow.
    QByteArray build() const
    {
        // Object numbers: 1 catalog, 2 page tree, 3 font, 4 info, then per page: page, content,
        // one per link; then the outline objects.
        QList<QByteArray> objects(4);
        QList<int> pageIds;
        // Every page's number is reserved before anything is written, so a link can name an
        // earlier or later page. Example: page 1 with one link and page 2 with none give 5 (page),
        // 6 (content), 7 (link), then 8 and 9, and next ends at 10.
        int next = 5;
        for (const PdfPage &page : pages) {
            pageIds.append(next);
            next += 2 + int(page.links.size());
        }
        // The list grows to next - 1 slots, 9 in that example, so every page, content and link
        // object can be assigned by index.
        objects.resize(next - 1);

        for (int i = 0; i < pages.size(); ++i) {
            const PdfPage &page = pages[i];
            const int id = pageIds[i];
            // The text starts at x 36 and 54 points below the top edge. T* then steps down by the
            // 20-point leading, so on a 792-point page the baselines are 738, 718, 698 and so on.
            QByteArray content = "BT /F1 18 Tf 20 TL " + num(36) + " " + num(page.height - 54) + " Td\n";
            for (const QByteArray &line : page.lines)
                content += "(" + escape(line) + ") Tj T*\n";
            content += "ET\n";
            QByteArray annots;
            for (int k = 0; k < page.links.size(); ++k) {
                const PdfLink &link = page.links[k];
                // Links follow the page and its content stream, so link k of a page numbered 5 is
                // object 7 + k.
                const int linkId = id + 2 + k;
                annots += QByteArray::number(linkId) + " 0 R ";
                // An empty uri gives an internal jump that fits the target page in the window;
                // otherwise a URI action opens the address.
                QByteArray action =
                    link.uri.isEmpty()
                        ? "/Dest [" + QByteArray::number(pageIds.value(link.targetPage - 1)) + " 0 R /Fit]"
                        : "/A << /S /URI /URI (" + escape(link.uri) + ") >>";
                objects[linkId - 1] = "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + num(link.left) + " " +
                                      num(link.bottom) + " " + num(link.right) + " " + num(link.top) + "] " + action +
                                      " >>";
            }
            objects[id - 1] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(page.width) + " " +
                              num(page.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                              QByteArray::number(id + 1) + " 0 R /Annots [" + annots + "] >>";
            // objects[id] holds object id + 1, the content stream, whose /Length is the byte count
            // of content as built above.
            objects[id] = "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream";
        }

        QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R";
        if (!outline.isEmpty()) {
            // The outline root takes the next free number after all page objects. Its slot is
            // appended empty and filled once addOutline has numbered the items that follow it.
            const int outlinesId = int(objects.size()) + 1;
            objects.append(QByteArray());
            const auto [first, last] = addOutline(objects, outline, outlinesId, pageIds);
            // /Count here counts only the top-level entries.
            objects[outlinesId - 1] = "<< /Type /Outlines /First " + QByteArray::number(first) + " 0 R /Last " +
                                      QByteArray::number(last) + " 0 R /Count " + QByteArray::number(outline.size()) +
                                      " >>";
            // /PageMode /UseOutlines asks viewers to open the document with the outline panel
            // showing.
            catalog += " /Outlines " + QByteArray::number(outlinesId) + " 0 R /PageMode /UseOutlines";
        }
        // The catalog is written last among the fixed objects because it needs outlinesId.
        objects[0] = catalog + " >>";
        QByteArray kids;
        for (int id : pageIds)
            kids += QByteArray::number(id) + " 0 R ";
        // Kids lists the pages in the order of pages, so page k of the document is pages[k - 1].
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
        objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
        objects[3] = "<< /Title (" + escape(title) + ") /Producer (Tovex tests) >>";

        QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> offsets;
        // Each offset is taken before its object is written, so it points at the "n 0 obj" line.
        // With the 15-byte header, object 1 starts at offset 15.
        for (int i = 0; i < objects.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        // Entry 0 is the free head of the list, with generation 65535. The subsection covers
        // objects 0 through objects.size().
        out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        // Every entry is exactly 20 bytes: a zero-padded 10-digit offset, generation 00000, "n",
        // then a space and a newline. For example, offset 15 becomes "0000000015 00000 n ".
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        // /Size counts object 0 too. startxref gives the byte offset where the xref keyword
        // begins.
        out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
               " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

    void save(const QString &path) const
    {
        QFile file(path);
        // Throws when the file cannot be opened for writing or when write reports an error.
        // WriteOnly replaces any existing content.
        if (!file.open(QIODevice::WriteOnly) || file.write(build()) < 0)
            throw std::runtime_error("cannot write " + path.toStdString());
    }

private:
    // Every number gets two fixed decimals, so 612 becomes 612.00 and 738.5 becomes 738.50.
    static QByteArray num(double value) { return QByteArray::number(value, 'f', 2); }

    static QByteArray escape(QByteArray text)
    {
        // Backslashes are doubled first, because escaping the parentheses first would double their
        // new backslashes again. Example: a(b) becomes a\(b\).
        return text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    }

    // Appends the entries (and their children) as outline items under parent; returns the
    // object numbers of the first and last entry.
    static std::pair<int, int> addOutline(QList<QByteArray> &objects, const QList<PdfOutlineEntry> &entries, int parent,
                                          const QList<int> &pageIds)
    {
        QList<int> ids;
        // Numbers for all siblings are reserved before any item is written, so each item can point
        // /Next at a sibling that is not built yet.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            objects.append(QByteArray());
            ids.append(int(objects.size()));
        }
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const PdfOutlineEntry &entry = entries[i];
            QByteArray item = "<< /Title (" + escape(entry.title) + ") /Parent " + QByteArray::number(parent) + " 0 R";
            // Page 0 writes no /Dest, so clicking that entry goes nowhere.
            if (entry.page > 0)
                item += " /Dest [" + QByteArray::number(pageIds.value(entry.page - 1)) + " 0 R /Fit]";
            if (i > 0)
                item += " /Prev " + QByteArray::number(ids[i - 1]) + " 0 R";
            if (i + 1 < entries.size())
                item += " /Next " + QByteArray::number(ids[i + 1]) + " 0 R";
            if (!entry.children.isEmpty()) {
                // Children are numbered after all their siblings, depth first. Example: an outline
                // of A (with child A1) and B under root 10 makes A 11, B 12 and A1 13.
                const auto [first, last] = addOutline(objects, entry.children, ids[i], pageIds);
                // /Count is the number of direct children; a positive count shows the entry
                // opened.
                item += " /First " + QByteArray::number(first) + " 0 R /Last " + QByteArray::number(last) +
                        " 0 R /Count " + QByteArray::number(entry.children.size());
            }
            objects[ids[i] - 1] = item + " >>";
        }
        // entries must not be empty, since first() and last() need an element. build checks the
        // top-level list and the loop checks each list of children before recursing.
        return {ids.first(), ids.last()};
    }
};
