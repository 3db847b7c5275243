// ZIP archives written byte by byte, for the lies no ZIP library writes: headers that declare other
// sizes than their data, and many entries sharing one stream of data.
#pragma once

#include <QByteArray>
#include <QList>

#include <zlib.h>

// One stream of data in the archive, and the entries that point at it.
struct HandMadeStream
{
    QByteArray content;       // unpacked
    quint32 declaredSize = 0; // what the headers say it unpacks to
    QList<QByteArray> names;  // every entry that points at this stream
};

// The raw deflate stream of bytes (no zlib header or trailer), as ZIP entries hold it.
inline QByteArray RawDeflate(const QByteArray &bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// An archive of deflated streams, each written once, with one central directory record per name.
inline QByteArray HandMadeZip(const QList<HandMadeStream> &streams)
{
    const auto u16 = [](QByteArray &out, quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    const auto u32 = [&](QByteArray &out, quint32 v) {
        u16(out, quint16(v & 0xffff));
        u16(out, quint16(v >> 16));
    };
    QByteArray archive;
    QByteArray directory;
    quint16 records = 0;
    for (const HandMadeStream &stream : streams) {
        const QByteArray packed = RawDeflate(stream.content);
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(stream.content.constData()), uInt(stream.content.size())));
        const quint32 offset = quint32(archive.size());
        const QByteArray firstName = stream.names.value(0);
        const auto header = [&](QByteArray &out, bool central, const QByteArray &name) {
            u32(out, central ? 0x02014b50 : 0x04034b50);
            if (central)
                u16(out, 20); // made by
            u16(out, 20);     // needed
            u16(out, 0);      // flags
            u16(out, 8);      // deflate
            u16(out, 0);      // time
            u16(out, 0x21);   // date
            u32(out, crc);
            u32(out, quint32(packed.size()));
            u32(out, stream.declaredSize);
            u16(out, quint16(name.size()));
            u16(out, 0); // extra
            if (central) {
                u16(out, 0); // comment
                u16(out, 0); // disk
                u16(out, 0); // internal attributes
                u32(out, 0); // external attributes
                u32(out, offset);
            }
            out.append(name);
        };
        header(archive, false, firstName);
        archive.append(packed);
        for (const QByteArray &name : stream.names) {
            header(directory, true, name);
            ++records;
        }
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive.append(directory);
    u32(archive, 0x06054b50);
    u16(archive, 0);
    u16(archive, 0);
    u16(archive, records);
    u16(archive, records);
    u32(archive, quint32(directory.size()));
    u32(archive, directoryOffset);
    u16(archive, 0);
    return archive;
}
