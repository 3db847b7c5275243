/*
 * Tests the offline bundle and the page links. OfflineBundleFiles picks from a published files
 * folder the description files the viewer reads, and WriteOfflineBundle writes them into
 * bookdata.js as one assignment of an object that maps each relative path to its base64 content.
 * The tests compare that script with nlohmann's compact, ASCII-escaped dump of the same object.
 * PageLinksJson turns each page's usable links into the text of links.json, keyed by 1-based page
 * number.
 */
#include "engine/publish/offline_bundle.h"
#include "engine/publish/page_links.h"
#include "model/book.h"

#include "test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <map>

#include <gtest/gtest.h>

// Each file holds its own name plus the bytes 00 FF, so a matching base64 entry shows the content
// was read as binary. The pick must equal carried exactly and in this order; left out are page
// files, a backup with an extra suffix, a viewer.json outside any language folder, mobile page
// images and index.html.
TEST(OfflineBundle, CarriesTheDescriptionFilesAndNothingElse)
{
    QTemporaryDir dir;
    const QString files = dir.path() + QStringLiteral("/files/");
    const QStringList carried{QStringLiteral("res/languages/en/viewer.json"),
                              QStringLiteral("res/languages/zh-CN/viewer.json"),
                              QStringLiteral("res/mobile/properties.json"),
                              QStringLiteral("res/other/links.json"),
                              QStringLiteral("res/other/search.txt"),
                              QStringLiteral("res/other/style.swf"),
                              QStringLiteral("res/other/toc.xml"),
                              QStringLiteral("res/other/toolbardata.xml"),
                              QStringLiteral("res/other/words.json")};
    const QStringList left{QStringLiteral("res/pages/page1.swf"),     QStringLiteral("res/pages/page1.jpg"),
                           QStringLiteral("res/other/style.swf.bak"), QStringLiteral("res/languages/viewer.json"),
                           QStringLiteral("res/mobile/pages/1.jpg"),  QStringLiteral("index.html")};
    for (const QString &name : carried + left) {
        QDir().mkpath(QFileInfo(files + name).absolutePath());
        writeFileBytes(files + name, name.toUtf8() + QByteArray("\x00\xff", 2));
    }
    EXPECT_EQ(OfflineBundleFiles(files), carried);

    WriteOfflineBundle(files);
    const QByteArray script = readFileBytes(files + QStringLiteral("bookdata.js"));
    ASSERT_TRUE(script.startsWith("window.TovexBookData = {"));
    EXPECT_TRUE(script.endsWith("};\n"));
    for (const QString &name : carried) {
        // Entries are written compactly as "path":"base64", with no spaces.
        const QByteArray entry =
            '"' + name.toUtf8() + "\":\"" + (name.toUtf8() + QByteArray("\x00\xff", 2)).toBase64() + '"';
        EXPECT_TRUE(script.contains(entry)) << name.toStdString();
    }
    for (const QString &name : left)
        EXPECT_FALSE(script.contains('"' + name.toUtf8() + '"')) << name.toStdString();
    // The script is plain ASCII, like every script the viewer ships.
    EXPECT_FALSE(QString::fromLatin1(script).contains(QRegularExpression(QStringLiteral("[^\\x01-\\x7f]"))));
}

// Written file by file in pieces, the script holds the very bytes of the JSON library's object of
// the files' base64 texts: files longer than a piece, of every length modulo 3, and an empty one.
TEST(OfflineBundle, WrittenInPiecesIsTheBytesOfTheWholeObject)
{
    QTemporaryDir dir;
    const QString files = dir.path() + QStringLiteral("/files/");
    std::map<QString, QByteArray> contents;
    QByteArray large;
    // Bytes follow i * 131 % 251, so the content is not uniform and differs along its length.
    for (int i = 0; i < (5 << 20) / 7; ++i)
        large += char(i * 131 % 251);
    contents[QStringLiteral("res/other/words.json")] = large;
    contents[QStringLiteral("res/other/search.txt")] = large.left(3 << 18);
    contents[QStringLiteral("res/other/links.json")] = large.left((3 << 18) + 1);
    // An empty file must still appear, with an empty base64 text.
    contents[QStringLiteral("res/other/toc.xml")] = QByteArray();
    contents[QString::fromUtf8("res/languages/\xc3\xa9t\xc3\xa9/viewer.json")] = "{}";
    nlohmann::ordered_json whole = nlohmann::ordered_json::object();
    for (const auto &[name, bytes] : contents) {
        QDir().mkpath(QFileInfo(files + name).absolutePath());
        writeFileBytes(files + name, bytes);
    }
    for (const QString &name : OfflineBundleFiles(files))
        whole[name.toStdString()] = contents.at(name).toBase64().toStdString();
    // Every file written must have been picked; contents.at throws if a name that was not written
    // comes back.
    ASSERT_EQ(whole.size(), contents.size());

    WriteOfflineBundle(files);
    EXPECT_EQ(readFileBytes(files + QStringLiteral("bookdata.js")),
              QByteArray::fromStdString("window.TovexBookData = " + whole.dump(-1, ' ', true) + ";\n"));
}

// Pages are keyed from 1; a link of zero width and one whose address is only spaces are dropped;
// page 2, without links, is absent; a quote in an address is escaped. A book without links gives
// an empty pages object.
TEST(PageLinks, KeepsEveryUsableLinkOfEachPageInPageCoordinates)
{
    TMBook book(nullptr);
    TMChapter *chapter = book.Chapters.Add();
    for (int i = 0; i < 3; ++i)
        chapter->Pages.Add();
    const struct
    {
        int page, x, y, width, height;
        const char *src;
    } links[] = {{0, 10, 20, 30, 40, "https://example.com/?a=\"b\""},
                 {0, 0, 0, 0, 10, "http://no-area"},
                 {0, 0, 0, 10, 10, "  "},
                 {2, 5, 6, 7, 8, "#page=1"}};
    for (const auto &l : links) {
        TMLink *link = chapter->Pages[l.page]->links.Add();
        link->x = l.x;
        link->y = l.y;
        link->width = l.width;
        link->height = l.height;
        link->urls.Add()->src = QString::fromUtf8(l.src);
    }
    EXPECT_EQ(
        PageLinksJson(book),
        QByteArray(R"({"pages":{"1":[{"x":10,"y":20,"width":30,"height":40,"src":"https://example.com/?a=\"b\""}],)"
                   R"("3":[{"x":5,"y":6,"width":7,"height":8,"src":"#page=1"}]}})"));

    TMBook empty(nullptr);
    empty.Chapters.Add()->Pages.Add();
    EXPECT_EQ(PageLinksJson(empty), QByteArray(R"({"pages":{}})"));
}

// An address holds in links.json what it holds in the book's XML: the control characters XML
// cannot hold are left out of both, so none reaches the viewer's address check.
TEST(PageLinks, LeavesOutTheCharactersXmlCannotHold)
{
    TMBook book(nullptr);
    TMLink *link = book.Chapters.Add()->Pages.Add()->links.Add();
    link->width = link->height = 10;
    link->urls.Add()->src = QStringLiteral("\x01java\x1fscript:alert(1)") + QChar(0xd800) + QStringLiteral("\x7f\tx\n");
    EXPECT_EQ(QString::fromUtf8(PageLinksJson(book)),
              QStringLiteral(
                  R"({"pages":{"1":[{"x":0,"y":0,"width":10,"height":10,"src":"javascript:alert(1)\u007f\tx"}]}})"));
}
