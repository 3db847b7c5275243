// A colour box: a drop-down list of named colours with a swatch each, and "Custom..." for any
// other colour through the colour picker.
#pragma once

#include <QComboBox>

// Colours are kept the way the platform's pickers keep them: 0x00BBGGRR, blue in the high byte.
class TColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorBox(QWidget *parent = nullptr);

    quint32 SelectedColor() const { return m_color; }
    // Shows colour, adding it to the list (before "Custom...") when it has no name. Emits nothing.
    void SetSelectedColor(quint32 colour);

signals:
    // The user chose another colour.
    void SelectedColorChanged();

private:
    void chosen(int index);
    int indexOf(quint32 colour) const;

    quint32 m_color = 0;
};
