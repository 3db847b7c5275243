// The document a page movie was converted from, kept in the work folder beside the page movies so
// that publishing can put it into the book, whose viewer draws the zoomed page from it.
#pragma once

#include <QString>

// Where a page was converted from: the kept document and the page's 1-based number in it.
struct TZoomSource
{
    QString document; // empty: the movie's name is not that of a converted page
    int page = 0;
};

// The kept document of a page movie named as the import names them (base_n_token.swf beside
// base_token.pdf). The document need not exist.
TZoomSource ZoomSourceOf(const QString &movie);

// What tells kept documents apart: their bytes, so that copies of one file kept by several imports
// are known as one document. Throws TovexError when the file cannot be read.
QByteArray ZoomSourceKey(const QString &document);

// Copies document (an open PDF, no password needed) as the kept document of the page movie
// firstMovie, unless it is there already. False when the copy fails; the import goes on without.
bool KeepZoomSource(const QString &document, const QString &firstMovie);
