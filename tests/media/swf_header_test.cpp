/*
 * Tests the SWF bit cursor, the movie header reader and the file routines built on them. Movies
 * are made in memory: frameContent joins a stage rect, frame rate, frame count and tag body, and
 * fwsMovie or cwsMovie put the signature, version and length in front, with cwsMovie able to forge
 * the length. TBitsEngine is tested on rects and raw bit fields, and TSWFStreamReader on loading,
 * saving, resizing and compression. The hostile cases check that each bad movie gives a clear
 * error while outputs and files stay as they were, and the file tests cover in-place rewrites and
 * a write that fails part way.
 */
#include "common/error.h"
#include "media/swf_header.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Little-endian: le32(100) gives the bytes 64 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i)));
    return b;
}

QByteArray zlibCompress(const QByteArray &data)
{
    // compressBound gives the largest possible output, which is trimmed to the real size once
    // compress sets it.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                       uLong(data.size())),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

QByteArray zlibUncompress(const QByteArray &data, qsizetype size)
{
    // The size is only the room given; the result is cut to the length uncompress reports.
    QByteArray out(size, '\0');
    uLongf length = uLongf(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
                         reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size())),
              Z_OK);
    out.resize(qsizetype(length));
    return out;
}

// A 550 x 400 stage at 24 frames a second, one frame, and a small tag stream behind it.
const QByteArray kStage550x400 = hexBytes("7800055F00000FA000");
const QByteArray kTags = hexBytes("4302ffffff"
                                  "4000"
                                  "0000"); // SetBackgroundColor, ShowFrame, End

QByteArray frameContent(const QByteArray &rect = kStage550x400, const QByteArray &body = kTags)
{
    // The rect, then two 16-bit fields that the reader reads as frame rate 0x1800 and frame count
    // 1, then the tags.
    return rect +
           hexBytes("0018"
                    "0100") +
           body;
}

QByteArray fwsMovie(quint8 version, const QByteArray &content)
{
    // The length field counts the whole uncompressed movie: 8 bytes of signature, version and
    // length plus the content.
    return QByteArray("FWS") + char(version) + le32(quint32(8 + content.size())) + content;
}

QByteArray cwsMovie(quint8 version, const QByteArray &content, qint64 length = -1)
{
    // A length of -1 writes the true uncompressed length; any other value forges it for the
    // hostile cases, while the body is still the real content compressed.
    return QByteArray("CWS") + char(version) + le32(quint32(length < 0 ? 8 + content.size() : length)) +
           zlibCompress(content);
}

QByteArray writeRect(qint32 xmin, qint32 xmax, qint32 ymin, qint32 ymax)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBitsEngine bits(&buffer);
    // WriteRect takes xmin, xmax, ymin, ymax, while SwfRect is built as xmin, ymin, xmax, ymax, so
    // the tests reorder the fields.
    bits.WriteRect(xmin, xmax, ymin, ymax);
    return buffer.data();
}

SwfRect readRect(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TBitsEngine bits(&buffer);
    return bits.ReadRect();
}

TSWFStreamReader loadBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TSWFStreamReader reader;
    // Returns the reader by value after loading; the buffer lives only inside this helper.
    reader.LoadFromStream(buffer);
    return reader;
}

QByteArray saveBytes(TSWFStreamReader &reader)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    reader.SaveToStream(buffer);
    return buffer.data();
}

} // namespace

// ---- bit cursor ----

struct RectCase
{
    qint32 xmin, xmax, ymin, ymax;
    const char *bytes;
    // What HeaderSize returns for this frame: 12 plus the rect's bytes, from 8 bytes of signature,
    // version and length and 4 of rate and count.
    int headerSize;
};

class RectVectors : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(RectVectors, WritesReadsAndSizesTheHeader)
{
    const RectCase &c = GetParam();
    // The rect must encode to exactly these bytes and decode back to the same corners.
    EXPECT_EQ(writeRect(c.xmin, c.xmax, c.ymin, c.ymax).toHex(), QByteArray(c.bytes));
    EXPECT_EQ(readRect(hexBytes(c.bytes)), (SwfRect{c.xmin, c.ymin, c.xmax, c.ymax}));
    TSWFStreamReader reader;
    reader.header().frame = {c.xmin, c.ymin, c.xmax, c.ymax};
    // HeaderSize depends only on the frame set here, giving for example 21 for the 9-byte stage
    // rect.
    EXPECT_EQ(reader.HeaderSize(), c.headerSize);
}

INSTANTIATE_TEST_SUITE_P(
    Swf, RectVectors,
    ::testing::Values(RectCase{0, 0, 0, 0, "00", 13}, RectCase{0, 11000, 0, 8000, "7800055f00000fa000", 21},
                      RectCase{-20, 20, -20, 20, "358a58a0", 16},
                      // largest magnitude a RECT holds: 31 bits a field
                      RectCase{-kMaxSwfCoordinate, kMaxSwfCoordinate, 0, 0, "fc00000017ffffffe00000000000000000", 29}));

TEST(BitsEngine, BitLengths)
{
    const struct
    {
        quint32 u;
        int bits;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {255, 8}, {256, 9}, {0x80000000u, 32}, {0xFFFFFFFFu, 32}};
    // Unsigned bits needed to hold u: 255 needs 8, 256 needs 9 and zero needs none.
    for (const auto &c : cases)
        EXPECT_EQ(BitsNeeded(c.u), c.bits) << c.u;
    EXPECT_EQ(SignedBitsNeeded(0, 1), 0);
    // -20 needs 6 signed bits, and INT_MIN needs 33, one more than an int has.
    EXPECT_EQ(SignedBitsNeeded(-20, 1), 6);
    EXPECT_EQ(SignedBitsNeeded(INT_MIN, 1), 33);
    EXPECT_EQ(MaxAbs4(3, -7, 5, 0), 7u);
    // The largest magnitude comes back unsigned, so INT_MIN's 2^31 still fits.
    EXPECT_EQ(MaxAbs4(INT_MIN, 0, 0, 0), 0x80000000u);
    // Each pair is ordered: x values 10 and -5 become -5..10, and y values 40 and 20 become
    // 20..40.
    EXPECT_EQ(NormalizeRect({10, 40, -5, 20}), (SwfRect{-5, 20, 10, 40}));
}

TEST(BitsEngine, CarriesWholeWordsAcrossPendingBits)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TBitsEngine writer(&buffer);
    writer.WriteBits(0b101, 3);
    // The 32-bit value must be carried across the 3 bits already pending.
    writer.WriteBits(0xDEADBEEF, 32);
    writer.WriteBits(0x80000000u, 32);
    writer.WriteBits(0xFFFFFFFFu, 0); // nothing
    // 3+32+32 = 67 bits, padded up to 9 bytes.
    writer.FlushBits(true);
    EXPECT_EQ(buffer.data().toHex(), QByteArray("bbd5b7ddf0000000"
                                                "00"));
    EXPECT_EQ(writer.byteCount(), 9);

    buffer.seek(0);
    TBitsEngine reader(&buffer);
    EXPECT_EQ(reader.ReadBits(3), 0b101u);
    EXPECT_EQ(reader.ReadBits(32), 0xDEADBEEFu);
    // Read as signed, 32 bits with only the top bit set give INT_MIN.
    EXPECT_EQ(reader.ReadSignedBits(32), INT_MIN);
    EXPECT_EQ(reader.ReadBits(0), 0u);
}

TEST(BitsEngine, FlushWithoutPadDropsPendingBits)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBitsEngine bits(&buffer);
    bits.WriteBits(0xFF, 8);
    bits.WriteBits(0b11, 2);
    // Without padding the two pending bits are dropped, so the next byte follows the first
    // directly.
    bits.FlushBits(false);
    bits.WriteBits8(0x0F, 8);
    EXPECT_EQ(buffer.data().toHex(), QByteArray("ff0f"));
}

TEST(BitsEngine, SignExtendsFields)
{
    QBuffer buffer;
    buffer.setData(hexBytes("b0ff00"));
    buffer.open(QIODevice::ReadOnly);
    TBitsEngine bits(&buffer);
    EXPECT_EQ(bits.ReadSignedBits(6), -20); // 101100
    EXPECT_EQ(bits.ReadSignedBits(2), 0);
    EXPECT_EQ(bits.ReadWord(), 0xFFu);
    // The three bytes are used up by the two fields and the word, so one more byte throws.
    EXPECT_THROW(bits.ReadByte(), TovexError);
}

TEST(BitsEngine, RefusesCoordinatesBeyondThirtyOneBits)
{
    // One past the limit either way, and both int extremes, must throw rather than write a
    // cut-down rect.
    for (qint32 v : {kMaxSwfCoordinate + 1, -kMaxSwfCoordinate - 1, INT_MIN, INT_MAX})
        EXPECT_THROW(writeRect(0, v, 0, 0), TovexError) << v;
}

TEST(BitsEngine, ReadingPastTheEndThrows)
{
    // A single byte, the first byte of the stage rect, cannot hold its fields, so reading runs off
    // the end.
    EXPECT_THROW(readRect(hexBytes("78")), TovexError);
}

// ---- header object ----

TEST(SwfStreamReader, UncompressedMovieRoundTripsByteForByte)
{
    const QByteArray movie = fwsMovie(10, frameContent());
    TSWFStreamReader reader = loadBytes(movie);
    ASSERT_TRUE(reader.valid());
    EXPECT_FALSE(reader.compressed());
    EXPECT_EQ(reader.Width(), 550);
    EXPECT_EQ(reader.Height(), 400);
    EXPECT_EQ(reader.header().frameRate, 0x1800);
    EXPECT_EQ(reader.header().frameCount, 1);
    // body() is the tag stream after the header, byte for byte.
    EXPECT_EQ(reader.body(), kTags);
    // Saving an uncompressed movie reproduces the input exactly.
    EXPECT_EQ(saveBytes(reader), movie);
}

TEST(SwfStreamReader, CompressedMovieKeepsHeaderAndBody)
{
    const QByteArray content = frameContent();
    TSWFStreamReader reader = loadBytes(cwsMovie(9, content));
    ASSERT_TRUE(reader.valid());
    EXPECT_TRUE(reader.compressed());
    EXPECT_EQ(reader.Width(), 550);
    EXPECT_EQ(reader.body(), kTags);

    const QByteArray saved = saveBytes(reader);
    // The saved length field is the uncompressed length, not the size of the compressed file.
    EXPECT_EQ(saved.left(8), QByteArray("CWS") + char(9) + le32(quint32(8 + content.size())));
    // Leaves room for 16 extra bytes, so a longer inflated body would show as a mismatch.
    EXPECT_EQ(zlibUncompress(saved.mid(8), content.size() + 16), content);
}

TEST(SwfStreamReader, VersionOnSave)
{
    const struct
    {
        bool compressed;
        quint8 version;
        quint8 saved;
    } cases[] = {{true, 5, 6}, {true, 9, 9}, {false, 4, 4}, {false, 9, 9}};
    // A compressed version 5 movie is saved as version 6; the other cases keep their version.
    for (const auto &c : cases) {
        const QByteArray movie =
            c.compressed ? cwsMovie(c.version, frameContent()) : fwsMovie(c.version, frameContent());
        TSWFStreamReader reader = loadBytes(movie);
        EXPECT_EQ(quint8(saveBytes(reader).at(3)), c.saved) << int(c.version);
    }
}

TEST(SwfStreamReader, SwitchingCompressionKeepsTheMovie)
{
    TSWFStreamReader reader = loadBytes(fwsMovie(10, frameContent()));
    reader.setCompressed(true);
    TSWFStreamReader again = loadBytes(saveBytes(reader));
    EXPECT_TRUE(again.compressed());
    again.setCompressed(false);
    // Compressing and then decompressing again gives back the original bytes.
    EXPECT_EQ(saveBytes(again), fwsMovie(10, frameContent()));
}

TEST(SwfStreamReader, SettingTheSizeKeepsTheTopLeftCorner)
{
    // 100..2119 twips: 100.95 pixels read as 100
    const QByteArray rect = writeRect(100, 2119, -40, 1960);
    TSWFStreamReader reader = loadBytes(fwsMovie(8, frameContent(rect)));
    EXPECT_EQ(reader.Width(), 100);
    EXPECT_EQ(reader.Height(), 100);
    reader.SetWidth(300);
    reader.SetHeight(7);
    // The top-left corner stays and the size is added at 20 twips a pixel: 100+300*20 = 6100 and
    // -40+7*20 = 100.
    EXPECT_EQ(reader.header().frame, (SwfRect{100, -40, 6100, 100}));
    TSWFStreamReader again = loadBytes(saveBytes(reader));
    EXPECT_EQ(again.Width(), 300);
    EXPECT_EQ(again.Height(), 7);
    EXPECT_EQ(again.body(), kTags);
}

TEST(SwfStreamReader, RefusesStageSizesARectCannotHold)
{
    TSWFStreamReader reader = loadBytes(fwsMovie(8, frameContent()));
    // A negative width and an INT_MAX height are both refused.
    EXPECT_THROW(reader.SetWidth(-1), TovexError);
    EXPECT_THROW(reader.SetHeight(INT_MAX), TovexError);
    // Each refused call leaves the stage as it was loaded.
    EXPECT_EQ(reader.Width(), 550);
    EXPECT_EQ(reader.Height(), 400);
}

TEST(SwfStreamReader, OtherSignatureIsLeftUnread)
{
    TSWFStreamReader reader = loadBytes(fwsMovie(10, frameContent()));
    QBuffer buffer;
    buffer.setData("GIF89a...");
    buffer.open(QIODevice::ReadOnly);
    // Reloading from a non-SWF stream fails without changing the movie already loaded.
    reader.LoadFromStream(buffer);
    EXPECT_FALSE(reader.valid());
    EXPECT_EQ(reader.signatureText(), QStringLiteral("GIF"));
    // The stream is left at its start.
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_EQ(reader.Width(), 550);
}

// ---- hostile movies ----

struct BadMovie
{
    const char *name;
    QByteArray bytes;
    const char *message; // part of the error text
};

class HostileMovies : public ::testing::TestWithParam<BadMovie>
{
};

TEST_P(HostileMovies, GiveAClearErrorAndLeaveEverythingAsItWas)
{
    const BadMovie &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movie.swf"));
    writeFileBytes(path, c.bytes);

    int width = -1;
    // Distinct starting values show that a failed read writes neither output.
    int height = -2;
    try {
        GetSwfSize(path, width, height);
        ADD_FAILURE() << "no error";
    } catch (const TovexError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
    }
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -2);

    // The in-place resize must fail too, leaving the file's bytes unchanged and no temporary file
    // beside it.
    EXPECT_THROW(SetSwfSize(path, path, 10, 10), TovexError);
    EXPECT_EQ(readFileBytes(path), c.bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("movie.swf")});
}

// Shared content for the hostile cases below and for the file tests.
const QByteArray kContent = frameContent();

// Three bytes count as not a movie, while four, enough for signature and version, fail later as
// ending early. ZWS movies are refused with a message naming LZMA. The CompressedLength cases
// forge a length below the 8 header bytes or beyond the cap, and the Zlib cases make the declared
// length disagree with the inflated body. CompressedHeaderOnly declares a consistent 9 bytes, but
// its one content byte cannot hold the rect, rate and count.
INSTANTIATE_TEST_SUITE_P(
    Swf, HostileMovies,
    ::testing::Values(
        BadMovie{"Empty", QByteArray(), "is not a SWF movie"},
        BadMovie{"ThreeBytes", QByteArray("FWS"), "is not a SWF movie"},
        BadMovie{"FourBytes", QByteArray("FWS\x08", 4), "ends early"},
        BadMovie{"OtherSignature", QByteArray("GIF89a\x01\x00\x01\x00"), "is not a SWF movie"},
        BadMovie{"Lzma", QByteArray("ZWS\x0d") + le32(100) + QByteArray(40, 'x'), "LZMA"},
        BadMovie{"TruncatedRect", fwsMovie(8, kContent).left(12), "ends early"},
        BadMovie{"TruncatedBody", fwsMovie(8, kContent).left(fwsMovie(8, kContent).size() - 3), "ends early"},
        BadMovie{"CompressedLengthZero", cwsMovie(8, kContent, 0), "below the 8 bytes"},
        BadMovie{"CompressedLengthSeven", cwsMovie(8, kContent, 7), "below the 8 bytes"},
        BadMovie{"CompressedLengthHuge", cwsMovie(8, kContent, 0xFFFFFFFFu), "beyond the 256 MB"},
        BadMovie{"ZlibShorterThanLength", cwsMovie(8, kContent, 8 + kContent.size() + 1000), "ends early"},
        BadMovie{"ZlibLongerThanLength", cwsMovie(8, kContent, 8 + 4), "holds more than"},
        BadMovie{"ZlibCutOff", cwsMovie(8, kContent).left(14), "ends early"},
        BadMovie{"ZlibGarbage", QByteArray("CWS\x08", 4) + le32(100) + QByteArray(60, '\x55'), "damaged"},
        BadMovie{"CompressedHeaderOnly", cwsMovie(8, hexBytes("f8"), 9), "ends early"}),
    [](const ::testing::TestParamInfo<BadMovie> &info) { return std::string(info.param.name); });

// ---- file-level routines ----

class SwfFiles : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(SwfFiles, GetSwfSizeChecksTheFileFirst)
{
    int width = 7;
    int height = 8;
    const QString missing = file(QStringLiteral("missing.swf"));
    try {
        GetSwfSize(missing, width, height);
        ADD_FAILURE();
    } catch (const TovexError &e) {
        EXPECT_EQ(e.message(), missing + QStringLiteral(" do not exist."));
    }
    // A valid movie under a .bak name is refused by its extension.
    const QString backup = file(QStringLiteral("movie.swf.bak"));
    writeFileBytes(backup, fwsMovie(8, kContent));
    try {
        GetSwfSize(backup, width, height);
        ADD_FAILURE();
    } catch (const TovexError &e) {
        EXPECT_EQ(e.message(), backup + QStringLiteral(" is not a SWF File."));
    }
    // Neither failure touched the outputs.
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 8);

    // Extension matching ignores case, and compressed movies are read too.
    const QString capitals = file(QStringLiteral("MOVIE.SWF"));
    writeFileBytes(capitals, cwsMovie(8, kContent));
    GetSwfSize(capitals, width, height);
    EXPECT_EQ(width, 550);
    EXPECT_EQ(height, 400);
}

TEST_F(SwfFiles, SetSwfSizeRewritesTheSameFileInPlace)
{
    for (bool compressed : {false, true}) {
        const QString path = file(QStringLiteral("book.swf"));
        writeFileBytes(path, compressed ? cwsMovie(10, kContent) : fwsMovie(10, kContent));
        // Source and destination are the same path.
        SetSwfSize(path, path, 1024, 768);
        int width = 0;
        int height = 0;
        GetSwfSize(path, width, height);
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);
        TSWFStreamReader reader(path);
        // The rewrite keeps the compression, the tag body and the frame count.
        EXPECT_EQ(reader.compressed(), compressed);
        EXPECT_EQ(reader.body(), kTags);
        EXPECT_EQ(reader.header().frameCount, 1);
    }
}

TEST_F(SwfFiles, SetSwfSizeWritesToAnotherFile)
{
    const QString source = file(QStringLiteral("a.swf"));
    const QString target = file(QStringLiteral("b.swf"));
    writeFileBytes(source, fwsMovie(10, kContent));
    SetSwfSize(source, target, 20, 30);
    // Writing elsewhere leaves the source untouched.
    EXPECT_EQ(readFileBytes(source), fwsMovie(10, kContent));
    TSWFStreamReader reader(target);
    EXPECT_EQ(reader.Width(), 20);
    EXPECT_EQ(reader.Height(), 30);
}

TEST_F(SwfFiles, FailedWriteKeepsTheMovie)
{
    // A movie larger than the file size limit: the write fails half way, as on a full disk.
    const QString path = file(QStringLiteral("big.swf"));
    // More than 64 KB, well past the 4096-byte limit set below.
    const QByteArray movie = fwsMovie(10, frameContent(kStage550x400, kTags + QByteArray(64 * 1024, 'x')));
    writeFileBytes(path, movie);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    // Ignoring SIGXFSZ makes an oversize write fail with an error instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        SetSwfSize(path, path, 10, 10);
    } catch (const TovexError &) {
        failed = true;
    }
    // The old limit and handler are restored before the checks, so later writes in the test run
    // are not capped.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(failed);
    // The failed rewrite left the original bytes and no temporary file.
    EXPECT_EQ(readFileBytes(path), movie);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.swf")});
}

TEST_F(SwfFiles, UnwritableDestinationIsAnError)
{
    const QString source = file(QStringLiteral("a.swf"));
    writeFileBytes(source, fwsMovie(10, kContent));
    QDir(dir.path()).mkdir(QStringLiteral("folder.swf"));
    // A folder already holds the destination name.
    EXPECT_THROW(SetSwfSize(source, file(QStringLiteral("folder.swf")), 1, 1), TovexError);
    // The destination's folder does not exist.
    EXPECT_THROW(SetSwfSize(source, file(QStringLiteral("no/such/folder/b.swf")), 1, 1), TovexError);
}
