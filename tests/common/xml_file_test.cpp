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

// The markup is counted before the text is parsed: pugixml makes a node of every CDATA section,
// and a comment or a processing instruction it drops splits the text around it into two nodes, so
// each counts as an element does; end tags do not count. A file is counted across the pieces it is
// read in (the first piece of the files below ends with the '<' of an element).
TEST(XmlFileTest, MoreMarkupNodesThanTheLimitAreRefusedBeforeTheyAreParsed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xml"));
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    };
    const QByteArray elements = "<r>" + QByteArray("<a></a>").repeated(MaxXmlNodes - 2);
    ASSERT_EQ(elements.at((1 << 20) - 1), '<');
    ASSERT_EQ(elements.at(1 << 20), 'a');
    const QByteArray atTheLimit = elements + "x<![CDATA[y]]></r>";
    write(atTheLimit);
    {
        pugi::xml_document doc;
        LoadXmlDocument(doc, path);
        EXPECT_STREQ(doc.document_element().last_child().value(), "y");
    }

    const struct
    {
        const char *name;
        QByteArray last;
    } overTheLimit[] = {{"an element", "<a/><a/>"},
                        {"CDATA sections", "x<![CDATA[y]]>x<![CDATA[y]]>"},
                        {"comments splitting a text", "x<!-- a -->x<!-- a -->x"},
                        {"processing instructions splitting a text", "x<?pi a?>x<?pi a?>x"}};
    for (const auto &c : overTheLimit) {
        const QByteArray text = elements + c.last + "</r>";
        write(text);
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fromFile ? ", file" : ", text"));
            pugi::xml_document doc;
            try {
                if (fromFile)
                    LoadXmlDocument(doc, path);
                else
                    LoadXmlText(doc, text, QStringLiteral("The text"));
                ADD_FAILURE() << "more markup than the limit must be refused";
            } catch (const TovexError &e) {
                const QString what = fromFile ? path : QStringLiteral("The text");
                EXPECT_TRUE(e.message().startsWith(
                    what + QStringLiteral(" holds more than %1 elements, CDATA sections").arg(MaxXmlNodes)))
                    << e.message().toStdString();
            }
            EXPECT_FALSE(doc.document_element());
        }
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
