// Texts the published book carries: HTML escaping, CR LF line ends and writing a file in one piece.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// text with &, <, >, " and ' written as HTML entities, safe inside element text and quoted attributes.
QString EscapeHtml(const QString &text);

// text as UTF-8 for a string of a JSON file the book carries: the characters XML 1.0 cannot hold
// (control characters but tab and line ends, lone surrogates) are left out, as the book's XML files
// leave them out, so that no reader finds in one what the other lacks.
std::string JsonText(const QString &text);

// text as UTF-8 lines, each ended by CR LF (any line end is taken; a last line without an end gets one).
QByteArray CrLfLines(QString text);

// Writes bytes to path through a temporary file renamed into place. Throws TovexError naming the
// file when it cannot be written; an existing file then stays as it was.
void SaveFileBytes(const QString &path, const QByteArray &bytes);
