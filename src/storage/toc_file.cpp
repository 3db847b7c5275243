#include "storage/toc_file.h"

#include "common/error.h"
#include "common/xml_file.h"
#include "model/page_order.h"
#include "model/text_limits.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <functional>
#include <memory>
#include <vector>

// A table of contents of ours at every limit is read back: each entry with its title at its longest,
// every character of it written as the longest reference ("&quot;"), its page number and its
// indentation as deep as entries may nest, opening and closing.
static_assert(MaxTocEntries * (6 * MaxCaptionLength + 2 * (2 * MaxXmlDepth + 48)) < MaxXmlFileBytes);

namespace {

void newTocDocument(pugi::xml_document &doc)
{
    ResetXmlDocument(doc);
    doc.append_child("toc");
}

pugi::xml_node tocRoot(pugi::xml_document &doc, const QString &file)
{
    pugi::xml_node root = doc.document_element();
    if (!root)
        throw TovexError(QStringLiteral("%1 holds no table of contents").arg(file));
    return root;
}

// The next element after node in document order (an entry before its sub-entries), staying below root.
pugi::xml_node nextElement(pugi::xml_node node, pugi::xml_node root)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return child;
    for (; node && node != root; node = node.parent())
        for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling())
            if (sibling.type() == pugi::node_element)
                return sibling;
    return {};
}

int pageOf(pugi::xml_attribute attr, const QString &file)
{
    const char *text = attr.value();
    const char *end = text + std::strlen(text);
    int page = 0;
    const auto res = std::from_chars(text, end, page);
    if (res.ec != std::errc() || res.ptr != end || text == end)
        throw TovexError(
            QStringLiteral("%1: the page \"%2\" of an entry is not a number").arg(file, QString::fromUtf8(text)));
    return page;
}

// Calls visit(node, page) for every element below the root with a "page" attribute, in document
// order, without recursion (outlines of outside documents can be nested very deeply).
void forEachPage(pugi::xml_node root, const QString &file,
                 const std::function<void(pugi::xml_node, pugi::xml_attribute, int)> &visit)
{
    for (pugi::xml_node node = nextElement(root, root); node; node = nextElement(node, root))
        if (pugi::xml_attribute attr = node.attribute("page"))
            visit(node, attr, pageOf(attr, file));
}

// Removes every entry marked -1 together with its sub-entries.
void removeMarked(pugi::xml_node root, const QString &file)
{
    std::vector<pugi::xml_node> marked;
    forEachPage(root, file, [&](pugi::xml_node node, pugi::xml_attribute, int page) {
        if (page == -1)
            marked.push_back(node);
    });
    // Last first: a marked entry inside a marked entry goes before its ancestor frees it.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        it->parent().remove_child(*it);
}

class TocDocument
{
public:
    // The routines that renumber keep the layout the file was loaded with.
    explicit TocDocument(const QString &file) : m_file(file) { LoadXmlDocument(m_doc, file, XmlLayout::AsLoaded); }
    pugi::xml_node root() { return tocRoot(m_doc, m_file); }
    void save() { SaveXmlDocument(m_doc, m_file, XmlLayout::AsLoaded); }
    const QString &file() const { return m_file; }

private:
    QString m_file;
    pugi::xml_document m_doc;
};

// The entries below root, counted up to one more than most: what lies beyond is not walked.
qsizetype entryCount(pugi::xml_node root, qsizetype most)
{
    qsizetype entries = 0;
    for (pugi::xml_node node = nextElement(root, root); node && entries <= most; node = nextElement(node, root))
        ++entries;
    return entries;
}

} // namespace

void CheckTocFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName)) {
        TTocXml empty(fileName);
        return;
    }
    pugi::xml_document doc;
    LoadXmlDocument(doc, fileName, XmlLayout::AsLoaded);
    const pugi::xml_node root = tocRoot(doc, fileName);
    if (!TocMayHold(entryCount(root, MaxTocEntries)))
        throw TovexError(QStringLiteral("%1 holds more than %2 entries, more than a table of contents may have.")
                             .arg(fileName)
                             .arg(MaxTocEntries));
    // Neither the settings dialog nor a published book takes a title longer than an entry holds.
    if (CutLongTexts(root, QFileInfo(fileName).fileName()) > 0)
        SaveXmlDocument(doc, fileName, XmlLayout::AsLoaded);
}

void AddTocItem(const QString &tocFile, const QString &title, int page)
{
    pugi::xml_document doc;
    if (QFile::exists(tocFile))
        LoadXmlDocument(doc, tocFile);
    else
        newTocDocument(doc);
    pugi::xml_node root = tocRoot(doc, tocFile);
    // The project must open again.
    if (!TocMayHold(entryCount(root, MaxTocEntries) + 1))
        throw TocFull(QStringLiteral("The contents entry \"%1\" is left out: the table of contents already holds %2 "
                                     "entries, the most it may have.")
                          .arg(title)
                          .arg(MaxTocEntries));
    pugi::xml_node item = root.append_child("item");
    item.append_attribute("page") = page;
    SetXmlValue(item.append_attribute("value"), CutText(title, MaxCaptionLength).toStdString());
    SaveXmlDocument(doc, tocFile);
}

void MergeTocFile(const QString &targetFile, const QString &sourceFile)
{
    pugi::xml_document source;
    LoadXmlDocument(source, sourceFile, XmlLayout::AsLoaded);
    const pugi::xml_node sourceRoot = tocRoot(source, sourceFile);
    CutLongTexts(sourceRoot, sourceFile);
    pugi::xml_document target;
    const bool merging = QFile::exists(targetFile);
    if (merging)
        LoadXmlDocument(target, targetFile, XmlLayout::AsLoaded);
    // The project must open again: a table of contents beyond what one may hold is not made.
    const qsizetype has = merging ? entryCount(tocRoot(target, targetFile), MaxTocEntries) : 0;
    if (!TocMayHold(has + entryCount(sourceRoot, MaxTocEntries)))
        throw TocFull(QStringLiteral("The contents of %1 are left out: with them the table of contents would hold "
                                     "more than %2 entries.")
                          .arg(sourceFile)
                          .arg(MaxTocEntries));
    if (!merging) {
        SaveXmlDocument(source, targetFile, XmlLayout::AsLoaded);
        return;
    }
    pugi::xml_node targetRoot = tocRoot(target, targetFile);
    for (pugi::xml_node child : sourceRoot.children())
        targetRoot.append_copy(child);
    SaveXmlDocument(target, targetFile, XmlLayout::AsLoaded);
}

TTocXml::TTocXml(const QString &fileName, bool keepEntries) : FileName(fileName)
{
    if (keepEntries && QFile::exists(fileName))
        return;
    pugi::xml_document doc;
    newTocDocument(doc);
    SaveXmlDocument(doc, fileName);
}

void TTocXml::ImportToc(const QString &tocFile, const QStringList &importedPages, int pageOffset)
{
    if (!QFile::exists(tocFile))
        return;
    std::vector<int> imported;
    for (const QString &text : importedPages)
        imported.push_back(text.trimmed().toInt());

    TocDocument doc(tocFile);
    pugi::xml_node root = doc.root();
    forEachPage(root, tocFile, [&](pugi::xml_node node, pugi::xml_attribute attr, int page) {
        const auto match = std::find(imported.begin(), imported.end(), page);
        if (match == imported.end()) {
            attr.set_value(-1);
            return;
        }
        attr.set_value(pageOffset + int(match - imported.begin()) + 1);
        // Entries above it whose own page was not imported stay as its headings. An ancestor that
        // is not marked had its own ancestors settled already, so the walk ends there.
        for (pugi::xml_node up = node.parent(); up && up != root; up = up.parent()) {
            pugi::xml_attribute upPage = up.attribute("page");
            if (!upPage || upPage.as_int() != -1)
                break;
            upPage.set_value(0);
        }
    });
    removeMarked(root, tocFile);
    doc.save();
    MergeTocFile(FileName, tocFile);
}

void TTocXml::SwapPages(int pageA, int pageB)
{
    if (pageA == pageB)
        return;
    TocDocument doc(FileName);
    forEachPage(doc.root(), FileName, [&](pugi::xml_node, pugi::xml_attribute attr, int page) {
        if (page == pageA)
            attr.set_value(pageB);
        else if (page == pageB)
            attr.set_value(pageA);
    });
    doc.save();
}

void TTocXml::MovePages(const QStringList &indexes, int insertIndex)
{
    QList<int> values;
    for (const QString &text : indexes) {
        bool ok = false;
        values.append(text.trimmed().toInt(&ok));
        if (!ok || values.back() < 0)
            throw TovexError(QStringLiteral("\"%1\" is no page index").arg(text));
    }
    MovePages(values, insertIndex);
}

void TTocXml::MovePages(const QList<int> &indexes, int insertIndex)
{
    for (const int index : indexes)
        if (index < 0)
            throw TovexError(QStringLiteral("\"%1\" is no page index").arg(index));
    std::vector<int> selection(indexes.begin(), indexes.end());
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    if (selection.empty())
        return;

    TocDocument doc(FileName);
    bool changed = false;
    forEachPage(doc.root(), FileName, [&](pugi::xml_node, pugi::xml_attribute attr, int page) {
        if (page < 1)
            return;
        const int moved = MovedPageIndex(page - 1, selection, insertIndex) + 1;
        if (moved != page) {
            attr.set_value(moved);
            changed = true;
        }
    });
    if (changed)
        doc.save();
}

void TTocXml::DeletePage(int page)
{
    DeletePages({page});
}

void TTocXml::DeletePages(const QList<int> &pages)
{
    std::vector<int> deleted(pages.begin(), pages.end());
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    TocDocument doc(FileName);
    pugi::xml_node root = doc.root();
    forEachPage(root, FileName, [&](pugi::xml_node, pugi::xml_attribute attr, int entryPage) {
        const auto below = std::lower_bound(deleted.begin(), deleted.end(), entryPage);
        if (below != deleted.end() && *below == entryPage)
            attr.set_value(-1);
        else if (below != deleted.begin())
            attr.set_value(entryPage - int(below - deleted.begin()));
    });
    removeMarked(root, FileName);
    doc.save();
}
