/*
 * Opens addresses, files and folders in desktop programs without letting them inherit this
 * program's descriptors: everything is started through StartDetachedProgram. The program is either
 * xdg-open or the default browser, found by asking xdg-mime for the http handler's desktop entry
 * and reading its Exec line. OpenInExplorer first asks the file manager over D-Bus to show the
 * item and falls back to opening a folder. MailAddressToOpen trims a mailto address to its to, cc,
 * bcc, subject and body fields.
 */
#include "platform/shell.h"

#include "common/log.h"
#include "platform/process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool showItemInFileManager(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No session bus gives false, and the caller falls back to opening the folder.
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, here empty. The call blocks for at
    // most 5000 ms, and only a real reply counts: an error reply or a timeout gives false.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// The desktop entry (file name such as "firefox-esr.desktop") that handles http addresses.
QString defaultBrowserEntry()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return QString();
    QProcess query;
    KeepOnlyStandardChannels(query);
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/http")});
    // A hang, crash or nonzero exit gives an empty entry, which GetDefaultBrowserPath treats as no
    // browser.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// The Exec line of the main group of a desktop entry file.
QString desktopEntryExec(const QString &file)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Each "[" line switches groups, so an Exec= in an action group such as [Desktop Action new]
    // is skipped; "Exec=browser %u" gives "browser %u".
    bool inMainGroup = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return QString();
}

} // namespace

bool OpenWithDesktop(const QUrl &url)
{
    // Not QDesktopServices: the opener it starts inherits every descriptor of this program, the web
    // engine's sockets and shared memory among them, and hands them on to the browser or mail program.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        AppLog().Write(QStringLiteral("Cannot open %1: xdg-open was not found").arg(url.toDisplayString()));
        return false;
    }
    return StartDetachedProgram(opener, {url.toString(QUrl::FullyEncoded)});
}

void OpenInExplorer(const QString &path, bool select)
{
    const QFileInfo info(path);
    if (select && showItemInFileManager(info.absoluteFilePath()))
        return;
    // With select, a file's folder is opened, so /home/u/a.pdf opens /home/u; a folder, or any
    // path without select, is opened itself.
    const QString shown = select && !info.isDir() ? info.absolutePath() : info.absoluteFilePath();
    OpenWithDesktop(QUrl::fromLocalFile(shown));
}

QString BrowserPathFromExec(const QString &exec)
{
    // splitCommand honours quotes, so "\"/opt/My Browser/run\" %u" gives /opt/My Browser/run;
    // field codes after the first word are dropped.
    const QStringList words = QProcess::splitCommand(exec);
    if (words.isEmpty() || words.first().isEmpty())
        return QString();
    return words.first();
}

QString GetDefaultBrowserPath()
{
    const QString entry = defaultBrowserEntry();
    if (entry.isEmpty())
        return QString();
    // A missing entry gives an empty path, which desktopEntryExec cannot open, so the result ends
    // up empty.
    const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    const QString program = BrowserPathFromExec(desktopEntryExec(file));
    if (program.isEmpty())
        return QString();
    return QStandardPaths::findExecutable(program);
}

QString BrowserArgument(const QString &url)
{
    // A scheme of two or more characters (one letter would be a drive) that begins with a letter.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(url).hasMatch())
        return url;
    return QUrl::fromLocalFile(QFileInfo(url).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

bool OpenUrlInBrowser(const QString &url)
{
    const QString argument = BrowserArgument(url);
    const QString browser = GetDefaultBrowserPath();
    // The browser is started directly only when it is an executable file; otherwise xdg-open gets
    // the same argument.
    if (!browser.isEmpty() && QFileInfo(browser).isExecutable())
        return StartDetachedProgram(browser, {argument});
    return OpenWithDesktop(QUrl(argument));
}

QUrl MailAddressToOpen(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return url;
    static const QStringList carried{QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
                                     QStringLiteral("subject"), QStringLiteral("body")};
    QUrlQuery kept;
    // Names are compared after percent-decoding, trimming and lower-casing, so "Subject" and
    // "%73ubject" are kept; each kept pair is copied in its encoded form, and repeated fields all
    // stay.
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (carried.contains(QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower()))
            kept.addQueryItem(name, value);
    }
    QUrl result = url;
    // The fragment goes too, and an address with no kept fields loses its query entirely instead
    // of keeping an empty one.
    result.setFragment(QString());
    if (kept.isEmpty())
        result.setQuery(QString());
    else
        result.setQuery(kept);
    return result;
}
