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

TEST(Shell, AMailAddressKeepsOnlyRecipientsAndWhatAMailCarries)
{
    const struct
    {
        const char *address;
        const char *opened;
    } cases[] = {
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"mailto:a@b.c?subject=Hi%20there&attach=/etc/passwd&body=x", "mailto:a@b.c?subject=Hi%20there&body=x"},
        {"MAILTO:a@b.c?Attachment=~/.ssh/id_rsa&CC=d@e.f&bcc=g@h.i", "mailto:a@b.c?CC=d@e.f&bcc=g@h.i"},
        {"mailto:a@b.c?%61ttach=/etc/passwd", "mailto:a@b.c"},
        {"mailto:a@b.c?to=d@e.f&x=1#part", "mailto:a@b.c?to=d@e.f"},
        {"https://example.com/?attach=x", "https://example.com/?attach=x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MailAddressToOpen(QUrl(QString::fromLatin1(c.address))).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.opened))
            << c.address;
}

} // namespace
