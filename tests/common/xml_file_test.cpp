#include "common/error.h"
#include "common/xml_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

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

// The writer keeps to the reader's limits, counted the same way: a document the reader takes is
// written, and one it would refuse is not, leaving the file that was there as it was. The
// declaration the writer adds counts too (one node, two '=').
TEST(XmlFileTest, WhatIsWrittenIsReadBackAndWhatWouldNotBeIsNotWritten)
{
    const auto withText = [](const std::string &text) {
        return [text](pugi::xml_document &doc) { doc.append_child("r").text() = text.c_str(); };
    };
    const auto withChildren = [](qint64 count) {
        return [count](pugi::xml_document &doc) {
            pugi::xml_node root = doc.append_child("r");
            for (qint64 i = 0; i < count; ++i)
                root.append_child("a");
        };
    };
    const auto nested = [](int depth) {
        return [depth](pugi::xml_document &doc) {
            pugi::xml_node node = doc.append_child("r");
            for (int i = 1; i < depth; ++i)
                node = node.append_child("n");
        };
    };
    // Each '"' of an attribute is written as "&quot;": six bytes for one character.
    const qint64 quotesPastTheLimit = MaxXmlFileBytes / 6 + 1;
    const struct
    {
        const char *name;
        std::function<void(pugi::xml_document &)> fill;
        const char *refusal; // empty: written and read back
    } cases[] = {
        {"'=' signs at the limit", withText(std::string(MaxXmlAttributes - 2, '=')), ""},
        {"one '=' more", withText(std::string(MaxXmlAttributes - 1, '=')), "attributes and '=' signs"},
        {"elements at the limit", withChildren(MaxXmlNodes - 2), ""},
        {"one element more", withChildren(MaxXmlNodes - 1), "elements, CDATA sections"},
        {"nested as deep as is read", nested(MaxXmlDepth), ""},
        {"nested one level deeper", nested(MaxXmlDepth + 1), "nest deeper than"},
        {"references past the size",
         [&](pugi::xml_document &doc) {
             doc.append_child("r").append_attribute("t") = std::string(quotesPastTheLimit, '"').c_str();
         },
         "MB it would be larger than is read back"},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("written.xml"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, "<old/>");
        {
            pugi::xml_document doc;
            c.fill(doc);
            try {
                SaveXmlDocument(doc, path);
                EXPECT_STREQ(c.refusal, "") << "a file the reader refuses was written";
            } catch (const TovexError &e) {
                EXPECT_STRNE(c.refusal, "") << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(path + QStringLiteral(" is not written")))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(c.refusal))) << e.message().toStdString();
            }
        }
        pugi::xml_document read;
        LoadXmlDocument(read, path);
        EXPECT_STREQ(read.document_element().name(), *c.refusal ? "old" : "r");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("written.xml")});
    }
}

} // namespace
