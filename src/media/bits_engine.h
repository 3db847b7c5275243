// Bit cursor over a byte stream: the bit-packed fields (RECT) of a SWF movie header.
#pragma once

#include <QtGlobal>

class QIODevice;

// A rectangle in twips as a SWF header keeps it: edges, not a size (right = Xmax, bottom = Ymax).
struct SwfRect
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    bool operator==(const SwfRect &) const = default;
};

// Largest coordinate magnitude a RECT can hold: nbits is a 5-bit field, so 31 signed bits at most.
inline constexpr qint32 kMaxSwfCoordinate = (1 << 30) - 1;

// Bit length of u: the smallest c with u < 2^c (0 for u = 0).
int BitsNeeded(quint32 u);
// 0 for v = 0, else the bit length of |v| plus extra.
int SignedBitsNeeded(qint32 v, int extra);
// Largest of the four absolute values (as unsigned, so that INT_MIN has a magnitude too).
quint32 MaxAbs4(qint32 a, qint32 b, qint32 c, qint32 d);
// Xmin/Xmax and Ymin/Ymax put in order: left <= right, top <= bottom.
SwfRect NormalizeRect(const SwfRect &r);
// nbits of a RECT holding these coordinates: bit length of the largest magnitude plus a sign bit.
int RectBits(const SwfRect &r);

// Reads or writes bits most significant first, filling each byte from its top bit. One cursor
// either reads or writes; the stream is not owned. Not shared between threads.
// Reading past the end of the stream and failed writes throw TovexError.
class TBitsEngine
{
public:
    explicit TBitsEngine(QIODevice *stream);

    // Appends the low count bits of value (count 0..32).
    void WriteBits(quint32 value, int count);
    void WriteBits8(quint8 value, int count);
    // With pad the pending bits are completed with zeros and written; without pad they are dropped.
    void FlushBits(bool pad);
    // A RECT by the nbits rule, padded to the byte boundary. Throws TovexError when a coordinate
    // is too large for the 31 bits a RECT field may have.
    void WriteRect(qint32 xmin, qint32 xmax, qint32 ymin, qint32 ymax);
    void WriteTRect(const SwfRect &r);

    // Whole bytes straight from the stream; pending bits stay untouched.
    quint8 ReadByte();
    quint16 ReadWord();
    // The next count bits (0..32) as an unsigned value; count 0 or less gives 0.
    quint32 ReadBits(int count);
    qint32 ReadSignedBits(int count);
    // A RECT; the unread rest of its last byte is skipped.
    SwfRect ReadRect();

    // Bytes read from or written to the stream by this cursor so far.
    qint64 byteCount() const { return m_byteCount; }

private:
    void writeByte(quint8 byte);

    QIODevice *m_stream;
    quint8 m_pendingBits = 0;  // right-aligned
    quint8 m_pendingCount = 0; // 0..7 writing, 0..8 reading
    qint64 m_byteCount = 0;
};
