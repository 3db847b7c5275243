// The word positions of a book's pages, published beside the book description for the viewer,
// which lays each page's text over its picture word by word and marks a search's hits on it.
#pragma once

#include "common/paths.h"

#include <QString>

class TMBook;

// Writes filesFolder + "res/other/words.json", also for a book without word positions, so that the
// viewer finds the file it asks for: the words of chapter 0's pages as JSON, {"pages":{"<page
// number>":[["text",x,y,width,height],...]}} in page coordinates (the page's picture, element 0,
// placed as the book places it), in reading order, to a tenth of a unit. A page's words come from
// the word file beside its search text (PageWordsFile) in the work folder work; pages without one,
// or whose first element has no area, are left out ({"pages":{}} for a book without word
// positions). The file is written page by page, so that memory holds one page's words at a time
// however many pages the book has. Throws TovexError when the file cannot be written.
void WritePageWords(const QString &filesFolder, const TMBook &book, const TWorkFolder &work = TWorkFolder());
