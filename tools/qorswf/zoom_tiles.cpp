/*
 * Renders one PDF page at several sizes and cuts each into JPEG tiles, one folder per level.
 * LevelSides picks the long sides by halving from the largest, LevelSize turns a long side into a
 * pixel size with the page's proportions, and WriteTiles renders each level one band of TileSide
 * rows at a time, encoding each tile with encodeTile. On failure it sets error and returns
 * nothing, leaving tiles already written in place.
 */
#include "zoom_tiles.h"

#include "replace_file.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zoomtiles {

namespace {

// A tile as JPEG: grey when it has no colour (most pages of text) and with optimised coding, both
// of which make the many tiles of a page smaller at the same look.
QByteArray encodeTile(const QImage &tile, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    // A tile whose pixels are all grey is written with one channel instead of three.
    if (!writer.write(tile.allGray() ? tile.convertToFormat(QImage::Format_Grayscale8) : tile))
        return {};
    return bytes;
}

} // namespace

QList<int> LevelSides(int largest, int pictureSide)
{
    QList<int> sides;
    // Integer halving, smallest first: largest 6400 with pictureSide 1600 gives [3200, 6400],
    // since 1600 is not above the picture side.
    for (int side = largest; side > pictureSide; side /= 2)
        sides.prepend(side);
    return sides;
}

QSize LevelSize(const QSizeF &pointSize, int longSide)
{
    // Points to pixels by the longer side: 612x792 points at 1600 gives scale 2.0202 and
    // 1236x1600; max(1, ...) keeps a very thin page one pixel wide.
    const double scale = longSide / std::max(pointSize.width(), pointSize.height());
    return QSize(std::max(1, int(std::lround(pointSize.width() * scale))),
                 std::max(1, int(std::lround(pointSize.height() * scale))));
}

QList<QSize> WriteTiles(Poppler::Document &document, int page, const QList<int> &levelSides, int quality,
                        const QString &folder, QString &error)
{
    // document.page takes a 0-based index, so the 1-based page is checked first; a missing page
    // and one without a size both end in the same error.
    const std::unique_ptr<Poppler::Page> pdfPage =
        page >= 1 && page <= document.numPages() ? document.page(page - 1) : nullptr;
    const QSizeF points = pdfPage ? pdfPage->pageSizeF() : QSizeF();
    if (points.width() <= 0 || points.height() <= 0) {
        error = QStringLiteral("the document has no page %1 with a size").arg(page);
        return {};
    }
    document.setRenderHint(Poppler::Document::Antialiasing);
    document.setRenderHint(Poppler::Document::TextAntialiasing);
    QList<QSize> sizes;
    for (qsizetype k = 0; k < levelSides.size(); ++k) {
        const QSize size = LevelSize(points, levelSides[k]);
        // 72 points per inch: 1600 pixels over 792 points is about 145.45 dpi.
        const double dpi = 72.0 * levelSides[k] / std::max(points.width(), points.height());
        const QString levelFolder = folder + QStringLiteral("/%1/").arg(k);
        if (!QDir().mkpath(levelFolder)) {
            error = QStringLiteral("cannot make %1").arg(levelFolder);
            return {};
        }
        // One row of tiles at a time: a whole level of a large page would be hundreds of megabytes.
        for (int top = 0, row = 0; top < size.height(); top += TileSide, ++row) {
            const int height = std::min(TileSide, size.height() - top);
            // Renders only the rows top..top+height of the page at this level's dpi.
            QImage band = pdfPage->renderToImage(dpi, dpi, 0, top, size.width(), height);
            if (band.isNull()) {
                error = QStringLiteral("page %1 cannot be rendered at %2 pixels").arg(page).arg(levelSides[k]);
                return {};
            }
            band.convertTo(QImage::Format_RGB32);
            for (int left = 0, column = 0; left < size.width(); left += TileSide, ++column) {
                const QByteArray jpeg =
                    encodeTile(band.copy(left, 0, std::min(TileSide, size.width() - left), height), quality);
                const QString tile = levelFolder + QStringLiteral("%1_%2.jpg").arg(column).arg(row);
                if (jpeg.isEmpty() || !swfmovie::ReplaceFile(tile, jpeg)) {
                    error = QStringLiteral("cannot write %1").arg(tile);
                    return {};
                }
            }
        }
        sizes << size;
    }
    return sizes;
}

} // namespace zoomtiles
