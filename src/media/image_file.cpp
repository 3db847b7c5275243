/*
 * Measures, scales and saves images with Qt's image reader, writer and QPainter. ResizeImageToFit,
 * FitImage and ResizeImageExact all draw through drawnAt, which checks the target size, picks a
 * pixel format by the source's alpha and scales at the requested interpolation. SaveImageByExt
 * picks the encoder from the extension through kFormats: GIF goes to EncodeGif, JPEG and BMP are
 * flattened onto white, and every file is written through QSaveFile, so the target changes only on
 * a successful commit. Each failing step throws TovexError naming the image.
 */
#include "media/image_file.h"

#include "common/error.h"
#include "common/fitting.h"
#include "media/gif_writer.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

// Target extension and the MIME type of the encoder that writes it.
struct ImageFormat
{
    const char *extension;
    const char *mimeType;
};

// Extensions are matched in lower case; jpg and jpeg share one encoder, and only tif names TIFF.
constexpr ImageFormat kFormats[] = {
    {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
    {"gif", "image/gif"}, {"bmp", "image/bmp"},  {"tif", "image/tiff"},
};

const ImageFormat *formatOf(const QString &fileName)
{
    // The text after the last dot: a.b.PNG gives png; a name without a dot gives an empty suffix
    // and no format.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    for (const ImageFormat &f : kFormats)
        if (ext == QLatin1String(f.extension))
            return &f;
    return nullptr;
}

void checkExists(const QString &fileName)
{
    // isFile is false for a folder as well, which gets the same message.
    if (!QFileInfo(fileName).isFile())
        throw TovexError(QStringLiteral("The image %1 does not exist.").arg(fileName));
}

QImage loadImage(const QString &fileName, QImageReader &reader)
{
    QImage image;
    if (!reader.read(&image))
        throw TovexError(QStringLiteral("Cannot read the image %1: %2").arg(fileName, reader.errorString()));
    return image;
}

QImage loadImage(const QString &fileName)
{
    // Checked first so a missing file gets this message rather than the reader's.
    checkExists(fileName);
    QImageReader reader(fileName);
    return loadImage(fileName, reader);
}

QImage drawnAt(const QImage &image, const QString &source, QSize size, int interpolation)
{
    if (size.width() <= 0 || size.height() <= 0)
        throw TovexError(QStringLiteral("Cannot make an image of %1 x %2 pixels from %3.")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(source));
    // The same ceiling Qt sets for images it reads: a target size from a damaged caller never
    // becomes a giant allocation.
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes > qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        throw TovexError(QStringLiteral("An image of %1 x %2 pixels is larger than this program makes.")
                             .arg(size.width())
                             .arg(size.height()));
    // An opaque picture needs no alpha channel, which also spares the formats without one a second
    // pass onto white.
    const bool opaque = !image.hasAlphaChannel();
    QImage bitmap(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        throw TovexError(
            QStringLiteral("Not enough memory for an image of %1 x %2 pixels.").arg(size.width()).arg(size.height()));
    // The drawing is composited over this fill: white under an opaque picture, nothing under a
    // translucent one.
    bitmap.fill(opaque ? Qt::white : Qt::transparent);
    {
        QPainter painter(&bitmap);
        const QRect area(QPoint(0, 0), size);
        switch (interpolation) {
        // Nearest-pixel: smooth transform off.
        case LowInterpolation:
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(area, image);
            break;
        case HighInterpolation: {
            // QImage's own smooth scaling averages whole areas when shrinking; bilinear drawing skips pixels.
            const QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (scaled.isNull())
                throw TovexError(QStringLiteral("Cannot scale the image %1.").arg(source));
            // Already at the target size, so it is drawn one to one.
            painter.drawImage(area.topLeft(), scaled);
            break;
        }
        default:
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(area, image);
            break;
        }
    }
    return bitmap;
}

void drawInto(const QImage &image, const QString &source, const QString &target, QSize size, int interpolation)
{
    SaveImageByExt(drawnAt(image, source, size, interpolation), target);
}

// The bitmap as a format without alpha channel shows it: on white.
QImage onWhite(const QImage &bitmap)
{
    // Returned unchanged: without alpha there is nothing to flatten.
    if (!bitmap.hasAlphaChannel())
        return bitmap;
    QImage flat(bitmap.size(), QImage::Format_RGB32);
    if (flat.isNull())
        throw TovexError(QStringLiteral("Not enough memory for an image of %1 x %2 pixels.")
                             .arg(bitmap.width())
                             .arg(bitmap.height()));
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, bitmap);
    return flat;
}

} // namespace

void GetImageSize(const QString &fileName, int &width, int &height)
{
    checkExists(fileName);
    QImageReader reader(fileName);
    // The size from the header alone, without decoding pixels.
    QSize size = reader.size();
    if (!size.isValid()) // the format keeps no size in its header: decode it
        size = loadImage(fileName).size();
    width = size.width();
    height = size.height();
}

QSize FitImageSize(int width, int height, int boxWidth, int boxHeight)
{
    return FitSizeInBox(width, height, boxWidth, boxHeight).size();
}

void ResizeImageToFit(const QString &source, const QString &target, int boxWidth, int boxHeight, int interpolation)
{
    checkExists(source);
    QImageReader reader(source);
    // Fitting applies when either box side is positive.
    const bool fitted = boxWidth > 0 || boxHeight > 0;
    const QSize stored = reader.size();
    if (fitted && stored.isValid() && interpolation != LowInterpolation && reader.format() == "jpeg") {
        // A JPEG shrinks while it is decoded (in the DCT domain, then smoothly to the exact size):
        // far less work than decoding every pixel of a large photo and scaling afterwards.
        const QSize size = FitImageSize(stored.width(), stored.height(), boxWidth, boxHeight);
        // Only shrinking in both directions is left to the decoder; enlarging is done by drawnAt.
        // Example: if 4000 x 3000 fits as 800 x 600, the decoder delivers 800 x 600 and drawnAt
        // draws it one to one.
        if (size.width() > 0 && size.height() > 0 && size.width() < stored.width() && size.height() < stored.height())
            reader.setScaledSize(size);
    }
    const QImage image = loadImage(source, reader);
    // Measured again from the decoded image, which may already have been reduced above.
    const QSize size = fitted ? FitImageSize(image.width(), image.height(), boxWidth, boxHeight) : image.size();
    drawInto(image, source, target, size, interpolation);
}

QImage FitImage(const QImage &image, int boxWidth, int boxHeight, int interpolation)
{
    const QSize size =
        boxWidth > 0 || boxHeight > 0 ? FitImageSize(image.width(), image.height(), boxWidth, boxHeight) : image.size();
    // Without a file, this description stands in the error messages for the name.
    return drawnAt(image, QStringLiteral("a picture of %1 x %2 pixels").arg(image.width()).arg(image.height()), size,
                   interpolation);
}

void ResizeImageExact(const QString &source, const QString &target, int width, int height, int interpolation)
{
    // No fitting here: a width or height of 0 or less is rejected by drawnAt.
    drawInto(loadImage(source), source, target, QSize(width, height), interpolation);
}

bool CanSaveImageByExt(const QString &target)
{
    return formatOf(target) != nullptr;
}

void SaveImageByExt(const QImage &bitmap, const QString &target)
{
    const ImageFormat *format = formatOf(target);
    // Rejected before QSaveFile opens a temporary file.
    if (!format)
        throw TovexError(
            QStringLiteral("Cannot save %1: its extension names no image format that can be written.").arg(target));
    if (bitmap.isNull())
        throw TovexError(QStringLiteral("Cannot save an empty image as %1.").arg(target));
    const QByteArray mime(format->mimeType);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw TovexError(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    // Qt has no GIF writer, so EncodeGif makes the bytes.
    if (mime == "image/gif") {
        const QByteArray bytes = EncodeGif(bitmap);
        if (file.write(bytes) != bytes.size())
            throw TovexError(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    } else {
        const QList<QByteArray> names = QImageWriter::imageFormatsForMimeType(mime);
        if (names.isEmpty())
            throw TovexError(QStringLiteral("Cannot write %1: no encoder for %2 is installed.")
                                 .arg(target, QString::fromLatin1(mime)));
        // These encoders keep no alpha, so transparent pixels are put on white first.
        const bool opaqueOnly = mime == "image/jpeg" || mime == "image/bmp";
        QImageWriter writer(&file, names.first());
        // On a throw the QSaveFile is discarded without commit, and any existing target stays as
        // it was.
        if (!writer.write(opaqueOnly ? onWhite(bitmap) : bitmap))
            throw TovexError(QStringLiteral("Cannot write %1: %2").arg(target, writer.errorString()));
    }
    // The commit moves the temporary file into place; before it, readers see only the old target.
    if (!file.commit())
        throw TovexError(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
}
