// The zoom pictures of one PDF page: the page rendered at several sizes larger than its page
// movie's picture, each cut into square tiles, so that a viewer fetches only the part it shows.
#pragma once

#include <poppler-qt6.h>

#include <QList>
#include <QSize>
#include <QString>

namespace zoomtiles {

// Side of a tile in pixels; the tiles of the last column and row are narrower or lower.
constexpr int TileSide = 512;

// The long sides of the levels for a largest long side: it and its halves while they stay above
// the page movie's picture (pictureSide), smallest first. Empty when largest is not above it.
QList<int> LevelSides(int largest, int pictureSide);

// The pixel size of a page of pointSize (points) drawn with longSide pixels on its longer side.
QSize LevelSize(const QSizeF &pointSize, int longSide);

// Renders page (1-based) at each of the levels and writes level k's tiles as
// folder/k/<column>_<row>.jpg (k from 0, the smallest level) at JPEG quality. Returns the levels'
// pixel sizes in the same order; sets error and returns nothing when the page cannot be rendered
// or a tile cannot be written.
QList<QSize> WriteTiles(Poppler::Document &document, int page, const QList<int> &levelSides, int quality,
                        const QString &folder, QString &error);

} // namespace zoomtiles
