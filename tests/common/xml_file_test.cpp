#include "common/error.h"
#include "common/xml_file.h"

#include <QFile>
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

} // namespace
