// Our own page tools run as the import runs them: the page converter, the movie renderer and the
// link and outline exporter.
#include "engine/import/pdf_tools.h"

#include "common/paths.h"
#include "common/xml_file.h"
#include "media/swf_header.h"
#include "media/swf_movie.h"
#include "sample_pdf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Each test gets its own temporary folder, with the two-page sample document saved into it as
// sample.pdf before the test body runs.
class PageToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test before anything is written when no temporary folder could be made.
        ASSERT_TRUE(folder.isValid());
        SamplePdf().save(path("sample.pdf"));
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // Runs a program from the application's own folder and passes `input` as its standard input,
    // so the password tests can feed a line such as the password followed by a newline.
    static RunResult tool(const QString &name, const QStringList &arguments, const QByteArray &input = {})
    {
        RunOptions options;
        options.input = input;
        return RunProcess(AppDir() + name, arguments, true, options);
    }

    // The folder and everything the tools wrote into it are deleted with the fixture, so one
    // test's outputs never reach the next.
    QTemporaryDir folder;
};

// The tags of a movie, in order.
QList<int> tagCodes(const QByteArray &movie)
{
    // Works only on an uncompressed movie. After the 8 bytes of signature, version and length, the
    // stage rectangle starts with a 5-bit count giving the bit width of each of its four fields.
    const int bits = quint8(movie[8]) >> 3;
    // Skips the rectangle, rounded up to whole bytes, and the 4 bytes of frame rate and frame
    // count; with 16-bit fields this is 8 + (5 + 64 + 7) / 8 + 4 = 8 + 9 + 4 = 21.
    qsizetype position = 8 + (5 + 4 * bits + 7) / 8 + 4;
    QList<int> codes;
    // Each tag needs at least its 2-byte header; a length that runs past the end only moves
    // position beyond the size, which ends the loop.
    while (position + 2 <= movie.size()) {
        const quint16 head = qFromLittleEndian<quint16>(movie.constData() + position);
        // The low 6 bits hold the length and the upper 10 bits the tag code; a short length of
        // 0x3f means the real length follows as a 32-bit value.
        qsizetype length = head & 0x3f;
        position += 2;
        if (length == 0x3f) {
            length = qFromLittleEndian<quint32>(movie.constData() + position);
            position += 4;
        }
        codes << (head >> 6);
        position += length;
    }
    return codes;
}

// Encodes the image as JPEG at quality 90 in memory, giving the picture bytes that a page movie
// embeds.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

TEST_F(PageToolsTest, ConverterWritesAOneFrameBitmapMovie)
{
    // Converts page 2 of the sample; the output file is its own argument after the document.
    ASSERT_TRUE(tool("qorswf", {"-j", "60", "-p", "2", path("sample.pdf"), path("p2.swf")}).succeeded());
    const QByteArray movie = readFileBytes(path("p2.swf"));
    ASSERT_FALSE(movie.isEmpty());
    // FileAttributes, DefineBitsJPEG2, DefineShape, PlaceObject2, ShowFrame, End.
    EXPECT_EQ(tagCodes(movie), (QList<int>{69, 21, 2, 26, 1, 0}));
    const auto frame = swfmovie::ReadFirstFrame(movie);
    ASSERT_TRUE(frame);
    // Page 2 is landscape, 842 x 595.276 points; at 20 twips per point that is 16840 x 11905.52,
    // kept as 11906.
    EXPECT_EQ(frame->stageTwips, QSize(16840, 11906));
    // The picture keeps the page's shape: 1600 x 595.276 / 842 = 1131.2, kept as 1131.
    EXPECT_EQ(QImage::fromData(frame->picture).size(), QSize(1600, 1131));
}

TEST_F(PageToolsTest, ConverterRefusesBadRequests)
{
    // Expected exit codes: 2 for a page past the end, 1 for a missing document, 4 for an unknown
    // option or a missing output argument, and 3 for an output folder that does not exist. A
    // password given for an unencrypted document still succeeds.
    const struct
    {
        QStringList arguments;
        QByteArray input;
        int exitCode;
    } cases[] = {
        {{"-p", "3", path("sample.pdf"), path("out.swf")}, {}, 2},
        {{"-p", "1", path("missing.pdf"), path("out.swf")}, {}, 1},
        {{"-p", "1", "-P", "-", path("sample.pdf"), path("out.swf")}, "wrong\n", 0},
        {{"-x", path("sample.pdf"), path("out.swf")}, {}, 4},
        {{path("sample.pdf")}, {}, 4},
        {{"-p", "1", path("sample.pdf"), path("no/such/folder/out.swf")}, {}, 3},
    };
    for (const auto &c : cases) {
        // Removes the previous case's output, so the existence check below sees only this run's
        // file.
        QFile::remove(path("out.swf"));
        EXPECT_EQ(tool("qorswf", c.arguments, c.input).exitCode, c.exitCode) << qPrintable(c.arguments.join(' '));
        // Only a successful run may leave a movie behind; every failing case must leave no partial
        // output.
        EXPECT_EQ(QFile::exists(path("out.swf")), c.exitCode == 0);
    }
}

TEST_F(PageToolsTest, ConverterOpensEncryptedFilesWithThePasswordFromItsInput)
{
    // EncryptPdf fails when qpdf is missing, and the test is then skipped rather than failed.
    if (!EncryptPdf(path("sample.pdf"), path("encrypted.pdf")))
        GTEST_SKIP() << "qpdf is not installed";
    // Without any password the converter cannot open the encrypted copy and exits with 1, the same
    // code that a missing document gives.
    EXPECT_EQ(tool("qorswf", {"-p", "1", path("encrypted.pdf"), path("a.swf")}).exitCode, 1);
    // With -P - the password is read as one line from standard input, so it never appears among
    // the arguments.
    EXPECT_TRUE(
        tool("qorswf", {"-P", "-", "-p", "1", path("encrypted.pdf"), path("a.swf")}, SamplePassword().toUtf8() + "\n")
            .succeeded());
    // The password may also be given directly as the argument of -P, and both forms must open the
    // document.
    EXPECT_TRUE(tool("qorswf", {"-P", SamplePassword(), "-p", "1", path("encrypted.pdf"), path("b.swf")}).succeeded());
}

TEST_F(PageToolsTest, RendererDrawsOurMoviesAtStageOrAskedSize)
{
    // A solid red page, so the centre pixel of any correct rendering is red at whatever scale.
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(QColor(200, 30, 30));
    // The stage is 300 x 150 pixels, given in twips at 20 per pixel, while the bitmap is 400 x
    // 200. The renderer's output size must therefore come from the stage, not from the bitmap.
    swfmovie::PageMovie content{QSize(300 * 20, 150 * 20), jpegOf(page), page.size()};
    const QByteArray plain = swfmovie::WritePageMovie(content);
    // Builds the compressed form: the signature becomes CWS, the version byte and length field are
    // copied from the plain movie, and the body after byte 8 becomes zlib data. qCompress puts a
    // 4-byte length before its output, which mid(4) drops.
    QByteArray compressed = "CWS" + plain.mid(3, 5) + qCompress(plain.mid(8)).mid(4);
    writeFileBytes(path("plain.swf"), plain);
    writeFileBytes(path("packed.swf"), compressed);

    // With no size the output matches the stage. -X and -Y together set both sides, and -X alone
    // keeps the stage's 2:1 shape, so 100 wide gives 50 high.
    const struct
    {
        const char *movie;
        QStringList size;
        QSize expected;
    } cases[] = {
        {"plain.swf", {}, QSize(300, 150)},
        {"packed.swf", {}, QSize(300, 150)},
        {"plain.swf", {"-X", "120", "-Y", "90"}, QSize(120, 90)},
        {"plain.swf", {"-X", "100"}, QSize(100, 50)},
    };
    for (const auto &c : cases) {
        // Removes the earlier case's picture, so a run that writes nothing cannot pass on a stale
        // file.
        QFile::remove(path("out.png"));
        ASSERT_TRUE(
            tool("swfrender", QStringList{path(c.movie)} + c.size + QStringList{"-o", path("out.png")}).succeeded());
        const QImage picture(path("out.png"));
        ASSERT_EQ(picture.size(), c.expected) << c.movie;
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        // JPEG compression shifts colours a little, so the centre is checked to within 12 of the
        // red that filled the page.
        EXPECT_NEAR(centre.red(), 200, 12);
        EXPECT_NEAR(centre.green(), 30, 12);
    }
}

TEST_F(PageToolsTest, RendererWritesAPlaceholderForAMovieItCannotDraw)
{
    // A movie of 200 x 100 pixels with an empty first frame.
    const QByteArray movie = QByteArray("FWS\x08", 4) + QByteArray(4, '\0') +
                             QByteArray::fromHex("68001f400003e800001801004000"
                                                 "0000");
    // The header's length field starts as zero; the copy gets the file's real size written into
    // bytes 4 to 7 as a little-endian value.
    QByteArray sized = movie;
    qToLittleEndian<quint32>(quint32(sized.size()), sized.data() + 4);
    writeFileBytes(path("empty.swf"), sized);
    const RunResult result = tool("swfrender", {path("empty.swf"), "-o", path("empty.png")});
    // A movie with nothing to draw must still succeed; the tool's output is printed if it does
    // not.
    ASSERT_TRUE(result.succeeded()) << qPrintable(result.output);
    const QImage picture(path("empty.png"));
    EXPECT_EQ(picture.size(), QSize(200, 100));
    const QColor centre = picture.pixelColor(100, 50);
    // The placeholder is grey, with equal red, green and blue at the centre.
    EXPECT_EQ(centre.red(), centre.green());
    EXPECT_EQ(centre.green(), centre.blue());

    // A bitmap that does not decode is drawn as the placeholder too, at the stage size.
    writeFileBytes(path("garbled.swf"),
                   swfmovie::WritePageMovie({QSize(60 * 20, 80 * 20), "\xFF\xD8garbage", QSize(6, 8)}));
    // Bitmap bytes that fail to decode still give a placeholder at the 60 x 80 stage size, not at
    // the 6 x 8 size stored for the bitmap.
    ASSERT_TRUE(tool("swfrender", {path("garbled.swf"), "-o", path("garbled.png")}).succeeded());
    EXPECT_EQ(QImage(path("garbled.png")).size(), QSize(60, 80));

    writeFileBytes(path("text.swf"), "not a movie at all");
    // Text that is no movie makes the renderer fail, and no picture is written.
    EXPECT_NE(tool("swfrender", {path("text.swf"), "-o", path("text.png")}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(path("text.png")));
}

// A compressed movie whose packed body unpacks to `unpacked` zero bytes after a header of a
// 200 x 100 stage, packed chunk by chunk so that the test never holds it whole.
QByteArray compressedBomb(qint64 unpacked)
{
    // A zero-initialised stream makes zlib use its default allocators; level 9 is the strongest
    // compression.
    z_stream stream{};
    deflateInit(&stream, 9);
    const QByteArray header = QByteArray::fromHex("68001f400003e800001801004000");
    // One mebibyte of zeros is fed again and again, so the test holds at most two such buffers
    // however large `unpacked` is.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray packed;
    QByteArray out(1 << 20, '\0');
    // Hands `bytes` to deflate and collects the output. A completely filled output buffer may mean
    // more output is pending, so deflate is called again until a call leaves room.
    const auto feed = [&](const QByteArray &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            packed += out.left(out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(header, Z_NO_FLUSH);
    // Feeds whole 1 MiB chunks until `unpacked` is reached, so the zeros come to `unpacked`
    // rounded up to the next multiple of 1 MiB.
    for (qint64 done = 0; done < unpacked; done += zeros.size())
        feed(zeros, Z_NO_FLUSH);
    // Z_FINISH with no input flushes what is left and ends the zlib stream.
    feed({}, Z_FINISH);
    deflateEnd(&stream);
    // The zlib body follows an 8-byte header, the same form the renderer test above builds from
    // qCompress.
    QByteArray movie = QByteArray("CWS\x08", 4) + QByteArray(4, '\0') + packed;
    // The length field claims at most 1 MiB, far below what the body unpacks to, so only the
    // unpacking itself can show the real size.
    qToLittleEndian<quint32>(quint32(std::min<qint64>(unpacked, 1 << 20)), movie.data() + 4);
    return movie;
}

TEST_F(PageToolsTest, RendererTakesNoMovieLargerThanTheProgramReads)
{
    // A header that claims 4 GB, and a small packed body that unpacks past the limit.
    QByteArray claims = QByteArray("FWS\x08", 4) + QByteArray(4, '\0') +
                        QByteArray::fromHex("68001f400003e800001801004000"
                                            "0000");
    // The small file's length field claims nearly 4 GB, so this case tests a limit checked against
    // the header.
    qToLittleEndian<quint32>(0xFFFFFFF0u, claims.data() + 4);
    writeFileBytes(path("claims.swf"), claims);
    // The bomb unpacks 1 MiB past the limit, while its file, mostly compressed zeros, stays under
    // 2 MiB as the next check asserts.
    writeFileBytes(path("bomb.swf"), compressedBomb(kMaxSwfLength + (1 << 20)));
    ASSERT_LT(QFileInfo(path("bomb.swf")).size(), 2 << 20);
    for (const char *name : {"claims", "bomb"}) {
        SCOPED_TRACE(name);
        const QString png = path(QStringLiteral("%1.png").arg(QLatin1String(name)));
        const RunResult result =
            tool("swfrender", {path(QStringLiteral("%1.swf").arg(QLatin1String(name))), "-o", png});
        // Both cases must end with exit code 1 and a message naming the limit, with no crash and
        // no picture.
        EXPECT_EQ(result.exitCode, 1) << qPrintable(result.output);
        EXPECT_FALSE(result.crashed);
        EXPECT_TRUE(result.output.contains(QStringLiteral("larger than the 256 MB"))) << qPrintable(result.output);
        EXPECT_FALSE(QFile::exists(png));
    }
}

TEST_F(PageToolsTest, ExporterTakesThePdfToolCommandLines)
{
    // The forms the import uses, with the configuration options other builds of the tool take.
    ASSERT_TRUE(tool("pdfxml", {"-f", "1", "-l", "1", "-linkxml", path("sample.pdf"), path("links.xml")}).succeeded());
    EXPECT_EQ(TLinkPos(path("links.xml")).Count(), 2);
    // The document comes first and the options after it, including a language configuration path,
    // and the outline must still be written.
    ASSERT_TRUE(tool("pdfxml", {path("sample.pdf"), "-langcfg", path("enc/pdfenc"), "-outlinexml", path("toc.xml")})
                    .succeeded());
    EXPECT_TRUE(readFileBytes(path("toc.xml")).contains("value=\"Section 1.1\""));

    // A link export without an output file is a usage error with exit code 4.
    EXPECT_EQ(tool("pdfxml", {"-linkxml", path("sample.pdf")}).exitCode, 4);
    // A missing document gives exit code 1 and no outline file.
    EXPECT_EQ(tool("pdfxml", {path("missing.pdf"), "-outlinexml", path("t.xml")}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(path("t.xml")));
}

TEST_F(PageToolsTest, ExporterLeavesOutControlCharactersAndKeepsEveryOutlineEntryAndLink)
{
    // The first page has one link whose URL holds a control character and one link without.
    PdfMaker pdf;
    PdfPage first;
    first.lines << "Links";
    first.links = {{36, 700, 200, 720,
                    QByteArray("http://example.com/a\x01"
                               "b"),
                    0},
                   {36, 600, 200, 620, "http://example.com/plain", 0}};
    // The second, empty page gives the outline entries a page 2 to point to. Below, the UTF-16
    // title gets an explicit length of 12, because its zero bytes would otherwise end the literal
    // early.
    pdf.pages = {first, PdfPage{}};
    // A title in PDFDocEncoding and one in UTF-16 (with its byte order mark), each with a control character.
    pdf.outline = {{QByteArray("Intro\x07"
                               "duction"),
                    1,
                    {{QByteArray("\xFE\xFF\0S\0u\0b\0\x01\0e", 12), 2, {}}}},
                   {"Plain", 2, {}}};
    pdf.save(path("control.pdf"));

    const RunResult outline = tool("pdfxml", {path("control.pdf"), "-outlinexml", path("toc.xml")});
    ASSERT_TRUE(outline.succeeded()) << qPrintable(outline.output);
    const RunResult links = tool("pdfxml", {"-f", "1", "-l", "1", "-linkxml", path("control.pdf"), path("links.xml")});
    ASSERT_TRUE(links.succeeded()) << qPrintable(links.output);

    pugi::xml_document toc;
    LoadXmlDocument(toc, path("toc.xml"));
    // Titles are collected in document order over every nested item, so the child entry comes
    // between its parent and the second top-level entry. Control characters are dropped, not
    // replaced.
    QStringList titles;
    for (const pugi::xpath_node &item : toc.select_nodes("//item"))
        titles << fromXml(item.node().attribute("value").value());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Introduction"), QStringLiteral("Sube"), QStringLiteral("Plain")}));

    TLinkPos read(path("links.xml"));
    ASSERT_EQ(read.Count(), 2);
    // The URL loses its control character while the text on either side stays joined, and both
    // links survive in their order.
    read.SetIndex(0);
    EXPECT_EQ(read.Src(), QStringLiteral("http://example.com/ab"));
    read.SetIndex(1);
    EXPECT_EQ(read.Src(), QStringLiteral("http://example.com/plain"));
}

TEST_F(PageToolsTest, ExporterWritesAnEmptyOutlineForADocumentWithout)
{
    // The sample document with its outline removed.
    PdfMaker plain = SamplePdf();
    plain.outline.clear();
    plain.save(path("plain.pdf"));
    ASSERT_TRUE(tool("pdfxml", {path("plain.pdf"), "-outlinexml", path("toc.xml")}).succeeded());
    const QByteArray xml = readFileBytes(path("toc.xml"));
    // Either way of writing an empty toc element is accepted.
    EXPECT_TRUE(xml.contains("<toc/>") || xml.contains("<toc></toc>")) << xml.constData();
}

} // namespace
