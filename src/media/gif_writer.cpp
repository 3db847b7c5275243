/*
 * Encodes a QImage as GIF89a bytes in memory with giflib. Each pixel gets an opaque colour,
 * composited onto white, and a transparency flag (alpha below 128). When the opaque colours fit in
 * the palette they are kept exactly; otherwise GifQuantizeBuffer reduces them. The transparent
 * index is added after the palette, the table is padded to a power of two, and the screen
 * descriptor, optional graphics control extension, image descriptor and rows are written through
 * appendBytes into a QByteArray. Handles are closed by RAII deleters on every throw.
 */
#include "media/gif_writer.h"

#include "common/error.h"

#include <QHash>
#include <QImage>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace {

int appendBytes(GifFileType *gif, const GifByteType *data, int size)
{
    // UserData is the QByteArray given to EGifOpen; returning size tells giflib the whole block
    // was taken.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), size);
    return size;
}

TovexError gifError(int code)
{
    // GifErrorString can give null for a code it does not know, which becomes an empty text.
    const char *text = GifErrorString(code);
    return TovexError(QStringLiteral("Cannot encode the GIF image: %1").arg(QString::fromLatin1(text ? text : "")));
}

struct GifCloser
{
    // Deleter for a throw part way: the handle is still closed and freed, and the close error is
    // ignored because an error is already on its way.
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct MapFreer
{
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

// Opaque colour of a pixel shown on white, as a viewer without alpha would show it.
QRgb onWhite(QRgb p)
{
    const int a = qAlpha(p);
    // Rounded alpha blend: pure red at alpha 128 becomes 255, 127, 127.
    auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)));
}

} // namespace

QByteArray EncodeGif(const QImage &source)
{
    if (source.isNull())
        throw TovexError(QStringLiteral("Cannot encode an empty image as GIF."));
    // The GIF screen width and height are 16-bit fields.
    if (source.width() > 0xFFFF || source.height() > 0xFFFF)
        throw TovexError(QStringLiteral("An image of %1 x %2 pixels is too large for a GIF file.")
                             .arg(source.width())
                             .arg(source.height()));
    // Straight (not premultiplied) alpha, so each scan line reads as plain QRgb values.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // size_t because 65535 x 65535 pixels overflows int.
    const size_t count = size_t(w) * size_t(h);

    // Opaque colours and the transparency mask.
    std::vector<QRgb> colours(count);
    std::vector<bool> clear(count);
    bool anyClear = false;
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            clear[i] = qAlpha(line[x]) < 128;
            anyClear = anyClear || clear[i];
            colours[i] = onWhite(line[x]);
        }
    }
    const int capacity = anyClear ? 255 : 256; // one index stays free for the transparent colour

    std::vector<GifByteType> indexes(count);
    std::vector<GifColorType> palette;
    QHash<QRgb, int> exact;
    // The scan stops at capacity + 1 distinct colours, since the exact palette has already failed
    // by then.
    for (size_t i = 0; i < count && exact.size() <= capacity; ++i)
        if (!clear[i])
            exact.insert(colours[i], 0);
    // Palette order follows the hash's iteration order; the 0 given to transparent pixels is
    // replaced below.
    if (exact.size() <= capacity) {
        for (auto it = exact.begin(); it != exact.end(); ++it) {
            it.value() = int(palette.size());
            palette.push_back(
                {GifByteType(qRed(it.key())), GifByteType(qGreen(it.key())), GifByteType(qBlue(it.key()))});
        }
        for (size_t i = 0; i < count; ++i)
            indexes[i] = clear[i] ? 0 : GifByteType(exact.value(colours[i]));
    } else {
        std::vector<GifByteType> red(count), green(count), blue(count);
        for (size_t i = 0; i < count; ++i) {
            red[i] = GifByteType(qRed(colours[i]));
            green[i] = GifByteType(qGreen(colours[i]));
            blue[i] = GifByteType(qBlue(colours[i]));
        }
        // size goes in as the number of colours asked for and comes back as the number made; the
        // palette holds 256 entries while the quantizer fills it.
        int size = capacity;
        palette.resize(256);
        if (GifQuantizeBuffer(unsigned(w), unsigned(h), &size, red.data(), green.data(), blue.data(), indexes.data(),
                              palette.data()) != GIF_OK)
            throw TovexError(QStringLiteral("Cannot reduce the image to the 256 colours of a GIF file."));
        palette.resize(size_t(size));
    }
    int transparent = NO_TRANSPARENT_COLOR;
    if (anyClear) {
        // The transparent entry goes after the last colour: with 3 exact colours it is index 3.
        // Its white is never shown.
        transparent = int(palette.size());
        palette.push_back({255, 255, 255});
        for (size_t i = 0; i < count; ++i)
            if (clear[i])
                indexes[i] = GifByteType(transparent);
    }
    // A GIF colour table has a power-of-two size, two entries at least.
    const int bits = std::max(1, GifBitSize(int(palette.size())));
    // Example: 5 entries need 3 bits, so 3 black entries pad the table to 8.
    palette.resize(size_t(1) << bits, GifColorType{0, 0, 0});

    const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(int(palette.size()), palette.data()));
    if (!map)
        throw gifError(E_GIF_ERR_NOT_ENOUGH_MEM);
    QByteArray out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, appendBytes, &error));
    if (!gif)
        throw gifError(error);
    // The GIF89 header is needed for the graphics control extension that carries the transparent
    // index.
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), w, h, bits, 0, map.get()) != GIF_OK)
        throw gifError(gif->Error);
    if (transparent != NO_TRANSPARENT_COLOR) {
        // No disposal, no user input, delay 0, then the transparent index.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparent};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
            throw gifError(gif->Error);
    }
    // One frame covering the whole screen, not interlaced, using the global colour table.
    if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) != GIF_OK)
        throw gifError(gif->Error);
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(gif.get(), indexes.data() + size_t(y) * size_t(w), w) != GIF_OK)
            throw gifError(gif->Error);
    // Released first so that GifCloser does not close the handle a second time and this close's
    // failure is reported rather than ignored.
    GifFileType *closing = gif.release();
    if (EGifCloseFile(closing, &error) != GIF_OK)
        throw gifError(error);
    return out;
}
