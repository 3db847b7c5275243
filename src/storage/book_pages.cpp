#include "storage/book_pages.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "model/book.h"
#include "storage/page_outline.h"
#include "storage/toc_file.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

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

std::vector<const TMPage *> pageList(const TMPages &pages)
{
    std::vector<const TMPage *> list;
    list.reserve(pages.Count());
    for (int i = 0; i < pages.Count(); ++i)
        list.push_back(pages[i]);
    return list;
}

// The number each page of before has in after, counted from 1; 0 for a page that is gone.
std::vector<int> newPageNumbers(const std::vector<const TMPage *> &before, const TMPages &after)
{
    std::unordered_map<const TMPage *, int> numbers;
    for (int q = 0; q < after.Count(); ++q)
        numbers.emplace(after[q], q + 1);
    std::vector<int> result;
    result.reserve(before.size());
    for (const TMPage *page : before) {
        const auto found = numbers.find(page);
        result.push_back(found == numbers.end() ? 0 : found->second);
    }
    return result;
}

// Where a link to page (from 1) leads once pages moved: its new number, 0 for a deleted page; a
// number that was no page of the book leads to none, and stays.
int followPage(const std::vector<int> &newNumbers, int page)
{
    return page >= 1 && page <= int(newNumbers.size()) ? newNumbers[std::size_t(page - 1)] : page;
}

// The outline entries of the pages' HTML lead to the search pages of book pages: they follow those
// pages to their new numbers, and an entry of a deleted page goes, logged once.
void renumberPageOutlines(const std::vector<int> &newNumbers, const TMPages &after,
                          const std::function<QString(int, const QString &)> &file)
{
    bool changed = false;
    for (size_t i = 0; i < newNumbers.size(); ++i)
        changed = changed || newNumbers[i] != int(i) + 1;
    if (!changed)
        return;
    // The search page's name with its number as the link's capture.
    static const QRegularExpression link(
        QStringLiteral("^<a href=\"%1\">(.*)</a>$")
            .arg(QRegularExpression::escape(SearchPageName(1)).replace(QLatin1String("1"), QLatin1String("(\\d+)"))),
        QRegularExpression::DotMatchesEverythingOption);
    const auto target = [&newNumbers](int page) {
        const int number = followPage(newNumbers, page);
        return number > 0 ? SearchPageName(number).toUtf8() : QByteArray();
    };
    std::set<std::pair<int, QString>> told;
    for (int n = 1; n <= after.Count(); ++n) {
        std::vector<TOutlineEntry> leftOut;
        try {
            MapPageOutlineFile(file(n, QStringLiteral("s.html")), link, target, leftOut);
        } catch (const TovexError &e) {
            AppLog().Write(e.message());
        }
        for (const TOutlineEntry &entry : leftOut)
            if (told.emplace(entry.page, entry.title).second)
                AppLog().Write(QStringLiteral("the outline entry \"%1\" is left out: its page %2 was deleted")
                                   .arg(entry.title)
                                   .arg(entry.page));
    }
}

// The HTML and links the import leaves in the html folder are named by page number: they follow
// their pages to their new numbers, and those of deleted pages go, so that publishing gives each
// page its own and none of a page that is gone. Every file that moves is first set aside, since
// its new name may still be another's.
void renumberPageExports(const std::vector<int> &newNumbers, const TMPages &after)
{
    const QString html = GetHtmlDir(true);
    const auto file = [&html](int n, const QString &suffix) {
        return html + QStringLiteral("Page_") + QString::number(n) + suffix;
    };
    std::vector<std::pair<QString, QString>> moves; // set aside -> new name
    for (size_t i = 0; i < newNumbers.size(); ++i) {
        const int from = int(i) + 1;
        const int to = newNumbers[i]; // 0: deleted
        if (from == to)
            continue;
        for (const QString &suffix : PageExportSuffixes()) {
            const QString name = file(from, suffix);
            if (!QFile::exists(name))
                continue;
            if (to == 0) {
                QFile::remove(name);
                continue;
            }
            const QString aside = name + QStringLiteral(".moving");
            QFile::remove(aside);
            if (QFile::rename(name, aside))
                moves.emplace_back(aside, file(to, suffix));
            else
                AppLog().Write(QStringLiteral("%1 cannot be renamed: the page keeps no HTML").arg(name));
        }
    }
    for (const auto &[aside, name] : moves) {
        QFile::remove(name);
        if (!QFile::rename(aside, name))
            AppLog().Write(QStringLiteral("%1 cannot be renamed: the page keeps no HTML").arg(aside));
    }
    renumberPageOutlines(newNumbers, after, file);
}

// Links from one page to another follow the pages they lead to; one to a page that is gone goes
// with it.
void renumberPageLinks(const std::vector<int> &newNumbers, TMPages &after)
{
    const auto newNumber = [&newNumbers](int page) { return followPage(newNumbers, page); };
    for (int q = 0; q < after.Count(); ++q)
        MapPageLinks(*after[q], newNumber, [q](int page) {
            AppLog().Write(QStringLiteral("the link on page %1 to page %2 is left out: that page was deleted")
                               .arg(q + 1)
                               .arg(page));
        });
}

// A bookmark (which counts pages from 0) follows its page like a link: one to a deleted page goes
// with it, one to no page of the book stays.
void renumberBookmarks(const std::vector<int> &newNumbers, TMBook &book)
{
    for (int i = 0; i < book.bookmarks.Count();) {
        TMBookmark *mark = book.bookmarks[i];
        const int page = mark->page + 1;
        const int number = followPage(newNumbers, page);
        if (number > 0 || page < 1) {
            mark->page = number - 1;
            ++i;
            continue;
        }
        AppLog().Write(QStringLiteral("the bookmark \"%1\" to page %2 is left out: that page was deleted")
                           .arg(mark->title)
                           .arg(mark->page + 1));
        book.bookmarks.Delete(i);
    }
}

} // namespace

const QStringList &PageExportSuffixes()
{
    static const QStringList suffixes{QStringLiteral(".html"), QStringLiteral("s.html"), QStringLiteral("_ind.html"),
                                      QStringLiteral(".xml")};
    return suffixes;
}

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
    const std::vector<const TMPage *> before = pageList(pages);
    pages.DeletePages(indexes);
    const std::vector<int> newNumbers = newPageNumbers(before, pages);
    renumberPageExports(newNumbers, pages);
    renumberPageLinks(newNumbers, pages);
    renumberBookmarks(newNumbers, book);
}

void MoveBookPages(TMBook &book, TTocXml *toc, const QList<int> &indexes, int insertIndex)
{
    if (indexes.isEmpty())
        return;
    TMPages &pages = pagesOf(book);
    pages.CheckMove(indexes, insertIndex);
    if (toc)
        toc->MovePages(indexes, insertIndex);
    const std::vector<const TMPage *> before = pageList(pages);
    pages.MovePages(indexes, insertIndex);
    const std::vector<int> newNumbers = newPageNumbers(before, pages);
    renumberPageExports(newNumbers, pages);
    renumberPageLinks(newNumbers, pages);
    renumberBookmarks(newNumbers, book);
}
