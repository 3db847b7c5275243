#include "storage/page_outline.h"

#include "common/error.h"
#include "common/folders.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <iterator>

namespace {

// The outline pdftohtml writes after a document's pages: a heading, then a list "<ul>\n" of
// entries, each "<li>" + head + "</li>\n" or "<li>" + head + "\n" + the list of its own entries +
// "</li>\n", ended by "</ul>\n". The head is the title, within a link when the entry leads to a page.
const QByteArray OutlineHeading = "<a name=\"outline\"></a><h1>Document Outline</h1>\n";
// Deeper lists are not read: their outline goes as a whole.
constexpr int OutlineDepthLimit = 256;

struct OutlineItem
{
    QByteArray head;
    QByteArray title;
    int page = 0; // 0: the entry leads nowhere
    std::vector<OutlineItem> children;
};

bool bytesAt(const QByteArray &bytes, qsizetype at, QByteArrayView what)
{
    return QByteArrayView(bytes).sliced(std::min(at, bytes.size())).startsWith(what);
}

// Reads the list at `at` into items and moves `at` behind it; false when it is not written as above.
bool readOutlineList(const QByteArray &html, const QRegularExpression &link, qsizetype &at,
                     std::vector<OutlineItem> &items, int depth)
{
    if (depth > OutlineDepthLimit || !bytesAt(html, at, "<ul>\n"))
        return false;
    at += 5;
    while (!bytesAt(html, at, "</ul>\n")) {
        if (!bytesAt(html, at, "<li>"))
            return false;
        at += 4;
        // The first end of an entry after an entry's head is its own, or one of the entries under it.
        const qsizetype end = html.indexOf("</li>\n", at);
        if (end < 0)
            return false;
        const qsizetype list = QByteArrayView(html).sliced(at, end - at).indexOf("\n<ul>\n");
        OutlineItem item;
        item.head = html.mid(at, list >= 0 ? list : end - at);
        const QRegularExpressionMatch match = link.match(QString::fromUtf8(item.head));
        item.title = match.hasMatch() ? match.captured(2).toUtf8() : item.head;
        item.page = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (list >= 0) {
            at += list + 1;
            if (!readOutlineList(html, link, at, item.children, depth + 1) || !bytesAt(html, at, "</li>\n"))
                return false;
        } else {
            at = end;
        }
        at += 6;
        items.push_back(std::move(item));
    }
    at += 6;
    return true;
}

// The entries of items led anew by target, with the entries under them; an entry whose page target
// does not know goes, the entries kept under it taking its place.
std::vector<OutlineItem> keepEntries(std::vector<OutlineItem> items, const std::function<QByteArray(int page)> &target,
                                     std::vector<TOutlineEntry> &leftOut)
{
    std::vector<OutlineItem> kept;
    for (OutlineItem &item : items) {
        const bool headsOthers = !item.children.empty();
        const QByteArray link = item.page > 0 ? target(item.page) : QByteArray();
        if (item.page > 0 && link.isEmpty())
            leftOut.push_back({QString::fromUtf8(item.title), item.page});
        item.children = keepEntries(std::move(item.children), target, leftOut);
        if (item.page > 0 && link.isEmpty()) {
            std::move(item.children.begin(), item.children.end(), std::back_inserter(kept));
            continue;
        }
        // A heading without a page of its own goes with the last of the entries it headed.
        if (item.page == 0 && headsOthers && item.children.empty())
            continue;
        if (item.page > 0)
            item.head = "<a href=\"" + link + "\">" + item.title + "</a>";
        kept.push_back(std::move(item));
    }
    return kept;
}

void writeOutlineList(QByteArray &out, const std::vector<OutlineItem> &items)
{
    out += "<ul>\n";
    for (const OutlineItem &item : items) {
        out += "<li>" + item.head;
        if (!item.children.empty()) {
            out += '\n';
            writeOutlineList(out, item.children);
        }
        out += "</li>\n";
    }
    out += "</ul>\n";
}

} // namespace

QByteArray MapPageOutline(const QByteArray &html, const QRegularExpression &link,
                          const std::function<QByteArray(int page)> &target, std::vector<TOutlineEntry> &leftOut)
{
    const qsizetype start = html.indexOf(OutlineHeading);
    if (start < 0)
        return html;
    // The pages before the outline end with their rule and the body follows the outline's own: without
    // the outline the HTML is what pdftohtml writes for a document that has none.
    qsizetype bodyEnd = html.indexOf("</body>", start);
    if (bodyEnd < 0)
        bodyEnd = html.size();
    std::vector<OutlineItem> items;
    qsizetype at = start + OutlineHeading.size();
    if (!readOutlineList(html, link, at, items, 0) || at > bodyEnd)
        items.clear();
    items = keepEntries(std::move(items), target, leftOut);
    if (items.empty())
        return html.left(start) + html.mid(bodyEnd);
    QByteArray out = html.left(start) + OutlineHeading;
    writeOutlineList(out, items);
    return out + html.mid(at);
}

void MapPageOutlineFile(const QString &fileName, const QRegularExpression &link,
                        const std::function<QByteArray(int page)> &target, std::vector<TOutlineEntry> &leftOut)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray html = file.readAll();
    file.close();
    const QByteArray mapped = MapPageOutline(html, link, target, leftOut);
    if (mapped != html && !WriteWorkFile(fileName, mapped))
        throw TovexError(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(fileName)));
}
