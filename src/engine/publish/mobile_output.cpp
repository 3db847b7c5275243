/*
 * Builds the mobile viewer's description of a book and copies the viewer. fillMobileProject turns
 * the book and its toc.xml into a TMobileProject tree, which is saved as properties.xml. That file
 * is then loaded back and converted, element by element, into compact JSON for properties.json.
 * TocReader walks toc.xml under a depth limit, and CopyPublishMobileHTMLFiles copies the viewer
 * and puts the title into its index.html.
 */
#include "engine/publish/mobile_output.h"

#include "common/error.h"
#include "common/fitting.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text_routines.h"
#include "common/xml_file.h"
#include "engine/publish/text_output.h"
#include "model/book.h"
#include "model/mobile_project.h"
#include "model/project_settings.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Members keep document order, which makes the file easy to compare and read.
using Json = nlohmann::ordered_json;

qint32 toMilliseconds(double seconds)
{
    // Halves go to the even neighbour, as the rest of the publishing rounds.
    const double ms = std::nearbyint(seconds * 1000);
    // Examples: 1.5 s gives 1500, and 0.0005 s gives 0.5 ms, which rounds to 0. NaN gives 0, and
    // values beyond the qint32 range, infinities included, are clamped to its ends.
    if (std::isnan(ms))
        return 0;
    return static_cast<qint32>(
        std::clamp(ms, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())));
}

Tlink *addLink(Tpage &page, qint32 x, qint32 y, qint32 width, qint32 height)
{
    Tlink *link = page.links.Add();
    link->x = x;
    link->y = y;
    link->width = width;
    link->height = height;
    return link;
}

// The page's links are its explicit links, each with all its addresses. They are followed by one
// single-address link per text element whose linktype is "url", placed at the text's box. number
// is the 1-based page id.
void addPage(Telements &elements, const TMPage &source, int number)
{
    Tpage *page = elements.Add();
    page->id = number;
    for (int i = 0; i < source.links.Count(); ++i) {
        const TMLink &from = *source.links[i];
        Tlink *link = addLink(*page, from.x, from.y, from.width, from.height);
        for (int j = 0; j < from.urls.Count(); ++j)
            link->urls.Add()->src = from.urls[j]->src;
    }
    // Texts linked to a web address are links of the page for the viewer too.
    for (int i = 0; i < source.elem.Count(); ++i) {
        const auto *text = dynamic_cast<const TMTxt *>(source.elem.GetItem(i));
        if (!text || text->linktype != QLatin1String("url"))
            continue;
        addLink(*page, text->left, text->top, text->width, text->height)->urls.Add()->src = text->url;
    }
}

void fillMobileProject(TMobileProject &project, const TMBook &book, const QString &tocFile)
{
    TtocData &root = project.tableOfContent.tocData;
    // The root stands for the book's start; LoadMobileToc adds the entries below it.
    root.pageNumber = 1;
    LoadMobileToc(root, tocFile);

    const int pageCount = book.PageCount();

    TbookProperties &props = project.bookProperties;
    TdefaultValue &defaults = props.pages.defaultValue;
    // The default background comes from the first page only; a book without pages keeps the tree's
    // default BGColor.
    if (pageCount > 0)
        defaults.BGColor = SwapRedBlue(static_cast<quint32>(book.Page(0)->bgcolor));
    defaults.width = book.pagewidth;
    defaults.height = book.pageheight;
    defaults.slideshowDelay = toMilliseconds(book.slidedelay);
    props.bookId = book.uid;
    props.bookName = book.title;
    props.bookWidth = book.pagewidth;
    props.bookHeight = book.pageheight;
    props.tocVisible = book.Buttons->toc;
    props.slideshowVisible = book.Buttons->play;
    props.searchVisible = book.Buttons->search;
    props.rightToLeftMode = !book.ltr;
    props.bookBG.width = book.pagewidth;
    props.bookBG.height = book.pageheight;
    props.bookBG.color = SwapRedBlue(static_cast<quint32>(book.bgcolor));
    // Empty when the background repeats, "scale" when it does not.
    props.bookBG.scale = book.background.box.backgroundrepeat ? QString() : QStringLiteral("scale");

    for (int i = 0; i < pageCount; ++i)
        addPage(props.pages.elements, *book.Page(i), i + 1);
}

// node, or the first element sibling after it.
pugi::xml_node nextElement(pugi::xml_node node)
{
    // Skips text, comment and other non-element nodes; a null node ends the walk.
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

// Reads toc.xml entries, reporting the depth limit once per run.
class TocReader
{
public:
    void read(pugi::xml_node element, Tchildren &list, int depth)
    {
        // depth is the level of the entries this call reads. ReadTocNodes starts at 1, so 64
        // levels are kept, and a call for level 65 returns without reading.
        if (depth > MaxMobileTocDepth) {
            // The flag belongs to the reader, and ReadTocNodes makes a new reader per call. The
            // line is therefore written at most once per call, however many branches are cut.
            if (!m_reportedDepth)
                AppLog().WriteError(
                    QStringLiteral("Table of contents: entries below level %1 left out of the mobile version.")
                        .arg(MaxMobileTocDepth));
            m_reportedDepth = true;
            return;
        }
        for (pugi::xml_node node = nextElement(element.first_child()); node; node = nextElement(node.next_sibling())) {
            const QString title = QString::fromUtf8(node.attribute("value").value());
            const QString pageText = QString::fromUtf8(node.attribute("page").value());
            int page = 0;
            if (!TryParseInt(pageText, page)) {
                AppLog().WriteError(QStringLiteral("Table of contents: the entry \"%1\" has no valid page (\"%2\"); "
                                                   "left out of the mobile version with its sub-entries.")
                                        .arg(title, pageText));
                // Skipping here also drops the entry's sub-entries, since recursion happens only
                // for added entries.
                continue;
            }
            TtocData *entry = list.Add();
            entry->pageNumber = page;
            entry->title = title;
            // Recursion happens only when a child element exists, so a leaf at level 64 ends its
            // branch without logging.
            if (nextElement(node.first_child()))
                read(node, entry->children, depth + 1);
        }
    }

private:
    bool m_reportedDepth = false;
};

// Adds value under name; a name that is already there becomes an array of its values.
void addMember(Json &object, const char *name, Json value)
{
    auto it = object.find(name);
    if (it == object.end()) {
        object.emplace(name, std::move(value));
        return;
    }
    // Members are only ever objects or strings, so an array means the name has repeated before.
    if (!it->is_array()) {
        // Example: a second "page" turns {page: A} into {page: [A, B]}, and a third is appended to
        // that array. An attribute and a child element of the same name merge the same way, the
        // string first.
        Json first = std::move(*it);
        *it = Json::array();
        it->push_back(std::move(first));
    }
    it->push_back(std::move(value));
}

// Recurses once per level: the files converted here are nested no deeper than the table of
// contents they carry, which MaxMobileTocDepth bounds.
Json elementToJson(pugi::xml_node element)
{
    Json value = Json::object();
    // Attributes go in before child elements, and ordered_json keeps that insertion order. A
    // repeated name stays at the place of its first occurrence.
    for (pugi::xml_attribute attr : element.attributes())
        addMember(value, attr.name(), attr.value());
    for (pugi::xml_node child = nextElement(element.first_child()); child; child = nextElement(child.next_sibling()))
        addMember(value, child.name(), elementToJson(child));
    return value;
}

} // namespace

void WriteMobileProperties(const QString &fd, const TMBook &book, const QString &tocFile)
{
    const QString folder = fd + QStringLiteral("res/mobile/");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));

    const QString xmlFile = folder + QStringLiteral("properties.xml");
    {
        // The tree goes before the file is read back: the two never take memory at once.
        TMobileProject project;
        fillMobileProject(project, book, tocFile);
        project.SaveToFile(xmlFile);
    }
    try {
        SaveMobileJson(xmlFile, folder + QStringLiteral("properties.json"));
    } catch (const TovexError &) {
        AppLog().WriteError(QStringLiteral("Error: Failed to save json file."));
        throw;
    }
}

void LoadMobileToc(TtocData &root, const QString &tocFile)
{
    if (!QFile::exists(tocFile))
        return;
    pugi::xml_document doc;
    LoadXmlDocument(doc, tocFile);
    ReadTocNodes(doc.document_element(), root.children);
}

void ReadTocNodes(pugi::xml_node element, Tchildren &list)
{
    TocReader().read(element, list, 1);
}

std::string MobileXmlToJson(pugi::xml_node element)
{
    std::string text = elementToJson(element).dump(-1, ' ', true, Json::error_handler_t::replace);
    // "/" occurs only inside strings of compact JSON, where "\/" is its escaped form.
    std::string escaped;
    // Leaves room for about one escape per eight characters; the string still grows past that when
    // needed.
    escaped.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        // Example: "res/mobile" is written "res\/mobile", in keys and values alike.
        if (c == '/')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void SaveMobileJson(const QString &xmlFile, const QString &jsonFile)
{
    std::string json;
    {
        // The document lives only in this scope, so its memory is freed before the JSON is
        // written.
        pugi::xml_document doc;
        LoadXmlDocument(doc, xmlFile);
        json = MobileXmlToJson(doc.document_element());
    }
    SaveFileBytes(jsonFile, QByteArray::fromStdString(json));
}

void CopyPublishMobileHTMLFiles(const QString &folder, const TFBProject &project, bool fillTitle)
{
    const QString target = folder + GetAppMobileDir(false);
    // A partial copy is only logged, and publishing goes on with what was copied.
    if (!CopyFolderOverwrite(GetAppMobileDir(true), target))
        AppLog().WriteError(QStringLiteral("Not every file of the mobile viewer was copied to %1.")
                                .arg(QDir::toNativeSeparators(target)));
    if (!fillTitle)
        return;
    const QString index = target + QStringLiteral("index.html");
    QFile file(index);
    // A viewer without index.html is left as copied, with no title filled.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw TovexError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(index), file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // fromUtf8 keeps the mark as the text's first character.
    if (text.startsWith(QChar(0xFEFF))) // written back without a byte-order mark
        text.remove(0, 1);
    // Only the title placeholder is filled here, every occurrence of it.
    text.replace(QLatin1String("###Title###"), EscapeHtml(project.tag_title));
    SaveFileBytes(index, CrLfLines(text));
}
