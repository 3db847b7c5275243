// Page-like pictures for tests and benchmarks: a white sheet with a coloured heading, lines of
// "text", a picture block and the page number, different for every index.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>

inline QImage samplePagePicture(int index, QSize size = QSize(300, 424))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = size.width() / 100.0;
    const QColor accent = QColor::fromHsv((index * 47) % 360, 150, 200);
    p.fillRect(QRectF(0, 0, size.width(), 14 * u), accent);
    p.fillRect(QRectF(8 * u, 22 * u, 84 * u, 36 * u), accent.lighter(160));
    p.setBrush(accent.darker(130));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(30 * u, 40 * u), 10 * u, 10 * u);
    p.setBrush(QColor(0xb8, 0xbc, 0xc4));
    for (double y = 64 * u; y < size.height() - 16 * u; y += 6 * u)
        p.drawRoundedRect(QRectF(8 * u, y, (y / u) > 100 && int(y / u) % 5 == 0 ? 55 * u : 84 * u, 2.6 * u), u, u);
    QFont font;
    font.setPixelSize(std::max(1, int(9 * u)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size.width() - 4 * u, 14 * u), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(index + 1));
    return image;
}
