/*
 * Writes the mobile viewer's project tree to an XML file, with each class describing its
 * properties in a table built once on top of the base's empty table. WriteObjectToXml walks an
 * object's table in order. Owned objects and lists become child elements named after the property
 * and are written recursively. Scalar values become either attributes of the object's own element,
 * or child elements that hold the text in a "value" attribute, or in an "id" attribute for a
 * link's page. SaveToFile starts a fresh document with a "Properties" root and writes the whole
 * project beneath it.
 */
#include "model/mobile_project.h"

#include "common/xml_file.h"

#include <cstring>
#include <string>
#include <strings.h>

// ---- bases ----

const PropTable &TBasicMobileProject::staticProps()
{
    static const PropTable table;
    return table;
}

TBasicMobileProject *TBasicMobileProject::ownedObject(const PropInfo &prop) const
{
    return static_cast<TBasicMobileProject *>(prop.access->object(const_cast<TBasicMobileProject &>(*this)));
}

TBasicMobileProjects *TBasicMobileProject::ownedList(const PropInfo &prop) const
{
    return static_cast<TBasicMobileProjects *>(prop.access->list(const_cast<TBasicMobileProject &>(*this)));
}

// ---- writer ----

namespace {

bool sameName(const char *a, const char *b)
{
    // The comparison ignores case, so "BookBG" and "bookBG" count as the same.
    return strcasecmp(a, b) == 0;
}

void SetNodeAttribute(pugi::xml_node element, const char *name, const std::string &text)
{
    // The result of setting the value is not checked.
    SetXmlValue(element.append_attribute(name), text);
}

// The owned object or list must exist, since it is dereferenced without a test.
void WriteObjectPropToXml(const TBasicMobileProject &object, const PropInfo &prop, pugi::xml_node element)
{
    pugi::xml_node child = element.append_child(prop.name);
    if (prop.kind == PropKind::Object)
        WriteObjectToXml(*object.ownedObject(prop), child);
    else
        WriteListToXml(*object.ownedList(prop), child);
}

// The viewer reads file references, scaling and the skin as attributes of their element, and the
// background and hard cover as one element each with all their values as attributes.
bool isAttributeProp(const char *name, pugi::xml_node element)
{
    // Matches by property name for src, scale, ext and style, and by element name for every
    // property of bookBG and hardCover. A TbookBG's width therefore becomes a width attribute on
    // its own element.
    for (const char *attr : {"src", "scale", "ext", "style"})
        if (sameName(name, attr))
            return true;
    return sameName(element.name(), "bookBG") || sameName(element.name(), "hardCover");
}

} // namespace

void WriteObjectToXml(const TBasicMobileProject &object, pugi::xml_node element)
{
    // This is an exact, case-sensitive class test, and only a link writes its page as an id.
    const bool isLink = std::strcmp(object.className(), "Tlink") == 0;
    std::string text;
    for (const PropInfo &prop : object.props().props()) {
        if (prop.kind == PropKind::Object || prop.kind == PropKind::List) {
            WriteObjectPropToXml(object, prop, element);
            continue;
        }
        // One buffer is reused across properties and cleared each time.
        text.clear();
        propvalue::appendText(text, object, prop);
        // For example, a Tpage id of 3 becomes <id value="3"/>, a Tlink page "p2" becomes <page
        // id="p2"/>, and a Turl src stays an attribute of the object's element.
        if (isAttributeProp(prop.name, element))
            SetNodeAttribute(element, prop.name, text);
        else if (isLink && sameName(prop.name, "page"))
            SetNodeAttribute(element.append_child(prop.name), "id", text);
        else
            SetNodeAttribute(element.append_child(prop.name), "value", text);
    }
}

void WriteListToXml(const TBasicMobileProjects &list, pugi::xml_node element)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TBasicMobileProject *item = list.GetItem(i);
        // Each item element is named by the item's NodeName, converted to Latin-1.
        WriteObjectToXml(*item, element.append_child(item->NodeName().toLatin1().constData()));
    }
}

void TMobileProject::SaveToFile(const QString &fileName) const
{
    pugi::xml_document doc;
    // The document is reset before the single "Properties" root is added.
    ResetXmlDocument(doc);
    WriteObjectToXml(*this, doc.append_child("Properties"));
    SaveXmlDocument(doc, fileName);
}

// ---- property tables ----

const PropTable &TtocData::staticProps()
{
    static const PropTable table = [] {
        using C = TtocData;
        PropTable t(TBasicMobileProject::staticProps());
        // The owned "children" property lets an entry carry nested entries, written through the
        // same recursive path.
        t.field("pageNumber", &C::pageNumber).field("title", &C::title).owned("children", &C::children);
        return t;
    }();
    return table;
}

const PropTable &TtableOfContent::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        t.owned("tocData", &TtableOfContent::tocData);
        return t;
    }();
    return table;
}

const PropTable &Turl::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        // src is one of the names that isAttributeProp writes as an attribute rather than as a
        // value element.
        t.ansi("src", &Turl::src);
        return t;
    }();
    return table;
}

const PropTable &Tlink::staticProps()
{
    static const PropTable table = [] {
        using C = Tlink;
        PropTable t(TBasicMobileProject::staticProps());
        // Writes x, y, width and height as value elements, then the urls list, then page as an id
        // element.
        t.field("x", &C::x)
            .field("y", &C::y)
            .field("width", &C::width)
            .field("height", &C::height)
            .owned("urls", &C::urls)
            .ansi("page", &C::page);
        return t;
    }();
    return table;
}

const PropTable &Tpage::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        // The table order sets the output order, so the links list comes before the id element.
        t.owned("links", &Tpage::links).field("id", &Tpage::id);
        return t;
    }();
    return table;
}

const PropTable &TdefaultValue::staticProps()
{
    static const PropTable table = [] {
        using C = TdefaultValue;
        PropTable t(TBasicMobileProject::staticProps());
        t.field("BGColor", &C::BGColor)
            .field("width", &C::width)
            .field("height", &C::height)
            .field("slideshowDelay", &C::slideshowDelay);
        return t;
    }();
    return table;
}

const PropTable &Tpages::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        t.owned("defaultValue", &Tpages::defaultValue).owned("elements", &Tpages::elements);
        return t;
    }();
    return table;
}

const PropTable &TsearchIndex::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        t.ansi("ext", &TsearchIndex::ext);
        return t;
    }();
    return table;
}

const PropTable &TSkin::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        t.ansi("style", &TSkin::style);
        return t;
    }();
    return table;
}

const PropTable &TbookBG::staticProps()
{
    static const PropTable table = [] {
        using C = TbookBG;
        PropTable t(TBasicMobileProject::staticProps());
        // Every property here lands as an attribute of the bookBG element, because isAttributeProp
        // also tests the element name, which comes from the owning property's name.
        t.ansi("src", &C::src)
            .ansi("scale", &C::scale)
            .field("width", &C::width)
            .field("height", &C::height)
            .field("color", &C::color);
        return t;
    }();
    return table;
}

const PropTable &ThardCover::staticProps()
{
    static const PropTable table = [] {
        using C = ThardCover;
        PropTable t(TBasicMobileProject::staticProps());
        // As with bookBG, all five values become attributes of the hardCover element.
        t.field("value", &C::value)
            .field("border", &C::border)
            .field("color", &C::color)
            .field("width", &C::width)
            .field("height", &C::height);
        return t;
    }();
    return table;
}

const PropTable &TbookProperties::staticProps()
{
    static const PropTable table = [] {
        using C = TbookProperties;
        PropTable t(TBasicMobileProject::staticProps());
        // The table order is the output order under bookProperties, from pages through
        // sessionRestore.
        t.owned("pages", &C::pages)
            .owned("searchIndex", &C::searchIndex)
            .ansi("bookId", &C::bookId)
            .field("bookWidth", &C::bookWidth)
            .field("bookHeight", &C::bookHeight)
            .ansi("bookName", &C::bookName)
            .owned("bookBG", &C::bookBG)
            .owned("hardCover", &C::hardCover)
            .ansi("bookLang", &C::bookLang)
            .field("tocVisible", &C::tocVisible)
            .field("slideshowVisible", &C::slideshowVisible)
            .field("bookmarksVisible", &C::bookmarksVisible)
            .field("searchVisible", &C::searchVisible)
            .field("navigationVisible", &C::navigationVisible)
            .field("singlePageMode", &C::singlePageMode)
            .field("rightToLeftMode", &C::rightToLeftMode)
            .owned("skin", &C::skin)
            .field("sessionRestore", &C::sessionRestore);
        return t;
    }();
    return table;
}

const PropTable &TMobileProject::staticProps()
{
    static const PropTable table = [] {
        PropTable t(TBasicMobileProject::staticProps());
        // tableOfContent is written before bookProperties beneath the Properties root.
        t.owned("tableOfContent", &TMobileProject::tableOfContent)
            .owned("bookProperties", &TMobileProject::bookProperties);
        return t;
    }();
    return table;
}
