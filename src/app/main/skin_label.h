// Labels of the skinned windows, drawn over their pictures.
#pragma once

#include <QColor>
#include <QStringList>

class QLabel;
class QWidget;

// A label named name showing text in the first available of families at pixels size, in colour
// (whatever background role its parent has).
QLabel *CreateSkinLabel(QWidget *parent, const char *name, const QString &text, const QStringList &families, int pixels,
                        bool bold, const QColor &colour);
