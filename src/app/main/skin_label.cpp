#include "app/main/skin_label.h"

#include <QLabel>

QLabel *CreateSkinLabel(QWidget *parent, const char *name, const QString &text, const QStringList &families, int pixels,
                        bool bold, const QColor &colour)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // Over a form whose background is the button face the text would take the button-text colour.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}
