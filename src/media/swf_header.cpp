/*
 * Reads a SWF movie's header and keeps its tag stream as opaque bytes, so that the stage rectangle
 * can be read or rewritten. LoadFromStream works on a copy of the object: it checks the signature,
 * reads the 8 plain bytes, then for a "CWS" movie inflates the rest into memory and reads the
 * frame part from that buffer, while an "FWS" movie is read straight from the stream. Only a fully
 * checked copy replaces the object. SaveToStream recomputes the file length from HeaderSize and
 * the body, writes the plain part, and then either deflates the frame part together with the body
 * or writes them as they are. GetSwfSize and SetSwfSize share loadMovieFile's checks.
 */
#include "media/swf_header.h"

#include "common/error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Size of the read buffer and of each zlib output window, in both directions.
constexpr int kChunk = 64 * 1024;
// Signature (3 bytes), version (1) and file length (4): the part of a "CWS" movie stored
// uncompressed.
constexpr int kPlainBytes = 8;

// Whole megabytes, rounded down: kMaxSwfLength gives "256".
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// A short write is an error and is not retried.
void writeAll(QIODevice &stream, const char *data, qint64 size)
{
    if (stream.write(data, size) != size)
        throw TovexError(QStringLiteral("Cannot write the movie: %1").arg(stream.errorString()));
}

// The uncompressed content behind the 8 plain bytes of a "CWS" movie. Content shorter or longer
// than the length field gives is a damaged movie: rewriting it would drop part of it. Memory grows
// with the data actually inflated, never beyond the length field (itself capped).
QByteArray inflateContent(QIODevice &stream, quint32 fileLength)
{
    // LoadFromStream has already checked that fileLength is at least 8, so this is never negative.
    const qint64 expected = qint64(fileLength) - kPlainBytes;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw TovexError(QStringLiteral("Cannot start the zlib decompressor."));
    // Runs inflateEnd on every throw path as well as on the normal return.
    struct Ender
    {
        z_stream *zs;
        ~Ender() { inflateEnd(zs); }
    } ender{&zs};

    QByteArray out;
    // At most 16 MB is reserved up front, so a large length field in front of short data costs
    // little before inflation shows the truth.
    out.reserve(qsizetype(std::min<qint64>(expected, 16 * 1024 * 1024)));
    QByteArray in(kChunk, Qt::Uninitialized);
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // More input is read only once zlib has used all it was given. A read of 0 leaves the
        // loop, and the size check after it reports the early end.
        if (zs.avail_in == 0) {
            const qint64 n = stream.read(in.data(), in.size());
            if (n < 0)
                throw TovexError(QStringLiteral("Cannot read the movie: %1").arg(stream.errorString()));
            if (n == 0)
                break;
            zs.next_in = reinterpret_cast<Bytef *>(in.data());
            zs.avail_in = uInt(n);
        }
        const qsizetype before = out.size();
        // Capacity at least doubles, so adding a 64 KiB window on each pass does not reallocate
        // every time.
        if (out.capacity() < before + kChunk)
            out.reserve(std::max<qsizetype>(before + kChunk, out.capacity() * 2));
        out.resize(before + kChunk);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        zs.avail_out = kChunk;
        ret = inflate(&zs, Z_NO_FLUSH);
        // Keeps only what inflate wrote: with 16384 bytes of the window left free, 65536 - 16384 =
        // 49152 bytes are kept.
        out.resize(before + kChunk - qsizetype(zs.avail_out));
        // Z_BUF_ERROR is not in this list: it only means no progress this pass, and the loop goes
        // on to read more input.
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
            throw TovexError(QStringLiteral("The compressed movie is damaged (%1).")
                                 .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error")));
        // Checked after every pass, so the output passes the expected size by at most one chunk
        // before this throws.
        if (out.size() > expected)
            throw TovexError(
                QStringLiteral("The compressed movie holds more than the %1 bytes its header gives.").arg(fileLength));
    }
    // Covers both input that ran out before Z_STREAM_END and a stream that ended short. For a
    // length field of 1000 with 900 bytes inflated, 900 < 992, and the message says 908 of 1000.
    if (out.size() < expected)
        throw TovexError(QStringLiteral("The compressed movie ends early: %1 of the %2 bytes its header gives.")
                             .arg(out.size() + kPlainBytes)
                             .arg(fileLength));
    return out;
}

// Compresses the pieces, one after the other, into a single zlib stream at the default level.
void deflateTo(QIODevice &stream, std::initializer_list<QByteArrayView> pieces)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw TovexError(QStringLiteral("Cannot start the zlib compressor."));
    struct Ender
    {
        z_stream *zs;
        ~Ender() { deflateEnd(zs); }
    } ender{&zs};

    QByteArray out(kChunk, Qt::Uninitialized);
    // Drains output until zlib leaves room in the window, since a full window may mean more is
    // pending. With Z_FINISH it keeps going until Z_STREAM_END.
    auto pump = [&](int flush) {
        int ret;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = kChunk;
            ret = deflate(&zs, flush);
            if (ret == Z_STREAM_ERROR)
                throw TovexError(QStringLiteral("The zlib compressor failed."));
            writeAll(stream, out.constData(), kChunk - qint64(zs.avail_out));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
    };
    // Each piece becomes the next input under Z_NO_FLUSH, so the frame part and the body compress
    // as one continuous stream.
    for (QByteArrayView piece : pieces) {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        zs.avail_in = uInt(piece.size());
        pump(Z_NO_FLUSH);
    }
    // Flushes what zlib still holds and writes the stream's trailer.
    pump(Z_FINISH);
}

// edge is the new right or bottom coordinate in twips, and pixels is the size asked for, used only
// in the message.
void checkStageSide(qint64 edge, int pixels, const char *side)
{
    if (pixels < 0 || edge > kMaxSwfCoordinate || edge < -qint64(kMaxSwfCoordinate))
        throw TovexError(QStringLiteral("A stage %1 of %2 pixels cannot be stored in a SWF movie.")
                             .arg(QLatin1String(side))
                             .arg(pixels));
}

} // namespace

TSWFStreamReader::TSWFStreamReader(const QString &fileName)
{
    // With an empty name nothing is read and valid() stays false.
    if (!fileName.isEmpty())
        LoadFromFile(fileName);
}

void TSWFStreamReader::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TovexError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    try {
        // Any TovexError from reading is thrown again with the file name in front.
        LoadFromStream(file);
    } catch (const TovexError &e) {
        throw TovexError(QStringLiteral("%1 is not a readable SWF movie. %2").arg(fileName, e.message()));
    }
}

bool TSWFStreamReader::CheckSignature(QIODevice &stream)
{
    // peek leaves the stream position where it is, so ReadHeader reads the signature again. The
    // text is kept even for a bad signature, which lets loadMovieFile recognise "ZWS".
    const QByteArray head = stream.peek(4);
    m_signatureText = QString::fromLatin1(head.left(3));
    m_valid = head.size() >= 4 && (head.startsWith("FWS") || head.startsWith("CWS"));
    if (m_valid)
        m_compressed = head.startsWith("CWS");
    return m_valid;
}

void TSWFStreamReader::LoadFromStream(QIODevice &stream)
{
    // Read into a copy, so that a damaged movie leaves this object as it was.
    TSWFStreamReader loaded(*this);
    // For an unknown signature only m_valid and the signature text change; the header and body
    // stay as they were.
    if (!loaded.CheckSignature(stream)) {
        m_valid = false;
        m_signatureText = loaded.m_signatureText;
        return;
    }
    if (loaded.m_compressed) {
        loaded.ReadHeader(stream, SwfHeaderPart::Plain);
        const quint32 length = loaded.m_header.fileLength;
        // Both bounds are checked before any inflation, so memory use follows the capped length
        // field.
        if (length < quint32(kPlainBytes))
            throw TovexError(QStringLiteral("Its length field (%1) is below the 8 bytes of the header.").arg(length));
        if (length > quint64(kMaxSwfLength))
            throw TovexError(QStringLiteral("Its length field (%1 bytes) is beyond the %2 MB this program reads.")
                                 .arg(length)
                                 .arg(megabytes(kMaxSwfLength)));
        const QByteArray content = inflateContent(stream, length);
        QBuffer buffer;
        buffer.setData(content);
        buffer.open(QIODevice::ReadOnly);
        // The frame part is read from the inflated buffer; the tag stream starts right after its
        // frameBytes bytes.
        const int frameBytes = loaded.ReadHeader(buffer, SwfHeaderPart::Frame);
        loaded.m_body = content.mid(frameBytes);
    } else {
        const qint64 start = stream.pos();
        // A seekable stream is size-checked before anything is read. A sequential one is checked
        // only after readAll, through the check on actual below.
        if (!stream.isSequential() && stream.size() - start > kMaxSwfLength)
            throw TovexError(
                QStringLiteral("The movie is larger than the %1 MB this program reads.").arg(megabytes(kMaxSwfLength)));
        const int headerBytes = loaded.ReadHeader(stream, SwfHeaderPart::Whole);
        loaded.m_body = stream.readAll();
        const qint64 actual = headerBytes + loaded.m_body.size();
        if (actual > kMaxSwfLength)
            throw TovexError(
                QStringLiteral("The movie is larger than the %1 MB this program reads.").arg(megabytes(kMaxSwfLength)));
        // A file longer than its length field is accepted; only a shorter one fails.
        if (loaded.m_header.fileLength > actual)
            throw TovexError(QStringLiteral("The movie ends early: its header gives %1 bytes, the file holds %2.")
                                 .arg(loaded.m_header.fileLength)
                                 .arg(actual));
    }
    *this = std::move(loaded);
}

void TSWFStreamReader::SaveToFile(const QString &fileName)
{
    // QSaveFile writes elsewhere and puts the file in place only on commit, so a throw before
    // commit leaves the target as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TovexError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    try {
        SaveToStream(file);
    } catch (const TovexError &e) {
        throw TovexError(QStringLiteral("Cannot write %1: %2").arg(fileName, e.message()));
    }
    if (!file.commit())
        throw TovexError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

void TSWFStreamReader::SaveToStream(QIODevice &stream)
{
    // Recomputed from the current rectangle, so a changed stage size is reflected in the length
    // written.
    const qint64 length = m_body.size() + HeaderSize();
    if (length > kMaxSwfLength)
        throw TovexError(
            QStringLiteral("The movie is larger than the %1 MB this program writes.").arg(megabytes(kMaxSwfLength)));
    m_header.fileLength = quint32(length);
    if (m_compressed) {
        std::memcpy(m_header.signature, "CWS", 3);
        // A compressed movie is written as version 6 at the least.
        m_header.version = std::max<quint8>(m_header.version, 6);
        WriteHeader(stream, SwfHeaderPart::Plain);
        QBuffer frame;
        frame.open(QIODevice::WriteOnly);
        WriteHeader(frame, SwfHeaderPart::Frame);
        // The frame part and the body go through a single deflate stream after the 8 plain bytes.
        deflateTo(stream, {QByteArrayView(frame.data()), QByteArrayView(m_body)});
    } else {
        std::memcpy(m_header.signature, "FWS", 3);
        WriteHeader(stream, SwfHeaderPart::Whole);
        writeAll(stream, m_body.constData(), m_body.size());
    }
}

int TSWFStreamReader::ReadHeader(QIODevice &stream, SwfHeaderPart part)
{
    TBitsEngine bits(&stream);
    // Works on a copy, so that an exception partway through leaves m_header as it was.
    TSWFHeader h = m_header;
    if (part != SwfHeaderPart::Frame) {
        for (char &c : h.signature)
            c = char(bits.ReadByte());
        h.version = bits.ReadByte();
        const quint32 low = bits.ReadWord();
        // The file length is two words, with the low word first.
        h.fileLength = low | (quint32(bits.ReadWord()) << 16);
    }
    if (part != SwfHeaderPart::Plain) {
        h.frame = bits.ReadRect();
        h.frameRate = bits.ReadWord();
        h.frameCount = bits.ReadWord();
    }
    m_header = h;
    // The byte count covers all of part, rectangle included.
    return int(bits.byteCount());
}

int TSWFStreamReader::WriteHeader(QIODevice &stream, SwfHeaderPart part)
{
    TBitsEngine bits(&stream);
    // Swaps the two bytes of w before handing them to WriteBits: 0x1234 is passed as 0x3412.
    auto writeWord = [&bits](quint16 w) { bits.WriteBits(quint32((w & 0xFF) << 8 | w >> 8), 16); };
    if (part != SwfHeaderPart::Frame) {
        for (char c : m_header.signature)
            bits.WriteBits8(quint8(c), 8);
        bits.WriteBits8(m_header.version, 8);
        writeWord(quint16(m_header.fileLength));
        writeWord(quint16(m_header.fileLength >> 16));
    }
    if (part != SwfHeaderPart::Plain) {
        bits.WriteTRect(m_header.frame);
        writeWord(m_header.frameRate);
        writeWord(m_header.frameCount);
    }
    return int(bits.byteCount());
}

int TSWFStreamReader::HeaderSize() const
{
    // 12 is the 8 plain bytes plus frame rate and frame count. The rectangle takes 5 bits plus
    // four fields of RectBits each, rounded up to whole bytes: with 15 bits that is 65 bits, so 9
    // bytes and 21 in all.
    return 12 + (5 + 4 * RectBits(m_header.frame) + 7) / 8;
}

int TSWFStreamReader::Width() const
{
    // Subtracting in 64 bits keeps extreme edges from overflowing; 20 twips make a pixel.
    return int((qint64(m_header.frame.right) - m_header.frame.left) / 20);
}

int TSWFStreamReader::Height() const
{
    return int((qint64(m_header.frame.bottom) - m_header.frame.top) / 20);
}

void TSWFStreamReader::SetWidth(int width)
{
    // Computed in 64 bits so that checkStageSide sees an out-of-range edge before it is narrowed.
    // With left 0 and width 800, right becomes 16000.
    const qint64 right = m_header.frame.left + qint64(20) * width;
    checkStageSide(right, width, "width");
    m_header.frame.right = qint32(right);
}

void TSWFStreamReader::SetHeight(int height)
{
    const qint64 bottom = m_header.frame.top + qint64(20) * height;
    checkStageSide(bottom, height, "height");
    m_header.frame.bottom = qint32(bottom);
}

namespace {

// The checks both file-level routines make before they touch a movie.
TSWFStreamReader loadMovieFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        throw TovexError(fileName + QStringLiteral(" do not exist."));
    if (info.suffix().compare(QLatin1String("swf"), Qt::CaseInsensitive) != 0)
        throw TovexError(fileName + QStringLiteral(" is not a SWF File."));
    TSWFStreamReader reader(fileName);
    if (!reader.valid()) {
        // "ZWS" gets its own message so the user learns why the movie is refused.
        if (reader.signatureText() == QLatin1String("ZWS"))
            throw TovexError(fileName +
                             QStringLiteral(" is an LZMA-compressed (ZWS) SWF movie, which cannot be read."));
        throw TovexError(fileName + QStringLiteral(" is not a SWF movie."));
    }
    return reader;
}

} // namespace

void GetSwfSize(const QString &fileName, int &width, int &height)
{
    const TSWFStreamReader reader = loadMovieFile(fileName);
    // Assigned only after loading succeeded, so a throw leaves width and height untouched.
    width = reader.Width();
    height = reader.Height();
}

void SetSwfSize(const QString &source, const QString &destination, int width, int height)
{
    // The whole source is read into memory before anything is written, which lets source and
    // destination be the same file.
    TSWFStreamReader reader = loadMovieFile(source);
    reader.SetWidth(width);
    reader.SetHeight(height);
    reader.SaveToFile(destination);
}
