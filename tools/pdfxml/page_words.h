// The words of PDF pages with their boxes, for placing a page's text over its picture.
#pragma once

#include <poppler-qt6.h>

#include <QString>

namespace pdfwords {

// Writes the words of pages first..last (1-based, clamped to the document) as word XML into target:
// <words><page number="n" width="w" height="h"><word left=".." top=".." right=".." bottom="..">text</word>
// ...</page>...</words>, sizes and boxes in PDF points measured from the page's top left corner as
// the page is shown (its rotation applied), the words in reading order. Every page of the range gets
// its element, also one without words. False with error set when target cannot be written.
bool WriteWordXml(const Poppler::Document &document, int first, int last, const QString &target, QString &error);

} // namespace pdfwords
