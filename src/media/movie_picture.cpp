#include "media/movie_picture.h"

#include "media/replace_file.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QPainter>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

namespace swfmovie {

namespace {

// Stage size used when a movie gives none.
constexpr int FallbackSide = 100;
// Largest picture side written, so that a damaged header cannot ask for gigabytes.
constexpr int MaxPictureSide = 8192;

QImage placeholder(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    QPainter painter(&image);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
}

void appendPng(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

// The PNG file of an RGB32 picture; false when libpng fails. Page pictures are written once per
// page, so speed goes first: zlib's fastest level with the one "Sub" filter costs half of what
// the adaptive filter choice does, for files of about the same size.
bool encodePng(const QImage &picture, QByteArray &bytes)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by jumping back here; nothing below owns anything but bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendPng, flushNothing);
    png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // RGB32 rows are B, G, R, X bytes on little-endian machines and X, R, G, B on big-endian ones.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int row = 0; row < picture.height(); ++row)
        png_write_row(png, picture.constScanLine(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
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

QByteArray EncodePng(const QImage &picture)
{
    QByteArray bytes;
    if (picture.isNull() || !encodePng(picture.convertToFormat(QImage::Format_RGB32), bytes))
        return {};
    return bytes;
}

bool SavePng(const QImage &picture, const QString &fileName)
{
    const QByteArray bytes = EncodePng(picture);
    return !bytes.isEmpty() && ReplaceFile(fileName, bytes);
}

} // namespace swfmovie
