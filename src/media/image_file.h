// Image files: measuring, fitting into a box, stretching and saving in the format the extension names.
#pragma once

#include <QSize>
#include <QString>

class QImage;

// How an image is scaled: 0 the default (bilinear), 1 low quality (nearest pixel), 2 high quality
// (area averaging when shrinking). Any other value is the default.
enum ImageInterpolation { DefaultInterpolation = 0, LowInterpolation = 1, HighInterpolation = 2 };

// All routines are stateless and may be called from any thread. Failures throw TovexError naming the file.

// Pixel size of an image file as stored (no orientation tag applied).
void GetImageSize(const QString &fileName, int &width, int &height);
// The largest size of the content's aspect ratio inside the box; halves round to even. Content or a
// box without area has no aspect ratio to keep: the result is the box.
QSize FitImageSize(int width, int height, int boxWidth, int boxHeight);
// Writes source scaled to fit the box, or at its own size when both box sides are 0 or less,
// in the format of target's extension.
void ResizeImageToFit(const QString &source, const QString &target, int boxWidth, int boxHeight,
                      int interpolation = DefaultInterpolation);
// The image as ResizeImageToFit writes it: fitted into the box, or at its own size when both box
// sides are 0 or less, opaque pictures without alpha channel.
QImage FitImage(const QImage &image, int boxWidth, int boxHeight, int interpolation = DefaultInterpolation);
// Writes source stretched to exactly width x height, in the format of target's extension.
void ResizeImageExact(const QString &source, const QString &target, int width, int height,
                      int interpolation = DefaultInterpolation);
// True when SaveImageByExt has a format for target's extension.
bool CanSaveImageByExt(const QString &target);
// Writes bitmap in the format target's extension selects (".png", ".jpg", ".jpeg", ".gif", ".bmp",
// ".tif", any letter case), through a temporary file renamed into place. Formats without an alpha
// channel (JPEG, BMP) get transparent pixels on white; GIF keeps a transparent colour.
void SaveImageByExt(const QImage &bitmap, const QString &target);
