/*
 * Paints a push button from up, down and hot pixmaps stretched over the whole widget, with the
 * caption on top. While no up pixmap is set, the widget style draws an ordinary push button
 * instead. A dotted focus mark appears only after the focus arrived by Tab or Backtab.
 */
#include "app/bitmap_button.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

BitmapButton::BitmapButton(QWidget *parent) : QAbstractButton(parent)
{
    // Hover makes entering and leaving repaint the button, which the hot bitmap depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

void BitmapButton::setBitmaps(const QPixmap &up, const QPixmap &down, const QPixmap &hot)
{
    m_up = up;
    m_down = down;
    m_hot = hot;
    update();
}

void BitmapButton::focusInEvent(QFocusEvent *event)
{
    // The focus mark helps keyboard users only: a form's first button gets focus without a key.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

QSize BitmapButton::sizeHint() const
{
    if (!m_up.isNull())
        return m_up.deviceIndependentSize().toSize();
    return {75, 23};
}

void BitmapButton::paintEvent(QPaintEvent *)
{
    if (m_up.isNull()) {
        QStylePainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        if (isDown())
            option.state |= QStyle::State_Sunken;
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }

    QPainter painter(this);
    const QPixmap *bitmap = &m_up;
    if (isDown() && !m_down.isNull())
        bitmap = &m_down;
    else if (underMouse() && isEnabled() && !m_hot.isNull())
        bitmap = &m_hot;
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawPixmap(rect(), *bitmap);

    painter.setPen(palette().color(QPalette::ButtonText));
    QRect textRect = rect();
    if (isDown())
        textRect.translate(1, 1); // the caption follows the pressed face
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus() && m_keyboardFocus) {
        painter.setOpacity(0.6);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A one-pixel pen draws a QRect one column wider and one row taller than its size. So on
        // 61 x 22 the mark covers columns 2..58 and rows 2..19, leaving two pixels on every side.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}
