// Text and number routines: splitting, integer and version comparison, decimal separators, GUIDs.
#pragma once

#include <QString>
#include <QStringList>

// A new GUID in the 38-character registry form: braces, upper-case hexadecimal, 8-4-4-4-12 digits.
QString NewGuidString();

// Splits text at every delimiter (case-sensitive): pieces before a delimiter are kept when not
// empty; the rest after the last delimiter is always kept, even when empty ("a..b." -> a, b, "").
// An empty delimiter gives the whole text as one item.
QStringList SplitString(const QString &text, const QString &delimiter);

// Parses the whole text as a signed 32-bit decimal integer.
bool TryParseInt(const QString &text, int &value);

// Compares items a and b of list: two integers by value (1 when item a is smaller, -1 when larger,
// 0 when equal); two other texts by the locale's case-sensitive collation of a against b, as
// -1, 0 or 1; an integer always ranks above another text (1 for an integer a), so that sorting by
// it is a strict weak ordering.
int CompareStringItems(const QStringList &list, int a, int b);
// The comparison for sorting a list: CompareStringItems(list, j, i); negative puts item i first.
// Integers sort ascending by value, followed by the other texts in collation order.
int NumericSortCompare(const QStringList &list, int i, int j);
// Sorts list in the order of NumericSortCompare; items that compare equal keep their order.
void NumericSort(QStringList &list);

// Compares two dotted versions part by part: 0 when equal, 1 when a is newer, 2 when b is newer.
// An empty (or blank) a gives 2, else an empty b gives 1. Missing parts count as 0 ("2.0" equals
// "2.0.0"). Each part compares its leading number by value, then the text after it, where no text
// is newer than some ("1.0" is newer than "1.0beta"). Never throws.
int CompareVersions(const QString &a, const QString &b);

// Every "." turned into the locale's decimal separator, and back.
QString DotToLocaleDecimal(const QString &text);
QString LocaleDecimalToDot(const QString &text);
// x reduced to 15 significant digits.
double NormalizeFloat(double x);

// Every occurrence of before replaced by after, left to right without rescanning replaced text.
// An empty before changes nothing.
QString ReplaceAll(const QString &text, const QString &before, const QString &after);

// text as one line for the log: a backslash doubled, line breaks and tabs as \n, \r and \t, every
// other control character (and the line and paragraph separators) as \u{hex}.
QString OneLineText(const QString &text);
