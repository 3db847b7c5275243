/*
 * Reads the numbers the page editor sends in its calls with the C locale, so "." is the decimal
 * point whatever the user's settings. Also gives an element drawn by a click its default size.
 * ParseElementChange reads its eight arguments in order through two small readers that stop at the
 * first bad one.
 */
#include "app/main/design_view.h"

#include <QLocale>

#include <cmath>

QSize NewElementSize(int width, int height)
{
    // Only zero is replaced; a negative width or height passes through unchanged.
    return QSize(width == 0 ? 200 : width, height == 0 ? 200 : height);
}

std::optional<int> EditorInteger(const QString &text)
{
    bool ok = false;
    // White space around the text is trimmed first: " 12 " gives 12, while "1.5" or "" give
    // nothing.
    const int value = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

namespace {

// A decimal written with "." (the page editor's form in every locale); finite or nothing.
std::optional<double> editorDecimal(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

std::optional<TElementChange> ParseElementChange(const QStringList &args, QString *error)
{
    QString reason;
    // With too few arguments the reason is set at once, so every reader below skips its index and
    // args is never read past its end.
    if (args.size() < 8)
        reason = QStringLiteral("%1 numbers where 8 are needed").arg(args.size());
    TElementChange change;
    // Once a reason is set, later readers neither parse nor overwrite it, so error names the first
    // bad argument.
    const auto whole = [&](int i, int &out) {
        const std::optional<int> value = reason.isEmpty() ? EditorInteger(args[i]) : std::nullopt;
        if (value)
            out = *value;
        else if (reason.isEmpty())
            reason = QStringLiteral("argument %1 \"%2\" is not a whole number").arg(i).arg(args[i]);
    };
    const auto decimal = [&](int i, double &out) {
        const std::optional<double> value = reason.isEmpty() ? editorDecimal(args[i]) : std::nullopt;
        if (value)
            out = *value;
        else if (reason.isEmpty())
            reason = QStringLiteral("argument %1 \"%2\" is not a decimal number").arg(i).arg(args[i]);
    };
    whole(0, change.index);
    whole(1, change.left);
    whole(2, change.top);
    whole(3, change.width);
    whole(4, change.height);
    decimal(5, change.scaleX);
    decimal(6, change.scaleY);
    whole(7, change.rotation);
    // Arguments past the eighth are ignored.
    if (reason.isEmpty())
        return change;
    if (error)
        *error = reason;
    return std::nullopt;
}
