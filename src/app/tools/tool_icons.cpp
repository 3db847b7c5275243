/*
 * Draws each tool picture with QPainter inside a 24 x 24 design square that is scaled to the
 * requested pixmap size, so one set of coordinates serves every size. drawPicture holds the shapes
 * for each TToolPicture. render prepares a transparent square pixmap with antialiasing, the scale
 * and, when disabled, reduced opacity. ToolPictureIcon calls render four times (normal and
 * disabled, at 1x and 2x device pixel ratio) and packs the results into one QIcon.
 */
#include "app/tools/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Ink draws outlines and dark fills and Accent the highlights; render passes both to drawPicture
// for every picture.
const QColor Ink(0x2f, 0x4a, 0x6b);
const QColor Accent(0x1f, 0x7a, 0xd1);

// Draws picture into a 24 x 24 design square; painter is already scaled to the pixmap.
void drawPicture(QPainter &p, TToolPicture picture, const QColor &ink, const QColor &accent)
{
    // The default outline is 1.6 design units wide and is scaled with the painter: 1.6 px at size
    // 24 and 3.2 px at size 48. Cases that change the pen and later need the default again
    // (HotSpot) set it back themselves.
    QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (picture) {
    case TToolPicture::Select: {
        QPainterPath arrow;
        arrow.moveTo(7, 3);
        arrow.lineTo(7, 19);
        arrow.lineTo(11, 15.5);
        arrow.lineTo(14, 21);
        arrow.lineTo(16.5, 19.8);
        arrow.lineTo(13.6, 14.4);
        arrow.lineTo(18.5, 14);
        arrow.closeSubpath();
        // Filled white with an ink outline, so the pointer shows on light and dark backgrounds.
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    case TToolPicture::Text: {
        // The first family in the list that is installed is used. The pixel size is in design
        // units too, because the painter is scaled.
        QFont font(QStringList{QStringLiteral("DejaVu Serif"), QStringLiteral("Times New Roman")});
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case TToolPicture::Image:
        p.setBrush(QColor(0xe8, 0xf1, 0xfb));
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.setBrush(accent);
        // The sun and hills are filled only; without NoPen they would get the ink outline of the
        // frame.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(8.5, 9.5), 2, 2);
        {
            QPainterPath hills;
            hills.moveTo(4, 18);
            hills.lineTo(10, 12);
            hills.lineTo(13.5, 15.5);
            hills.lineTo(16, 13);
            hills.lineTo(20, 18);
            hills.closeSubpath();
            p.setBrush(ink);
            p.drawPath(hills);
        }
        break;
    case TToolPicture::Swf: {
        p.setBrush(QColor(0xd9, 0x3a, 0x2b));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 4, 4);
        QFont font(QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
        font.setPixelSize(15);
        font.setBold(true);
        font.setItalic(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // The text box starts one unit above the badge (y 2 against 3) so the italic "f" looks
        // centred.
        p.drawText(QRectF(3, 2, 18, 19), Qt::AlignCenter, QStringLiteral("f"));
        break;
    }
    case TToolPicture::Video: {
        p.setBrush(QColor(0xe8, 0xf1, 0xfb));
        p.drawRoundedRect(QRectF(2.5, 6.5, 13, 11), 2, 2);
        QPainterPath lens;
        lens.moveTo(16, 10.5);
        lens.lineTo(21.5, 7.5);
        lens.lineTo(21.5, 16.5);
        lens.lineTo(16, 13.5);
        lens.closeSubpath();
        p.setBrush(ink);
        p.drawPath(lens);
        break;
    }
    case TToolPicture::Sound: {
        p.setBrush(ink);
        p.drawEllipse(QPointF(7.5, 17.5), 3, 2.3);
        p.drawEllipse(QPointF(17, 15.5), 3, 2.3);
        p.setBrush(Qt::NoBrush);
        // Flat caps make the stems end exactly at the note heads instead of sticking out past
        // them.
        QPen stem(ink, 1.8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        p.setPen(stem);
        QPainterPath beam;
        beam.moveTo(10.2, 17.5);
        beam.lineTo(10.2, 5.5);
        beam.lineTo(19.7, 3.5);
        beam.lineTo(19.7, 15.5);
        p.drawPath(beam);
        break;
    }
    case TToolPicture::VideoService: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0x24, 0x1b));
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 4.5, 4.5);
        QPainterPath play;
        play.moveTo(10, 8.5);
        play.lineTo(16, 12);
        play.lineTo(10, 15.5);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
        break;
    }
    case TToolPicture::HotSpot: {
        // Dash lengths are in units of the pen width: 2 x 1.5 = 3-unit dashes with 1.6 x 1.5 =
        // 2.4-unit gaps.
        QPen dashed(accent, 1.5, Qt::DashLine, Qt::FlatCap);
        dashed.setDashPattern({2.0, 1.6});
        p.setPen(dashed);
        // Alpha 50 of 255 gives the area a faint tint, so the dashed edge stays the stronger mark.
        p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 50));
        p.drawRect(QRectF(3, 4, 15, 12));
        QPainterPath hand;
        hand.moveTo(13, 11);
        hand.lineTo(13, 22);
        hand.lineTo(15.8, 19.3);
        hand.lineTo(18, 23);
        hand.lineTo(19.8, 22);
        hand.lineTo(17.8, 18.4);
        hand.lineTo(21.5, 18);
        hand.closeSubpath();
        // Back to the default pen, so the pointer over the area is outlined like the Select arrow.
        p.setPen(pen);
        p.setBrush(Qt::white);
        p.drawPath(hand);
        break;
    }
    case TToolPicture::Delete: {
        p.setBrush(QColor(0xfb, 0xe9, 0xe7));
        QPainterPath can;
        can.moveTo(6.5, 7.5);
        can.lineTo(7.8, 20.5);
        can.lineTo(16.2, 20.5);
        can.lineTo(17.5, 7.5);
        // The path is left open, so the stroke leaves out the can's top edge while the brush still
        // fills it. The lid line at y 6.5 sits just above it.
        p.drawPath(can);
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p.drawLine(QPointF(9.5, 6.5), QPointF(10.5, 3.5));
        p.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
        p.drawLine(QPointF(13.5, 3.5), QPointF(14.5, 6.5));
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(10.4, 17.5));
        p.drawLine(QPointF(14, 10), QPointF(13.6, 17.5));
        break;
    }
    case TToolPicture::ToFront:
    case TToolPicture::ToBehind: {
        const bool front = picture == TToolPicture::ToFront;
        // Two stacked sheets; the arrow says which way the chosen one goes.
        p.setBrush(QColor(0xe8, 0xf1, 0xfb));
        // The second rectangle is drawn over the first and overlaps it. In ToFront it is the
        // accent-filled sheet on top of a lower sheet; in ToBehind both sheets are pale, and the
        // lower one is placed higher.
        p.drawRect(QRectF(3, front ? 11 : 3, 11, 9));
        p.setBrush(front ? accent : QColor(0xe8, 0xf1, 0xfb));
        p.drawRect(QRectF(7, 7, 11, 9));
        QPainterPath arrow;
        if (front) {
            // moveTo starts a new subpath, so the shaft and the head are separate strokes. They
            // are drawn with NoBrush, so the open head is not filled.
            arrow.moveTo(19.5, 21);
            arrow.lineTo(19.5, 10);
            arrow.moveTo(16.5, 13);
            arrow.lineTo(19.5, 9.5);
            arrow.lineTo(22.5, 13);
        } else {
            arrow.moveTo(19.5, 9);
            arrow.lineTo(19.5, 20);
            arrow.moveTo(16.5, 17);
            arrow.lineTo(19.5, 20.5);
            arrow.lineTo(22.5, 17);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(front ? accent : ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arrow);
        break;
    }
    }
}

// The scale maps the design square onto the pixmap: size 22 gives 22/24, about 0.92, and size 44
// gives about 1.83.
QPixmap render(TToolPicture picture, int size, bool enabled)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(size / 24.0, size / 24.0);
    if (!enabled)
        painter.setOpacity(0.35);
    drawPicture(painter, picture, Ink, Accent);
    return pixmap;
}

} // namespace

QIcon ToolPictureIcon(TToolPicture picture, int size)
{
    QIcon icon;
    // Each scale gives a pixmap of size x scale pixels with a matching device pixel ratio, so both
    // have the same logical size. For size 26 these are 26 px and 52 px; QIcon takes the 52 px one
    // on high-density screens.
    for (int scale : {1, 2}) {
        QPixmap normal = render(picture, size * scale, true);
        QPixmap disabled = render(picture, size * scale, false);
        normal.setDevicePixelRatio(scale);
        disabled.setDevicePixelRatio(scale);
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(disabled, QIcon::Disabled);
    }
    return icon;
}
