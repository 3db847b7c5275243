/*
 * Tests the table-of-contents file functions and the TTocXml keeper against real files in a
 * temporary folder. Each test writes fixture XML, runs one operation, then compares the whole
 * outline as one line of text through TocOutline. A refused operation is checked by comparing the
 * file's bytes before and after. The limits MaxCaptionLength, MaxTocEntries and MaxXmlDepth are
 * exercised at and just past their edges. Page renumbering after a move is checked against what
 * TMPages::MovePages does to a page list.
 */
#include "storage/toc_file.h"

#include "common/error.h"
#include "common/xml_file.h"
#include "model/book.h"
#include "model/text_limits.h"

#include "test_support.h"
#include "toc_outline.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// SetUp only forms the path of toc.xml and does not create the file, so tests that begin from a
// missing table rely on it being absent.
class TocFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("toc.xml"));
    }

    // Overwrites any file of that name. It is used both for source outlines and for replacing the
    // book's own toc.xml between steps.
    QString write(const QString &name, const char *xml)
    {
        const QString path = dir.filePath(name);
        writeFileBytes(path, QByteArray(xml));
        return path;
    }

    static std::string outline(const QString &file) { return TocOutline(file); }

    QTemporaryDir dir;
    QString book;
};

TEST_F(TocFile, AddTocItemCreatesFileThenAppendsAtTopLevel)
{
    // On a missing file the first AddTocItem creates the table with this single top-level entry.
    AddTocItem(book, QStringLiteral("Cover"), 1);
    EXPECT_EQ(outline(book), "1:Cover");
    // The new entry goes after the top-level A, not inside it, even though A has a sub-entry.
    write(QStringLiteral("toc.xml"), "<toc><item page=\"1\" value=\"A\"><item page=\"2\" value=\"B\"/></item></toc>");
    AddTocItem(book, QStringLiteral("Ünïcode & more"), 3);
    // The "&" and the accented letters come back as typed, so the value is escaped on write and
    // read back whole.
    EXPECT_EQ(outline(book), "1:A(2:B) 3:Ünïcode & more");
    EXPECT_TRUE(readFileBytes(book).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

TEST_F(TocFile, MergeAppendsOrCopies)
{
    const QString source = write(QStringLiteral("src.xml"), "<toc><item page=\"4\" value=\"S\"/></toc>");
    // The first merge into a missing table copies the source; the second appends its entries
    // again, and duplicates are kept.
    MergeTocFile(book, source);
    EXPECT_EQ(outline(book), "4:S");
    MergeTocFile(book, source);
    EXPECT_EQ(outline(book), "4:S 4:S");
}

// What the project opens again: contents that would take the table past its most entries are
// refused whole, and the table is as it was; up to the most they merge.
// What the import adds (a file's name, a document's outline) takes no more than an entry holds.
TEST_F(TocFile, EntriesAddedOrMergedKeepToTheLongestTitleAnEntryHolds)
{
    // The title is seven characters over the limit, and both the added entry and the merged one
    // must lose exactly those seven.
    const QString title(MaxCaptionLength + 7, QLatin1Char('t'));
    AddTocItem(book, title, 1);
    const QString source = dir.filePath(QStringLiteral("outline.xml"));
    writeFileBytes(source, "<toc><item page=\"2\" value=\"" + title.toUtf8() + "\"/></toc>");
    MergeTocFile(book, source);
    const std::string kept = title.left(MaxCaptionLength).toStdString();
    EXPECT_EQ(outline(book), "1:" + kept + " 2:" + kept);
}

TEST_F(TocFile, MergeBeyondTheMostEntriesATableHoldsWritesNothing)
{
    // Builds a flat table of the given number of identical top-level entries.
    const auto flat = [](qsizetype entries) {
        std::string xml = "<toc>";
        for (qsizetype i = 0; i < entries; ++i)
            xml += "<item page=\"1\" value=\"x\"/>";
        return xml + "</toc>";
    };
    const QString two = write(QStringLiteral("two.xml"), flat(2).c_str());
    // The table holds one fewer entry than the most, and the two merged entries would put it one
    // over. The merge is refused whole rather than filled up to the limit, and the error text says
    // what was left out.
    write(QStringLiteral("toc.xml"), flat(MaxTocEntries - 1).c_str());
    const QByteArray before = readFileBytes(book);
    try {
        MergeTocFile(book, two);
        ADD_FAILURE() << "the contents must be refused";
    } catch (const TovexError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("left out"))) << e.message().toStdString();
    }
    // The bytes are compared, not the outline, so even a rewrite with the same entries would fail
    // here.
    EXPECT_EQ(readFileBytes(book), before);

    // Into a missing table the same rule holds for the contents alone.
    const QString tooMany = write(QStringLiteral("many.xml"), flat(MaxTocEntries + 1).c_str());
    // With no table, the source alone is one over the most: the merge throws and creates no file.
    QFile::remove(book);
    EXPECT_THROW(MergeTocFile(book, tooMany), TovexError);
    EXPECT_FALSE(QFile::exists(book));

    // Two fewer than the most plus two entries is exactly the most, so this merge is accepted and
    // the table still checks.
    write(QStringLiteral("toc.xml"), flat(MaxTocEntries - 2).c_str());
    MergeTocFile(book, two);
    EXPECT_NO_THROW(CheckTocFile(book));
}

// One entry at a time, as each imported picture adds its own: up to the most, and then nothing.
TEST_F(TocFile, AddBeyondTheMostEntriesATableHoldsWritesNothing)
{
    // The loop starts at 1, which gives MaxTocEntries - 1 entries. "Last" then makes exactly the
    // most and is accepted, while "One more" is refused with a TocFull naming the refused title.
    std::string xml = "<toc>";
    for (qsizetype i = 1; i < MaxTocEntries; ++i)
        xml += "<item page=\"1\" value=\"x\"/>";
    write(QStringLiteral("toc.xml"), (xml + "</toc>").c_str());
    AddTocItem(book, QStringLiteral("Last"), 2);
    EXPECT_NO_THROW(CheckTocFile(book));
    const QByteArray full = readFileBytes(book);
    try {
        AddTocItem(book, QStringLiteral("One more"), 3);
        ADD_FAILURE() << "the entry must be refused";
    } catch (const TocFull &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("One more"))) << e.message().toStdString();
    }
    EXPECT_EQ(readFileBytes(book), full);
}

TEST_F(TocFile, KeeperStartsEmptyOrKeepsAnOpenedProjectsEntries)
{
    write(QStringLiteral("toc.xml"), "<toc><item page=\"1\" value=\"Saved\"/></toc>");
    // Passing true keeps the saved entries. The one-argument constructor empties the table and
    // records the path in FileName.
    const TTocXml kept(book, true);
    EXPECT_EQ(outline(book), "1:Saved");
    const TTocXml fresh(book);
    EXPECT_EQ(outline(book), "");
    EXPECT_EQ(fresh.FileName, book);
}

TEST_F(TocFile, ImportKeepsImportedPagesAndTheirHeadings)
{
    // imported lists the source's page numbers as strings, and offset shifts where they land in
    // the book.
    struct Case
    {
        const char *outline;
        QStringList imported;
        int offset;
        const char *expected;
    };
    // In the first case, imported pages are numbered offset plus their 1-based place in the list:
    // page 2 becomes 10+1=11 and page 3 becomes 12, while a and d are dropped. In the second case,
    // head's own page is not imported, but it stays for its imported sub-entry and comes out as 0.
    // In the third case, nothing on page 1 exists, and the comment node is skipped, so the result
    // is empty.
    const Case cases[] = {
        {"<toc><item page=\"1\" value=\"a\"/><item page=\"2\" value=\"b\"><item page=\"3\" value=\"c\"/></item>"
         "<item page=\"4\" value=\"d\"/></toc>",
         {QStringLiteral("2"), QStringLiteral("3")},
         10,
         "11:b(12:c)"},
        {"<toc><item page=\"1\" value=\"head\"><item page=\"5\" value=\"sub\"/></item></toc>",
         {QStringLiteral("5")},
         0,
         "0:head(1:sub)"},
        {"<toc><!-- outline --><item page=\"7\" value=\"gone\"><item page=\"8\" value=\"too\"/></item></toc>",
         {QStringLiteral("1")},
         0,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outline);
        // A fresh keeper empties the book for each case, so results do not carry over from one
        // case to the next.
        TTocXml keeper(book);
        const QString source = write(QStringLiteral("outline.xml"), c.outline);
        keeper.ImportToc(source, c.imported, c.offset);
        EXPECT_EQ(outline(book), c.expected);
    }
}

TEST_F(TocFile, ImportOfMissingOutlineDoesNothing)
{
    TTocXml keeper(book);
    // A missing source neither throws nor adds anything to the emptied table.
    keeper.ImportToc(dir.filePath(QStringLiteral("none.xml")), {QStringLiteral("1")}, 0);
    EXPECT_EQ(outline(book), "");
}

TEST_F(TocFile, AnOutlineNestedDeeperThanAnyRealOneIsRefusedAndTheContentsStay)
{
    const auto nested = [](int depth) {
        std::string xml = "<toc>";
        for (int i = 0; i < depth; ++i)
            xml += "<item page=\"2\" value=\"x\">";
        for (int i = 0; i < depth; ++i)
            xml += "</item>";
        return xml + "</toc>";
    };
    // The snapshot is taken after the keeper has emptied the file, so "before" is the empty table.
    TTocXml keeper(book);
    const QByteArray before = readFileBytes(book);
    // A hundred thousand levels far exceeds MaxXmlDepth; the import is refused with "deeper than",
    // and the book is left untouched.
    const QString deep = write(QStringLiteral("deep.xml"), nested(100000).c_str());
    try {
        keeper.ImportToc(deep, {QStringLiteral("2")}, 4);
        ADD_FAILURE() << "the outline must be refused";
    } catch (const TovexError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("deeper than"))) << e.message().toStdString();
    }
    EXPECT_EQ(readFileBytes(book), before);

    // As deep as a file may nest: the outline's entries, the root included, are read whole.
    const QString deepest = write(QStringLiteral("deepest.xml"), nested(MaxXmlDepth - 1).c_str());
    // With offset 4, the single imported page 2 is numbered 4+1=5, and the test checks that number
    // on the outermost entry.
    keeper.ImportToc(deepest, {QStringLiteral("2")}, 4);
    pugi::xml_document doc;
    LoadXmlDocument(doc, book);
    EXPECT_EQ(doc.document_element().first_child().attribute("page").as_int(), 5);
}

TEST_F(TocFile, DeletePageDropsItsEntriesAndRenumbersLaterOnes)
{
    write(QStringLiteral("toc.xml"),
          "<toc><item page=\"3\" value=\"c\"/><item page=\"4\" value=\"d\"><item page=\"2\" value=\"x\"/></item>"
          "<item page=\"5\" value=\"e\"/><item page=\"9\" value=\"i\"/></toc>");
    TTocXml keeper(book, true);
    // The entry on page 4 goes together with its sub-entry, even though that sub-entry is on page
    // 2. Later pages shift down by one (5→4, 9→8), while page 3 stays.
    keeper.DeletePage(4);
    EXPECT_EQ(outline(book), "3:c 4:e 8:i");
}

TEST_F(TocFile, DeletingSeveralPagesAtOnceIsDeletingThemOneByOneFromTheLast)
{
    const char *xml = "<toc><item page=\"1\" value=\"a\"/><item page=\"3\" value=\"c\"><item page=\"6\" value=\"f\"/>"
                      "</item><item page=\"4\" value=\"d\"/><item page=\"0\" value=\"head\"><item page=\"7\" "
                      "value=\"g\"/></item></toc>";
    // These cases cover unordered lists, a repeated page ({5,5} deletes once), pages that have no
    // entry, and the empty list.
    const QList<int> cases[] = {{2, 4}, {4, 2}, {1, 3, 7}, {5, 5}, {7}, {}};
    for (const QList<int> &pages : cases) {
        const QString oneByOne = write(QStringLiteral("single.xml"), xml);
        TTocXml single(oneByOne, true);
        QList<int> descending = pages;
        // Deleting from the highest page first keeps pages still waiting to be deleted from being
        // renumbered. Duplicates are removed so that each page is deleted only once.
        std::sort(descending.begin(), descending.end(), std::greater<int>());
        descending.erase(std::unique(descending.begin(), descending.end()), descending.end());
        for (const int page : descending)
            single.DeletePage(page);
        write(QStringLiteral("toc.xml"), xml);
        TTocXml keeper(book, true);
        keeper.DeletePages(pages);
        EXPECT_EQ(outline(book), outline(oneByOne)) << pages.size();
    }
    // The last case deletes nothing, so after the loop the book holds the untouched outline.
    EXPECT_EQ(outline(book), "1:a 3:c(6:f) 4:d 0:head(7:g)");
}

TEST_F(TocFile, SwapWithItselfDoesNotRewrite)
{
    // The leading spaces would likely not survive a rewrite, so unchanged bytes show that a swap
    // of a page with itself writes nothing. A real swap then turns page 1 into 2.
    write(QStringLiteral("toc.xml"), "<toc>  <item page=\"1\" value=\"a\"/></toc>");
    TTocXml keeper(book, true);
    const QByteArray before = readFileBytes(book);
    keeper.SwapPages(1, 1);
    EXPECT_EQ(readFileBytes(book), before);
    keeper.SwapPages(1, 2);
    EXPECT_EQ(outline(book), "2:a");
}

// Page numbers after a move, against the page list moved the same way.
TEST_F(TocFile, MovesRenumberLikeThePageListMoves)
{
    struct Case
    {
        std::vector<int> selection;
        int insertIndex;
    };
    // Selections are 0-based page indexes over eight pages, and each item's value is its original
    // 1-based page.
    const Case cases[] = {
        {{2}, 5}, {{5}, 2}, {{1, 2}, 6}, {{0, 3, 6}, 4}, {{2, 5}, 3}, {{4, 5}, 0}, {{0}, 8}, {{3}, 3}, {{1, 6}, 7},
    };
    constexpr int pages = 8;
    for (const Case &c : cases) {
        std::string xml = "<toc>";
        for (int p = 1; p <= pages; ++p)
            xml += "<item page=\"" + std::to_string(p) + "\" value=\"" + std::to_string(p) + "\"/>";
        xml += "</toc>";
        write(QStringLiteral("toc.xml"), xml.c_str());
        TTocXml keeper(book, true);
        QStringList indexes;
        for (int i : c.selection)
            indexes << QString::number(i);
        keeper.MovePages(indexes, c.insertIndex);

        // The page order the page list itself gives for the same move.
        TMPages list(nullptr);
        for (int p = 0; p < pages; ++p)
            list.Add()->searchtxt = QString::number(p);
        // A copy, so both MovePages calls are given the same selection.
        QStringList sameIndexes = indexes;
        list.MovePages(sameIndexes, c.insertIndex);
        std::vector<int> order;
        for (int p = 0; p < pages; ++p)
            order.push_back(list[p]->searchtxt.toInt());

        pugi::xml_document doc;
        LoadXmlDocument(doc, book);
        for (pugi::xml_node item : doc.document_element().children("item")) {
            const int oldIndex = item.attribute("value").as_int() - 1;
            // An entry's new page is one more than the position its original index now holds in
            // order.
            const int newIndex = int(std::find(order.begin(), order.end(), oldIndex) - order.begin());
            EXPECT_EQ(item.attribute("page").as_int(), newIndex + 1)
                << "page " << oldIndex + 1 << " insert " << c.insertIndex;
        }
    }
}

TEST_F(TocFile, BadFilesRaiseAndKeepTheirContent)
{
    const char *broken = "<toc><item page=\"x\" value=\"a\"/></toc>";
    write(QStringLiteral("toc.xml"), broken);
    // Opening with a non-numeric page does not throw; the error only comes when DeletePage needs
    // the number, and the bytes stay.
    TTocXml keeper(book, true);
    EXPECT_THROW(keeper.DeletePage(1), TovexError);
    EXPECT_EQ(readFileBytes(book), QByteArray(broken));
    write(QStringLiteral("toc.xml"), "<toc><item");
    // A truncated file makes SwapPages throw, and so does a missing file with DeletePage.
    EXPECT_THROW(keeper.SwapPages(1, 2), TovexError);
    QFile::remove(book);
    EXPECT_THROW(keeper.DeletePage(1), TovexError);
}

} // namespace
