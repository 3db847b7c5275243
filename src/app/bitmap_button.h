// A push button drawn from three skin bitmaps (up, down, hot) with its caption over them.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class BitmapButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BitmapButton(QWidget *parent = nullptr);

    // Any of the three may be null: a button without bitmaps is drawn by the widget style.
    void setBitmaps(const QPixmap &up, const QPixmap &down, const QPixmap &hot);
    const QPixmap &upBitmap() const { return m_up; }
    const QPixmap &downBitmap() const { return m_down; }
    const QPixmap &hotBitmap() const { return m_hot; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QPixmap m_up;
    QPixmap m_down;
    QPixmap m_hot;
    bool m_keyboardFocus = false;
};
