// SWF movie header: reading the stage size of a movie and rewriting it, the tag stream carried as is.
#pragma once

#include "media/bits_engine.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The fixed header at the front of a movie, laid out like the file.
struct TSWFHeader
{
    char signature[3] = {'F', 'W', 'S'};
    quint8 version = 8;
    quint32 fileLength = 0; // whole movie, header included, uncompressed
    SwfRect frame;          // twips
    quint16 frameRate = 0;  // 8.8 fixed point, carried as raw bits
    quint16 frameCount = 0;
};

// Which part of the header ReadHeader / WriteHeader handle.
enum class SwfHeaderPart {
    Whole = 0, // the 8 plain bytes, then rectangle, frame rate and frame count
    Plain = 1, // signature, version and file length
    Frame = 2, // rectangle, frame rate and frame count
};

// Largest movie (uncompressed) this program reads or writes: a cap against damaged or hostile
// length fields and decompression bombs.
inline constexpr qint64 kMaxSwfLength = qint64(256) * 1024 * 1024;

// A whole movie in memory: its header and its tag stream as opaque bytes. Not shared between threads.
class TSWFStreamReader
{
public:
    // With a file name the movie is loaded at once (LoadFromFile).
    explicit TSWFStreamReader(const QString &fileName = QString());

    // Throws TovexError naming the file when it cannot be opened or holds a damaged movie.
    void LoadFromFile(const QString &fileName);
    // A stream without an "FWS" or "CWS" signature is left unread: valid() turns false and the
    // header and body stay as they were. A damaged movie throws TovexError and changes nothing.
    void LoadFromStream(QIODevice &stream);
    // Writes through a temporary file renamed into place, so a failed write leaves an existing
    // file (the source of the movie, say) as it was. Throws TovexError.
    void SaveToFile(const QString &fileName);
    // Sets signature, version and file length to what is written. Throws TovexError.
    void SaveToStream(QIODevice &stream);

    // True when the stream holds at least 4 bytes starting with "FWS" or "CWS". Reads nothing.
    bool CheckSignature(QIODevice &stream);
    // Returns the number of bytes read or written. Throws TovexError when the stream ends early.
    int ReadHeader(QIODevice &stream, SwfHeaderPart part);
    int WriteHeader(QIODevice &stream, SwfHeaderPart part);
    // Bytes of the header as it will be written: 12 plus the rectangle's bytes.
    int HeaderSize() const;

    // Stage size in pixels (20 twips each), truncated towards zero.
    int Width() const;
    int Height() const;
    // Moves the right (bottom) edge; the left (top) edge stays. Throws TovexError for a negative
    // size or one a RECT cannot hold.
    void SetWidth(int width);
    void SetHeight(int height);

    bool compressed() const { return m_compressed; }
    void setCompressed(bool on) { m_compressed = on; }
    bool valid() const { return m_valid; }
    const QString &signatureText() const { return m_signatureText; }
    const TSWFHeader &header() const { return m_header; }
    TSWFHeader &header() { return m_header; }
    const QByteArray &body() const { return m_body; }
    void setBody(const QByteArray &body) { m_body = body; }

private:
    bool m_compressed = false;
    bool m_valid = false;
    QByteArray m_body; // the tag stream
    QString m_signatureText;
    TSWFHeader m_header;
};

// Stage size of a movie in pixels. Throws TovexError with "<file> do not exist." or
// "<file> is not a SWF File." (extension compared ignoring case), or naming what is wrong with
// the movie; width and height are then left as they were.
void GetSwfSize(const QString &fileName, int &width, int &height);
// Copies source to destination with the stage set to width x height pixels; source and destination
// may be the same file. Throws TovexError as GetSwfSize does, or when the destination cannot be
// written (an existing destination then stays as it was).
void SetSwfSize(const QString &source, const QString &destination, int width, int height);
