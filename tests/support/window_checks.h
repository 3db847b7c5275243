// What a picture of a window must show, read from its widgets: the look tests keep the picture for
// a person to judge and check these so that a broken layout fails without one.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

// Every named control of window that shows lies wholly inside the window (none is cut off or
// pushed out by its neighbours), and the window's picture is more than one flat colour.
inline void expectControlsInsideAndDrawn(QWidget *window)
{
    QCoreApplication::processEvents();
    const QRect area = window->rect();
    int shown = 0;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        const QString name = control->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || control->isWindow() ||
            !control->isVisibleTo(window))
            continue;
        ++shown;
        const QRect box(control->mapTo(window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(area.contains(box)) << name.toStdString() << " lies outside the window";
    }
    EXPECT_GT(shown, 0) << "no control shows";
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() < 2; y += 3)
        for (int x = 0; x < picture.width() && colours.size() < 2; x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 2) << "the window is drawn in one flat colour";
}
