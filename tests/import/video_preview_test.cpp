/*
 * Tests the video import helpers against videos written on the fly into a per-test temporary
 * folder. Each frame is a solid grey whose level tells which frame it is, so a preview picture can
 * be matched to the frame it shows. The checks cover name-only video detection, the size read from
 * the first video stream with a 4 by 3 fallback, preview frame choice and failure, and the text
 * explaining why browsers cannot play a file.
 */
#include "engine/import/video_preview.h"

#include "test_support.h"
#include "video_maker.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary directory, and the files made there vanish with it.
class VideoPreviewTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // A grey picture's level: the mean of its red channel.
    static int greyLevel(const QImage &image)
    {
        qint64 sum = 0;
        // Red alone suffices because the frames carry neutral chroma (128), so R, G and B agree up
        // to coding error.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qRed(image.pixel(x, y));
        return int(sum / (qint64(image.width()) * image.height()));
    }

    QTemporaryDir dir;
};

TEST(IsVideoFileTest, AcceptsEveryVideoExtensionOfTheImportInAnyCase)
{
    // Only the final suffix counts, in any case, so a dot in a folder name such as "/x.y/z.mov"
    // does not matter.
    for (const char *name : {"a.flv", "a.F4V", "a.mp4", "clip.MOV", "/x.y/z.mov"})
        EXPECT_TRUE(IsVideoFile(QString::fromLatin1(name))) << name;
    // The rejected names include a bare "mp4" with no dot, a suffix after ".mp4", and a folder
    // named ".mp4".
    for (const char *name : {"a.avi", "a.mp3", "mp4", "a.mp4.txt", "/x.mp4/z", ""})
        EXPECT_FALSE(IsVideoFile(QString::fromLatin1(name))) << name;
}

TEST_F(VideoPreviewTest, SizeOfTheFirstVideoStreamInEachContainer)
{
    for (const char *name : {"clip.mp4", "clip.mov", "clip.flv"}) {
        const QString file = path(QString::fromLatin1(name));
        WriteTestVideo(file, 64, 48, 3);
        int width = 0;
        int height = 0;
        // Width and height start at 0, so the expected values prove the call set them.
        GetVideoSize(file, width, height);
        EXPECT_EQ(width, 64) << name;
        EXPECT_EQ(height, 48) << name;
    }
}

TEST_F(VideoPreviewTest, SizeIsFourByThreeWhenNoVideoCanBeRead)
{
    // The damaged, empty and missing files each yield 4 by 3.
    writeFileBytes(path(QStringLiteral("damaged.mp4")), QByteArray(4096, 'x'));
    writeFileBytes(path(QStringLiteral("empty.mov")), QByteArray());
    for (const QString &name :
         {QStringLiteral("damaged.mp4"), QStringLiteral("empty.mov"), QStringLiteral("missing.mp4")}) {
        int width = 0;
        int height = 0;
        GetVideoSize(path(name), width, height);
        EXPECT_EQ(width, 4) << name.toStdString();
        EXPECT_EQ(height, 3) << name.toStdString();
    }
}

TEST_F(VideoPreviewTest, PreviewShowsTheFrameAfterTheSkippedOnes)
{
    for (const char *name : {"clip.mp4", "clip.mov", "clip.flv"}) {
        const QString video = path(QString::fromLatin1(name));
        // Ten frames ensure frame 6 exists: luma 16+120 = 136 gives grey 120*255/219 = 139.
        // Neighbouring frames differ by about 23, so a tolerance of 6 still singles out the frame.
        WriteTestVideo(video, 64, 48, 10);
        const QString target = video + QStringLiteral(".png");
        ASSERT_TRUE(CreateVideoPreview(video, target, 5)) << name;
        const QImage preview(target);
        ASSERT_EQ(preview.size(), QSize(64, 48)) << name;
        // Five frames skipped and one dropped: the preview is frame 6 (counted from 0).
        EXPECT_NEAR(greyLevel(preview), TestVideoGrey(6), 6) << name;
    }
}

TEST_F(VideoPreviewTest, PreviewOfAShortVideoIsItsLastFrame)
{
    const QString video = path(QStringLiteral("short.mp4"));
    // Three frames are fewer than the five to skip, so the preview falls back to frame 2: luma 56
    // gives grey 40*255/219 = 46.
    WriteTestVideo(video, 32, 32, 3);
    const QString target = path(QStringLiteral("short.jpg"));
    ASSERT_TRUE(CreateVideoPreview(video, target, 5));
    EXPECT_NEAR(greyLevel(QImage(target)), TestVideoGrey(2), 6);
}

TEST_F(VideoPreviewTest, NoPreviewAndFalseWhenNothingCanBeDecoded)
{
    writeFileBytes(path(QStringLiteral("damaged.mp4")), QByteArray(4096, 'x'));
    writeFileBytes(path(QStringLiteral("notes.txt")), "not a video");
    WriteTestVideo(path(QStringLiteral("real.mp4")), 32, 32, 3);
    // real.avi holds a valid MP4, yet no preview is expected, so the extension decides before the
    // content.
    QFile::copy(path(QStringLiteral("real.mp4")), path(QStringLiteral("real.avi")));
    for (const QString &name : {QStringLiteral("damaged.mp4"), QStringLiteral("missing.flv"),
                                QStringLiteral("notes.txt"), QStringLiteral("real.avi")}) {
        const QString target = path(name + QStringLiteral(".png"));
        EXPECT_FALSE(CreateVideoPreview(path(name), target, 5)) << name.toStdString();
        // A failed call must leave no target file behind.
        EXPECT_FALSE(QFile::exists(target)) << name.toStdString();
    }
}

} // namespace

TEST_F(VideoPreviewTest, TellsWhyBrowsersCannotPlayAVideo)
{
    // Each case holds a file name whose extension picks the container, a codec override (NONE
    // keeps the default), and the expected problem text; an empty text means browsers can play the
    // file.
    const struct
    {
        const char *name;
        AVCodecID codec;
        const char *problem;
    } cases[] = {{"vp8.webm", AV_CODEC_ID_NONE, ""},
                 {"mpeg4.mp4", AV_CODEC_ID_NONE, "its video codec mpeg4"},
                 {"mpeg2.mp4", AV_CODEC_ID_MPEG2VIDEO, "its video codec mpeg2video"},
                 {"sorenson.flv", AV_CODEC_ID_NONE, "its container flv"}};
    for (const auto &c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        WriteTestVideo(file, 64, 48, 3, c.codec);
        EXPECT_EQ(VideoBrowserProblem(file), QString::fromLatin1(c.problem)) << c.name;
    }
    writeFileBytes(path(QStringLiteral("damaged.mp4")), QByteArray(4096, 'x'));
    // An unreadable file gets its own message instead of a codec or container name.
    EXPECT_EQ(VideoBrowserProblem(path(QStringLiteral("damaged.mp4"))), QStringLiteral("it cannot be read"));
}
