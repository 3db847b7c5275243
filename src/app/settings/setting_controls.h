// Small controls of the settings dialog: a colour picker list and a file box with a browse button.
#pragma once

#include <QComboBox>
#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// A drop-down list of colour swatches holding one colour in the platform order 0x00BBGGRR. The
// list offers the standard colours and the current one; its last entry "Custom..." asks chooseColor.
class TColorPicker : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorPicker(QWidget *parent = nullptr);

    quint32 colorValue() const { return m_value; }
    // Selects value, adding it to the list when it is not a standard colour.
    void setColorValue(quint32 value);

    // Asks the user for a colour (the colour picker of Dialogs() by default); an invalid colour means Cancel.
    std::function<QColor(QWidget *parent, const QColor &initial)> chooseColor;

    static QColor toColor(quint32 bgr);
    static quint32 fromColor(const QColor &color);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void colorChanged(quint32 value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void entryActivated(int index);
    int entryOf(quint32 value) const;
    void addEntry(quint32 value, const QString &name, int at);

    quint32 m_value = 0;
};

// A single-line text box with a browse button at its right.
class TFileEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TFileEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *edit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

signals:
    void textChanged(const QString &text);
    void buttonClicked();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};
