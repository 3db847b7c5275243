// The document outline that pdftohtml writes at the end of every page's HTML (the page's
// search-engine page), cut down to the entries of the book's pages and led to their pages anew.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <vector>

// An entry of a document's outline: its title (as HTML text) and the page it leads to.
struct TOutlineEntry
{
    QString title;
    int page = 0;
};

// html with the outline at its end led anew: link matches the head of an entry that leads to a page
// (capture 1 the page, capture 2 the title); target gives the new link of that page, or an empty text
// for a page not in the book: then the entry goes and is added to leftOut, the entries kept under it
// taking its place. An entry that link does not match stays unless it headed only entries that went.
// An outline with no entry left, or one not written the way pdftohtml writes it, goes as a whole;
// html without an outline comes back unchanged.
QByteArray MapPageOutline(const QByteArray &html, const QRegularExpression &link,
                          const std::function<QByteArray(int page)> &target, std::vector<TOutlineEntry> &leftOut);
// The same for the HTML file fileName, written anew (without waiting for the disk) when the outline
// changed; a file that cannot be read is left alone. Throws TovexError when it cannot be written.
void MapPageOutlineFile(const QString &fileName, const QRegularExpression &link,
                        const std::function<QByteArray(int page)> &target, std::vector<TOutlineEntry> &leftOut);
