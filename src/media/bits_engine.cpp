/*
 * Packs and unpacks bit fields most significant bit first over a QIODevice, for the RECT record of
 * a SWF header. Bits being written gather right-aligned in m_pendingBits and leave only as whole
 * bytes; FlushBits either pads the last partial byte with zeros or drops it. Reading refills the
 * same pending byte one stream byte at a time, while ReadByte and ReadWord go straight to the
 * stream, so bit reads must end with FlushBits(false) before byte reads resume, as ReadRect does.
 * The free helpers size the nbits field: for edges -5, 0, 100, 20 the largest magnitude is 100,
 * seven bits, plus a sign bit, so 8.
 */
#include "media/bits_engine.h"

#include "common/error.h"

#include <QIODevice>

#include <algorithm>
#include <bit>

namespace {

quint32 magnitude(qint32 v)
{
    // Negating in unsigned arithmetic gives INT_MIN the magnitude 2^31 instead of an overflowing
    // signed negation.
    return v < 0 ? 0u - quint32(v) : quint32(v);
}

quint64 lowBits(quint64 value, int count)
{
    // count stays below 64 here, since callers pass at most 32; count 0 gives mask 0.
    return value & ((quint64(1) << count) - 1);
}

} // namespace

int BitsNeeded(quint32 u)
{
    return int(std::bit_width(u));
}

int SignedBitsNeeded(qint32 v, int extra)
{
    return v == 0 ? 0 : BitsNeeded(magnitude(v)) + extra;
}

quint32 MaxAbs4(qint32 a, qint32 b, qint32 c, qint32 d)
{
    return std::max({magnitude(a), magnitude(b), magnitude(c), magnitude(d)});
}

SwfRect NormalizeRect(const SwfRect &r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

int RectBits(const SwfRect &r)
{
    const quint32 largest = MaxAbs4(r.left, r.right, r.top, r.bottom);
    // Example: INT_MIN has bit length 32, plus a sign bit 33, which WriteRect rejects; an all-zero
    // rectangle gives 0, and only the 5-bit field is written.
    return largest == 0 ? 0 : BitsNeeded(largest) + 1;
}

TBitsEngine::TBitsEngine(QIODevice *stream) : m_stream(stream) {}

void TBitsEngine::writeByte(quint8 byte)
{
    if (!m_stream->putChar(char(byte)))
        throw TovexError(QStringLiteral("Cannot write the movie header: %1").arg(m_stream->errorString()));
    ++m_byteCount;
}

void TBitsEngine::WriteBits(quint32 value, int count)
{
    Q_ASSERT(count >= 0 && count <= 32);
    if (count <= 0)
        return;
    // Release builds skip the assert, so the count is clamped here instead.
    count = std::min(count, 32);
    // 64-bit arithmetic throughout: a 32-bit field shifted by 32 would be undefined.
    const quint64 v = lowBits(value, count);
    // Example: 3 pending bits 101 followed by 7 bits 1010101 make total 10, so whole 1 and rest 2;
    // the word is 101 shifted left 5 plus 10101, giving the byte 10110101, and the last two bits,
    // 01, stay pending.
    const int total = m_pendingCount + count;
    if (total < 8) {
        m_pendingBits = quint8((quint64(m_pendingBits) << count) | v);
        m_pendingCount = quint8(total);
        return;
    }
    const int whole = total / 8;
    const int rest = total % 8;
    // The pending bits are shifted above the count - rest bits of v that fit, so the two parts
    // never overlap, and the addition acts as an OR.
    const quint64 word = (quint64(m_pendingBits) << (count - rest)) + (v >> rest);
    for (int i = whole - 1; i >= 0; --i)
        writeByte(quint8(word >> (8 * i)));
    m_pendingBits = quint8(lowBits(v, rest));
    m_pendingCount = quint8(rest);
}

void TBitsEngine::WriteBits8(quint8 value, int count)
{
    WriteBits(value, count);
}

void TBitsEngine::FlushBits(bool pad)
{
    if (m_pendingCount > 0 && pad)
        writeByte(quint8(m_pendingBits << (8 - m_pendingCount)));
    m_pendingBits = 0;
    m_pendingCount = 0;
}

void TBitsEngine::WriteRect(qint32 xmin, qint32 xmax, qint32 ymin, qint32 ymax)
{
    // SwfRect's field order is left, top, right, bottom, so the braces hold xmin, ymin, xmax,
    // ymax.
    const int nbits = RectBits({xmin, ymin, xmax, ymax});
    if (nbits > 31)
        throw TovexError(QStringLiteral("The stage rectangle (%1, %2, %3, %4 twips) is too large for a SWF movie.")
                             .arg(xmin)
                             .arg(ymin)
                             .arg(xmax)
                             .arg(ymax));
    WriteBits(quint32(nbits), 5);
    // SWF order Xmin, Xmax, Ymin, Ymax; the low nbits of the two's complement keep the sign.
    for (qint32 v : {xmin, xmax, ymin, ymax})
        WriteBits(quint32(v), nbits);
    FlushBits(true);
}

void TBitsEngine::WriteTRect(const SwfRect &r)
{
    // WriteRect itself does not reorder edges, so a flipped rectangle is sorted here first.
    const SwfRect n = NormalizeRect(r);
    WriteRect(n.left, n.right, n.top, n.bottom);
}

quint8 TBitsEngine::ReadByte()
{
    char c;
    if (!m_stream->getChar(&c))
        throw TovexError(QStringLiteral("The movie header ends early."));
    ++m_byteCount;
    return quint8(c);
}

quint16 TBitsEngine::ReadWord()
{
    // Two separate reads fix the order; both ReadByte calls inside one expression would be
    // evaluated in unspecified order. The low byte comes first (little-endian).
    const quint16 low = ReadByte();
    return quint16(low | (quint16(ReadByte()) << 8));
}

quint32 TBitsEngine::ReadBits(int count)
{
    Q_ASSERT(count <= 32);
    if (count <= 0)
        return 0;
    count = std::min(count, 32);
    quint64 result = 0;
    // Example: 2 pending bits 01 and count 5 put 01000 into result; the next byte 11100000 then
    // supplies 111, giving 01111, and 5 zero bits stay pending.
    while (count > m_pendingCount) {
        result |= quint64(m_pendingBits) << (count - m_pendingCount);
        count -= m_pendingCount;
        m_pendingBits = ReadByte();
        m_pendingCount = 8;
    }
    result |= quint64(m_pendingBits) >> (m_pendingCount - count);
    m_pendingCount = quint8(m_pendingCount - count);
    m_pendingBits = quint8(lowBits(m_pendingBits, m_pendingCount));
    return quint32(result);
}

qint32 TBitsEngine::ReadSignedBits(int count)
{
    quint64 bits = ReadBits(count);
    // Sign extension: for count 4, the bits 1100 become -4.
    if (count > 0 && count < 64 && (bits >> (count - 1)) & 1)
        bits |= ~quint64(0) << count;
    return qint32(quint32(bits));
}

SwfRect TBitsEngine::ReadRect()
{
    const int nbits = int(ReadBits(5));
    SwfRect r;
    r.left = ReadSignedBits(nbits);
    r.right = ReadSignedBits(nbits);
    r.top = ReadSignedBits(nbits);
    r.bottom = ReadSignedBits(nbits);
    // Padding bits after the RECT are dropped, so a later ReadBits starts at the next byte.
    FlushBits(false);
    return r;
}
