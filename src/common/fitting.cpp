/*
 * Pure colour and geometry arithmetic with no widget state. FitSizeInBox and FitControlRect both
 * pick the limiting side by a cross-multiplied aspect comparison, scale the other side and centre
 * it; they differ only in rounding and offset.
 */
#include "common/fitting.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode of the FPU).
int roundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

quint32 SwapRedBlue(quint32 colour)
{
    // Example: 0x12345678 gives 0x00785634, the top byte dropped.
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

bool ContentIsWider(int contentWidth, int contentHeight, int boxWidth, int boxHeight)
{
    // Cross-multiplied so that no height of 0 is divided by.
    return static_cast<double>(boxWidth) * contentHeight < static_cast<double>(contentWidth) * boxHeight;
}

QRect FitSizeInBox(int contentWidth, int contentHeight, int boxWidth, int boxHeight)
{
    if (contentWidth <= 0 || contentHeight <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return QRect(0, 0, std::max(boxWidth, 0), std::max(boxHeight, 0));
    int width = boxWidth;
    int height = boxHeight;
    if (ContentIsWider(contentWidth, contentHeight, boxWidth, boxHeight))
        height = roundEven(static_cast<double>(contentHeight) * boxWidth / contentWidth);
    else
        width = roundEven(static_cast<double>(contentWidth) * boxHeight / contentHeight);
    return QRect(roundEven((boxWidth - width) / 2.0), roundEven((boxHeight - height) / 2.0), width, height);
}

QRect FitControlRect(int boxWidth, int boxHeight, int contentHeight, int contentWidth)
{
    if (contentWidth <= 0 || contentHeight <= 0)
        return QRect();
    int width = boxWidth;
    int height = boxHeight;
    // Example: box 400x300 with contentWidth 1920 and contentHeight 1080: height truncates to 225,
    // and the offsets are (400-400)/2+1 = 1 and (300-225)/2+1 = 38 by integer division.
    if (static_cast<double>(contentWidth) * boxHeight > static_cast<double>(boxWidth) * contentHeight)
        height = static_cast<int>(std::trunc(static_cast<double>(boxWidth) * contentHeight / contentWidth));
    else
        width = static_cast<int>(std::trunc(static_cast<double>(boxHeight) * contentWidth / contentHeight));
    return QRect((boxWidth - width) / 2 + 1, (boxHeight - height) / 2 + 1, width, height);
}
