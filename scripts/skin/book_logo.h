// The program's logo, shared by the skin scripts: an open book, white pages, one page corner
// turned in orange, drawn in a 16 x 16 box.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>

inline void drawBookLogo(QPainter &p, const QColor &corner)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 2.5, 6.5, 11), 1, 1);
    QPainterPath right;
    right.moveTo(8.5, 2.5);
    right.lineTo(15, 2.5);
    right.lineTo(15, 10);
    right.lineTo(11.5, 13.5);
    right.lineTo(8.5, 13.5);
    right.closeSubpath();
    p.drawPath(right);
    QPainterPath turned;
    turned.moveTo(15, 10);
    turned.lineTo(11.5, 10);
    turned.lineTo(11.5, 13.5);
    turned.closeSubpath();
    p.setBrush(corner);
    p.drawPath(turned);
}
