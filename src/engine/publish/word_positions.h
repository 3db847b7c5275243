// The word positions of a book's pages, published beside the book description for the viewer,
// which lays each page's text over its picture word by word and marks a search's hits on it.
#pragma once

#include "common/paths.h"

#include <QByteArray>
#include <QString>

class TMBook;

// The words of chapter 0's pages as JSON: {"pages":{"<page number>":[["text",x,y,width,height],
// ...]}} in page coordinates (the page's picture, element 0, placed as the book places it), in
// reading order, to a tenth of a unit. A page's words come from the word file beside its search
// text (PageWordsFile) in the work folder work; pages without one, or whose first element has no
// area, are left out ({"pages":{}} for a book without word positions).
QByteArray PageWordsJson(const TMBook &book, const TWorkFolder &work = TWorkFolder());
// Writes filesFolder + "res/other/words.json", also for a book without word positions, so that the
// viewer finds the file it asks for.
void WritePageWords(const QString &filesFolder, const TMBook &book, const TWorkFolder &work = TWorkFolder());
