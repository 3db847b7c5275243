#include "media/page_thumbnail.h"

#include "common/error.h"
#include "common/file_kinds.h"
#include "common/log.h"
#include "media/image_file.h"
#include "media/movie_picture.h"
#include "media/swf_header.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <optional>

namespace {

// The box a page thumbnail fills: the page's shape with size on the long side; without a page size
// the thumbnail takes the source's own shape inside a size x size box.
QSize thumbnailBox(int pageWidth, int pageHeight, int size)
{
    if (pageWidth <= 0 || pageHeight <= 0)
        return QSize(size, size);
    if (pageWidth >= pageHeight)
        return QSize(size, std::max(1, int(qint64(size) * pageHeight / pageWidth)));
    return QSize(std::max(1, int(qint64(pageWidth) * size / pageHeight)), size);
}

} // namespace

bool ThumbnailMovieReadable(const QString &source)
{
    try {
        int width = 0;
        int height = 0;
        GetSwfSize(source, width, height);
        return true;
    } catch (const TovexError &error) {
        AppLog().Write(QStringLiteral("[PDF]: no thumbnail of %1: %2").arg(source, error.message()));
        return false;
    }
}

QSize StartPageThumbnail(const QString &source, const QString &target, int pageWidth, int pageHeight, int size)
{
    if (!QFileInfo::exists(source) || size <= 0)
        return {};
    const QSize box = thumbnailBox(pageWidth, pageHeight, size);
    if (!IsSwfFile(source)) {
        ResizeImageToFit(source, target, box.width(), box.height());
        return {};
    }
    return box;
}

void ScalePagePicture(const QString &source, const QString &target, int pageWidth, int pageHeight, int size)
{
    const QSize box = StartPageThumbnail(source, target, pageWidth, pageHeight, size);
    if (box.isEmpty() || !ThumbnailMovieReadable(source))
        return;
    const bool pageSizeKnown = pageWidth > 0 && pageHeight > 0;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString error;
    const std::optional<swfmovie::FirstFrame> frame = swfmovie::ReadFirstFrame(file.readAll(), &error);
    if (!frame) {
        AppLog().Write(QStringLiteral("[PDF]: no thumbnail of %1: %2").arg(source, error));
        return;
    }
    // The movie's own page picture decoded at the box size (a neutral placeholder when it holds
    // none), as the movie renderer draws it.
    const QSize pictureSize = pageSizeKnown ? swfmovie::PictureSize(box.width(), box.height(), frame->stageTwips)
                                            : swfmovie::PictureSize(0, 0, frame->stageTwips);
    QImage picture = swfmovie::FramePicture(*frame, pictureSize).convertToFormat(QImage::Format_RGB32);
    if (!pageSizeKnown)
        picture = FitImage(picture, box.width(), box.height());
    if (LowerExtension(target) == QLatin1String(".png") && pageSizeKnown)
        swfmovie::SavePng(picture, target);
    else
        SaveImageByExt(picture, target);
}
