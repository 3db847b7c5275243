// The picture of a page movie's first frame at a chosen size, shared by the movie renderer and the
// page converter's serve mode.
#pragma once

#include "media/swf_movie.h"

#include <QImage>
#include <QSize>

namespace swfmovie {

// The size a picture of the stage is written at: the asked size, a missing side following the
// stage's shape, both missing giving the stage size; never more than 8192 pixels on a side.
QSize PictureSize(int width, int height, const QSize &stageTwips);

// The frame's picture decoded at size; a neutral placeholder of that size when the frame holds
// none that can be decoded (drawn is then false).
QImage FramePicture(const FirstFrame &frame, const QSize &size, bool *drawn = nullptr);

// A rendered page picture brought to size the same way.
QImage ScaledPicture(const QImage &picture, const QSize &size);

// The PNG file of a picture; empty when it cannot be encoded.
QByteArray EncodePng(const QImage &picture);

// Saves a picture as PNG (see ReplaceFile); false when it cannot be written.
bool SavePng(const QImage &picture, const QString &fileName);

} // namespace swfmovie
