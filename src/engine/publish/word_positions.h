// The word positions of a book's pages, published beside the book description for the viewer,
// which lays each page's text over its picture word by word and marks a search's hits on it.
#pragma once

#include "common/paths.h"

#include <QString>

class TMBook;

// The most bytes words.json carries for the whole book. The viewer reads the file whole: measured
// with its own reading (parsePageWords on node 20's V8, the engine of the preview's web view) a
// words.json of 16, 32 and 64 MB took the process to 0.24, 0.43 and 0.83 GB above its start, about
// 13 times the file at the peak and 5 times what stays. In the preview of a book at this bound the
// web engine's process peaked at 0.75 GB (0.98 GB with twice the bound), the rest of it being the
// engine itself, search.txt and the shown pages' text layers. A word takes some 30 bytes of the
// file, so a dense page of a real text book (350 words) some 11 KB: this holds the words of its
// first 1,500 pages.
constexpr qint64 MaxBookWordsBytes = qint64(16) << 20;

// Writes filesFolder + "res/other/words.json", also for a book without word positions, so that the
// viewer finds the file it asks for: the words of chapter 0's pages as JSON, {"pages":{"<page
// number>":[["text",x,y,width,height],...]}} in page coordinates (the page's picture, element 0,
// placed as the book places it), in reading order, to a tenth of a unit. A page's words come from
// the word file beside its search text (PageWordsFile) in the work folder work; pages without one,
// or whose first element has no area, are left out ({"pages":{}} for a book without word
// positions). The file is written page by page, so that memory holds one page's words at a time
// however many pages the book has. A page whose words would take the file past MaxBookWordsBytes
// is left out with every page after it (the log says which). Throws TovexError when the file cannot
// be written.
void WritePageWords(const QString &filesFolder, const TMBook &book, const TWorkFolder &work = TWorkFolder());
