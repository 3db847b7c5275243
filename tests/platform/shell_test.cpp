/*
 * Checks the shell helpers that hand addresses and files to outside programs. BrowserArgument and
 * BrowserPathFromExec are tested on plain strings, and MailAddressToOpen on a table of mailto
 * addresses and the parameters it must drop. OpenWithDesktop and OpenInExplorer are tested through
 * a FakeDesktopOpener, which records each argument it gets and the descriptors it inherited, while
 * HeldDescriptors keeps a socket pair and a file open.
 */
#include "platform/shell.h"

#include "fake_desktop_opener.h"
#include "held_descriptors.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Shell, BrowserArgumentsCannotPoseAsOptions)
{
    // Web addresses pass through untouched, blanks and quotes included.
    EXPECT_EQ(BrowserArgument(QStringLiteral("http://h/a b?x=\"1\"&y")), QStringLiteral("http://h/a b?x=\"1\"&y"));
    EXPECT_EQ(BrowserArgument(QStringLiteral("https://h/")), QStringLiteral("https://h/"));
    // A local path becomes a file URL, with its blank percent-encoded.
    EXPECT_EQ(BrowserArgument(QStringLiteral("/tmp/my book/index.html")),
              QStringLiteral("file:///tmp/my%20book/index.html"));
    // Anything that is neither a web address nor an absolute path, such as an option-like string
    // or a drive-letter path, becomes a file URL, so the browser never gets an argument that
    // starts with a dash.
    EXPECT_TRUE(BrowserArgument(QStringLiteral("--remote-debugging-port=1")).startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(BrowserArgument(QStringLiteral("C:\\a.html")).startsWith(QStringLiteral("file:///")));

    // A quoted program path keeps its blank and loses the field code after it. An unquoted one
    // ends at the first blank, and an empty Exec line gives an empty path.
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
    // Attach parameters are dropped whatever their case or percent-encoding. The fragment and
    // unknown parameters are dropped too, the scheme is lowercased, and addresses that are not
    // mailto come back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(MailAddressToOpen(QUrl(QString::fromLatin1(c.address))).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.opened))
            << c.address;
}

// Addresses and files opened with the desktop reach its opener as its one argument, and the opener
// holds standard input, output and error and nothing else of this program: here a socket pair and a
// file held without close-on-exec.
TEST(Shell, TheDesktopOpenerGetsTheAddressAndOnlyTheStandardChannels)
{
    HeldDescriptors held;
    ASSERT_TRUE(held.valid());
    QTemporaryDir folder;
    const QString book = folder.filePath(QStringLiteral("my book"));
    ASSERT_TRUE(QDir().mkpath(book));
    FakeDesktopOpener opener;
    ASSERT_TRUE(opener.valid());

    // The blank in the address must reach the opener encoded as %20.
    ASSERT_TRUE(OpenWithDesktop(QUrl(QStringLiteral("https://example.com/a b?x=1"))));
    // Each open is awaited by its running count before the next is made, so the recorded list
    // follows the order of the calls.
    ASSERT_TRUE(opener.waitForOpened(1));
    // %25 must stay encoded and not be decoded into a bare percent sign.
    ASSERT_TRUE(OpenWithDesktop(QUrl(QStringLiteral("mailto:100%25sure@example.org"))));
    ASSERT_TRUE(opener.waitForOpened(2));
    // A folder with a blank in its name reaches the opener as its encoded file URL.
    OpenInExplorer(book, false);
    ASSERT_TRUE(opener.waitForOpened(3));
    EXPECT_EQ(opener.opened(), QStringList({QStringLiteral("https://example.com/a%20b?x=1"),
                                            QStringLiteral("mailto:100%25sure@example.org"),
                                            QUrl::fromLocalFile(book).toString(QUrl::FullyEncoded)}));

    const QStringList inherited = opener.inheritedDescriptors();
    for (const QString &descriptor : inherited)
        EXPECT_FALSE(held.targets().contains(descriptor.section(QLatin1Char(' '), 1))) << descriptor.toStdString();
    // Only descriptors 0, 1 and 2 may be inherited.
    EXPECT_EQ(opener.inheritedNumbers(), QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}))
        << inherited.join(QLatin1Char('\n')).toStdString();
}

} // namespace
