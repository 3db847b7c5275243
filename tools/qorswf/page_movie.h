// One PDF page rendered with poppler and written as a page movie: the work of the page converter,
// shared by its one-page command line and its serve mode.
#pragma once

#include <poppler-qt6.h>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pagemovie {

// Pixels on the longer side of the page picture: enough for the published page images.
constexpr int PictureLongSide = 1600;

// A rendered page: its picture (at least 1600 pixels on the longer side) and the stage of its movie.
struct RenderedPage
{
    int page = 0; // 1-based; 0 when rendering failed
    QImage picture;
    QSize stageTwips;
    QString error; // why rendering failed
};

// Renders page (1-based) of the document. Not thread-safe for one document: one call at a time.
RenderedPage RenderPage(Poppler::Document &document, int page);

// The picture as a JPEG file at quality (1..100); empty when it cannot be encoded.
QByteArray EncodeJpeg(const QImage &picture, int quality);

// The movie bytes of a rendered page whose picture is already encoded as jpeg.
QByteArray MovieBytes(const RenderedPage &page, const QByteArray &jpeg, int version);

} // namespace pagemovie
