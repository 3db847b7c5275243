// The words of a document's pages with their boxes, so that a page's text can be laid over its
// picture: read at import with our PDF tool in one run over the document and kept beside each
// page's text file in the work folder (so they are saved with the project).
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <map>
#include <optional>
#include <vector>

class TQuickPDF;

// One word of a page: its text and its box in PDF points from the page's top left corner.
struct PageWord
{
    QString text;
    QRectF box;
};

// The words of one page in reading order, and the page's size in points.
struct PageWords
{
    QSizeF size;
    std::vector<PageWord> words;
};

// The word file kept beside a page's text file: the text file's path with its extension replaced
// by ".words.xml". Empty for an empty path.
QString PageWordsFile(const QString &pageTextFile);

// The largest word file LoadPageWords reads. A word takes some 75 bytes of the file, so this holds
// over 100,000 words: a dense page of a real document (a dictionary, a price list in small print)
// has up to some 5,000 (about 400 KB), a crafted one may hold any number. Reading one costs a few
// times its size while it is parsed.
constexpr qint64 MaxPageWordsFileBytes = qint64(8) << 20;

// The words of one page from its word file; nothing when the file is missing, damaged, names no
// page size or is larger than MaxPageWordsFileBytes (which the log says). Any thread may call.
std::optional<PageWords> LoadPageWords(const QString &fileName);

// Runs pdfxml once over the pages of targets (document page -> word file to write), with the
// wrapper's stored password on the tool's standard input, and writes each page's word file; files
// left from an earlier import are removed first. Returns how many word files were written. A
// missing tool or a failed run is logged and writes none; RunCancelled passes when cancel is set,
// and ToolLimitExceeded when the tool went past its limits.
int ExportPageWords(const TQuickPDF &pdf, const std::map<int, QString> &targets, const std::atomic_bool *cancel);
