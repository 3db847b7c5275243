#include "platform/shell.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(Shell, BrowserArgumentsCannotPoseAsOptions)
{
    EXPECT_EQ(BrowserArgument(QStringLiteral("http://h/a b?x=\"1\"&y")), QStringLiteral("http://h/a b?x=\"1\"&y"));
    EXPECT_EQ(BrowserArgument(QStringLiteral("https://h/")), QStringLiteral("https://h/"));
    EXPECT_EQ(BrowserArgument(QStringLiteral("/tmp/my book/index.html")),
              QStringLiteral("file:///tmp/my%20book/index.html"));
    EXPECT_TRUE(BrowserArgument(QStringLiteral("--remote-debugging-port=1")).startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(BrowserArgument(QStringLiteral("C:\\a.html")).startsWith(QStringLiteral("file:///")));

    EXPECT_EQ(BrowserPathFromExec(QStringLiteral("\"/opt/B b/b\" %u")), QStringLiteral("/opt/B b/b"));
    EXPECT_EQ(BrowserPathFromExec(QStringLiteral("firefox-esr %u")), QStringLiteral("firefox-esr"));
    EXPECT_EQ(BrowserPathFromExec(QString()), QString());
}

} // namespace
