/*
 * Writes and reads single-frame page movies. WritePageMovie builds an uncompressed "FWS" movie
 * whose one frame places a shape filled with a JPEG bitmap stretched over the stage, using
 * BitWriter for bit-packed records and tag() for tag headers. ReadFirstFrame accepts an "FWS" or
 * "CWS" movie and inflates a "CWS" body within the program's length cap. It then reads the stage
 * rectangle with BitReader and walks the tags up to the first ShowFrame or End, keeping the first
 * JPEG bitmap. That picture is returned only when a PlaceObject tag was seen in the same stretch.
 */
#include "media/swf_movie.h"

#include "media/swf_header.h"

#include <zlib.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace swfmovie {

namespace {

// The zlib stream unpacked, stopping as soon as it passes limit bytes (then overLimit is set);
// nothing when it is damaged or cut short.
std::optional<QByteArray> inflateAtMost(const QByteArray &packed, qint64 limit, bool &overLimit)
{
    // Reset first, so the caller can rely on it on every return.
    overLimit = false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    int result = Z_OK;
    // Z_STREAM_END ends the loop as success; any other result, such as Z_BUF_ERROR on input cut
    // short, ends it as failure.
    while (result == Z_OK) {
        const qsizetype used = out.size();
        out.resize(used + (1 << 16));
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        stream.avail_out = 1 << 16;
        result = inflate(&stream, Z_NO_FLUSH);
        // total_out counts all output so far, so this trims the unused tail of the last 64 KiB
        // window.
        out.resize(qsizetype(stream.total_out));
        // Checked after each window, so at most 64 KiB past the limit is ever held.
        if (out.size() > limit) {
            overLimit = true;
            break;
        }
    }
    inflateEnd(&stream);
    if (overLimit || result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

enum TagCode : int {
    TagEnd = 0,
    TagShowFrame = 1,
    TagDefineShape = 2,
    TagPlaceObject = 4,
    TagDefineBitsJpeg2 = 21,
    TagPlaceObject2 = 26,
    TagDefineBitsJpeg3 = 35,
    TagFileAttributes = 69,
    TagPlaceObject3 = 70,
};

// The shape's fill refers to the bitmap id, and PlaceObject2 places the shape id.
constexpr quint16 BitmapId = 1;
constexpr quint16 ShapeId = 2;

// Bits for a signed value in a SWF bit field.
int signedBitCount(qint64 value)
{
    // Counts the sign bit too, using ~value for negatives: -1 needs 1 bit, -2 needs 2, and 5
    // (binary 101) needs 4.
    quint64 magnitude = value < 0 ? quint64(~value) : quint64(value);
    int bits = 1;
    while (magnitude) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// SWF bit fields are written most significant bit first; whole values are little-endian.
class BitWriter
{
public:
    void bits(quint64 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            // Shifts bits in most significant first; each full byte is appended.
            m_current = quint8((m_current << 1) | ((value >> i) & 1));
            if (++m_used == 8)
                flush();
        }
    }
    // Masks the value to count bits of two's complement: -3 in 4 bits is 1101.
    void signedBits(qint64 value, int count) { bits(quint64(value) & ((quint64(1) << count) - 1), count); }
    void align()
    {
        // Pads the partly filled byte with zero bits.
        if (m_used)
            bits(0, 8 - m_used);
    }
    void u8(quint8 value)
    {
        align();
        m_bytes.append(char(value));
    }
    void u16(quint16 value)
    {
        u8(quint8(value));
        u8(quint8(value >> 8));
    }
    void u32(quint32 value)
    {
        u16(quint16(value));
        u16(quint16(value >> 16));
    }
    void bytes(const QByteArray &data)
    {
        align();
        m_bytes += data;
    }
    void rect(int xMin, int xMax, int yMin, int yMax)
    {
        // Every field uses the widest one's count, which is stored in 5 bits. For 0..16000 twips,
        // 16000 needs 15 bits, so count is 15.
        const int count =
            std::max({signedBitCount(xMin), signedBitCount(xMax), signedBitCount(yMin), signedBitCount(yMax)});
        bits(quint64(count), 5);
        for (int v : {xMin, xMax, yMin, yMax})
            signedBits(v, count);
        align();
    }
    // A matrix that only scales (16.16 fixed point factors), or the identity.
    void matrix(double scaleX = 1.0, double scaleY = 1.0)
    {
        const bool scaled = scaleX != 1.0 || scaleY != 1.0;
        bits(scaled, 1);
        if (scaled) {
            // 16.16 fixed point: a factor of 1.5 is stored as 98304.
            const qint64 x = std::llround(scaleX * 65536.0);
            const qint64 y = std::llround(scaleY * 65536.0);
            const int count = std::max(signedBitCount(x), signedBitCount(y));
            bits(quint64(count), 5);
            signedBits(x, count);
            signedBits(y, count);
        }
        bits(0, 1); // no rotation
        bits(0, 5); // no translation
        align();
    }
    QByteArray take()
    {
        align();
        return std::move(m_bytes);
    }

private:
    void flush()
    {
        m_bytes.append(char(m_current));
        m_current = 0;
        m_used = 0;
    }

    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_used = 0;
};

QByteArray tag(int code, const QByteArray &body, bool longForm = false)
{
    BitWriter out;
    // The short form holds lengths 0 to 62. The value 0x3f marks the long form, with a 32-bit
    // length after it.
    if (longForm || body.size() >= 0x3f) {
        out.u16(quint16(code << 6 | 0x3f));
        out.u32(quint32(body.size()));
    } else {
        // A 10-byte body with code 1 gives 1 << 6 | 10 = 0x4A.
        out.u16(quint16(code << 6 | body.size()));
    }
    out.bytes(body);
    return out.take();
}

// A straight edge along one axis.
void axisEdge(BitWriter &out, int delta, bool vertical)
{
    // At least 2 bits, because the count is stored as count - 2 in 4 bits.
    const int count = std::max(2, signedBitCount(delta));
    out.bits(1, 1); // edge record
    out.bits(1, 1); // straight
    out.bits(quint64(count - 2), 4);
    out.bits(0, 1); // not a general line
    // The flag picks the axis: 0 moves along x, 1 along y.
    out.bits(vertical, 1);
    out.signedBits(delta, count);
}

QByteArray shapeBody(const PageMovie &movie)
{
    const int width = movie.stageTwips.width();
    const int height = movie.stageTwips.height();
    BitWriter out;
    out.u16(ShapeId);
    out.rect(0, width, 0, height);
    out.u8(1);    // one fill style:
    out.u8(0x41); // a clipped bitmap,
    out.u16(BitmapId);
    // Maps the picture's size onto the stage: a 16000-twip stage over an 800-pixel picture gives a
    // factor of 20.
    out.matrix(double(width) / std::max(1, movie.pictureSize.width()),
               double(height) / std::max(1, movie.pictureSize.height())); // stretched over the stage
    out.u8(0);                                                            // no line styles
    out.bits(1, 4);                                                       // fill style index bits
    out.bits(0, 4);                                                       // line style index bits
    // Move to the origin with fill style 1, then the stage's outline clockwise.
    out.bits(0b000101, 6);
    // The move's coordinates are 1 bit wide and both 0; then the fill style 0 index 1 follows in
    // the 4 bits declared above.
    out.bits(1, 5);
    out.signedBits(0, 1);
    out.signedBits(0, 1);
    out.bits(1, 1);
    axisEdge(out, width, false);
    axisEdge(out, height, true);
    axisEdge(out, -width, false);
    axisEdge(out, -height, true);
    // A non-edge record with no flags set ends the shape.
    out.bits(0, 6); // end of shape
    return out.take();
}

// Reads SWF bit fields and little-endian values; running past the end sets a flag and gives 0.
class BitReader
{
public:
    // Keeps a reference to data, so the array must outlive the reader; position is in bytes.
    explicit BitReader(const QByteArray &data, qsizetype position = 0) : m_data(data), m_position(position) {}
    quint64 bits(int count)
    {
        quint64 value = 0;
        for (int i = 0; i < count; ++i) {
            // When the current byte is used up it reads the next one. Past the end it sets the
            // flag and returns 0, dropping any partial value.
            if (m_bit == 0) {
                if (m_position >= m_data.size()) {
                    m_overrun = true;
                    return 0;
                }
                m_current = quint8(m_data[m_position++]);
                m_bit = 8;
            }
            --m_bit;
            value = (value << 1) | ((m_current >> m_bit) & 1);
        }
        return value;
    }
    qint64 signedBits(int count)
    {
        const quint64 value = bits(count);
        // Sign-extends from count bits: 1101 in 4 bits gives -3.
        if (count > 0 && (value >> (count - 1)) & 1)
            return qint64(value | ~((quint64(1) << count) - 1));
        return qint64(value);
    }
    // Drops the rest of the current byte, so the next read starts on a whole byte.
    void align() { m_bit = 0; }
    quint32 u8()
    {
        align();
        return quint32(bits(8));
    }
    quint32 u16()
    {
        const quint32 low = u8();
        // u8 aligns, so whole values always start on a byte boundary.
        return low | (u8() << 8);
    }
    quint32 u32()
    {
        const quint32 low = u16();
        return low | (u16() << 16);
    }
    qsizetype position() const { return m_position; }
    void seek(qsizetype position)
    {
        align();
        m_position = position;
    }
    // Also true after a seek past the end, before anything is read there.
    bool overrun() const { return m_overrun || m_position > m_data.size(); }

private:
    const QByteArray &m_data;
    qsizetype m_position;
    quint8 m_current = 0;
    int m_bit = 0;
    bool m_overrun = false;
};

QByteArray withoutEmptyMarkers(QByteArray picture)
{
    // Older writers put an end-of-image / start-of-image pair before the JPEG data.
    if (picture.startsWith(QByteArray("\xFF\xD9\xFF\xD8", 4)))
        picture.remove(0, 4);
    return picture;
}

} // namespace

QByteArray WritePageMovie(const PageMovie &movie)
{
    BitWriter attributes;
    // A FileAttributes body of four zero bytes: every flag clear.
    attributes.u32(0);
    BitWriter bitmap;
    bitmap.u16(BitmapId);
    bitmap.bytes(movie.jpeg);
    BitWriter place;
    place.u8(0x06); // has a character and a matrix
    place.u16(1);   // depth
    place.u16(ShapeId);
    place.matrix();

    // DefineBitsJpeg2 always takes the long form, even for a short body.
    const QByteArray tags = tag(TagFileAttributes, attributes.take()) + tag(TagDefineBitsJpeg2, bitmap.take(), true) +
                            tag(TagDefineShape, shapeBody(movie)) + tag(TagPlaceObject2, place.take()) +
                            tag(TagShowFrame, {}) + tag(TagEnd, {});

    BitWriter header;
    header.rect(0, movie.stageTwips.width(), 0, movie.stageTwips.height());
    // 8.8 fixed point: 24 frames a second is stored as 6144.
    header.u16(quint16(std::lround(movie.frameRate * 256.0)));
    header.u16(1); // frame count
    const QByteArray frame = header.take();

    BitWriter out;
    out.bytes("FWS");
    out.u8(quint8(std::max(8, movie.version)));
    // The movie is uncompressed, so the length is the 8 plain bytes plus the frame part and the
    // tags written after it.
    out.u32(quint32(8 + frame.size() + tags.size()));
    return out.take() + frame + tags;
}

std::optional<FirstFrame> ReadFirstFrame(const QByteArray &data, QString *error)
{
    const auto fail = [error](const QString &message) -> std::optional<FirstFrame> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // Shorter data cannot hold the signature, version and length field.
    if (data.size() < 8)
        return fail(QStringLiteral("the file is too short for a SWF movie"));
    const QByteArray signature = data.left(3);
    if (signature != "FWS" && signature != "CWS") {
        if (signature == "ZWS")
            return fail(QStringLiteral("LZMA-compressed movies are not supported"));
        return fail(QStringLiteral("the file is not a SWF movie"));
    }
    FirstFrame frame;
    frame.version = quint8(data[3]);
    const quint32 fileLength = qFromLittleEndian<quint32>(data.constData() + 4);
    // The same limit as the program's own movie reader: a length field or a packed body cannot make
    // this tool take more memory than a movie the program would read.
    const QString tooLarge =
        QStringLiteral("the movie is larger than the %1 MB this program reads").arg(kMaxSwfLength >> 20);
    // The data size is checked as well, because an "FWS" body is not bounded by its own length
    // field.
    if (qint64(fileLength) > kMaxSwfLength || data.size() > kMaxSwfLength)
        return fail(tooLarge);

    QByteArray body = data;
    if (signature == "CWS") {
        bool overLimit = false;
        // The limit leaves room for the 8 plain bytes, so the rebuilt body stays within
        // kMaxSwfLength.
        const std::optional<QByteArray> unpacked = inflateAtMost(data.mid(8), kMaxSwfLength - 8, overLimit);
        if (overLimit)
            return fail(tooLarge);
        if (!unpacked || unpacked->isEmpty())
            return fail(QStringLiteral("the compressed movie cannot be unpacked"));
        // Rebuilt in the uncompressed layout, so one reader handles both kinds of movie.
        body = data.left(8) + *unpacked;
    }

    BitReader in(body, 8);
    const int count = int(in.bits(5));
    const qint64 xMin = in.signedBits(count), xMax = in.signedBits(count);
    const qint64 yMin = in.signedBits(count), yMax = in.signedBits(count);
    in.u16(); // frame rate
    frame.frameCount = int(in.u16());
    if (in.overrun())
        return fail(QStringLiteral("the movie's header is cut off"));
    // Clamped to 0..2^30, so a reversed or huge rectangle cannot give a negative or overflowing
    // size.
    frame.stageTwips =
        QSize(int(std::clamp<qint64>(xMax - xMin, 0, 1 << 30)), int(std::clamp<qint64>(yMax - yMin, 0, 1 << 30)));

    QByteArray picture;
    bool placed = false;
    while (!in.overrun()) {
        const quint32 codeAndLength = in.u16();
        const int code = int(codeAndLength >> 6);
        // The upper 10 bits are the code and the low 6 the length: 0x0043 is code 1 with length 3.
        qint64 length = codeAndLength & 0x3f;
        if (length == 0x3f)
            length = in.u32();
        const qsizetype start = in.position();
        // A tag that runs past the data ends the walk, keeping what was found before it.
        if (in.overrun() || start + length > body.size())
            break;
        if (code == TagEnd || code == TagShowFrame)
            break;
        // Only the first JPEG is kept; its first 2 bytes are the character id.
        if ((code == TagDefineBitsJpeg2 || code == TagDefineBitsJpeg3) && picture.isEmpty() && length > 2) {
            qint64 size = length - 2;
            qsizetype offset = start + 2;
            if (code == TagDefineBitsJpeg3) {
                in.u16();
                // After the id, DefineBitsJpeg3 gives a 32-bit size of the JPEG data. It is capped
                // at length - 6 so it stays inside the tag.
                size = std::min<qint64>(in.u32(), length - 6);
                offset = start + 6;
            }
            if (size > 0)
                picture = withoutEmptyMarkers(body.mid(offset, size));
        } else if (code == TagPlaceObject || code == TagPlaceObject2 || code == TagPlaceObject3) {
            placed = true;
        }
        // Jumps to the next tag however much of this one was read.
        in.seek(start + length);
    }
    // A bitmap never placed in the first frame is not returned.
    if (placed)
        frame.picture = picture;
    return frame;
}

} // namespace swfmovie
