// The links a document's pages carry (web, e-mail and page links found by the import), published
// beside the book description for the viewer: the book description itself leaves them out.
#pragma once

#include <QByteArray>
#include <QString>

class TMBook;

// The links of chapter 0's pages as JSON: {"pages":{"<page number>":[{"x":..,"y":..,"width":..,
// "height":..,"src":".."},...]}} in page coordinates; pages without links are left out, and so
// are links without a target or without area ({"pages":{}} for a book without links).
QByteArray PageLinksJson(const TMBook &book);
// Writes filesFolder + "res/other/links.json", also for a book without links, so that the viewer
// finds the file it asks for.
void WritePageLinks(const QString &filesFolder, const TMBook &book);
