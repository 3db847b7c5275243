// Writing a still image as a GIF file (Qt reads GIF but cannot write it).
#pragma once

#include <QByteArray>

class QImage;

// The GIF89a bytes of image: at most 256 colours (exact when the image has no more, otherwise a
// median-cut palette), pixels with alpha below one half transparent. Throws TovexError.
QByteArray EncodeGif(const QImage &image);
