/*
 * Gives each book class a table of its named properties, and lets a book be read, written, checked
 * and edited through those tables. Every staticProps builds its table once, starting from the
 * TMBasicObject table, and adds fields, accessor pairs and owned child lists. Page lists are
 * reordered or pruned only after every index has been checked, and MapPageLinks rewrites
 * page-number links after such a change. Loading counts the parsed XML against the size limits
 * first, then reads the buttons element, then the book's own attributes and children. Saving
 * writes properties through the tables and adds the buttons only in project mode.
 */
#include "model/book.h"

#include "model/page_order.h"
#include "model/text_limits.h"

#include "common/error.h"
#include "common/log.h"
#include "common/xml_file.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <functional>
#include <strings.h>

// ---- links ----

const PropTable &TMURL::staticProps()
{
    // A function-local static, so the table is built on the first call only and C++ makes that
    // first build happen once even if threads race; later calls return the same table.
    static const PropTable table = [] {
        // Copying the base table first gives every class the TMBasicObject properties ahead of its
        // own.
        PropTable t(TMBasicObject::staticProps());
        t.ansi("src", &TMURL::src);
        return t;
    }();
    return table;
}

const PropTable &TMLink::staticProps()
{
    static const PropTable table = [] {
        using C = TMLink;
        PropTable t(TMBasicObject::staticProps());
        t.field("x", &C::x)
            .field("y", &C::y)
            .field("width", &C::width)
            .field("height", &C::height)
            .owned("urls", &C::urls);
        return t;
    }();
    return table;
}

// ---- TMPage ----

const PropTable &TMPage::staticProps()
{
    static const PropTable table = [] {
        using C = TMPage;
        PropTable t(TMBasicObject::staticProps());
        // Registered through the accessor pair rather than as a plain field, so that reading this
        // property from a file calls SetIsSimplePage and the node name follows the flag.
        t.accessor("isSimplePage", &C::isSimplePage, &C::SetIsSimplePage, PropKind::Bool)
            .field("bgcolor", &C::bgcolor)
            .field("foldfx", &C::foldfx)
            .field("shadows", &C::shadows)
            .field("stiff", &C::stiff)
            .field("turningenabled", &C::turningenabled)
            .ansi("print", &C::print)
            .ansi("searchtxt", &C::searchtxt)
            .ansi("download", &C::download)
            .owned("elem", &C::elem)
            .field("mobilefile1", &C::mobilefile1)
            .field("mobilefile2", &C::mobilefile2)
            .field("pagethumb", &C::pagethumb)
            .field("photoviewthumb", &C::photoviewthumb)
            .owned("links", &C::links);
        return t;
    }();
    return table;
}

void TMPage::SetIsSimplePage(bool value)
{
    m_isSimplePage = value;
    // The node name is what the page is written as, so flipping the flag changes the element name
    // on the next save.
    SetNodeName(value ? QStringLiteral("spreadpage") : QStringLiteral("page"));
}

QString TMPage::GetPublishXML() const
{
    pugi::xml_document doc;
    // The root is always named "page" here, even for a page whose own node name is "spreadpage".
    pugi::xml_node root = doc.append_child("page");
    // Publish mode, so the text matches what mag.xml would hold for this page.
    SaveToXML(root, BookWriteMode::Publish);
    return XmlNodeText(root);
}

// ---- TMPages ----

void TMPages::MovePages(QStringList &indexes, int insertIndex)
{
    QList<int> values;
    values.reserve(indexes.size());
    // Every text is parsed before anything moves, so a bad entry throws with the list and the
    // pages untouched.
    for (const QString &text : indexes) {
        bool ok = false;
        values.append(text.trimmed().toInt(&ok));
        if (!ok)
            throw TovexError(QStringLiteral("'%1' is not a page index").arg(text));
    }
    // Sorts the caller's list in place by numeric value; texts with equal values keep their order.
    // It is already known to parse, so toInt needs no check here. For example {"10", " 2"} becomes
    // {" 2", "10"}, while values stays {10, 2}; the int overload sorts that itself.
    std::stable_sort(indexes.begin(), indexes.end(),
                     [](const QString &a, const QString &b) { return a.trimmed().toInt() < b.trimmed().toInt(); });
    MovePages(std::move(values), insertIndex);
}

void TMPages::CheckIndexes(const QList<int> &indexes) const
{
    // An empty list passes; only indexes 0..count-1 are pages.
    const int count = Count();
    for (int index : indexes)
        if (index < 0 || index >= count)
            throw TovexError(QStringLiteral("Page index %1 is out of bounds (%2 pages)").arg(index).arg(count));
}

void TMPages::CheckMove(const QList<int> &indexes, int insertIndex) const
{
    CheckIndexes(indexes);
    const int count = Count();
    // Unlike a page index, insertIndex may equal count, which means after the last page.
    if (insertIndex < 0 || insertIndex > count)
        throw TovexError(QStringLiteral("Insert position %1 is out of bounds (%2 pages)").arg(insertIndex).arg(count));
}

void TMPages::MovePages(QList<int> indexes, int insertIndex)
{
    CheckMove(indexes, insertIndex);
    const int count = Count();
    // Sorted and without repeats, so {3, 1, 3} becomes {1, 3}; MovedPageIndex receives it in this
    // form.
    std::vector<int> selection(indexes.begin(), indexes.end());
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());

    // Every page goes to the place the move gives it; taking them from the end keeps each take cheap.
    std::vector<std::unique_ptr<PersistentObject>> pages(static_cast<std::size_t>(count));
    // Each old index i is sent to its new slot. MovedPageIndex has to map 0..count-1 onto every
    // slot exactly once so that each entry of pages is filled. For example, with 5 pages, indexes
    // {1, 3} and insertIndex 0, the new order is 1, 3, 0, 2, 4.
    for (int i = count - 1; i >= 0; --i)
        pages[static_cast<std::size_t>(MovedPageIndex(i, selection, insertIndex))] = Extract(i);
    // The list is empty after the extractions, so adding in slot order rebuilds it in the new
    // order with the same page objects.
    for (auto &page : pages)
        Add(std::move(page));
}

void TMPages::DeletePages(const QList<int> &indexes)
{
    // Validation comes before the first Delete, so a bad index leaves every page in place.
    CheckIndexes(indexes);
    std::vector<int> sorted(indexes.begin(), indexes.end());
    // Descending and without repeats: {2, 5, 2} becomes {5, 2}, so deleting 5 leaves 2 where it
    // was and no page is deleted twice.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // From the last: each deletion leaves the indexes below it in place.
    for (const int index : sorted)
        Delete(index);
}

namespace {

// An element's link to a page of the book: the fields every linking element has.
template <class Element>
bool mapElementLink(TBasicVisualPageElement *element, const std::function<int(int)> &newNumber,
                    const std::function<void(int)> &dropped)
{
    // Returns false only when the element is not of this type, so MapPageLinks can try the next
    // type. An element of this type whose link does not go to a page still counts as handled.
    auto *linking = dynamic_cast<Element *>(element);
    if (!linking)
        return false;
    if (linking->linktype != QLatin1String("page"))
        return true;
    const int target = newNumber(linking->page);
    // A 0 from newNumber means the target page is gone. The element's page field keeps the old
    // number, but with linktype "none" it no longer links.
    if (target == 0) {
        dropped(linking->page);
        linking->linktype = QStringLiteral("none");
    } else {
        linking->page = target;
    }
    return true;
}

} // namespace

void MapPageLinks(TMPage &page, const std::function<int(int)> &newNumber, const std::function<void(int)> &dropped)
{
    static const QRegularExpression pageLink(QStringLiteral("^#page=(\\d+)$"));
    TMLinks &links = page.links;
    // Both loops run from the last entry, so Delete(i) and Delete(u) shift only entries already
    // visited.
    for (int i = links.Count() - 1; i >= 0; --i) {
        TMURLs &urls = links[i]->urls;
        bool droppedOne = false;
        for (int u = urls.Count() - 1; u >= 0; --u) {
            const QRegularExpressionMatch match = pageLink.match(urls[u]->src);
            if (!match.hasMatch())
                continue;
            // The capture holds only digits; a number too large for int reads as 0, and newNumber
            // then gets 0.
            const int from = match.captured(1).toInt();
            const int target = newNumber(from);
            if (target == 0) {
                dropped(from);
                urls.Delete(u);
                droppedOne = true;
            } else {
                urls[u]->src = QStringLiteral("#page=%1").arg(target);
            }
        }
        // A rectangle is deleted only when this pass removed a target and none is left; one that
        // had no targets to begin with stays.
        if (droppedOne && urls.Count() == 0)
            links.Delete(i);
    }
    for (int i = 0; i < page.elem.Count(); ++i) {
        TBasicVisualPageElement *element = page.elem[i];
        // Each element is tried as TMImg, then TMTxt, then TMArea; the short-circuit stops at the
        // first type that matches.
        if (!mapElementLink<TMImg>(element, newNumber, dropped) && !mapElementLink<TMTxt>(element, newNumber, dropped))
            mapElementLink<TMArea>(element, newNumber, dropped);
    }
}

// ---- chapters ----

const PropTable &TMChapter::staticProps()
{
    static const PropTable table = [] {
        using C = TMChapter;
        PropTable t(TMBasicObject::staticProps());
        t.owned("Pages", &C::Pages).field("bgsound", &C::bgsound).field("fade", &C::fade).field("bgcolor", &C::bgcolor);
        return t;
    }();
    return table;
}

// ---- background ----

const PropTable &TMBox::staticProps()
{
    static const PropTable table = [] {
        using C = TMBox;
        PropTable t(TMBasicObject::staticProps());
        // Holds every property of the box, including the ones the box's own writer leaves out when
        // they have the values below.
        t.ansi("anchors", &C::anchors)
            .field("width", &C::width)
            .field("height", &C::height)
            .ansi("background", &C::background)
            .field("backgroundrepeat", &C::backgroundrepeat)
            .ansi("scale9grid", &C::scale9grid)
            .field("alpha", &C::alpha)
            .field("pos", &C::pos);
        return t;
    }();
    return table;
}

void TMBox::SaveToXML(pugi::xml_node element, BookWriteMode) const
{
    // The box leaves out its own defaults; anchors, background and pos are always written.
    static const std::pair<const char *, const char *> skipped[] = {
        {"width", "0"}, {"height", "0"}, {"backgroundrepeat", "false"}, {"scale9grid", ""}, {"alpha", "1"},
    };
    // Reused for each property and cleared first, since appendText adds to what the string already
    // holds.
    std::string text;
    for (const PropInfo &prop : props().props()) {
        text.clear();
        try {
            // A property whose value cannot be turned into text is skipped, and the rest of the
            // box is still written.
            propvalue::appendText(text, *this, prop);
        } catch (const TovexError &) {
            continue;
        }
        // A default is an exact text match of name and value. Alpha written as "1" is left out,
        // while "0.5" or a text such as "1.0" is written. A property not in the list is always
        // written.
        const bool isDefault = std::any_of(std::begin(skipped), std::end(skipped), [&](const auto &skip) {
            return std::strcmp(skip.first, prop.name) == 0 && text == skip.second;
        });
        if (!isDefault)
            SetXmlValue(element.append_attribute(prop.name), text);
    }
}

const PropTable &TMBackground::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TMBasicObject::staticProps());
        t.owned("box", &TMBackground::box);
        return t;
    }();
    return table;
}

// ---- bookmarks ----

TMBookmark::TMBookmark(PersistentNode *owner)
    : TMBasicObject(owner), color(QRandomGenerator::global()->bounded(2147483647u))
{
}

const PropTable &TMBookmark::staticProps()
{
    static const PropTable table = [] {
        using C = TMBookmark;
        PropTable t(TMBasicObject::staticProps());
        t.field("title", &C::title).field("page", &C::page).field("color", &C::color);
        return t;
    }();
    return table;
}

// ---- TMBook ----

TMBook::TMBook(PersistentNode *owner)
    : TMBasicObject(owner), Buttons(std::make_unique<TFBButtons>(this)),
      uid(QUuid::createUuid().toString(QUuid::WithBraces).toUpper())
{
}

const PropTable &TMBook::staticProps()
{
    static const PropTable table = [] {
        using C = TMBook;
        PropTable t(TMBasicObject::staticProps());
        t.ansi("version", &C::version)
            .ansi("title", &C::title)
            .ansi("uid", &C::uid)
            .ansi("guipath", &C::guipath)
            .ansi("gaaccount", &C::gaaccount)
            .ansi("lang", &C::lang)
            .field("ignoresyslang", &C::ignoresyslang)
            .field("handcursor", &C::handcursor)
            .field("reflection", &C::reflection)
            .field("reflectionalpha", &C::reflectionalpha)
            .field("reflectionfade", &C::reflectionfade)
            .field("reflectionoffset", &C::reflectionoffset)
            .field("pagesounds", &C::pagesounds)
            .field("minimode", &C::minimode)
            .field("miniwidth", &C::miniwidth)
            .field("miniheight", &C::miniheight)
            .field("rotate", &C::rotate)
            .field("useminfixzoom", &C::useminfixzoom)
            .field("zoominit", &C::zoominit)
            .field("zoomminscale", &C::zoomminscale)
            .field("zoommaxscale", &C::zoommaxscale)
            .field("zoomliquidscaling", &C::zoomliquidscaling)
            .field("zoomsteps", &C::zoomsteps)
            .ansi("zoomsnap", &C::zoomsnap)
            .field("zoomwheel", &C::zoomwheel)
            .field("zoomdoubleclick", &C::zoomdoubleclick)
            .field("bggradient", &C::bggradient)
            .field("dragspeed", &C::dragspeed)
            .ansi("dragarea", &C::dragarea)
            .ansi("dragrange", &C::dragrange)
            .field("autoMove", &C::autoMove)
            .field("centercovers", &C::centercovers)
            .field("ltr", &C::ltr)
            .accessor("zoombar", &C::buttonValue<&TFBButtons::zoombar>, &C::setButtonValue<&TFBButtons::zoombar>,
                      PropKind::Bool)
            .field("bgcolor", &C::bgcolor)
            .field("pagethickness", &C::pagethickness)
            .field("pagewidth", &C::pagewidth)
            .field("pageheight", &C::pageheight)
            .field("marginleft", &C::marginleft)
            .field("marginright", &C::marginright)
            .field("margintop", &C::margintop)
            .field("marginbottom", &C::marginbottom)
            .field("spinecurvature", &C::spinecurvature)
            .field("spinecolor", &C::spinecolor)
            .field("fullscreenopened", &C::fullscreenopened)
            .ansi("plugins", &C::plugins)
            .ansi("pluginpath", &C::pluginpath)
            .owned("background", &C::background)
            .owned("bookmarks", &C::bookmarks)
            .owned("Chapters", &C::Chapters)
            .ansi("bookmarktype", &C::bookmarktype)
            .ansi("password", &C::password)
            .field("pwstart", &C::pwstart)
            .field("simplepage", &C::simplepage)
            .ansi("searchindex", &C::searchindex)
            .field("searchclear", &C::searchclear)
            .field("printmaxpages", &C::printmaxpages)
            .field("printthumbsperpage", &C::printthumbsperpage)
            .field("printselectcurrent", &C::printselectcurrent)
            .field("printstretch", &C::printstretch)
            .ansi("thumbloadtext", &C::thumbloadtext)
            .field("thumbpath", &C::thumbpath)
            .field("thumbstatic", &C::thumbstatic)
            .field("thumbauto", &C::thumbauto)
            .field("pagepreview", &C::pagepreview)
            .field("thumbscale", &C::thumbscale)
            .field("alwayshowthumb", &C::alwayshowthumb);
        // The key codes and zoombar live in Buttons. These accessors make them read and write as
        // attributes of the book element, the key codes as Int32 values.
        t.accessor("keyfullscreen", &C::buttonValue<&TFBButtons::keyfullscreen>,
                   &C::setButtonValue<&TFBButtons::keyfullscreen>, PropKind::Int32)
            .accessor("keyprevpage", &C::buttonValue<&TFBButtons::keyprevpage>,
                      &C::setButtonValue<&TFBButtons::keyprevpage>, PropKind::Int32)
            .accessor("keynextpage", &C::buttonValue<&TFBButtons::keynextpage>,
                      &C::setButtonValue<&TFBButtons::keynextpage>, PropKind::Int32)
            .accessor("keyfirstpage", &C::buttonValue<&TFBButtons::keyfirstpage>,
                      &C::setButtonValue<&TFBButtons::keyfirstpage>, PropKind::Int32)
            .accessor("keylastpage", &C::buttonValue<&TFBButtons::keylastpage>,
                      &C::setButtonValue<&TFBButtons::keylastpage>, PropKind::Int32)
            .accessor("keyzoomin", &C::buttonValue<&TFBButtons::keyzoomin>, &C::setButtonValue<&TFBButtons::keyzoomin>,
                      PropKind::Int32)
            .accessor("keyzoomout", &C::buttonValue<&TFBButtons::keyzoomout>,
                      &C::setButtonValue<&TFBButtons::keyzoomout>, PropKind::Int32);
        t.ansi("elvoextension", &C::elvoextension)
            .field("foldfx", &C::foldfx)
            .ansi("flagpath", &C::flagpath)
            .field("startpage", &C::startpage)
            .field("slidedelay", &C::slidedelay)
            .field("sliderepeat", &C::sliderepeat)
            .field("slidestart", &C::slidestart)
            .field("cornerhint", &C::cornerhint)
            .field("maxloaded", &C::maxloaded)
            .ansi("langpath", &C::langpath)
            .ansi("download", &C::download)
            .ansi("errorlevel", &C::errorlevel);
        return t;
    }();
    return table;
}

void TMBook::Assign(const TMBasicObject &source)
{
    // The base Assign handles the registered properties and child lists. Buttons is not among
    // them, so it is copied here, and only when source really is a TMBook.
    TMBasicObject::Assign(source);
    if (const auto *book = dynamic_cast<const TMBook *>(&source))
        Buttons->Assign(*book->Buttons);
}

void TMBook::Take(TMBook &source)
{
    TakeProps(source);
    // The button settings are copied, not moved, so source keeps its own.
    Buttons->Assign(*source.Buttons);
}

namespace {
// Shared by SaveToXML and LoadFromXML, so both name the element the same.
const char *const ButtonsElement = "buttons";
}

void TMBook::SaveToXML(pugi::xml_node element, BookWriteMode mode) const
{
    TMBasicObject::SaveToXML(element, mode);
    // The viewer takes the buttons from the navigation template, so mag.xml does without them;
    // book.xml keeps them so that the user's choices survive reopening the project.
    if (mode == BookWriteMode::Project)
        Buttons->SaveToXML(element.append_child(ButtonsElement));
}

namespace {

// The element children of node's children named name (letter case ignored), as the lists read them.
template <class Visit> void forEachItem(pugi::xml_node node, const char *name, Visit visit)
{
    // List elements are matched by name with letter case ignored. Only element children are
    // visited, so text and comment nodes add nothing to a count.
    for (pugi::xml_node list : node.children())
        if (list.type() == pugi::node_element && strcasecmp(list.name(), name) == 0)
            for (pugi::xml_node item : list.children())
                if (item.type() == pugi::node_element)
                    visit(item);
}

// Refuses a book whose lists hold more than any real one, before building any of it: the lists
// are counted on the parsed document, so a small file that unfolds into millions of items never
// becomes objects.
void checkBookSize(pugi::xml_node book)
{
    // Counts the same way CountSize does: parts are a page's elements plus its links plus each
    // link's addresses. For example, 3 elements and 2 links with 1 and 4 addresses make 3 + 2 + 5
    // = 10 parts.
    TMBook::Size size;
    forEachItem(book, "bookmarks", [&](pugi::xml_node) { ++size.bookmarks; });
    forEachItem(book, "Chapters", [&](pugi::xml_node chapter) {
        ++size.chapters;
        forEachItem(chapter, "Pages", [&](pugi::xml_node page) {
            ++size.pages;
            forEachItem(page, "elem", [&](pugi::xml_node) { ++size.parts; });
            forEachItem(page, "links", [&](pugi::xml_node link) {
                ++size.parts;
                forEachItem(link, "urls", [&](pugi::xml_node) { ++size.parts; });
            });
        });
    });
    // The same test that is applied to a book in memory, so a file is refused exactly when the
    // built book would be; 2 chapters of 6000 pages each make 12000 pages and are refused.
    if (const QString problem = TMBook::SizeProblem(size); !problem.isEmpty())
        throw TovexError(QStringLiteral("the book claims %1; it is not read.").arg(problem));
}

} // namespace

void TMBook::LoadFromXML(pugi::xml_node element)
{
    // Runs before Buttons or any property is touched, so a refused file changes nothing in this
    // book.
    checkBookSize(element);
    // Read first, so that the book's own key-code and zoombar attributes have the last word.
    if (pugi::xml_node buttons = element.child(ButtonsElement))
        Buttons->LoadFromXML(buttons);
    TMBasicObject::LoadFromXML(element);
}

void TMBook::LoadFromFile(const QString &fileName)
{
    pugi::xml_document doc;
    try {
        LoadXmlDocument(doc, fileName);
    } catch (const TovexError &e) {
        // The failure is logged and the same exception is rethrown for the caller to handle.
        AppLog().Write(QStringLiteral("Error on LoadFromFile: %1").arg(e.message()));
        throw;
    }
    // Runs on the parsed tree before LoadFromXML, so what it changes there is what the book reads.
    CutLongTexts(doc.document_element(), fileName);
    LoadFromXML(doc.document_element());
}

void TMBook::SaveToFile(const QString &fileName) const
{
    saveToFile(fileName, BookWriteMode::Project);
}

void TMBook::SaveToFileForPublish(const QString &fileName) const
{
    saveToFile(fileName, BookWriteMode::Publish);
}

TMBook::Size TMBook::CountSize() const
{
    Size size;
    size.chapters = Chapters.Count();
    size.bookmarks = bookmarks.Count();
    for (int c = 0; c < Chapters.Count(); ++c) {
        const TMPages &pages = Chapters[c]->Pages;
        size.pages += pages.Count();
        for (int p = 0; p < pages.Count(); ++p) {
            const TMPage &page = *pages[p];
            // Elements and links of each page count as parts, plus every address of every link
            // below.
            size.parts += page.elem.Count() + page.links.Count();
            for (int l = 0; l < page.links.Count(); ++l)
                size.parts += page.links[l]->urls.Count();
        }
    }
    return size;
}

QString TMBook::SizeProblem(const Size &size)
{
    const struct
    {
        qsizetype count;
        qsizetype most;
        const char *what;
    } lists[] = {{size.chapters, MaxBookChapters, "chapters"},
                 {size.pages, MaxBookPages, "pages"},
                 {size.parts, MaxBookPageParts, "page elements, links and link addresses"},
                 {size.bookmarks, MaxBookBookmarks, "bookmarks"}};
    // Lists are tested in the order chapters, pages, parts, bookmarks, and only the first one over
    // its limit is reported. A count equal to its limit passes. For example, parts = 100001 gives
    // "100001 page elements, links and link addresses, more than the 100000 a book may have".
    for (const auto &list : lists) {
        if (list.count > list.most)
            return QStringLiteral("%1 %2, more than the %3 a book may have")
                .arg(list.count)
                .arg(QLatin1String(list.what))
                .arg(list.most);
    }
    return QString();
}

int TMBook::PageCount() const
{
    const TMPages *pages = Pages();
    return pages ? pages->Count() : 0;
}

TMPage *TMBook::Page(int index) const
{
    // The range is checked only by Q_ASSERT, which release builds leave out, so callers must keep
    // it. A PageCount above 0 also means Pages() is not null.
    Q_ASSERT(index >= 0 && index < PageCount());
    return (*Pages())[index];
}

TMPages *TMBook::Pages()
{
    TMChapter *chapter = FirstChapter();
    return chapter ? &chapter->Pages : nullptr;
}

const TMPages *TMBook::Pages() const
{
    const TMChapter *chapter = FirstChapter();
    return chapter ? &chapter->Pages : nullptr;
}

TMChapter *TMBook::FirstChapter()
{
    // The count test keeps Chapters[0] from being reached on an empty list.
    return Chapters.Count() > 0 ? Chapters[0] : nullptr;
}

const TMChapter *TMBook::FirstChapter() const
{
    return Chapters.Count() > 0 ? Chapters[0] : nullptr;
}

TMChapter &TMBook::EnsureFirstChapter()
{
    // On an empty list the new chapter is the one at index 0, which the return relies on.
    if (Chapters.Count() == 0)
        Chapters.Add();
    return *Chapters[0];
}

void TMBook::saveToFile(const QString &fileName, BookWriteMode mode) const
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    // Project and publish files share this path; they differ only in the mode passed down to every
    // SaveToXML.
    SaveToXML(doc.append_child("book"), mode);
    SaveXmlDocument(doc, fileName);
}

void CopyBook(const TMBook &source, TMBook &dest)
{
    // Goes through TMBook::Assign, so the tree and the button settings are both copied.
    dest.AssignBook(source);
}
