#include "engine/publish/offline_bundle.h"

#include "test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(OfflineBundle, CarriesTheDescriptionFilesAndNothingElse)
{
    QTemporaryDir dir;
    const QString files = dir.path() + QStringLiteral("/files/");
    const QStringList carried{QStringLiteral("res/languages/en/viewer.json"), QStringLiteral("res/languages/zh-CN/viewer.json"),
                              QStringLiteral("res/mobile/properties.json"),   QStringLiteral("res/other/search.txt"),
                              QStringLiteral("res/other/style.swf"),          QStringLiteral("res/other/toc.xml"),
                              QStringLiteral("res/other/toolbardata.xml")};
    const QStringList left{QStringLiteral("res/pages/page1.swf"), QStringLiteral("res/pages/page1.jpg"),
                           QStringLiteral("res/other/style.swf.bak"), QStringLiteral("res/languages/viewer.json"),
                           QStringLiteral("res/mobile/pages/1.jpg"), QStringLiteral("index.html")};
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
        const QByteArray entry = '"' + name.toUtf8() + "\":\"" + (name.toUtf8() + QByteArray("\x00\xff", 2)).toBase64() + '"';
        EXPECT_TRUE(script.contains(entry)) << name.toStdString();
    }
    for (const QString &name : left)
        EXPECT_FALSE(script.contains('"' + name.toUtf8() + '"')) << name.toStdString();
    // The script is plain ASCII, like every script the viewer ships.
    EXPECT_FALSE(QString::fromLatin1(script).contains(QRegularExpression(QStringLiteral("[^\\x01-\\x7f]"))));
}
