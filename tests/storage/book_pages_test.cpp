#include "storage/book_pages.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "model/book.h"
#include "storage/toc_file.h"

#include "test_support.h"
#include "toc_outline.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

// Six pages tagged P0 .. P5 and a table of contents with a heading (page 0) over the first page, an
// entry for the third page holding one for the fifth, and one for the last page.
const char *const Contents = "<toc>\n"
                             "  <item page=\"0\" value=\"Head\">\n"
                             "    <item page=\"1\" value=\"a\"/>\n"
                             "  </item>\n"
                             "  <item page=\"3\" value=\"c\">\n"
                             "    <item page=\"5\" value=\"e\"/>\n"
                             "  </item>\n"
                             "  <item page=\"6\" value=\"f\"/>\n"
                             "</toc>\n";
const std::vector<int> AllPages = {0, 1, 2, 3, 4, 5};
const char *const WholeOutline = "0:Head(1:a) 3:c(5:e) 6:f";

class BookPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetTempDir(dir.filePath(QStringLiteral("sys")));
        QDir().mkpath(GetHtmlDir(true));
        tocFile = dir.filePath(QStringLiteral("toc.xml"));
        reset();
    }
    // The six pages, the HTML and links the import left for them and the table of contents as they start.
    void reset()
    {
        book.Chapters.Clear();
        book.bookmarks.Clear();
        for (int i = 0; i < 6; ++i) {
            book.EnsureFirstChapter().Pages.Add()->searchtxt = QStringLiteral("P%1").arg(i);
            for (const QString &suffix : PageExportSuffixes())
                writeFileBytes(exportFile(i + 1, suffix), "P" + QByteArray::number(i));
        }
        writeFileBytes(tocFile, Contents);
    }
    void TearDown() override
    {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetTempDir(QString());
    }

    static QString exportFile(int page, const QString &suffix)
    {
        return GetHtmlDir(true) + QStringLiteral("Page_%1%2").arg(page).arg(suffix);
    }
    // The tags the html folder's files give the pages 1 .. 6, -1 for none; each file of a page
    // must give the same.
    std::vector<int> exportOrder() const
    {
        std::vector<int> result;
        for (int page = 1; page <= 6; ++page) {
            const QByteArray tag = readFileBytes(exportFile(page, PageExportSuffixes().constFirst()));
            for (const QString &suffix : PageExportSuffixes())
                EXPECT_EQ(readFileBytes(exportFile(page, suffix)), tag) << page << suffix.toStdString();
            result.push_back(tag.isEmpty() ? -1 : tag.mid(1).toInt());
        }
        return result;
    }

    // The pages by their tags' numbers.
    std::vector<int> order() const
    {
        std::vector<int> result;
        for (int i = 0; i < book.PageCount(); ++i)
            result.push_back(book.Page(i)->searchtxt.mid(1).toInt());
        return result;
    }
    std::vector<const TMPage *> pageObjects() const
    {
        std::vector<const TMPage *> result;
        for (int i = 0; i < book.PageCount(); ++i)
            result.push_back(book.Page(i));
        return result;
    }

    QTemporaryDir dir;
    TMBook book;
    QString tocFile;
};

struct EditCase
{
    const char *name;
    std::function<void(TMBook &, TTocXml *)> edit;
    std::vector<int> pages; // the tags of the pages afterwards
    const char *outline;    // the table of contents afterwards
};

const auto deletes = [](QList<int> indexes) {
    return [indexes](TMBook &book, TTocXml *toc) { DeleteBookPages(book, toc, indexes); };
};
const auto moves = [](QList<int> indexes, int insertIndex) {
    return [indexes, insertIndex](TMBook &book, TTocXml *toc) { MoveBookPages(book, toc, indexes, insertIndex); };
};

TEST_F(BookPages, BookAndTableOfContentsChangeTogether)
{
    const EditCase cases[] = {
        {"delete the first page", deletes({0}), {1, 2, 3, 4, 5}, "0:Head 2:c(4:e) 5:f"},
        {"delete a middle page with its sub-entry", deletes({2}), {0, 1, 3, 4, 5}, "0:Head(1:a) 5:f"},
        {"delete the last page", deletes({5}), {0, 1, 2, 3, 4}, "0:Head(1:a) 3:c(5:e)"},
        {"delete pages apart", deletes({4, 1}), {0, 2, 3, 5}, "0:Head(1:a) 2:c 4:f"},
        {"delete a page named twice", deletes({4, 4}), {0, 1, 2, 3, 5}, "0:Head(1:a) 3:c 5:f"},
        {"delete nothing", deletes({}), AllPages, WholeOutline},
        {"move the first page to the end", moves({0}, 6), {1, 2, 3, 4, 5, 0}, "0:Head(6:a) 2:c(4:e) 5:f"},
        {"move the last page to the front", moves({5}, 0), {5, 0, 1, 2, 3, 4}, "0:Head(2:a) 4:c(6:e) 1:f"},
        {"move a pair forwards", moves({1, 2}, 5), {0, 3, 4, 1, 2, 5}, "0:Head(1:a) 5:c(3:e) 6:f"},
        {"move pages apart backwards", moves({2, 4}, 1), {0, 2, 4, 1, 3, 5}, "0:Head(1:a) 2:c(3:e) 6:f"},
        {"move onto its own place", moves({3}, 3), AllPages, WholeOutline},
    };
    for (const EditCase &c : cases) {
        reset();
        TTocXml toc(tocFile, true);
        c.edit(book, &toc);
        EXPECT_EQ(order(), c.pages) << c.name;
        EXPECT_EQ(TocOutline(tocFile), c.outline) << c.name;
        // The HTML and links of each page follow it; those of a deleted page go.
        std::vector<int> exported = c.pages;
        exported.resize(6, -1);
        EXPECT_EQ(exportOrder(), exported) << c.name;

        // Without a table of contents only the book changes, the same way.
        reset();
        c.edit(book, nullptr);
        EXPECT_EQ(order(), c.pages) << c.name << " without table of contents";
        EXPECT_EQ(readFileBytes(tocFile), QByteArray(Contents)) << c.name;
    }
}

// Each page links to every page of the book (its link rectangles to "#page=N", its text, picture
// and area elements to a page) and to a web address, and each page has a bookmark: after a delete
// or move every link and bookmark still leads to the page it led to, those to a deleted page are
// gone, and nothing else changed.
TEST_F(BookPages, LinksAndBookmarksFollowTheirPages)
{
    // The bookmarks as the published book holds them (mag.xml counts their pages from 0), each as
    // its title and the tag of the page it opens.
    const auto publishedBookmarks = [this] {
        const QString mag = dir.filePath(QStringLiteral("mag.xml"));
        book.SaveToFileForPublish(mag);
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(mag.toUtf8().constData()));
        QStringList marks;
        for (pugi::xml_node mark : doc.child("book").child("bookmarks").children("bookmark")) {
            const int page = mark.attribute("page").as_int(-1);
            marks << QString::fromUtf8(mark.attribute("title").value()) + QStringLiteral(" -> ") +
                         (page >= 0 && page < book.PageCount() ? book.Page(page)->searchtxt
                                                               : QStringLiteral("nowhere %1").arg(page));
        }
        return marks;
    };
    // The links of a page as the tags of the pages they lead to, in order; "web" for a web address.
    const auto linkTags = [this](const TMPage &page) {
        const auto tag = [this](int number) {
            return number >= 1 && number <= book.PageCount() ? book.Page(number - 1)->searchtxt
                                                             : QStringLiteral("nowhere %1").arg(number);
        };
        QStringList tags;
        for (int i = 0; i < page.links.Count(); ++i)
            for (int u = 0; u < page.links[i]->urls.Count(); ++u) {
                const QString src = page.links[i]->urls[u]->src;
                tags << (src.startsWith(QLatin1String("#page=")) ? tag(src.mid(6).toInt()) : src);
            }
        for (int i = 0; i < page.elem.Count(); ++i) {
            const TBasicVisualPageElement *element = page.elem[i];
            if (const auto *text = dynamic_cast<const TMTxt *>(element); text && text->linktype == "page")
                tags << QStringLiteral("text ") + tag(text->page);
            else if (const auto *image = dynamic_cast<const TMImg *>(element); image && image->linktype == "page")
                tags << QStringLiteral("image ") + tag(image->page);
            else if (const auto *area = dynamic_cast<const TMArea *>(element); area && area->linktype == "page")
                tags << QStringLiteral("area ") + tag(area->page);
        }
        return tags;
    };
    const auto addLinks = [this] {
        for (int i = 0; i < 6; ++i) {
            TMPage *page = book.Page(i);
            for (int n = 1; n <= 6; ++n)
                page->links.Add()->urls.Add()->src = QStringLiteral("#page=%1").arg(n);
            // One rectangle with two targets keeps the one that stays; a web address stays as it is.
            TMLink *both = page->links.Add();
            both->urls.Add()->src = QStringLiteral("#page=%1").arg(i + 1);
            both->urls.Add()->src = QStringLiteral("https://example.com/%1").arg(i);
            auto text = std::make_unique<TMTxt>(nullptr);
            text->linktype = QStringLiteral("page");
            text->page = 6 - i;
            page->elem.Add(std::move(text));
            auto image = std::make_unique<TMImg>(nullptr);
            image->linktype = QStringLiteral("page");
            image->page = 3;
            page->elem.Add(std::move(image));
            auto area = std::make_unique<TMArea>(nullptr);
            area->linktype = QStringLiteral("page");
            area->page = i + 1;
            page->elem.Add(std::move(area));
            // Not a link to a page: its page number means nothing.
            auto web = std::make_unique<TMTxt>(nullptr);
            web->linktype = QStringLiteral("url");
            web->page = 2;
            page->elem.Add(std::move(web));
            TMBookmark *mark = book.bookmarks.Add();
            mark->title = QStringLiteral("to P%1").arg(5 - i);
            mark->page = 5 - i;
        }
        // A bookmark past the last page leads nowhere before and after.
        TMBookmark *beyond = book.bookmarks.Add();
        beyond->title = QStringLiteral("beyond");
        beyond->page = 6;
    };
    const std::pair<const char *, std::function<void(TMBook &, TTocXml *)>> edits[] = {
        {"delete the first page", deletes({0})},          {"delete pages apart", deletes({4, 1})},
        {"delete the last page", deletes({5})},           {"move the first page to the end", moves({0}, 6)},
        {"move pages apart backwards", moves({2, 4}, 1)}, {"move a pair forwards", moves({1, 2}, 5)},
    };
    for (const auto &[name, edit] : edits) {
        reset();
        addLinks();
        std::map<const TMPage *, QStringList> before;
        for (int i = 0; i < 6; ++i)
            before[book.Page(i)] = linkTags(*book.Page(i));
        const QStringList tagsBefore = [this] {
            QStringList tags;
            for (int i = 0; i < book.PageCount(); ++i)
                tags << book.Page(i)->searchtxt;
            return tags;
        }();
        const QStringList marksBefore = publishedBookmarks();
        StartAppLog(dir.filePath(QStringLiteral("Log")));
        TTocXml toc(tocFile, true);
        edit(book, &toc);
        EndAppLog();
        QStringList gone = tagsBefore;
        for (int i = 0; i < book.PageCount(); ++i)
            gone.removeOne(book.Page(i)->searchtxt);
        int dropped = 0;
        for (int i = 0; i < book.PageCount(); ++i) {
            QStringList expected = before.at(book.Page(i));
            for (const QString &tag : std::as_const(gone))
                for (const QString &kind :
                     {QString(), QStringLiteral("text "), QStringLiteral("image "), QStringLiteral("area ")})
                    dropped += int(expected.removeAll(kind + tag));
            EXPECT_EQ(linkTags(*book.Page(i)), expected) << name << ", page " << i + 1;
        }
        QStringList marks = marksBefore;
        for (const QString &tag : std::as_const(gone))
            dropped += int(marks.removeAll(QStringLiteral("to %1 -> %1").arg(tag)));
        EXPECT_EQ(publishedBookmarks(), marks) << name;
        const QString log = QString::fromUtf8(readFileBytes(dir.filePath(QStringLiteral("Log/log1.txt"))));
        EXPECT_EQ(log.count(QStringLiteral("that page was deleted")), dropped) << name << log.toStdString();
        QDir(dir.filePath(QStringLiteral("Log"))).removeRecursively();
    }
}

// The outline the import leaves at the end of each page's HTML, leading to the pages' search pages,
// shaped like the table of contents.
const QByteArray HtmlOutline = "<a name=\"outline\"></a><h1>Document Outline</h1>\n<ul>\n"
                               "<li>Head\n<ul>\n<li><a href=\"page_1.html\">a</a></li>\n</ul>\n</li>\n"
                               "<li><a href=\"page_3.html\">c</a>\n<ul>\n<li><a href=\"page_5.html\">e</a></li>\n"
                               "</ul>\n</li>\n<li><a href=\"page_6.html\">f</a></li>\n</ul>\n";

// The outline at the end of the HTML of page n in the form of TocOutline, 0 for an entry without a page.
QString htmlOutline(const QString &file)
{
    QString html = QString::fromUtf8(readFileBytes(file));
    const QString head = QStringLiteral("<h1>Document Outline</h1>\n<ul>\n");
    const qsizetype start = html.indexOf(head);
    if (start < 0)
        return {};
    html = html.mid(start + head.size());
    html.truncate(html.indexOf(QLatin1String("</ul>\n<hr/>")));
    return html
        .replace(QRegularExpression(QStringLiteral("<li><a href=\"page_(\\d+)\\.html\">([^<]*)</a>")),
                 QStringLiteral("\\1:\\2"))
        .replace(QRegularExpression(QStringLiteral("<li>([^<\n]*)")), QStringLiteral("0:\\1"))
        .replace(QLatin1String("\n<ul>\n"), QLatin1String("("))
        .replace(QLatin1String("</li>\n</ul>\n"), QLatin1String(")"))
        .replace(QLatin1String("</li>\n"), QLatin1String(" "))
        .trimmed();
}

TEST_F(BookPages, TheOutlineOfThePagesHtmlFollowsItsPages)
{
    const struct
    {
        const char *name;
        std::function<void(TMBook &, TTocXml *)> edit;
        const char *outline;
    } cases[] = {
        // The heading goes with its only entry.
        {"delete the first page", deletes({0}), "2:c(4:e) 5:f"},
        {"delete a page whose entry holds another", deletes({2}), "0:Head(1:a) 4:e 5:f"},
        {"move the first page to the end", moves({0}, 6), "0:Head(6:a) 2:c(4:e) 5:f"},
        {"move pages apart backwards", moves({2, 4}, 1), "0:Head(1:a) 2:c(3:e) 6:f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (int page = 1; page <= 6; ++page)
            writeFileBytes(exportFile(page, QStringLiteral("s.html")),
                           "P" + QByteArray::number(page - 1) + "<br/>\n<hr/>\n" + HtmlOutline + "<hr/>\n</body>\n");
        ASSERT_EQ(htmlOutline(exportFile(1, QStringLiteral("s.html"))), QString::fromLatin1(WholeOutline));
        c.edit(book, nullptr);
        for (int page = 1; page <= book.PageCount(); ++page) {
            const QString file = exportFile(page, QStringLiteral("s.html"));
            EXPECT_TRUE(readFileBytes(file).startsWith(book.Page(page - 1)->searchtxt.toLatin1() + "<br/>")) << page;
            EXPECT_EQ(htmlOutline(file), QString::fromLatin1(c.outline)) << page;
        }
    }
}

TEST_F(BookPages, WhatCannotChangeLeavesBookAndTableOfContentsAsTheyWere)
{
    struct Case
    {
        const char *name;
        std::function<void(TMBook &, TTocXml *)> edit;
        const char *tocText; // nullptr: no file
    };
    const char *const badPage = "<toc><item page=\"x\" value=\"a\"/></toc>";
    const Case cases[] = {
        {"delete a page past the end", deletes({2, 6}), Contents},
        {"delete a negative index", deletes({-1}), Contents},
        {"move a page past the end", moves({6}, 0), Contents},
        {"move to a place past the end", moves({1}, 7), Contents},
        {"delete with an entry that names no page", deletes({1}), badPage},
        {"move with an entry that names no page", moves({1}, 4), badPage},
        {"delete with a damaged file", deletes({1}), "<toc><item"},
        {"move with a damaged file", moves({0, 1}, 6), "<toc><item"},
        {"delete without the file", deletes({1}), nullptr},
        {"move without the file", moves({1}, 0), nullptr},
    };
    for (const Case &c : cases) {
        TTocXml toc(tocFile, true);
        if (c.tocText)
            writeFileBytes(tocFile, c.tocText);
        else
            QFile::remove(tocFile);
        const std::vector<const TMPage *> before = pageObjects();
        EXPECT_THROW(c.edit(book, &toc), TovexError) << c.name;
        EXPECT_EQ(pageObjects(), before) << c.name;
        EXPECT_EQ(order(), AllPages) << c.name;
        EXPECT_EQ(exportOrder(), AllPages) << c.name;
        if (c.tocText)
            EXPECT_EQ(readFileBytes(tocFile), QByteArray(c.tocText)) << c.name;
        else
            EXPECT_FALSE(QFile::exists(tocFile)) << c.name;
    }
}

TEST_F(BookPages, ATableOfContentsThatCannotBeWrittenLeavesBothAsTheyWere)
{
    if (!permissionsApply())
        GTEST_SKIP() << "file permissions do not apply to this process";
    TTocXml toc(tocFile, true);
    // The file is replaced through a temporary file beside it, which a read-only folder refuses.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const std::vector<const TMPage *> before = pageObjects();
    const std::pair<const char *, std::function<void(TMBook &, TTocXml *)>> edits[] = {{"delete", deletes({2})},
                                                                                       {"move", moves({0}, 6)}};
    for (const auto &[name, edit] : edits) {
        try {
            edit(book, &toc);
            ADD_FAILURE() << name << ": the edit must fail";
        } catch (const TovexError &error) {
            EXPECT_TRUE(error.message().contains(tocFile)) << error.message().toStdString();
        }
        EXPECT_EQ(pageObjects(), before) << name;
        EXPECT_EQ(readFileBytes(tocFile), QByteArray(Contents)) << name;
    }
}

TEST_F(BookPages, ABookWithoutChaptersHasNoPageToDeleteOrMove)
{
    TMBook empty;
    TTocXml toc(tocFile, true);
    EXPECT_THROW(DeleteBookPages(empty, &toc, {0}), TovexError);
    EXPECT_THROW(MoveBookPages(empty, &toc, {0}, 0), TovexError);
    EXPECT_EQ(empty.Chapters.Count(), 0);
    EXPECT_EQ(readFileBytes(tocFile), QByteArray(Contents));
    // Nothing to do is no failure.
    EXPECT_NO_THROW(DeleteBookPages(empty, &toc, {}));
    EXPECT_NO_THROW(MoveBookPages(empty, &toc, {}, 0));
}

} // namespace
