// Draws the program's skin: the frame pictures, button bitmaps and logo of every skinned dialog,
// and the page strip's pictures. Flat colours only; the sizes are those of the dialog frames (top
// 26 high with 8-wide corners, sides 2 wide, bottom 7 high, buttons 61 x 22, close button 16 x 16,
// logo 16 x 16) and of the strip's slots (empty slot 76 x 109, connector 26 x 113).
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "book_logo.h"

#include <cstdio>
#include <functional>

namespace {

const QColor Accent(0x2b, 0x57, 0x9a); // title bar
const QColor Edge(0x1f, 0x3d, 0x6b);   // one-pixel outline of the whole window
const QColor Body(0xf4, 0xf6, 0xf9);   // dialog background
const QColor Orange(0xf2, 0x8c, 0x28); // page corner of the logo

QString outFolder;
bool failed = false;

void save(const QString &relative, const QImage &image)
{
    const QString path = outFolder + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path);
    if (writer.format() == "jpg" || writer.format() == "jpeg")
        writer.setQuality(95);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        failed = true;
    }
}

QImage picture(int width, int height, const QColor &fill, const std::function<void(QPainter &)> &draw = {})
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    if (draw) {
        QPainter p(&image);
        draw(p);
    }
    return image;
}

// A frame picture: fill, with the window's outline along the column edgeX and the row edgeY
// (-1: no outline that way).
QImage framePicture(int width, int height, const QColor &fill, int edgeX, int edgeY)
{
    return picture(width, height, fill, [&](QPainter &p) {
        p.setPen(Edge);
        if (edgeX >= 0)
            p.drawLine(edgeX, 0, edgeX, height - 1);
        if (edgeY >= 0)
            p.drawLine(0, edgeY, width - 1, edgeY);
    });
}

void frame()
{
    save("common/top_left.jpg", framePicture(8, 26, Accent, 0, 0));
    save("common/top_middle.jpg", framePicture(8, 26, Accent, -1, 0));
    save("common/top_right.jpg", framePicture(8, 26, Accent, 7, 0));
    save("common/body_left.jpg", framePicture(2, 16, Body, 0, -1));
    save("common/body_middle.jpg", framePicture(16, 16, Body, -1, -1));
    save("common/body_right.jpg", framePicture(2, 16, Body, 1, -1));
    save("common/bottom_left.jpg", framePicture(2, 7, Body, 0, 6));
    save("common/bottom_middle.jpg", framePicture(16, 7, Body, -1, 6));
    save("common/bottom_right.jpg", framePicture(2, 7, Body, 1, 6));
}

// A flat push button: fill and a one-pixel border.
QImage button(const QColor &fill, const QColor &border)
{
    return picture(61, 22, fill, [&](QPainter &p) {
        p.setPen(border);
        p.drawRect(0, 0, 60, 21);
    });
}

// The close button of the title bar: a cross on the bar's colour, red behind it when hot or down.
QImage closeButton(const QColor &fill)
{
    return picture(16, 16, fill, [](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    });
}

// The logo: an open book, white pages on the title bar's colour, one page corner turned.
QImage logo()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawBookLogo(p, Orange);
    return image;
}

// An empty slot of the page strip: a blank sheet with a dashed outline, a plus sign and a line of
// text inviting a double click.
QImage emptySlot(const QString &text)
{
    return picture(76, 109, QColor(0xe2, 0xe4, 0xe8), [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink(0x8a, 0x93, 0xa0);
        p.setPen(QPen(QColor(0xb4, 0xba, 0xc4), 1, Qt::DashLine));
        p.setBrush(QColor(0xee, 0xf0, 0xf3));
        p.drawRoundedRect(QRectF(5.5, 5.5, 65, 98), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(25, 24, 26, 26));
        p.setPen(QPen(QColor(0xee, 0xf0, 0xf3), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(38, 30.5), QPointF(38, 43.5));
        p.drawLine(QPointF(31.5, 37), QPointF(44.5, 37));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(8, 56, 60, 44), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    });
}

// The connector between facing pages: a binding spine with three rings, on the rows 21-22,
// 57-58 and 92-93, on a transparent ground so that it stands on any strip colour.
QImage connector()
{
    QImage image(26, 113, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient spine(9, 0, 17, 0);
    spine.setColorAt(0, QColor(0x9a, 0xa1, 0xab));
    spine.setColorAt(0.5, QColor(0xc9, 0xce, 0xd5));
    spine.setColorAt(1, QColor(0x9a, 0xa1, 0xab));
    p.setPen(Qt::NoPen);
    p.setBrush(spine);
    p.drawRoundedRect(QRectF(9, 3, 8, 107), 2, 2);
    for (const int row : {21, 57, 92}) {
        QLinearGradient ring(0, row - 2, 0, row + 4);
        ring.setColorAt(0, QColor(0x5d, 0x64, 0x6e));
        ring.setColorAt(0.45, QColor(0xe9, 0xec, 0xf0));
        ring.setColorAt(1, QColor(0x4a, 0x50, 0x58));
        p.setBrush(ring);
        p.setPen(QPen(QColor(0x3c, 0x42, 0x4a), 0.8));
        p.drawRoundedRect(QRectF(0.5, row - 1.5, 25, 5), 2.5, 2.5);
    }
    return image;
}

// An icon file with one 32-bit picture. Written here rather than by the image writer, whose
// icon output leaves the mask's row padding undefined, so the file would change on every run.
void saveIcon(const QString &relative, const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const int maskRow = ((w + 31) / 32) * 4;
    const quint32 dibSize = 40 + w * h * 4 + maskRow * h;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1); // icon file, one picture
    out << quint8(w) << quint8(h) << quint8(0) << quint8(0) << quint16(1) << quint16(32) << dibSize << quint32(22);
    out << quint32(40) << qint32(w) << qint32(h * 2) << quint16(1) << quint16(32) << quint32(0) << quint32(w * h * 4)
        << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x])) << quint8(qAlpha(row[x]));
    }
    bytes.append(QByteArray(maskRow * h, '\0')); // transparency comes from the alpha channel

    const QString path = outFolder + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        failed = true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
        return 2;
    }
    outFolder = QString::fromLocal8Bit(argv[1]);

    frame();
    save("common/up.bmp", button(QColor(0xe9, 0xed, 0xf3), QColor(0x9a, 0xa8, 0xba)));
    save("common/hot.bmp", button(QColor(0xd8, 0xe4, 0xf4), Accent));
    save("common/down.bmp", button(QColor(0xbd, 0xd0, 0xec), Accent));
    save("common/close_up.bmp", closeButton(Accent));
    save("common/close_hot.bmp", closeButton(QColor(0xc4, 0x2b, 0x1c)));
    save("common/close_down.bmp", closeButton(QColor(0x9e, 0x23, 0x16)));
    saveIcon("ico/logo.ico", logo());
    save("common/page_empty.png", emptySlot(QStringLiteral("Double-click to add photos")));
    save("common/page_empty_files.png", emptySlot(QStringLiteral("Double-click to add files")));
    save("common/page_connect.png", connector());
    return failed ? 1 : 0;
}
