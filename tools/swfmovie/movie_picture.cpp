#include "movie_picture.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace swfmovie {

namespace {

// Stage size used when a movie gives none.
constexpr int FallbackSide = 100;
// Largest picture side written, so that a damaged header cannot ask for gigabytes.
constexpr int MaxPictureSide = 8192;
// PNG "quality" 80 is zlib's fastest level (1): page pictures are written once per page and
// compression dominated the run time at the default level.
constexpr int PngQuality = 80;

QImage placeholder(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    QPainter painter(&image);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
}

} // namespace

QSize PictureSize(int width, int height, const QSize &stageTwips)
{
    const QSize stage = stageTwips.isEmpty()
                            ? QSize(FallbackSide, FallbackSide)
                            : QSize(std::max(1, int(std::lround(stageTwips.width() / double(TwipsPerPixel)))),
                                    std::max(1, int(std::lround(stageTwips.height() / double(TwipsPerPixel)))));
    if (width <= 0 && height <= 0)
        return stage.boundedTo(QSize(MaxPictureSide, MaxPictureSide));
    if (width <= 0)
        width = std::max(1, int(std::lround(double(height) * stage.width() / stage.height())));
    if (height <= 0)
        height = std::max(1, int(std::lround(double(width) * stage.height() / stage.width())));
    return QSize(width, height).boundedTo(QSize(MaxPictureSide, MaxPictureSide));
}

QImage FramePicture(const FirstFrame &frame, const QSize &size, bool *drawn)
{
    QImage picture;
    if (!frame.picture.isEmpty()) {
        // The decoder scales while it decodes (JPEG scales in its own transform, much faster than
        // decoding the full page picture and scaling that).
        QBuffer buffer;
        buffer.setData(frame.picture);
        QImageReader reader(&buffer);
        reader.setScaledSize(size);
        picture = ScaledPicture(reader.read(), size);
    }
    if (drawn)
        *drawn = !picture.isNull();
    return picture.isNull() ? placeholder(size) : picture;
}

QImage ScaledPicture(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || picture.size() == size)
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool SavePng(const QImage &picture, const QString &fileName)
{
    QSaveFile target(fileName);
    return target.open(QIODevice::WriteOnly) && picture.save(&target, "PNG", PngQuality) && target.commit();
}

} // namespace swfmovie
