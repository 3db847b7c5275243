/*
 * Derives a book's page size from the print file of its first page. PrintFileSize reads the pixel
 * size of an SWF movie or an image, or of a video through the caller's reader. BookPageSize scales
 * that size so its longer side is 800, halving the width for type 2. ApplyPageSize chains the two
 * and stores the result in the book, and ResizeEditorMovie writes the page editor movie at that
 * size.
 */
#include "engine/import/page_size.h"

#include "common/file_kinds.h"
#include "common/paths.h"
#include "media/image_file.h"
#include "media/swf_header.h"
#include "model/book.h"
#include "model/project_settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int LongSide = 800;
const QSize UnknownFileSize(464, 600);

} // namespace

QSize PrintFileSize(const QString &fileName, const VideoSizeReader &videoSize)
{
    // A page whose print file never came to be (a video without preview) has no size to give.
    if (!QFileInfo(fileName).isFile())
        return UnknownFileSize;
    int width = 0;
    int height = 0;
    // SWF is tested before the image kinds, so an SWF file is always measured from its header.
    if (IsSwfFile(fileName)) {
        GetSwfSize(fileName, width, height);
        return {width, height};
    }
    if (IsImageFile(fileName, false)) {
        GetImageSize(fileName, width, height);
        return {width, height};
    }
    // With no video reader given, a video falls back to UnknownFileSize.
    if (IsVideoFileExt(fileName) && videoSize)
        return videoSize(fileName);
    return UnknownFileSize;
}

QSize BookPageSize(QSize fileSize, int bookSizeType, QSize current)
{
    const qint64 width = fileSize.width();
    const qint64 height = fileSize.height();
    // A zero or negative size, e.g. from an unreadable file, keeps the current page size.
    if (width <= 0 || height <= 0)
        return current;
    // E.g. 1200x900 gives 800x600 and 600x900 gives 533x800; a square goes to the second branch.
    // qint64 keeps width * 800 from overflowing int.
    const QSize scaled = height < width ? QSize(LongSide, int(height * LongSide / width))
                                        : QSize(int(width * LongSide / height), LongSide);
    // Type 2 halves the width, e.g. 800x600 becomes 400x600; other types keep the current size.
    switch (bookSizeType) {
    case 1:
        return scaled;
    case 2:
        return {scaled.width() / 2, scaled.height()};
    default:
        return current;
    }
}

void ApplyPageSize(TMBook &book, const TFBProject &project, const VideoSizeReader &videoSize)
{
    // A book without pages keeps its size.
    if (book.PageCount() == 0)
        return;
    const QString print = UrlToPath(book.Page(0)->print);
    const QSize size =
        BookPageSize(PrintFileSize(print, videoSize), project.booksizetype, QSize(book.pagewidth, book.pageheight));
    book.pagewidth = size.width();
    book.pageheight = size.height();
}

void ResizeEditorMovie(const TMBook &book, const TWorkFolder &work)
{
    const QString target = work.Root(true) + GetPageEditorSwf(false);
    // The target folder is created first, since SetSwfSize writes into it.
    QDir().mkpath(QFileInfo(target).absolutePath());
    SetSwfSize(GetAppPageEditorSwf(true), target, book.pagewidth, book.pageheight);
}
