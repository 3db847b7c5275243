// The book's table of contents file toc.xml: entries "item" with "page" and "value", nested.
#pragma once

#include "common/error.h"

#include <QList>
#include <QString>
#include <QStringList>

// The most entries a table of contents read from a project may hold: a real book's contents have
// a few thousand entries at most. At this many, nested as deep as the mobile version carries them,
// the published mobile description stays far within what the program reads back.
constexpr qsizetype MaxTocEntries = 10000;

// Whether a table of contents of entries entries opens again: the one test of the opener and of
// everything that adds entries.
constexpr bool TocMayHold(qsizetype entries)
{
    return entries <= MaxTocEntries;
}

// Raised, with nothing written, by the routines that add entries when the table of contents would
// then hold more than MaxTocEntries: what would have come in is left out, and the user is to be told.
class TocFull : public TovexError
{
public:
    using TovexError::TovexError;
};

// Readies fileName as the table of contents of a project being opened: writes an empty one when
// there is none; throws TovexError when it cannot be read or written, is no table of contents or
// holds more than MaxTocEntries entries.
void CheckTocFile(const QString &fileName);

// Appends one entry at the end of the top level of tocFile, creating the file when missing. Throws
// TocFull, writing nothing, when tocFile already holds MaxTocEntries entries.
void AddTocItem(const QString &tocFile, const QString &title, int page);
// Appends every top-level entry of sourceFile to targetFile; copies sourceFile when the target is missing.
// Throws TocFull, writing nothing, when the result would hold more than MaxTocEntries entries.
void MergeTocFile(const QString &targetFile, const QString &sourceFile);

// The keeper of the book's toc.xml. Every operation reads and saves the whole file and throws
// TovexError when the file is missing, malformed, holds a page that is no integer, or cannot
// be written; the file then keeps its last saved content.
class TTocXml
{
public:
    // Starts an empty table of contents at fileName, or, with keepEntries, keeps the entries of an
    // existing file there (an opened project's own table of contents).
    explicit TTocXml(const QString &fileName, bool keepEntries = false);

    // Renumbers the outline tocFile of an imported document to the book pages it became and appends
    // it to the book's file. importedPages are the document's page numbers that became book pages,
    // in order; pageOffset is the number of book pages before the first of them.
    void ImportToc(const QString &tocFile, const QStringList &importedPages, int pageOffset);
    // Exchanges two page numbers throughout the file.
    void SwapPages(int pageA, int pageB);
    // Renumbers after the pages at indexes (0-based, decimal texts) were moved to insertIndex the
    // way the page list moves them.
    void MovePages(const QStringList &indexes, int insertIndex);
    // The same for indexes as numbers; a negative index is refused.
    void MovePages(const QList<int> &indexes, int insertIndex);
    // Renumbers after the page with 1-based number page was deleted; its entries go with their sub-entries.
    void DeletePage(int page);
    // The same for several pages deleted at once (1-based numbers, a repeated one counts once),
    // with one read and one write of the file.
    void DeletePages(const QList<int> &pages);

    QString FileName;
};
