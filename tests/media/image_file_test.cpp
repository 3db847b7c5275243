/*
 * Tests the image file routines: saving by extension, reading sizes, fitting and exact resizing,
 * and how each of them fails. Sources are made with Qt's own writer or in memory. Results are
 * checked by decoding the written files, with the format taken from the file content rather than
 * its name. Each fixture test works in its own temporary folder, and the file list at the end
 * shows that a failing call leaves no stray or partial file beside the inputs. Errors are expected
 * as TovexError, and for damaged sources the message must name the source path.
 */
#include "common/error.h"
#include "media/image_file.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A picture with a transparent left half and four solid colours on the right.
QImage testPicture(int width = 40, int height = 20)
{
    // With width 40 the transparent half is x 0..19, the right half splits into colours at x 30,
    // and the rows split at y 10; the tests probe (2,2) for transparency, (25,5) for red and
    // (35,15) for the dark grey.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y,
                           y < height / 2 ? (x < width * 3 / 4 ? 0xFFFF0000 : 0xFF00FF00)
                                          : (x < width * 3 / 4 ? 0xFF0000FF : 0xFF202020));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    // Encodes into memory so the damaged-file cases can be cut from real file bytes; a failed
    // write is a test failure but still returns whatever was written.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

QByteArray formatOfFile(const QString &path)
{
    QImageReader reader(path);
    // Decides by the bytes, not the extension, so a file named .jpg that holds PNG data is caught.
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

bool near(QRgb a, QRgb b, int tolerance)
{
    // Every channel, alpha included, must be within tolerance; a tolerance of 0 asks for an exact
    // match.
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

class ImageFiles : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    // Saves with Qt's writer, which picks the format from the extension, so sources do not depend
    // on the routines under test.
    QString picture(const QString &name, const QImage &image = testPicture())
    {
        const QString path = file(name);
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return path;
    }
    // Lists files only, so folders made by a test are ignored and any leftover temporary file
    // shows up.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
    QTemporaryDir dir;
};

} // namespace

TEST(FitImageSize, KeepsTheAspectRatioInsideTheBox)
{
    const struct
    {
        // Source width and height, box width and height, and the expected fitted size.
        int w, h, bw, bh, fw, fh;
    } cases[] = {
        {1000, 500, 400, 400, 400, 200},
        {500, 1000, 400, 400, 200, 400},
        {300, 300, 400, 200, 200, 200},
        {1000, 500, 200, 100, 200, 100},                // equal ratios: height branch
        {3, 2, 5, 5, 5, 3},                             // round(3.33)
        {10, 5, 5, 5, 5, 2},                            // round(2.5): halves to even
        {10, 3, 5, 5, 5, 2},                            // round(1.5)
        {5, 10, 5, 5, 2, 5},                            // the same on the height branch
        {100000, 99999, 100000, 100000, 100000, 99999}, // products beyond 32 bits
        {0, 10, 5, 5, 5, 5},                            // no content: the box
    };
    // The content is scaled up or down by whichever side limits it: 1000x500 in 400x400 scales by
    // 0.4 to 400x200, while 300x300 in 400x200 grows to 200x200.
    for (const auto &c : cases)
        EXPECT_EQ(FitImageSize(c.w, c.h, c.bw, c.bh), QSize(c.fw, c.fh))
            << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
}

struct FormatCase
{
    const char *name;
    const char *format; // what the written file holds
    // True where the format stores transparency; otherwise transparent pixels must come back
    // white.
    bool keepsAlpha;
};

class SaveByExtension : public ImageFiles, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(SaveByExtension, WritesTheFormatTheExtensionNames)
{
    const FormatCase &c = GetParam();
    const QString target = file(QString::fromLatin1(c.name));
    SaveImageByExt(testPicture(), target);
    EXPECT_EQ(formatOfFile(target), QByteArray(c.format));
    int width = 0;
    int height = 0;
    // The size is read back through the routine itself, which must agree with the 40x20 picture.
    GetImageSize(target, width, height);
    EXPECT_EQ(QSize(width, height), QSize(40, 20));

    const QImage back = QImage(target).convertToFormat(QImage::Format_ARGB32);
    // Transparent pixels: kept where the format has alpha, white where it has none (never black).
    EXPECT_TRUE(near(back.pixel(2, 2), c.keepsAlpha ? 0x00000000u : 0xFFFFFFFFu, 8) ||
                (c.keepsAlpha && qAlpha(back.pixel(2, 2)) == 0))
        << std::hex << back.pixel(2, 2);
    // JPEG is lossy, so solid colours may drift; every other format here must match exactly.
    const int tolerance = QByteArray(c.format) == "jpeg" ? 40 : 0;
    EXPECT_TRUE(near(back.pixel(25, 5), 0xFFFF0000, tolerance)) << std::hex << back.pixel(25, 5);
    EXPECT_TRUE(near(back.pixel(35, 15), 0xFF202020, tolerance)) << std::hex << back.pixel(35, 15);
    // Only the target exists, so no temporary file was left beside it.
    EXPECT_EQ(files(), QStringList{QString::fromLatin1(c.name)});
}

INSTANTIATE_TEST_SUITE_P(
    Images, SaveByExtension,
    ::testing::Values(FormatCase{"a.png", "png", true}, FormatCase{"a.jpg", "jpeg", false},
                      FormatCase{"a.jpeg", "jpeg", false}, FormatCase{"A.JPEG", "jpeg", false},
                      FormatCase{"a.gif", "gif", true}, FormatCase{"a.bmp", "bmp", false},
                      FormatCase{"a.tif", "tiff", true}, FormatCase{"a.Png", "png", true}),
    [](const ::testing::TestParamInfo<FormatCase> &info) {
        // Test names may hold only letters, digits and underscores, so the dot becomes an
        // underscore.
        return QString::fromLatin1(info.param.name).replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    });

TEST_F(ImageFiles, RefusesExtensionsOutsideTheTable)
{
    // a.png.txt shows that only the last extension counts.
    for (const char *name : {"a.tiff", "a.webp", "noextension", "a.png.txt"}) {
        EXPECT_THROW(SaveImageByExt(testPicture(), file(QString::fromLatin1(name))), TovexError) << name;
        // The resize refuses the target extension too; its source s.png is rewritten each round
        // under the same name.
        EXPECT_THROW(ResizeImageToFit(picture(QStringLiteral("s.png")), file(QString::fromLatin1(name)), 0, 0),
                     TovexError);
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("s.png")});
}

TEST_F(ImageFiles, GifWithManyColoursKeepsItsLook)
{
    QImage gradient(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    const QString target = file(QStringLiteral("g.gif"));
    SaveImageByExt(gradient, target);
    const QImage back = QImage(target).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), gradient.size());
    // 4096 colours in a 256-colour palette: close on average, not pixel for pixel.
    double error = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = back.pixel(x, y);
            const QRgb b = gradient.pixel(x, y);
            error += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
    // The mean absolute error per channel, over all 64x64x3 samples, must stay under 16.
    EXPECT_LT(error / (64 * 64 * 3), 16.0);
}

TEST_F(ImageFiles, GifOfFullPaletteAndTransparency)
{
    // 256 colours and transparent pixels: one colour gives way to the transparent index.
    QImage image(32, 9, QImage::Format_ARGB32);
    // At 32x9 pixels the loop fills the first 256, rows 0 to 7, with distinct colours and leaves
    // row 8 transparent, so 257 values must share 256 palette entries.
    image.fill(Qt::transparent);
    for (int i = 0; i < 256; ++i)
        image.setPixel(i % 32, i / 32, qRgb(i, 255 - i, (i * 7) % 256));
    const QString target = file(QStringLiteral("p.gif"));
    SaveImageByExt(image, target);
    const QImage back = QImage(target).convertToFormat(QImage::Format_ARGB32);
    // (0,8) lies in the untouched row, so it must stay transparent.
    EXPECT_EQ(qAlpha(back.pixel(0, 8)), 0);
    // (5,3) holds colour 101 of the loop and must stay within 24 per channel.
    EXPECT_TRUE(near(back.pixel(5, 3), image.pixel(5, 3), 24));
}

TEST_F(ImageFiles, FitsAndStretches)
{
    const QString source = picture(QStringLiteral("wide.png"), testPicture(1000, 500));
    // Each interpolation value passed must give the same sizes.
    for (int interpolation : {0, 1, 2, 7}) {
        const QString fitted = file(QStringLiteral("fit%1.png").arg(interpolation));
        // 1000x500 in a 400x400 box scales by 0.4 to 400x200.
        ResizeImageToFit(source, fitted, 400, 400, interpolation);
        EXPECT_EQ(QImage(fitted).size(), QSize(400, 200)) << interpolation;
        const QString exact = file(QStringLiteral("exact%1.jpg").arg(interpolation));
        // The exact resize ignores the aspect ratio and writes JPEG, as the target's extension
        // names.
        ResizeImageExact(source, exact, 30, 70, interpolation);
        EXPECT_EQ(QImage(exact).size(), QSize(30, 70)) << interpolation;
        // the fitted picture keeps its content: red at the top right quarter, transparent on the left
        const QImage fit = QImage(fitted).convertToFormat(QImage::Format_ARGB32);
        // (250,50) maps back to (625,125) in the source, which lies in the top-right quarter
        // before x 750; (50,50) maps to the transparent half.
        EXPECT_TRUE(near(fit.pixel(250, 50), 0xFFFF0000, 8)) << std::hex << fit.pixel(250, 50);
        EXPECT_EQ(qAlpha(fit.pixel(50, 50)), 0);
    }
}

TEST_F(ImageFiles, ZeroBoxReencodesAtTheImagesOwnSize)
{
    const struct
    {
        const char *source, *target, *format;
    } cases[] = {{"s.png", "t.jpg", "jpeg"}, {"s.bmp", "t.png", "png"}, {"s.gif", "t.tif", "tiff"}};
    for (const auto &c : cases) {
        const QString source = file(QString::fromLatin1(c.source));
        SaveImageByExt(testPicture(37, 23), source);
        const QString target = file(QString::fromLatin1(c.target));
        // A 0x0 box keeps the 37x23 size, but the file is still re-encoded in the format the
        // target's extension names.
        ResizeImageToFit(source, target, 0, 0, 0);
        EXPECT_EQ(formatOfFile(target), QByteArray(c.format));
        EXPECT_EQ(QImage(target).size(), QSize(37, 23)) << c.target;
    }
}

TEST_F(ImageFiles, DegenerateSizesAreErrors)
{
    const QString source = picture(QStringLiteral("s.png"));
    // Only one side at zero is not the keep-size case, so it is refused.
    EXPECT_THROW(ResizeImageToFit(source, file(QStringLiteral("t.png")), 0, 50), TovexError);
    EXPECT_THROW(ResizeImageExact(source, file(QStringLiteral("t.png")), 0, 10), TovexError);
    // A 200000x200000 exact size is refused as well.
    EXPECT_THROW(ResizeImageExact(source, file(QStringLiteral("t.png")), 200000, 200000), TovexError);
    EXPECT_THROW(SaveImageByExt(QImage(), file(QStringLiteral("t.png"))), TovexError);
    // None of the failed calls above left a target or a temporary file.
    EXPECT_EQ(files(), QStringList{QStringLiteral("s.png")});
}

struct DamagedImage
{
    const char *name;
    QByteArray bytes;
    bool headerIntact; // the size is read from the header alone; the damage shows when the pixels are read
};

class DamagedImages : public ImageFiles, public ::testing::WithParamInterface<DamagedImage>
{
};

TEST_P(DamagedImages, GiveAClearErrorAndWriteNothing)
{
    const DamagedImage &c = GetParam();
    const QString source = file(QString::fromLatin1(c.name));
    writeFileBytes(source, c.bytes);
    const QString target = file(QStringLiteral("out.png"));
    writeFileBytes(target, "keep");
    // Kind 0 reads the size, 1 fits and 2 resizes exactly; a source with an intact header starts
    // at 1, since only its size would read without error.
    for (int kind = c.headerIntact ? 1 : 0; kind < 3; ++kind) {
        try {
            int w = 0;
            int h = 0;
            if (kind == 0)
                GetImageSize(source, w, h);
            else if (kind == 1)
                ResizeImageToFit(source, target, 100, 100);
            else
                ResizeImageExact(source, target, 10, 10);
            ADD_FAILURE() << "no error from " << kind;
        } catch (const TovexError &e) {
            // The message must name the damaged source file.
            EXPECT_TRUE(e.message().contains(source)) << e.message().toStdString();
        }
    }
    // The target's earlier bytes survive every failed call, and only the source and the target
    // exist.
    EXPECT_EQ(readFileBytes(target), QByteArray("keep"));
    EXPECT_EQ(files().size(), 2);
}

// Real encodings of the test picture, cut below to make damaged files.
const QByteArray kPng = encoded(testPicture(), "png");
const QByteArray kJpeg = encoded(testPicture(), "jpeg");

INSTANTIATE_TEST_SUITE_P(
    Images, DamagedImages,
    ::testing::Values(DamagedImage{"empty.png", QByteArray(), false},
                      DamagedImage{"text.gif", "not a picture at all", false},
                      DamagedImage{"cut.png", kPng.left(kPng.size() / 2), true},
                      DamagedImage{"head.png", kPng.left(30), false}, DamagedImage{"head.jpg", kJpeg.left(20), false},
                      DamagedImage{"garbage.bmp", QByteArray("BM") + QByteArray(60, '\xff'), false}),
    [](const ::testing::TestParamInfo<DamagedImage> &info) {
        return QString::fromLatin1(info.param.name).replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    });

TEST_F(ImageFiles, MissingSourceIsAnError)
{
    int w = 5;
    int h = 6;
    EXPECT_THROW(GetImageSize(file(QStringLiteral("none.png")), w, h), TovexError);
    // A failed size read leaves both outputs as they were.
    EXPECT_EQ(QSize(w, h), QSize(5, 6));
    EXPECT_THROW(ResizeImageToFit(file(QStringLiteral("none.png")), file(QStringLiteral("t.png")), 0, 0), TovexError);
    // No target is created from a missing source.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ImageFiles, UnwritableTargetIsAnError)
{
    // The target's folder does not exist.
    EXPECT_THROW(SaveImageByExt(testPicture(), file(QStringLiteral("no/such/folder/t.png"))), TovexError);
    QDir(dir.path()).mkdir(QStringLiteral("folder.png"));
    // A folder already holds the target name, so no file can be written there.
    EXPECT_THROW(SaveImageByExt(testPicture(), file(QStringLiteral("folder.png"))), TovexError);
}
