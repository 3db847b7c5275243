// File tails: data appended to a copy of a shipped file, each block followed by its size, so that
// a reader walking the file backwards from its end finds every block. The standalone movie and the
// executable outputs are built this way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The value with its four bytes in reverse order.
std::uint32_t SwapBytes32(std::uint32_t value);

// Appends the whole file to stream, then its size as 4 bytes: little-endian, or big-endian with
// bigEndian. An empty file appends nothing at all, not even a size. Throws TovexError
// "File do not exist, please check:<path>" when the file is missing, and a TovexError when it
// cannot be read or is larger than a 32-bit size can say.
void AppendFileWithSize(QByteArray &stream, const QString &file, bool bigEndian);

// Appends the text's bytes (in the system's 8-bit encoding, no terminator), then their count as
// 4 bytes, always little-endian; an empty text appends four zero bytes.
void AppendStringWithSize(QByteArray &stream, const QString &text);

// Loads target, appends every file of files in order (AppendFileWithSize) and saves the result as
// outFile, which takes target's permissions when it is new. When outFile is target itself (the
// same text), the result is written as the "_tmp" name beside it (TailTempFileName) and renamed
// over it. Nothing is changed when a step fails: throws TovexError
// "File do not exist, please check:<path>" for a missing target or file, TovexError for the rest.
void AddFile2FileTail(const QString &target, const QStringList &files, const QString &outFile, bool bigEndian);

// As AddFile2FileTail, with one AppendStringWithSize of text in place of the list of files.
void AppendStringToFile(const QString &target, const QString &text, const QString &outFile);

// The temporary name for writing a tail into the file it is read from: "_tmp" inserted before the
// extension of the file name (book.exe gives book_tmp.exe, book gives book_tmp).
QString TailTempFileName(const QString &file);

// Moves from onto to, replacing a file there in one step (both in the same file system). Throws
// TovexError when it fails; from is then left where it was.
void MoveFileReplacing(const QString &from, const QString &to);

// The text of the error for a file that a tail routine needs and that does not exist.
QString MissingFileText(const QString &file);
