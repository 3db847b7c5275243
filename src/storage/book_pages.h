// Deleting and moving a book's pages together with their table-of-contents entries, the links that
// lead from page to page, and the HTML and links the import left for them in the work folder, so
// that the book, toc.xml and the html folder always name the same pages.
#pragma once

#include <QList>
#include <QStringList>

class TMBook;
class TTocXml;

// The files the import leaves in the work folder's html folder for book page n are "Page_" + n + each
// of these: the page's HTML (frameset, content, index) and its links.
const QStringList &PageExportSuffixes();

// Deletes the pages at indexes (0-based; a repeated index counts once) from book and their entries
// from toc, whose later entries are renumbered; toc may be null for a book without a table of
// contents. Either both change or neither: throws TovexError, with book and toc.xml as they were,
// for an index that is no page of book or a table of contents that cannot be read or written.
// The html folder's files of the deleted pages go, those of later pages are renumbered. Links to a
// page and the bookmarks of a page follow it; those to a deleted page go (MapPageLinks), each
// written to the log.
void DeleteBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes);

// Moves the pages at indexes as TMPages::MovePages does and renumbers toc's entries the same way;
// toc may be null. Either both change or neither: throws TovexError, with book and toc.xml as they
// were, for arguments MovePages refuses or a table of contents that cannot be read or written.
// The html folder's files, the links to a page and its bookmarks follow their pages.
void MoveBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes, int insertIndex);
