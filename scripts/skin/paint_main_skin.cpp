// Draws the main window's skin and the about picture: title bar, menu bar, tool bar with its
// command buttons, frame, start button, start page and the about box. Same colours as the dialog
// skin (paint_skin.cpp). Sizes are those of the main window's regions and buttons.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "book_logo.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Renders the main window's skin pieces and the about picture as PNG files under the folder named
// on the command line, in its main and about subfolders. main stores the output folder and the
// major version in globals, then runs five drawing groups in turn. Each group builds a QImage
// through canvas, paints it with the shared colours, bar gradients and 24 x 24 icon functions, and
// hands it to save. A failed write only sets a shared flag, so every piece is still tried and the
// exit code reports any failure. Buttons are drawn in up, hot and down faces, one file per face,
// named with faceName.
const QColor Accent(0x2b, 0x57, 0x9a);     // title bar
const QColor AccentDark(0x1f, 0x3d, 0x6b); // outline, text on light bars
const QColor Orange(0xf2, 0x8c, 0x28);     // page corner of the logo
const QColor Paper(0xf4, 0xf6, 0xf9);

// Set by main before any drawing. save reads outFolder and aboutPicture reads majorVersion, so
// both must be set before those run. failed becomes true on any write error and is never reset.
QString outFolder;
QString majorVersion;
bool failed = false;

void save(const QString &relative, const QImage &image)
{
    // An empty outFolder would make this path start at "/", which is why main fills it before
    // drawing.
    const QString path = outFolder + QLatin1Char('/') + relative;
    // Creates any missing folders, such as main/ or about/, before writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QImageWriter picks the format from the file's suffix.
    QImageWriter writer(path);
    if (writer.format() == "jpg")
        writer.setQuality(95);
    // A failed write is reported with the writer's reason and noted in failed. Drawing then goes
    // on with the next piece, so one bad path does not hide the others.
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        failed = true;
    }
}

QFont font(int pixels, bool bold)
{
    // The family and the pixel size are fixed so that text has the same size in pixels on any
    // machine. Point sizes would depend on the screen's DPI.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage canvas(int w, int h, bool alpha = false)
{
    // Opaque pieces use RGB32 on Paper. Only the round start orb asks for alpha, so the corners
    // outside the circle stay transparent.
    QImage image(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(alpha ? QColor(Qt::transparent) : Paper);
    return image;
}

// Vertical gradients of the bars, so that a button cut from a bar matches the bar behind it.
void titleGradient(QPainter &p, int w, int h)
{
    // The top colour is a little lighter than Accent.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x3a, 0x6b, 0xb3));
    g.setColorAt(1, Accent);
    // titleButton passes a height of 28 whatever its own height. Its buttons therefore take rows 0
    // to h-1 of the full bar's gradient, not a gradient squeezed into the button.
    p.fillRect(0, 0, w, h, g);
}

void menuGradient(QPainter &p, int w, int h)
{
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xe4, 0xec, 0xf7));
    g.setColorAt(1, QColor(0xd3, 0xdf, 0xef));
    p.fillRect(0, 0, w, h, g);
    p.setPen(QColor(0xb8, 0xc8, 0xdf));
    // The bottom row is a darker border line.
    p.drawLine(0, h - 1, w - 1, h - 1);
}

void toolsGradient(QPainter &p, int w, int h, int offset = 0)
{
    // The gradient always spans the tool bar's 45 rows, moved up by offset. A piece cut from row
    // offset of the bar gets exactly the colours behind it. Example: offset 5 and height 34 cover
    // bar rows 5 to 38.
    QLinearGradient g(0, -offset, 0, 45 - offset);
    g.setColorAt(0, QColor(0xfb, 0xfc, 0xfe));
    g.setColorAt(1, QColor(0xe6, 0xec, 0xf5));
    p.fillRect(0, 0, w, h, g);
    // Only the full-height bar strip (offset 0) carries the bar's bottom border. Buttons, drawn
    // with offset 5, never do.
    if (offset == 0) {
        p.setPen(QColor(0xb8, 0xc8, 0xdf));
        p.drawLine(0, h - 1, w - 1, h - 1);
    }
}

// ---- icons, drawn in a 24 x 24 box ----

void page(QPainter &p, const QRectF &r, const QColor &fill)
{
    // The outline is a page whose top-right corner is cut off 6 units along each edge. The two
    // lines below draw the fold of that corner.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(AccentDark, 1.2));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6));
    p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6));
}

// Draws a disc of radius 6 at centre, then calls mark with the origin moved to centre and a white
// round-capped 2-pixel pen. A mark is drawn around (0, 0), roughly within ±3.
void badge(QPainter &p, const QPointF &centre, const QColor &colour, const std::function<void(QPainter &)> &mark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, 6, 6);
    // save and restore keep the translation and the white pen from reaching later drawing. The
    // NoPen and the colour brush set above do remain.
    p.save();
    p.translate(centre);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    mark(p);
    p.restore();
}

const QColor Green(0x2e, 0x9d, 0x4f);
const QColor Blue(0x2f, 0x7c, 0xd6);

void iconNew(QPainter &p)
{
    page(p, QRectF(3.5, 1.5, 15, 20), Qt::white);
    badge(p, {17, 17}, Green, [](QPainter &q) {
        q.drawLine(QPointF(-3, 0), QPointF(3, 0));
        q.drawLine(QPointF(0, -3), QPointF(0, 3));
    });
}

void iconOpen(QPainter &p)
{
    p.setPen(QPen(QColor(0xa8, 0x74, 0x1a), 1.2));
    p.setBrush(QColor(0xf0, 0xc0, 0x5a));
    QPainterPath back;
    back.moveTo(2.5, 5.5);
    back.lineTo(9, 5.5);
    back.lineTo(11, 7.5);
    back.lineTo(20.5, 7.5);
    back.lineTo(20.5, 19.5);
    back.lineTo(2.5, 19.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(0xfb, 0xd7, 0x7f));
    QPainterPath front;
    front.moveTo(2.5, 19.5);
    front.lineTo(6, 11.5);
    front.lineTo(23, 11.5);
    front.lineTo(20.5, 19.5);
    front.closeSubpath();
    p.drawPath(front);
}

void iconSave(QPainter &p)
{
    p.setPen(QPen(AccentDark, 1.2));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 7));
    p.setBrush(QColor(0xdd, 0xe6, 0xf2));
    p.drawRect(QRectF(5.5, 13.5, 13, 8));
    p.fillRect(QRectF(14, 4, 2, 4), AccentDark);
}

void iconImport(QPainter &p)
{
    page(p, QRectF(5.5, 1.5, 15, 20), Qt::white);
    p.setPen(QPen(QColor(0xc9, 0x3b, 0x2a), 1));
    // Three text lines at y 9, 12 and 15; the loop stops at y 18, past the limit of 17.
    for (int y = 9; y <= 17; y += 3)
        p.drawLine(QPointF(8.5, y), QPointF(17.5, y));
    // The badge's mark is a right-pointing arrow, drawn over the page's lower left.
    badge(p, {6, 16}, Blue, [](QPainter &q) {
        q.drawLine(QPointF(-3, 0), QPointF(3, 0));
        q.drawLine(QPointF(0.5, -2.5), QPointF(3, 0));
        q.drawLine(QPointF(0.5, 2.5), QPointF(3, 0));
    });
}

void iconMusic(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8e, 0x44, 0xad));
    // Two note heads. The stems rise from their right edges (x 10 and x 21), and a thicker beam
    // joins the stem tops.
    p.drawEllipse(QPointF(7, 18), 3.5, 2.8);
    p.drawEllipse(QPointF(18, 16), 3.5, 2.8);
    p.setPen(QPen(QColor(0x8e, 0x44, 0xad), 2));
    p.drawLine(QPointF(10, 18), QPointF(10, 5));
    p.drawLine(QPointF(21, 16), QPointF(21, 3));
    p.setPen(QPen(QColor(0x8e, 0x44, 0xad), 3));
    p.drawLine(QPointF(10, 5), QPointF(21, 3));
}

void iconDesign(QPainter &p)
{
    page(p, QRectF(2.5, 1.5, 15, 20), Qt::white);
    p.save();
    // Rotates about (15, 12) so that the pencil body and tip lie on a diagonal across the page.
    p.translate(15, 12);
    p.rotate(45);
    p.setPen(QPen(AccentDark, 1));
    p.setBrush(Orange);
    p.drawRect(QRectF(-2.5, -9, 5, 14));
    p.setBrush(QColor(0xf6, 0xd5, 0xa8));
    QPainterPath tip;
    tip.moveTo(-2.5, 5);
    tip.lineTo(2.5, 5);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void iconPreview(QPainter &p)
{
    p.setPen(QPen(AccentDark, 1.2));
    p.setBrush(Qt::white);
    QPainterPath left;
    left.moveTo(12, 6);
    // The two halves of an open book meet at x 12. Each top and bottom edge curves toward the
    // spine.
    left.cubicTo(8, 3.5, 4, 3.5, 1.5, 5);
    left.lineTo(1.5, 19);
    left.cubicTo(4, 17.5, 8, 17.5, 12, 20);
    left.closeSubpath();
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(12, 6);
    right.cubicTo(16, 3.5, 20, 3.5, 22.5, 5);
    right.lineTo(22.5, 19);
    right.cubicTo(20, 17.5, 16, 17.5, 12, 20);
    right.closeSubpath();
    p.setBrush(QColor(0xe3, 0xee, 0xfb));
    p.drawPath(right);
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    QPainterPath corner;
    corner.moveTo(22.5, 14);
    corner.lineTo(22.5, 19);
    corner.lineTo(18, 18);
    corner.closeSubpath();
    p.drawPath(corner);
}

void globe(QPainter &p, const QPointF &c, double r)
{
    p.setPen(QPen(AccentDark, 1.1));
    p.setBrush(QColor(0x5d, 0xa9, 0xe9));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    // A narrower ellipse and the horizontal line suggest a meridian and the equator.
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
}

void iconPublish(QPainter &p)
{
    globe(p, {11, 13}, 8.5);
    badge(p, {18, 18}, Green, [](QPainter &q) {
        q.drawLine(QPointF(0, 3), QPointF(0, -3));
        q.drawLine(QPointF(-2.5, -0.5), QPointF(0, -3));
        q.drawLine(QPointF(2.5, -0.5), QPointF(0, -3));
    });
}

void iconBatch(QPainter &p)
{
    page(p, QRectF(7.5, 1.5, 13, 16), QColor(0xdd, 0xe6, 0xf2));
    page(p, QRectF(4.5, 4.5, 13, 16), QColor(0xee, 0xf3, 0xf9));
    page(p, QRectF(1.5, 7.5, 13, 16), Qt::white);
    badge(p, {17, 18}, Green, [](QPainter &q) {
        q.drawLine(QPointF(0, 3), QPointF(0, -3));
        q.drawLine(QPointF(-2.5, -0.5), QPointF(0, -3));
        q.drawLine(QPointF(2.5, -0.5), QPointF(0, -3));
    });
}

void iconSetting(QPainter &p)
{
    QPainterPath gear;
    const QPointF c(12, 12);
    // Sixteen steps alternate between radius 10.5 and 8. Each adds two points π/16 on either side
    // of its angle i·π/8, so the even steps give 8 flat-topped teeth and the odd steps the gaps
    // between them.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2 == 0) ? 10.5 : 8;
        const QPointF pt(c.x() + r * std::cos(a - M_PI / 16), c.y() + r * std::sin(a - M_PI / 16));
        const QPointF pt2(c.x() + r * std::cos(a + M_PI / 16), c.y() + r * std::sin(a + M_PI / 16));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
        gear.lineTo(pt2);
    }
    gear.closeSubpath();
    // QPainterPath fills with the odd-even rule by default, so this inner circle becomes a hole in
    // the gear.
    gear.addEllipse(c, 3.5, 3.5);
    p.setPen(QPen(AccentDark, 1.1));
    p.setBrush(QColor(0x9a, 0xa8, 0xba));
    p.drawPath(gear);
}

// ---- buttons ----

enum class Face { Up, Hot, Down };
const char *faceName(Face f)
{
    // These strings form the last part of every button's file name, e.g. main/new_hot.png.
    return f == Face::Up ? "up" : f == Face::Hot ? "hot" : "down";
}

// A command button of the tool bar: the bar's gradient behind (rows top..top+h), a rounded
// highlight when hot or down, the icon at the left and the caption beside it.
QImage commandButton(int w, int h, int top, Face face, const std::function<void(QPainter &)> &icon,
                     const QString &caption)
{
    // Example: Save is 33 rows high with top 5. It shows bar rows 5 to 37, and its icon sits at y
    // (33 - 24) / 2 = 4 by integer division; the 34-row buttons get y 5.
    QImage image = canvas(w, h);
    QPainter p(&image);
    toolsGradient(p, w, h, top);
    p.setRenderHint(QPainter::Antialiasing);
    if (face != Face::Up) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, face == Face::Hot ? QColor(0xfd, 0xf1, 0xd6) : QColor(0xf6, 0xd3, 0x8b));
        g.setColorAt(1, face == Face::Hot ? QColor(0xfb, 0xdf, 0x9b) : QColor(0xf3, 0xc2, 0x62));
        p.setPen(QColor(0xd9, 0xa5, 0x3c));
        p.setBrush(g);
        // The half-pixel inset with a 1-pixel pen puts the outline on the image's outermost
        // pixels.
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    }
    p.save();
    // A down face moves the icon and the caption one pixel right and down, so the button looks
    // pressed.
    p.translate(6 + (face == Face::Down ? 1 : 0), (h - 24) / 2 + (face == Face::Down ? 1 : 0));
    icon(p);
    p.restore();
    p.setFont(font(12, false));
    p.setPen(AccentDark);
    // The caption area starts at x 32, past the icon's 6 + 24 columns, and stops 2 pixels short of
    // the right edge.
    p.drawText(QRect(32 + (face == Face::Down ? 1 : 0), face == Face::Down ? 1 : 0, w - 34, h),
               Qt::AlignVCenter | Qt::AlignLeft, caption);
    return image;
}

// A button of the title bar: the bar's gradient, a lighter (or red, for close) face when hot or down.
QImage titleButton(int w, int h, Face face, bool close, const std::function<void(QPainter &)> &glyph)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    titleGradient(p, w, 28);
    if (face != Face::Up) {
        QColor c = close ? QColor(0xc4, 0x2b, 0x1c) : QColor(0x4f, 0x82, 0xc9);
        // Down uses the hot colour darkened by 20 percent, for both the plain and the close
        // buttons.
        if (face == Face::Down)
            c = c.darker(120);
        p.fillRect(image.rect(), c);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // Glyphs are drawn around (0, 0), so moving the origin to the centre places them in the middle
    // of buttons of any width, e.g. x 16.5 for the 33-wide minimise button.
    p.translate(w / 2.0, h / 2.0);
    glyph(p);
    return image;
}

void titleButtons()
{
    for (Face f : {Face::Up, Face::Hot, Face::Down}) {
        const QString s = QString::fromLatin1(faceName(f));
        save("main/min_" + s + ".png",
             titleButton(33, 26, f, false, [](QPainter &p) { p.drawLine(QPointF(-5, 3.5), QPointF(5, 3.5)); }));
        save("main/max_" + s + ".png", titleButton(32, 26, f, false, [](QPainter &p) {
                 p.drawRect(QRectF(-5, -4.5, 10, 9));
                 p.drawLine(QPointF(-5, -3.5), QPointF(5, -3.5));
             }));
        save("main/normal_" + s + ".png", titleButton(32, 26, f, false, [](QPainter &p) {
                 p.drawRect(QRectF(-5.5, -2.5, 8, 7));
                 p.drawLine(QPointF(-2.5, -2.5), QPointF(-2.5, -5.5));
                 p.drawLine(QPointF(-2.5, -5.5), QPointF(5.5, -5.5));
                 p.drawLine(QPointF(5.5, -5.5), QPointF(5.5, 1.5));
                 p.drawLine(QPointF(5.5, 1.5), QPointF(2.5, 1.5));
             }));
        save("main/close_" + s + ".png", titleButton(37, 26, f, true, [](QPainter &p) {
                 p.drawLine(QPointF(-4.5, -4.5), QPointF(4.5, 4.5));
                 p.drawLine(QPointF(4.5, -4.5), QPointF(-4.5, 4.5));
             }));
        // Undo and redo: small curved arrows on the title bar.
        const auto arrow = [](bool mirrored) {
            // arrow returns a glyph. The mirrored one flips x, so redo is undo turned left to
            // right. The curve runs from (5, 4) to (-5, -1), where two short lines form the
            // arrowhead.
            return [mirrored](QPainter &p) {
                if (mirrored)
                    p.scale(-1, 1);
                QPainterPath path;
                path.moveTo(5, 4);
                path.cubicTo(5, -2, -1, -4, -5, -1);
                p.drawPath(path);
                p.drawLine(QPointF(-5, -1), QPointF(-5, -5));
                p.drawLine(QPointF(-5, -1), QPointF(-1, -1));
            };
        };
        // These are 16 rows high, so their background is rows 0 to 15 of the title bar's 28-row
        // gradient.
        save("main/undo_" + s + ".png", titleButton(39, 16, f, false, arrow(false)));
        save("main/redo_" + s + ".png", titleButton(35, 16, f, false, arrow(true)));
    }
}

// The book logo scaled into box.
void bookLogo(QPainter &p, const QRectF &box)
{
    p.save();
    p.translate(box.topLeft());
    // The logo is drawn in a 16 x 16 box, so a 24 x 24 box scales it by 1.5 and a 36 x 36 box by
    // 2.25.
    p.scale(box.width() / 16.0, box.height() / 16.0);
    drawBookLogo(p, Orange);
    p.restore();
}

// The start button: a round orb with the logo, over the title and menu bars.
QImage startButton(Face face)
{
    QImage image = canvas(46, 44, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The glow centre (23, 16) lies above the orb's centre (23, 22), so the top of the orb is the
    // lighter part.
    QRadialGradient g(QPointF(23, 16), 24);
    const QColor centre = face == Face::Up    ? QColor(0x5d, 0x8f, 0xd6)
                          : face == Face::Hot ? QColor(0x7b, 0xa9, 0xe8)
                                              : QColor(0x3c, 0x6c, 0xb4);
    g.setColorAt(0, centre);
    g.setColorAt(1, AccentDark);
    p.setPen(QPen(QColor(0x16, 0x2d, 0x50), 1));
    p.setBrush(g);
    // A 41-pixel circle, set half a pixel in so that its 1-pixel outline falls on whole pixels
    // inside the 46 x 44 image.
    p.drawEllipse(QRectF(2.5, 1.5, 41, 41));
    QLinearGradient shine(0, 2, 0, 22);
    shine.setColorAt(0, QColor(255, 255, 255, 110));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    // A white highlight that fades from 110 alpha to nothing over the orb's upper half.
    p.drawEllipse(QRectF(8, 3, 30, 20));
    bookLogo(p, QRectF(11, 10, 24, 24));
    return image;
}

QImage strip(int w, int h, const std::function<void(QPainter &, int, int)> &draw)
{
    // strip gives draw the image's own size, so one drawing lambda can serve pieces of different
    // sizes.
    QImage image = canvas(w, h);
    QPainter p(&image);
    draw(p, w, h);
    return image;
}

void bars()
{
    save("main/title_left.png", strip(153, 28, [](QPainter &p, int w, int h) { titleGradient(p, w, h); }));
    save("main/title_middle.png", strip(16, 28, [](QPainter &p, int w, int h) { titleGradient(p, w, h); }));
    save("main/title_right.png", strip(102, 28, [](QPainter &p, int w, int h) { titleGradient(p, w, h); }));
    save("main/menu_middle.png", strip(16, 25, [](QPainter &p, int w, int h) { menuGradient(p, w, h); }));
    save("main/tools_middle.png", strip(16, 45, [](QPainter &p, int w, int h) { toolsGradient(p, w, h); }));
    save("main/tools_separator.png", strip(2, 45, [](QPainter &p, int w, int h) {
             toolsGradient(p, w, h);
             // A dark column next to a white one, from row 6 to row h - 7, leaving 6 rows clear at
             // top and bottom of the 45-row bar.
             p.fillRect(0, 6, 1, h - 12, QColor(0xc3, 0xcf, 0xe0));
             p.fillRect(1, 6, 1, h - 12, Qt::white);
         }));
    save("main/body_side.png", strip(2, 16, [](QPainter &p, int w, int h) { p.fillRect(0, 0, w, h, AccentDark); }));
    const auto bottom = [](QPainter &p, int w, int h) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(0xd3, 0xdf, 0xef));
        g.setColorAt(1, QColor(0xbf, 0xcf, 0xe6));
        p.fillRect(0, 0, w, h, g);
        p.setPen(QColor(0xa9, 0xbb, 0xd6));
        p.drawLine(0, 0, w - 1, 0);
        p.setPen(AccentDark);
        p.drawLine(0, h - 1, w - 1, h - 1);
    };
    // The left and right pieces repeat the middle piece and add a 2-pixel dark edge on their outer
    // side.
    save("main/bottom_middle.png", strip(16, 18, bottom));
    save("main/bottom_left.png", strip(4, 18, [&](QPainter &p, int w, int h) {
             bottom(p, w, h);
             p.setPen(AccentDark);
             p.drawLine(0, 0, 0, h - 1);
             p.drawLine(1, 0, 1, h - 1);
         }));
    save("main/bottom_right.png", strip(4, 18, [&](QPainter &p, int w, int h) {
             bottom(p, w, h);
             p.setPen(AccentDark);
             p.drawLine(w - 1, 0, w - 1, h - 1);
             p.drawLine(w - 2, 0, w - 2, h - 1);
         }));
    // The frame around each page editor: a soft shadow on the view's background.
    const QColor view(0xe7, 0xea, 0xef);
    // The top and left pieces are plain view colour. The right and bottom pieces carry a 2-pixel
    // darker band on the edge nearest their inner side, which gives the shadow.
    save("main/frame_top.png", strip(16, 4, [&](QPainter &p, int w, int h) { p.fillRect(0, 0, w, h, view); }));
    save("main/frame_left.png", strip(4, 16, [&](QPainter &p, int w, int h) { p.fillRect(0, 0, w, h, view); }));
    save("main/frame_right.png", strip(4, 16, [&](QPainter &p, int w, int h) {
             p.fillRect(0, 0, w, h, view);
             p.fillRect(0, 0, 2, h, QColor(0xc5, 0xcb, 0xd4));
         }));
    save("main/frame_bottom.png", strip(16, 4, [&](QPainter &p, int w, int h) {
             p.fillRect(0, 0, w, h, view);
             p.fillRect(0, 0, w, 2, QColor(0xc5, 0xcb, 0xd4));
         }));
}

// One tool bar command: the stem of its file names, the button's size in pixels, its caption and
// the function that draws its 24 x 24 icon.
struct Command
{
    const char *file;
    int width;
    int height;
    const char *caption;
    void (*icon)(QPainter &);
};

void commandButtons()
{
    // The widths fit each caption. Save alone is 33 rows high, which moves its icon up one pixel.
    const Command commands[] = {
        {"new", 67, 34, "New", iconNew},
        {"open", 91, 34, "Open", iconOpen},
        {"save", 76, 33, "Save", iconSave},
        {"import", 116, 34, "Import Files", iconImport},
        {"music", 91, 34, "Music", iconMusic},
        {"design", 91, 34, "Design", iconDesign},
        {"preview", 103, 34, "Preview", iconPreview},
        {"publish", 91, 34, "Publish", iconPublish},
        {"batch", 138, 34, "Batch Publish", iconBatch},
        {"setting", 91, 34, "Setting", iconSetting},
    };
    // Ten commands in three faces give 30 files, each cut from the tool bar at row 5.
    for (const Command &c : commands)
        for (Face f : {Face::Up, Face::Hot, Face::Down})
            save(QStringLiteral("main/%1_%2.png").arg(QString::fromLatin1(c.file), QString::fromLatin1(faceName(f))),
                 commandButton(c.width, c.height, 5, f, c.icon, QString::fromLatin1(c.caption)));
    // The start orb gets its three faces here, beside the command buttons.
    for (Face f : {Face::Up, Face::Hot, Face::Down})
        save(QStringLiteral("main/start_%1.png").arg(QString::fromLatin1(faceName(f))), startButton(f));
}

// ---- start page ----

QImage startIcon(Face face, void (*icon)(QPainter &))
{
    // The background stays white whatever canvas filled it with. The icon sits at (4, 4), so its
    // 24 x 24 box is centred in the 32 x 32 image.
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    if (face != Face::Up) {
        p.setPen(QColor(0xd9, 0xa5, 0x3c));
        p.setBrush(face == Face::Hot ? QColor(0xfd, 0xec, 0xc4) : QColor(0xf6, 0xd3, 0x8b));
        p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 4, 4);
    }
    p.translate(4, 4);
    icon(p);
    return image;
}

void startPage()
{
    // The header band fills the top 56 rows in the title bar's gradient, with the logo at 36 x 36.
    QImage image = canvas(490, 307);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), Qt::white);
    QLinearGradient head(0, 0, 0, 56);
    head.setColorAt(0, QColor(0x3a, 0x6b, 0xb3));
    head.setColorAt(1, Accent);
    p.fillRect(QRect(0, 0, 490, 56), head);
    bookLogo(p, QRectF(16, 10, 36, 36));
    // The right column behind the two texts.
    p.fillRect(QRect(300, 56, 190, 251), QColor(0xf1, 0xf5, 0xfb));
    p.setPen(QColor(0xd5, 0xdf, 0xec));
    p.drawLine(300, 56, 300, 306);
    // A separator across the left column at y 240, stopping 16 pixels short of the right column.
    p.drawLine(16, 240, 284, 240);
    p.setPen(AccentDark);
    p.setBrush(Qt::NoBrush);
    // The 1-pixel outline at half-pixel offsets covers columns 0 to 489 and rows 0 to 306, the
    // image's outer pixels.
    p.drawRect(QRectF(0.5, 0.5, 489, 306));
    save("main/start_panel.png", image);
    for (Face f : {Face::Up, Face::Hot, Face::Down}) {
        // The start page reuses the import and publish icons as its two 32 x 32 action icons.
        save(QStringLiteral("main/start_add_%1.png").arg(QString::fromLatin1(faceName(f))), startIcon(f, iconImport));
        save(QStringLiteral("main/start_publish_%1.png").arg(QString::fromLatin1(faceName(f))),
             startIcon(f, iconPublish));
    }
}

// ---- about box ----

void aboutPicture()
{
    QImage image = canvas(490, 260);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A diagonal light gradient over the top 190 rows, above the blue band.
    QLinearGradient sky(0, 0, 490, 190);
    sky.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
    sky.setColorAt(1, QColor(0xdc, 0xe7, 0xf5));
    p.fillRect(QRect(0, 0, 490, 190), sky);

    // An open book, pages fanning, at the left.
    p.save();
    p.translate(40, 40);
    // Four pairs of leaves, each 2 units lower at the top than the one before. The last pair is
    // white, so the front pages cover the tinted ones behind.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(0xb8, 0xc8, 0xdf), 1));
        p.setBrush(i == 3 ? QColor(Qt::white) : QColor(0xf1, 0xf5, 0xfb));
        QPainterPath leaf;
        leaf.moveTo(60, 20 + i * 2);
        leaf.cubicTo(45, 8 + i * 2, 15, 6 + i * 2, 0, 12 + i * 2);
        leaf.lineTo(0, 104);
        leaf.cubicTo(15, 98, 45, 100, 60, 112);
        leaf.closeSubpath();
        p.drawPath(leaf);
        QPainterPath right;
        right.moveTo(60, 20 + i * 2);
        right.cubicTo(75, 8 + i * 2, 105, 6 + i * 2, 120, 12 + i * 2);
        right.lineTo(120, 104);
        right.cubicTo(105, 98, 75, 100, 60, 112);
        right.closeSubpath();
        p.drawPath(right);
    }
    p.setPen(QPen(QColor(0xc9, 0xd5, 0xe6), 1.5));
    // Seven pairs of text lines at y 34, 44 up to 94. Each line slopes 3 units toward the spine.
    for (int y = 34; y < 96; y += 10) {
        p.drawLine(QPointF(10, y), QPointF(50, y + 3));
        p.drawLine(QPointF(70, y + 3), QPointF(110, y));
    }
    QPainterPath corner;
    // The orange turned corner at the lower right of the right page, as in the logo.
    corner.moveTo(120, 84);
    corner.lineTo(120, 104);
    corner.lineTo(100, 101);
    corner.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    p.drawPath(corner);
    p.restore();

    p.setPen(AccentDark);
    p.setFont(font(46, true));
    p.drawText(QRect(190, 44, 290, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tovex"));
    p.setFont(font(14, false));
    p.setPen(QColor(0x4a, 0x5a, 0x70));
    p.drawText(QRect(192, 100, 290, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Page-flipping book maker"));
    // "Version" and the major number end where the version label (x 421) goes on.
    const QFont versionFont = font(19, true);
    p.setFont(versionFont);
    p.setPen(QColor(0x62, 0x62, 0x62));
    const QString version = QStringLiteral("Version ") + majorVersion;
    // The text is measured so that its box ends at x 421. Example: a width of 100 starts the box
    // at x 321.
    const int width = QFontMetrics(versionFont).horizontalAdvance(version);
    p.drawText(QRect(421 - width, 122, width, 22), Qt::AlignLeft | Qt::AlignVCenter, version);

    QLinearGradient band(0, 190, 0, 260);
    band.setColorAt(0, QColor(0x3a, 0x6b, 0xb3));
    band.setColorAt(1, AccentDark);
    p.fillRect(QRect(0, 190, 490, 70), band);
    // An orange 3-pixel line across the top of the blue band.
    p.fillRect(QRect(0, 190, 490, 3), Orange);
    p.setPen(AccentDark);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 489, 259));
    save("about/about.png", image);
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication must exist before fonts can be used or text drawn.
    QGuiApplication app(argc, argv);
    // Exactly two arguments are needed. Anything else prints the usage and returns 2, before any
    // file is written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <skin folder> <major version>\n", argv[0]);
        return 2;
    }
    outFolder = QString::fromLocal8Bit(argv[1]);
    majorVersion = QString::fromLocal8Bit(argv[2]);

    titleButtons();
    bars();
    commandButtons();
    startPage();
    aboutPicture();
    // Returns 1 if any save failed, else 0. All pieces have been attempted either way.
    return failed ? 1 : 0;
}
