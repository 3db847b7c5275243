// Sharp zoom of a published book: the pages it shows of the documents they were converted from go
// into the book (res/zoom/), with the library that draws PDF pages in the browser, and
// res/zoom/zoom.json names each page's document and page number there. Zoomed in, the viewer draws
// the part of the page in view from the document at the screen's own resolution, so the book grows
// by the documents and the library, not by pictures of every page at every zoom. A book opened from
// disk zooms its page pictures: there the browser lets the library neither read the document nor
// start its worker.
#pragma once

#include <QString>

#include <atomic>
#include <vector>

// The document one published page shows at sharp zoom.
struct TZoomPage
{
    QString document;      // the kept PDF the page was converted from; empty: the page keeps its picture
    int page = 0;          // 1-based, in document
    QString published;     // the document's copy in the book, relative to the files folder; empty: none
    int publishedPage = 0; // 1-based, in published
};

// The zoom document of a page whose first element shows movie, for a book whose largest zoom is
// zoomMaxScale; empty when the page has no kept PDF or the book does not zoom in.
TZoomPage ZoomPageOf(const QString &movie, double zoomMaxScale);

// Writes the pages of each document the pages name into the files folder fd as
// res/zoom/doc_<n>.pdf, with the drawing library, and sets the pages' published names and page
// numbers. A document holds only the pages shown of it, each once, in the order the book first
// shows them, and of their resources only what they use; one whose pages the book shows all in
// their own order is copied as it is. Kept documents with the same bytes (the same file imported
// twice) are one document. The pages are taken out of a document by the page subset tool in a
// process of its own, under a memory and time bound. Without the library or the tool in the
// program folder nothing is copied, and a document the tool cannot read within its bounds is left
// out: those pages keep their pictures (logged). Throws TovexError when a file cannot be written,
// RunCancelled when cancel is set while the tool runs.
void PublishZoomDocuments(const QString &fd, std::vector<TZoomPage> &pages, const std::atomic_bool *cancel = nullptr);

// The description the viewer reads: per 1-based page number, its document and page in it.
QByteArray ZoomDescriptionJson(const std::vector<TZoomPage> &pages);
// Writes it as fd res/zoom/zoom.json, also when no page has a document: a viewer zooming in asks
// for it.
void WriteZoomDescription(const QString &fd, const std::vector<TZoomPage> &pages);
