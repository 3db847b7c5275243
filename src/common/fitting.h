// Colour byte order and fitting content of one aspect ratio into a box.
#pragma once

#include <QRect>
#include <QtGlobal>

// Swap the low and third bytes of a colour word, keep the middle byte, clear the top byte.
// Three names for where the swap happens: picker to model, model to picker, mobile output.
quint32 SwapRedBlue(quint32 colour);
inline quint32 BgrToRgb(quint32 colour)
{
    return SwapRedBlue(colour);
}
inline quint32 RgbToBgr(quint32 colour)
{
    return SwapRedBlue(colour);
}

// True when the box is narrower than the content: boxWidth / boxHeight < contentWidth / contentHeight.
bool ContentIsWider(int contentWidth, int contentHeight, int boxWidth, int boxHeight);

// The largest placement of the content's aspect ratio inside the box, centred, with sizes and
// offsets rounded to the nearest integer (halves to even). Content or a box without area has no
// aspect ratio to keep: the result is the whole box.
QRect FitSizeInBox(int contentWidth, int contentHeight, int boxWidth, int boxHeight);

// The geometry FitControlToBox gives a control: sizes truncated, offsets (box - size) div 2 + 1.
// An empty rectangle when either content size is not above 0.
QRect FitControlRect(int boxWidth, int boxHeight, int contentHeight, int contentWidth);

// Sets a control's geometry to FitControlRect; does nothing for content without area.
// Control is any widget type (kept generic so this layer needs no widget library). UI thread only.
template <class Control>
void FitControlToBox(int boxWidth, int boxHeight, Control *control, int contentHeight, int contentWidth)
{
    const QRect rect = FitControlRect(boxWidth, boxHeight, contentHeight, contentWidth);
    if (!rect.isEmpty())
        control->setGeometry(rect);
}

// Fits the control into the panel leaving a one-pixel margin on every side, when both content
// sizes are above 0. UI thread only.
template <class Panel, class Control>
void FitControlToPanel(Panel *panel, Control *control, int contentWidth, int contentHeight)
{
    if (contentWidth > 0 && contentHeight > 0)
        FitControlToBox(panel->width() - 2, panel->height() - 2, control, contentHeight, contentWidth);
}
