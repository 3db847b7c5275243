// Draws the program's icon for the desktop: the book logo on a rounded square in the title bar's
// blue, at 256 x 256.
#include "book_logo.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int size = 256;
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, QColor(0x3d, 0x6f, 0xb8));
    fill.setColorAt(1, QColor(0x1f, 0x3d, 0x6b));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(8, 8, size - 16, size - 16), 44, 44);
    p.translate(40, 40);
    p.scale((size - 80) / 16.0, (size - 80) / 16.0);
    drawBookLogo(p, QColor(0xf2, 0x8c, 0x28));
    p.end();
    return icon.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
