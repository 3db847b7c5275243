/*
 * Builds the property table of each page element class and reads a page's element list back from
 * XML. Each class's table starts as a copy of its parent's table and then adds or replaces
 * entries, so inherited properties come first and keep their order. Setting a file element's
 * source also sets its node name and, for an image, its SWF flag. Loading maps each child's tag
 * through ElementKinds to a class name and then to a factory; a "gif" tag that carries image-only
 * attributes is read as an image instead.
 */
#include "model/page_elements.h"

#include "common/error.h"
#include "model/element_kinds.h"

#include <algorithm>
#include <cstring>

namespace {

// The last component of a path whose separators may be "/" or "\".
QStringView lastPathComponent(const QString &path)
{
    // lastIndexOf gives -1 when a separator is missing, so a bare name yields mid(0), the whole
    // path. For "dir\\sub/pic.GIF" the later separator wins and "pic.GIF" is returned.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return QStringView(path).mid(slash + 1);
}

bool hasExtension(const QString &path, QLatin1StringView extension)
{
    // The match ignores case, so "PIC.GIF" counts as ".gif". Only the last component is tested, so
    // "x.gif/" has an empty component and does not match.
    return lastPathComponent(path).endsWith(extension, Qt::CaseInsensitive);
}

// Link fields shared by images, texts and areas.
template <class C> void addLinkFields(PropTable &t)
{
    // The image, text and area tables all call this, so these five entries appear under the same
    // names. Only page is a number; the others are single-byte strings.
    t.ansi("url", &C::url)
        .ansi("target", &C::target)
        .ansi("linktype", &C::linktype)
        .field("page", &C::page)
        .ansi("email", &C::email);
}

} // namespace

const PropTable &TMBasicPageElement::staticProps()
{
    // This class adds no properties, so its table is an unchanged copy of the base table.
    static const PropTable table(TMBasicObject::staticProps());
    return table;
}

const PropTable &TBasicVisualPageElement::staticProps()
{
    static const PropTable table = [] {
        using C = TBasicVisualPageElement;
        // Starting from a copy of the parent table puts the parent's entries first. The
        // function-local static is built once, on first use.
        PropTable t(TMBasicPageElement::staticProps());
        t.field("left", &C::left)
            .field("top", &C::top)
            .field("width", &C::width)
            .field("height", &C::height)
            .field("orgwd", &C::orgwd)
            .field("orght", &C::orght)
            .field("rotation", &C::rotation)
            .field("scaleX", &C::scaleX)
            .field("scaleY", &C::scaleY)
            .field("mouseenabled", &C::mouseenabled)
            .field("priority", &C::priority);
        return t;
    }();
    return table;
}

// ---- TBasicVisualPageFileElement ----

const PropTable &TBasicVisualPageFileElement::staticProps()
{
    static const PropTable table = [] {
        using C = TBasicVisualPageFileElement;
        PropTable t(TBasicVisualPageElement::staticProps());
        // src goes through an accessor so that loading or copying a value calls SetSrc, and so the
        // node name is updated. Through a virtual member pointer this also reaches TMImg's
        // override.
        t.accessor("src", &C::src, &C::SetSrc, PropKind::WideString).field("thumb", &C::thumb);
        return t;
    }();
    return table;
}

void TBasicVisualPageFileElement::SetSrc(const QString &value)
{
    m_src = value;
    // The name follows the extension: "anim.GIF" gives "gif", while "clip.mp4" or a path with no
    // extension gives "img".
    SetNodeName(hasExtension(value, QLatin1StringView(".gif")) ? QStringLiteral("gif") : QStringLiteral("img"));
}

// ---- TMImg ----

const PropTable &TMImg::staticProps()
{
    static const PropTable table = [] {
        using C = TMImg;
        PropTable t(TBasicVisualPageFileElement::staticProps());
        t.field("keepar", &C::keepar)
            .field("yt", &C::yt)
            .field("aa", &C::aa)
            .field("rasterize", &C::rasterize)
            .field("onlywhenactive", &C::onlywhenactive)
            .field("sameappdomain", &C::sameappdomain)
            .field("samesecdomain", &C::samesecdomain);
        // For images the link fields come after the image's own fields.
        addLinkFields<C>(t);
        return t;
    }();
    return table;
}

void TMImg::SetSrc(const QString &value)
{
    // The base setter runs first, so the node name is updated before the SWF flag is derived from
    // the same path.
    TBasicVisualPageFileElement::SetSrc(value);
    m_isSwf = hasExtension(value, QLatin1StringView(".swf"));
}

// ---- TMGif ----

const PropTable &TMGif::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicVisualPageFileElement::staticProps());
        t.field("cache", &TMGif::cache);
        return t;
    }();
    return table;
}

// ---- TMSnd ----

TMSnd::TMSnd(PersistentNode *owner) : TBasicVisualPageFileElement(owner)
{
    // The assignment in the constructor body overrides the member default of 10. Sounds get 15,
    // videos 20, and texts and areas 5.
    priority = 15;
}

const PropTable &TMSnd::staticProps()
{
    static const PropTable table = [] {
        using C = TMSnd;
        PropTable t(TBasicVisualPageFileElement::staticProps());
        t.field("gui", &C::gui)
            .field("delay", &C::delay)
            .field("fade", &C::fade)
            .field("loop", &C::loop)
            .field("onlywhenactive", &C::onlywhenactive)
            .field("restart", &C::restart);
        return t;
    }();
    return table;
}

// ---- TMVid ----

TMVid::TMVid(PersistentNode *owner) : TBasicVisualPageFileElement(owner)
{
    priority = 20;
}

const PropTable &TMVid::staticProps()
{
    static const PropTable table = [] {
        using C = TMVid;
        PropTable t(TBasicVisualPageFileElement::staticProps());
        t.field("autoplay", &C::autoplay)
            .field("delay", &C::delay)
            .field("fade", &C::fade)
            .ansi("gui", &C::gui)
            .field("guicolor", &C::guicolor)
            .field("loop", &C::loop)
            .field("nopause", &C::nopause)
            .field("onlywhenactive", &C::onlywhenactive)
            .ansi("preview", &C::preview)
            .field("restart", &C::restart)
            .field("pos_pre_", &C::pos_pre_)
            .field("size_pre_", &C::size_pre_);
        return t;
    }();
    return table;
}

// ---- TMTxt ----

TMTxt::TMTxt(PersistentNode *owner) : TBasicVisualPageElement(owner)
{
    priority = 5;
}

const PropTable &TMTxt::staticProps()
{
    static const PropTable table = [] {
        using C = TMTxt;
        PropTable t(TBasicVisualPageElement::staticProps());
        // The table already holds "rotation", so PropTable::add replaces that entry in place. It
        // keeps its position after "orght" and now reads and writes through the text's accessors.
        t.accessor("rotation", &C::Rotation, &C::SetRotation, PropKind::Int32)
            .ansi("align", &C::align)
            .field("color", &C::color)
            .ansi("content", &C::content)
            .field("rasterize", &C::rasterize)
            .field("selectable", &C::selectable)
            .field("bold", &C::bold)
            .field("italic", &C::italic)
            .field("underline", &C::underline)
            .field("size", &C::size)
            .ansi("font", &C::font);
        addLinkFields<C>(t);
        return t;
    }();
    return table;
}

// ---- TMArea ----

TMArea::TMArea(PersistentNode *owner) : TBasicVisualPageElement(owner)
{
    priority = 5;
}

const PropTable &TMArea::staticProps()
{
    static const PropTable table = [] {
        using C = TMArea;
        PropTable t(TBasicVisualPageElement::staticProps());
        // For areas the link fields come before the area's own fields, unlike images and texts.
        addLinkFields<C>(t);
        t.field("bgcolor", &C::bgcolor)
            .field("alpha", &C::alpha)
            .field("orgWidth", &C::orgWidth)
            .field("orgHeight", &C::orgHeight);
        return t;
    }();
    return table;
}

// ---- TBasicVisualPageElements ----

namespace {

// An image whose source is a .gif file is written as "gif" too; its own attributes (which an
// animated GIF never has) tell it apart, so it comes back as an image with its link fields.
bool isImageWrittenAsGif(pugi::xml_node child)
{
    // An attribute counts as image-only when the image table finds its name but the GIF table does
    // not. For example, "keepar" turns the element into a TMImg, while an element with only
    // "left", "src" and "cache" stays a TMGif. Names match without regard to case.
    const PropTable &img = TMImg::staticProps();
    const PropTable &gif = TMGif::staticProps();
    for (pugi::xml_attribute attr : child.attributes())
        if (!gif.find(attr.name()) && img.find(attr.name()))
            return true;
    return false;
}

PersistentList::ItemFactory elementClassFor(pugi::xml_node child)
{
    struct Class
    {
        const char *name;
        PersistentList::ItemFactory create;
    };
    static const Class classes[] = {
        {"TMImg", &createItem<TMImg>}, {"TMSnd", &createItem<TMSnd>},   {"TMVid", &createItem<TMVid>},
        {"TMGif", &createItem<TMGif>}, {"TMArea", &createItem<TMArea>}, {"TMTxt", &createItem<TMTxt>},
    };
    // The tag is compared with ElementKinds rows by exact, case-sensitive strcmp.
    const auto kind = std::find_if(ElementKinds.begin(), ElementKinds.end(), [&](const TElementKindNames &row) {
        return std::strcmp(row.tag, child.name()) == 0;
    });
    // An unknown tag does not fail; it loads as a plain visual element.
    if (kind == ElementKinds.end())
        return &createItem<TBasicVisualPageElement>;
    for (const Class &elementClass : classes) {
        if (std::strcmp(elementClass.name, kind->className) != 0)
            continue;
        // The image check runs only for the GIF class, so other kinds never scan their attributes.
        if (elementClass.create == &createItem<TMGif> && isImageWrittenAsGif(child))
            return &createItem<TMImg>;
        return elementClass.create;
    }
    // This is reached only when an ElementKinds row names a class that the list above does not
    // hold.
    throw TovexError(QStringLiteral("No element class is named %1.").arg(QLatin1String(kind->className)));
}

} // namespace

void TBasicVisualPageElements::LoadFromXML(pugi::xml_node element)
{
    // Existing items are dropped first, so loading replaces the list. Only element children are
    // loaded; text and comment nodes are skipped.
    Clear();
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            loadItem(elementClassFor(child), child);
}
