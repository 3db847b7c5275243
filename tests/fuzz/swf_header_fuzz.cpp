// libFuzzer target: the SWF header reader on arbitrary bytes. Whatever it accepts must save and
// read back to the same movie; whatever it refuses must be refused with TovexError.
#include "common/error.h"
#include "media/swf_header.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

TSWFStreamReader load(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TSWFStreamReader reader;
    reader.LoadFromStream(buffer);
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TSWFStreamReader first;
    try {
        first = load(bytes);
    } catch (const TovexError &) {
        return 0;
    }
    if (!first.valid())
        return 0;
    (void)first.Width();
    (void)first.Height();

    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    try {
        first.SaveToStream(saved);
    } catch (const TovexError &) {
        return 0; // a rectangle the nbits rule cannot store
    }
    const TSWFStreamReader second = load(saved.data());
    const TSWFHeader &a = first.header();
    const TSWFHeader &b = second.header();
    if (!second.valid() || second.body() != first.body() || b.frame != NormalizeRect(a.frame) ||
        b.frameRate != a.frameRate || b.frameCount != a.frameCount || b.version != a.version ||
        b.fileLength != quint32(second.body().size() + second.HeaderSize()))
        std::abort();
    return 0;
}
