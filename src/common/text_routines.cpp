/*
 * Text and number helpers: delimiter splitting, an integer-first ordering of string lists,
 * comparison of dotted versions, decimal-separator swaps, float rounding, GUIDs and one-line
 * escaping for logs. compareItemTexts is the single ordering behind CompareStringItems,
 * NumericSortCompare and NumericSort. splitPart and comparePart judge one version part each for
 * CompareVersions. Nothing is shared between calls.
 */
#include "common/text_routines.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>

namespace {

// Orders two items the way CompareStringItems does for items a and b.
int compareItemTexts(const QString &a, const QString &b)
{
    int x = 0;
    int y = 0;
    const bool aIsNumber = TryParseInt(a, x);
    const bool bIsNumber = TryParseInt(b, y);
    // The sign is reversed for integers: a smaller a gives 1. NumericSort puts a first when
    // compareItemTexts(b, a) < 0, so for 3 and 10 it gets compareItemTexts("10", "3") = -1 and 3
    // comes first.
    if (aIsNumber && bIsNumber)
        return x < y ? 1 : (x > y ? -1 : 0);
    // When exactly one item is an integer, that item ranks above the other. Through NumericSort's
    // swapped call, this places every integer before every other text.
    if (aIsNumber != bIsNumber)
        return aIsNumber ? 1 : -1;
    const int order = QString::localeAwareCompare(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// One part of a version: the digits it begins with, without leading zeros, and the text after.
struct VersionPart
{
    QString digits;
    QString rest;
};

VersionPart splitPart(const QString &part)
{
    const QString text = part.trimmed();
    qsizetype end = 0;
    // Only ASCII digits count as the number, so digits from other scripts stay in rest.
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    QString digits = text.left(end);
    // Leading zeros are stripped but one "0" is kept, so "007" and "7" compare equal by length and
    // then by digits.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // A part with no leading digits (empty, or "beta") counts as 0.
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return {digits, text.mid(end)};
}

// -1, 0 or 1 as a is older than, equal to or newer than b.
int comparePart(const QString &a, const QString &b)
{
    const VersionPart x = splitPart(a);
    const VersionPart y = splitPart(b);
    // Numbers of any length compare by their digit count first, then digit by digit.
    if (x.digits.size() != y.digits.size())
        return x.digits.size() < y.digits.size() ? -1 : 1;
    if (const int order = x.digits.compare(y.digits))
        return order < 0 ? -1 : 1;
    if (x.rest == y.rest)
        return 0;
    // No suffix is newer than a suffix: "0" is newer than "0beta".
    if (x.rest.isEmpty() || y.rest.isEmpty())
        return x.rest.isEmpty() ? 1 : -1;
    return x.rest.compare(y.rest) < 0 ? -1 : 1;
}

} // namespace

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QStringList SplitString(const QString &text, const QString &delimiter)
{
    if (delimiter.isEmpty())
        return {text};
    // split keeps empty pieces. "a..b." gives a, "", b, "". The last piece is set aside, the empty
    // ones are removed, and the last is appended again: a, b, "".
    QStringList pieces = text.split(delimiter);
    const QString last = pieces.takeLast();
    pieces.removeAll(QString());
    pieces.append(last);
    return pieces;
}

bool TryParseInt(const QString &text, int &value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

int CompareStringItems(const QStringList &list, int a, int b)
{
    return compareItemTexts(list.at(a), list.at(b));
}

int NumericSortCompare(const QStringList &list, int i, int j)
{
    return CompareStringItems(list, j, i);
}

void NumericSort(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString &a, const QString &b) { return compareItemTexts(b, a) < 0; });
}

int CompareVersions(const QString &a, const QString &b)
{
    if (a.trimmed().isEmpty())
        return 2;
    if (b.trimmed().isEmpty())
        return 1;
    const QStringList x = a.trimmed().split(QLatin1Char('.'));
    const QStringList y = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype n = 0; n < std::max(x.size(), y.size()); ++n) {
        // A missing part is passed as an empty string, which splitPart reads as 0 with no rest.
        const int order = comparePart(n < x.size() ? x.at(n) : QString(), n < y.size() ? y.at(n) : QString());
        if (order != 0)
            return order > 0 ? 1 : 2;
    }
    return 0;
}

QString DotToLocaleDecimal(const QString &text)
{
    return QString(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString LocaleDecimalToDot(const QString &text)
{
    return QString(text).replace(QLocale().decimalPoint(), QStringLiteral("."));
}

double NormalizeFloat(double x)
{
    // Round-tripping through 15 significant digits drops binary noise: 0.1 + 0.2 prints as "0.3"
    // and is read back as 0.3.
    return QString::number(x, 'g', 15).toDouble();
}

QString ReplaceAll(const QString &text, const QString &before, const QString &after)
{
    if (before.isEmpty())
        return text;
    return QString(text).replace(before, after);
}

QString OneLineText(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            line += QStringLiteral("\\\\");
            break;
        case u'\n':
            line += QStringLiteral("\\n");
            break;
        case u'\r':
            line += QStringLiteral("\\r");
            break;
        case u'\t':
            line += QStringLiteral("\\t");
            break;
        default:
            if (c.category() == QChar::Other_Control || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                line += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                line += c;
        }
    }
    return line;
}
