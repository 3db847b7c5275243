/*
 * Turns one PDF page into the parts of a SWF page movie. RenderPage makes an RGB32 picture and a
 * stage size, EncodeJpeg compresses the picture, and MovieBytes passes both to the SWF writer.
 * Callers run them in that order and stop on a zero page or an empty JPEG.
 */
#include "page_movie.h"

#include "media/swf_movie.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pagemovie {

RenderedPage RenderPage(Poppler::Document &document, int page)
{
    RenderedPage result;
    if (page < 1 || page > document.numPages()) {
        result.error = QStringLiteral("the document has no page %1").arg(page);
        return result;
    }
    document.setRenderHint(Poppler::Document::Antialiasing);
    document.setRenderHint(Poppler::Document::TextAntialiasing);

    // Page numbers here start at 1, while poppler's page index starts at 0.
    const std::unique_ptr<Poppler::Page> pdfPage = document.page(page - 1);
    const QSizeF points = pdfPage ? pdfPage->pageSizeF() : QSizeF();
    if (points.width() <= 0 || points.height() <= 0) {
        result.error = QStringLiteral("page %1 has no size").arg(page);
        return result;
    }
    // For a 612 by 792 point page this is 72 * PictureLongSide / 792, so the height renders to
    // PictureLongSide pixels.
    const double dpi = 72.0 * PictureLongSide / std::max(points.width(), points.height());
    QImage picture = pdfPage->renderToImage(dpi, dpi);
    if (picture.isNull()) {
        result.error = QStringLiteral("page %1 cannot be rendered").arg(page);
        return result;
    }
    // Set only here: it stays 0 on every failed return.
    result.page = page;
    // Converted where it lies: a second page-sized buffer per render would be memory for nothing.
    picture.convertTo(QImage::Format_RGB32);
    result.picture = std::move(picture);
    // The stage is taken from the size in points, not from the picture's pixels, so it does not
    // change with the render resolution.
    result.stageTwips = QSize(int(std::lround(points.width() * swfmovie::TwipsPerPixel)),
                              int(std::lround(points.height() * swfmovie::TwipsPerPixel)));
    return result;
}

QByteArray EncodeJpeg(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", std::clamp(quality, 1, 100)))
        return {};
    return bytes;
}

QByteArray MovieBytes(const RenderedPage &page, const QByteArray &jpeg, int version)
{
    swfmovie::PageMovie movie;
    movie.version = version;
    movie.pictureSize = page.picture.size();
    movie.stageTwips = page.stageTwips;
    movie.jpeg = jpeg;
    return swfmovie::WritePageMovie(movie);
}

} // namespace pagemovie
