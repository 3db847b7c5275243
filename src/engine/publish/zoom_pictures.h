// The zoom pictures of a published book: each page converted from a PDF rendered again, larger than
// its page picture, as tiles under res/zoom/page_NNNN/ and described in res/zoom/zoom.json, which the
// viewer reads only when the reader zooms in.
#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <vector>

// Pixels per CSS pixel of the densest screens the zoom pictures are made for.
constexpr int ZoomDeviceRatio = 2;
// The long side, in CSS pixels, of the largest page the zoom pictures stay sharp for at the book's
// largest zoom: a page filling the height of a 1280 x 800 window.
constexpr int ZoomShownSide = 720;
// No page is rendered with more pixels than this on its long side.
constexpr int ZoomLargestLimit = 10000;

// The zoom pictures of one published page.
struct TZoomPage
{
    QString document; // the kept PDF the page was converted from; empty: the page gets none
    int page = 0;     // 1-based, in document
    QString folder;   // relative to the files folder, ending with "/"
    int largest = 0;  // long side of the largest level
    int tileSide = 0;
    QList<QSize> levels; // written levels, smallest first; empty: none were made
};

// The long side of the largest zoom level for a book's largest zoom; 0 when it does not zoom in.
int ZoomLargestSide(double zoomMaxScale);

// The zoom pictures of the page at index (0-based) whose first element shows movie, for a book
// whose largest zoom is zoomMaxScale; empty when the page has no kept PDF or the book no zoom.
TZoomPage ZoomPageOf(const QString &movie, int index, double zoomMaxScale);

// Renders the page's tiles with the page converter into the files folder fd, replacing what an
// earlier publishing left there; on failure logs why and leaves page.levels empty. Any thread.
void MakeZoomTiles(const QString &fd, TZoomPage &page, const std::atomic_bool *cancel);

// The description the viewer reads: tile side and, per 1-based page number, its folder and levels.
QByteArray ZoomDescriptionJson(const std::vector<TZoomPage> &pages);
// Writes it as fd res/zoom/zoom.json, also when no page has zoom pictures: a viewer zooming in
// asks for it.
void WriteZoomDescription(const QString &fd, const std::vector<TZoomPage> &pages);
