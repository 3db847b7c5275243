#include "common/error.h"
#include "common/xml_file.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(XmlFileTest, AFileLargerThanTheLimitIsRefusedUnread)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<book>");
    // A sparse file: the size is there, the disk blocks are not.
    ASSERT_TRUE(file.resize(MaxXmlFileBytes + 1));
    file.close();
    pugi::xml_document doc;
    try {
        LoadXmlDocument(doc, path);
        FAIL() << "a file beyond the limit must be refused";
    } catch (const TovexError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("too large"))) << e.message().toStdString();
    }
}

// The elements are counted before the text is parsed: end tags, comments and processing
// instructions are no elements, and a file is counted across the pieces it is read in (the first
// piece of the file below ends with the '<' of an element).
TEST(XmlFileTest, MoreElementsThanTheLimitAreRefusedBeforeTheyAreParsed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xml"));
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    };
    const QByteArray elements = "<r>" + QByteArray("<a></a>").repeated(MaxXmlElements - 1);
    const QByteArray atTheLimit = elements + "<!-- a --><?pi a?></r>";
    ASSERT_EQ(atTheLimit.at((1 << 20) - 1), '<');
    ASSERT_EQ(atTheLimit.at(1 << 20), 'a');
    write(atTheLimit);
    {
        pugi::xml_document doc;
        LoadXmlDocument(doc, path);
        EXPECT_STREQ(doc.document_element().last_child().name(), "a");
    }

    const QByteArray overTheLimit = elements + "<a/></r>";
    write(overTheLimit);
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "text");
        pugi::xml_document doc;
        try {
            if (fromFile)
                LoadXmlDocument(doc, path);
            else
                LoadXmlText(doc, overTheLimit, QStringLiteral("The text"));
            ADD_FAILURE() << "more elements than the limit must be refused";
        } catch (const TovexError &e) {
            const QString what = fromFile ? path : QStringLiteral("The text");
            EXPECT_TRUE(
                e.message().startsWith(what + QStringLiteral(" holds more than %1 elements").arg(MaxXmlElements)))
                << e.message().toStdString();
        }
        EXPECT_FALSE(doc.document_element());
    }
}

TEST(XmlFileTest, TextXmlCannotHoldIsLeftOutSoStrictReadersTakeTheFile)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xml"));
    const std::string hostile = "Ti\x01tle\x1b with\ttab\x7f and \xc3\xa9";
    // Long enough that references fall across the writer's chunks at every offset.
    std::string longText;
    std::string longKept;
    for (int i = 0; i < 20000; ++i) {
        longText += std::string("a&b\x02") + char('0' + i % 7);
        longKept += std::string("a&b") + char('0' + i % 7);
    }
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    pugi::xml_node book = doc.append_child("book");
    book.append_attribute("title") = hostile.c_str();
    book.append_child("text").text() = hostile.c_str();
    book.append_child("long").text() = longText.c_str();
    SaveXmlDocument(doc, path);

    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), path});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    pugi::xml_document read;
    LoadXmlDocument(read, path);
    const std::string kept = "Title with\ttab\x7f and \xc3\xa9";
    EXPECT_EQ(std::string(read.child("book").attribute("title").value()), kept);
    EXPECT_EQ(std::string(read.child("book").child_value("text")), kept);
    EXPECT_EQ(std::string(read.child("book").child_value("long")), longKept);
    EXPECT_FALSE(XmlNodeText(book).contains(QChar(1)));
}

} // namespace
