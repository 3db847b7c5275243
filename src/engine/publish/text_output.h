// Texts the published book carries: HTML escaping, CR LF line ends and writing a file in one piece.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <string>
#include <string_view>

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

// A file written piece by piece through a temporary file that Commit renames into place, so that a
// file as large as a whole book's words is never held in memory at once. Every member throws
// TovexError naming the file when it cannot be written; a file given up before Commit leaves an
// existing file as it was. One thread at a time.
class TFileOutput
{
public:
    explicit TFileOutput(const QString &path);
    void Write(std::string_view bytes);
    void Commit();

private:
    [[noreturn]] void fail();
    QSaveFile m_file;
};
