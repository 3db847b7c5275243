/*
 * Tests page thumbnails made from page movies and from plain pictures. colouredPageMovie builds a
 * real page movie around a one-colour JPEG, so a thumbnail whose centre shows that colour proves
 * the movie's picture was decoded rather than a placeholder drawn. The cases check the thumbnail
 * size against the page shape or the movie's own shape, and the output format chosen by the
 * target's extension. They also check that a missing source, a zero size or an oversized movie
 * header produces no file.
 */
#include "media/page_thumbnail.h"
#include "media/swf_movie.h"
#include "test_support.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QColor PageColour(40, 120, 200);

// A page movie of width x height pixels whose first frame shows a picture of one colour.
QByteArray colouredPageMovie(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(PageColour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(page.save(&buffer, "JPG", 95));
    // The stage is given in twips and the picture size in pixels.
    return swfmovie::WritePageMovie(
        {QSize(width * swfmovie::TwipsPerPixel, height * swfmovie::TwipsPerPixel), jpeg, page.size()});
}

bool nearPageColour(const QColor &colour)
{
    // Allows under 8 per channel for JPEG loss.
    return std::abs(colour.red() - PageColour.red()) < 8 && std::abs(colour.green() - PageColour.green()) < 8 &&
           std::abs(colour.blue() - PageColour.blue()) < 8;
}

class PageThumbnailTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
};

TEST_F(PageThumbnailTest, ScalesAMoviesOwnPictureToThePageShapeOrItsOwn)
{
    writeFileBytes(path("page.swf"), colouredPageMovie(300, 150));
    const struct
    {
        const char *target;
        int pageWidth, pageHeight, size;
        QSize expected;
        const char *format;
    } cases[] = {
        {"tall.png", 612, 792, 120, QSize(92, 120), "png"}, // the page's shape, not the movie's
        {"tall.jpg", 612, 792, 120, QSize(92, 120), "jpeg"},
        {"wide.jpg", 800, 400, 200, QSize(200, 100), "jpeg"},
        {"own.png", 0, 0, 120, QSize(120, 60), "png"}, // no page size: the movie's own shape
    };
    for (const auto &c : cases) {
        // The longer side gets the size: for a 612x792 page at 120 the width is 120*612/792, about
        // 92.7, which comes out as 92.
        ScalePagePicture(path("page.swf"), path(c.target), c.pageWidth, c.pageHeight, c.size);
        QImageReader reader(path(c.target));
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.target;
        const QImage thumbnail = reader.read();
        ASSERT_EQ(thumbnail.size(), c.expected) << c.target;
        EXPECT_TRUE(nearPageColour(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2)))
            << c.target << ": the movie's picture, not a placeholder";
    }
}

TEST_F(PageThumbnailTest, FitsAPictureAndLeavesNothingForAMissingSourceOrNoSize)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path("picture.png")));
    ScalePagePicture(path("picture.png"), path("fitted.jpg"), 800, 600, 120);
    // A plain picture is fitted by its own size, so 800x600 into 120 gives 120x90.
    EXPECT_EQ(QImageReader(path("fitted.jpg")).size(), QSize(120, 90));

    ScalePagePicture(path("missing.swf"), path("none.jpg"), 612, 792, 120);
    EXPECT_FALSE(QFile::exists(path("none.jpg")));
    writeFileBytes(path("page.swf"), colouredPageMovie(300, 150));
    ScalePagePicture(path("page.swf"), path("nothing.jpg"), 612, 792, 0);
    EXPECT_FALSE(QFile::exists(path("nothing.jpg")));
    // A zero size yields an empty size and writes no file.
    EXPECT_TRUE(StartPageThumbnail(path("page.swf"), path("box.jpg"), 612, 792, 0).isEmpty());
}

TEST_F(PageThumbnailTest, RefusesAMovieLargerThanTheProgramReads)
{
    // A header that claims 4 GB.
    QByteArray movie = colouredPageMovie(300, 150);
    // Overwrites the little-endian length field that follows the signature and version.
    qToLittleEndian<quint32>(0xFFFFFFF0u, movie.data() + 4);
    writeFileBytes(path("huge.swf"), movie);
    EXPECT_FALSE(ThumbnailMovieReadable(path("huge.swf")));
    ScalePagePicture(path("huge.swf"), path("huge.jpg"), 612, 792, 120);
    EXPECT_FALSE(QFile::exists(path("huge.jpg")));

    writeFileBytes(path("fine.swf"), colouredPageMovie(300, 150));
    EXPECT_TRUE(ThumbnailMovieReadable(path("fine.swf")));
    // A readable movie returns the thumbnail size, 92x120 for the 612x792 page.
    EXPECT_EQ(StartPageThumbnail(path("fine.swf"), path("fine.jpg"), 612, 792, 120), QSize(92, 120));
}

} // namespace
