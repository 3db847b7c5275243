// Texts the published book carries: HTML escaping, CR LF line ends and writing a file in one piece.
#pragma once

#include <QByteArray>
#include <QString>

// text with &, <, >, " and ' written as HTML entities, safe inside element text and quoted attributes.
QString EscapeHtml(const QString &text);

// text as UTF-8 lines, each ended by CR LF (any line end is taken; a last line without an end gets one).
QByteArray CrLfLines(QString text);

// Writes bytes to path through a temporary file renamed into place. Throws TovexError naming the
// file when it cannot be written; an existing file then stays as it was.
void SaveFileBytes(const QString &path, const QByteArray &bytes);
