// Rules of the design view that need no window: the size of a new element, and the numbers the page
// editor reports for a changed element.
#pragma once

#include <QSize>
#include <QStringList>

#include <optional>

// A new element drawn as a click (no width or no height) gets 200 in that direction.
QSize NewElementSize(int width, int height);

// What the page editor reports when the user moved, resized or turned an element.
struct TElementChange
{
    int index = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    double scaleX = 1;
    double scaleY = 1;
    int rotation = 0;
};
// Reads the arguments of "f_onElemChanged": index, left, top, width, height (whole numbers),
// scaleX, scaleY (decimals written with "." whatever the user's locale) and rotation (a whole
// number). Nothing, with the reason in error, when an argument is missing or not such a number.
std::optional<TElementChange> ParseElementChange(const QStringList &args, QString *error);
// A whole number written by the page editor; nothing when text is not one.
std::optional<int> EditorInteger(const QString &text);
