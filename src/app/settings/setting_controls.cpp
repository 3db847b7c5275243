/*
 * Two settings controls. TColorPicker is a combo box of colour entries whose values are packed
 * with red in the low byte (0xBBGGRR). The sixteen standard colours come first. Any other value
 * that is set gets its own entry, inserted before the trailing "Custom..." item, which opens
 * chooseColor. The closed box paints only a swatch of the current value. TFileEdit pairs a
 * stretching line edit with a "..." button and passes on their text and click signals.
 */
#include "app/settings/setting_controls.h"

#include "app/user_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>

namespace {

struct NamedColour
{
    quint32 rgb;
    const char *name;
};
// Colours are written here as 0xRRGGBB; the constructor turns each one into the picker's packed
// order.
const NamedColour StandardColours[] = {
    {0x000000, "Black"},  {0x800000, "Maroon"},  {0x008000, "Green"}, {0x808000, "Olive"},
    {0x000080, "Navy"},   {0x800080, "Purple"},  {0x008080, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0xFF0000, "Red"},     {0x00FF00, "Lime"},  {0xFFFF00, "Yellow"},
    {0x0000FF, "Blue"},   {0xFF00FF, "Fuchsia"}, {0x00FFFF, "Aqua"},  {0xFFFFFF, "White"},
};

QIcon swatch(const QColor &colour)
{
    QPixmap picture(24, 12);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // With a one-pixel pen, drawRect(0, 0, 23, 11) covers all 24x12 pixels, so the grey outline
    // lies on the pixmap's edge.
    painter.drawRect(0, 0, 23, 11);
    return QIcon(picture);
}

// The swatch of the closed box: the whole edit area in the colour.
QRect swatchRect(const QRect &editArea)
{
    return editArea.adjusted(2, 3, -3, -3);
}

} // namespace

QColor TColorPicker::toColor(quint32 bgr)
{
    // Example: 0x0000FF unpacks to red 255, green 0, blue 0.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 TColorPicker::fromColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

TColorPicker::TColorPicker(QWidget *parent) : QComboBox(parent)
{
    setIconSize(QSize(24, 12));
    // The closed box shows the swatch alone (paintEvent), so it needs no room for a name.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    for (const NamedColour &colour : StandardColours) {
        const quint32 bgr = fromColor(QColor::fromRgb(colour.rgb));
        addEntry(bgr, QString::fromLatin1(colour.name), count());
    }
    // Custom... must stay the last item: entryOf skips it, and entryActivated recognises it by the
    // index count() - 1.
    addItem(QStringLiteral("Custom..."));
    chooseColor = [](QWidget *owner, const QColor &initial) { return Dialogs().colorName(owner, initial); };
    setColorValue(0);
    connect(this, &QComboBox::activated, this, &TColorPicker::entryActivated);
}

void TColorPicker::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws only the frame and arrow; the swatch is
    // then painted over the edit field.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect area =
        swatchRect(style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
    QColor colour = toColor(m_value);
    // A disabled box shows its colour faded rather than hiding it.
    if (!isEnabled())
        colour.setAlpha(110);
    painter.fillRect(area, colour);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Mid));
    painter.drawRect(area);
}

QSize TColorPicker::minimumSizeHint() const
{
    return {64, QComboBox::minimumSizeHint().height()};
}

QSize TColorPicker::sizeHint() const
{
    return {80, QComboBox::sizeHint().height()};
}

void TColorPicker::addEntry(quint32 value, const QString &name, int at)
{
    insertItem(at, swatch(toColor(value)), name, QVariant::fromValue(value));
}

int TColorPicker::entryOf(quint32 value) const
{
    for (int i = 0; i < count() - 1; ++i)
        if (itemData(i).toUInt() == value)
            return i;
    return -1;
}

void TColorPicker::setColorValue(quint32 value)
{
    // Bits above 24 are dropped, so 0x01FF0000 and 0x00FF0000 are the same colour. An unknown
    // value gets a new entry before Custom..., named by its hex: 0x0080FF shows as #FF8000.
    value &= 0xFFFFFF;
    int entry = entryOf(value);
    if (entry < 0) {
        entry = count() - 1;
        addEntry(value, toColor(value).name(QColor::HexRgb).toUpper(), entry);
    }
    // colorChanged is emitted only when the value differs, so choosing the current entry again is
    // silent.
    const bool changed = value != m_value;
    m_value = value;
    setCurrentIndex(entry);
    if (changed)
        emit colorChanged(value);
}

void TColorPicker::entryActivated(int index)
{
    if (index == count() - 1) {
        // Activation has already moved the box onto Custom..., so a cancelled or invalid choice
        // moves the selection back to the current value's entry.
        const QColor chosen = chooseColor ? chooseColor(this, toColor(m_value)) : QColor();
        if (chosen.isValid())
            setColorValue(fromColor(chosen));
        else
            setCurrentIndex(entryOf(m_value));
        return;
    }
    setColorValue(itemData(index).toUInt());
}

TFileEdit::TFileEdit(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    m_button->setFixedWidth(26);
    // The inner widgets stay private; users see only these forwarded signals.
    connect(m_edit, &QLineEdit::textChanged, this, &TFileEdit::textChanged);
    connect(m_button, &QToolButton::clicked, this, &TFileEdit::buttonClicked);
}

QString TFileEdit::text() const
{
    return m_edit->text();
}

void TFileEdit::setText(const QString &text)
{
    m_edit->setText(text);
}
