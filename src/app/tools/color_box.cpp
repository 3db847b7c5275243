/*
 * Fills a combo box with sixteen named colours and a final "Custom..." entry, and keeps each
 * item's colour as its item data in the box's blue-high form (converted with RgbToBgr).
 * SetSelectedColor finds a colour's item by that data, or inserts a hex-named swatch just before
 * "Custom...". chosen runs only on user activation: it opens the colour picker for "Custom..." and
 * emits SelectedColorChanged only when the colour differs from m_color. m_color is the colour last
 * shown and is shared by both.
 */
#include "app/tools/color_box.h"

#include "app/user_dialogs.h"
#include "common/fitting.h"

#include <QPainter>
#include <QPixmap>

namespace {

struct NamedColour
{
    const char *name;
    quint32 rgb;
};

const NamedColour NamedColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

// A 16 x 12 swatch with a grey one-pixel outline and the colour as fill. The rectangle ends at 15
// x 11 so that the outline stays inside the pixmap.
QIcon swatch(quint32 rgb)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(QColor::fromRgb(rgb));
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

QString customName(quint32 rgb)
{
    // The name of an unnamed colour, in hex and padded to six digits: 0x1A2B3C gives "#1A2B3C" and
    // 0xFF gives "#0000FF".
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

// Item data of "Custom...". SetSelectedColor masks every stored colour to 24 bits, so a real
// colour never equals it.
constexpr quint32 NoColour = 0xFFFFFFFF;

} // namespace

TColorBox::TColorBox(QWidget *parent) : QComboBox(parent)
{
    for (const NamedColour &named : NamedColours)
        addItem(swatch(named.rgb), QString::fromLatin1(named.name), RgbToBgr(named.rgb));
    // "Custom..." has no swatch and stays the last item, because custom colours are inserted at
    // count() - 1.
    addItem(QStringLiteral("Custom..."), NoColour);
    setCurrentIndex(0);
    // activated fires only for user choices, not for setCurrentIndex, so colours shown from code
    // never reach chosen.
    connect(this, &QComboBox::activated, this, &TColorBox::chosen);
}

int TColorBox::indexOf(quint32 colour) const
{
    return findData(colour);
}

void TColorBox::SetSelectedColor(quint32 colour)
{
    // Dropping the high byte lets the colour match item data and keeps it from equalling NoColour.
    colour &= 0xFFFFFF;
    m_color = colour;
    int index = indexOf(colour);
    if (index < 0) {
        const quint32 rgb = BgrToRgb(colour);
        // With the sixteen named items and "Custom..." at 16, the new item goes to index 16 and
        // "Custom..." moves to 17. The next time the same colour is set, findData finds the new
        // item.
        index = count() - 1;
        insertItem(index, swatch(rgb), customName(rgb), colour);
    }
    // Blocks the combo box's own index signals, so showing a colour from code emits nothing.
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void TColorBox::chosen(int index)
{
    quint32 colour = itemData(index).toUInt();
    if (colour == NoColour) {
        // Activation has already made "Custom..." current. When the picker gives back no valid
        // colour, the box returns to m_color.
        const QColor picked = Dialogs().colorName(this, QColor::fromRgb(BgrToRgb(m_color)));
        if (!picked.isValid()) {
            SetSelectedColor(m_color);
            return;
        }
        colour = RgbToBgr(picked.rgb() & 0xFFFFFF);
    }
    // An unchanged choice, such as picking the current colour again in the picker, is still shown
    // but raises no signal.
    if (colour == m_color) {
        SetSelectedColor(colour);
        return;
    }
    SetSelectedColor(colour);
    emit SelectedColorChanged();
}
