#include "storage/book_pages.h"

#include "common/error.h"
#include "model/book.h"
#include "storage/toc_file.h"

// The table of contents is changed first: its file is replaced whole or left as it was, and once
// the arguments are checked the page list cannot fail to change.

namespace {

TMPages &pagesOf(TMBook &book)
{
    TMPages *pages = book.Pages();
    if (!pages)
        throw TovexError(QStringLiteral("The book has no pages"));
    return *pages;
}

} // namespace

void DeleteBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes)
{
    if (indexes.isEmpty())
        return;
    TMPages &pages = pagesOf(book);
    pages.CheckIndexes(indexes);
    if (toc) {
        QList<int> numbers;
        for (const int index : indexes)
            numbers.append(index + 1);
        toc->DeletePages(numbers);
    }
    pages.DeletePages(indexes);
}

void MoveBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes, int insertIndex)
{
    if (indexes.isEmpty())
        return;
    TMPages &pages = pagesOf(book);
    pages.CheckMove(indexes, insertIndex);
    if (toc)
        toc->MovePages(indexes, insertIndex);
    pages.MovePages(indexes, insertIndex);
}
