// Deleting and moving a book's pages together with their table-of-contents entries, so that the
// book and toc.xml always name the same pages.
#pragma once

#include <QList>

class TMBook;
class TTocXml;

// Deletes the pages at indexes (0-based; a repeated index counts once) from book and their entries
// from toc, whose later entries are renumbered; toc may be null for a book without a table of
// contents. Either both change or neither: throws TovexError, with book and toc.xml as they were,
// for an index that is no page of book or a table of contents that cannot be read or written.
void DeleteBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes);

// Moves the pages at indexes as TMPages::MovePages does and renumbers toc's entries the same way;
// toc may be null. Either both change or neither: throws TovexError, with book and toc.xml as they
// were, for arguments MovePages refuses or a table of contents that cannot be read or written.
void MoveBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes, int insertIndex);
