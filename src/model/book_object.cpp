/*
 * Writes and reads the book tree as XML through pugixml, driven by each class's property table.
 * Saving walks props() in table order. Scalar properties become attributes of the object's
 * element, unless their text is one of a few known defaults. Owned objects and lists become child
 * elements, or, for some lists in publish mode, are written inline or left out. Loading reads
 * attributes first and then child elements, matches each by property name and skips unknown ones.
 * Lists clear themselves before loading and make one item per child element through their item
 * factory.
 */
#include "model/book_object.h"

#include "common/error.h"
#include "common/log.h"
#include "common/xml_file.h"

#include <cstring>
#include <strings.h>

QString ClassNameToNodeName(const char *className)
{
    // Only a name starting with 'T' loses its first two characters, so "TMPage" gives "page"; a
    // name without a leading 'T' is only lower-cased.
    if (className[0] == 'T' && std::strlen(className) >= 2)
        return QString::fromLatin1(className + 2).toLower();
    return QString::fromLatin1(className).toLower();
}

// ---- TMBasicObject ----

const PropTable &TMBasicObject::staticProps()
{
    // An empty table that derived classes copy and extend in their own staticProps.
    static const PropTable table;
    return table;
}

QString TMBasicObject::NodeName() const
{
    // A name set through SetNodeName wins over the one derived from className().
    return m_nodeName.isEmpty() ? ClassNameToNodeName(className()) : m_nodeName;
}

TMBasicObject *TMBasicObject::ownedObject(const PropInfo &prop) const
{
    // The accessor takes a non-const object, hence the const_cast; callers treat a null result as
    // no owned object.
    return static_cast<TMBasicObject *>(prop.access->object(const_cast<TMBasicObject &>(*this)));
}

TMBasicObjects *TMBasicObject::ownedList(const PropInfo &prop) const
{
    return static_cast<TMBasicObjects *>(prop.access->list(const_cast<TMBasicObject &>(*this)));
}

// A row matches on both the name and the exact text, so "0.5" and "0.50" for zoominit are listed
// apart. A publish-only row counts as a default only in publish mode: an empty zoomsnap is left
// out of mag.xml but written to book.xml.
bool TMBasicObject::IsDefaultValue(const char *name, std::string_view text, BookWriteMode mode)
{
    struct Default
    {
        const char *name;
        const char *text;
        bool publishOnly;
    };
    // zoomsnap and gui start non-empty: book.xml keeps an emptied value, which would otherwise
    // read back as the constructor's default. The viewer's files leave them out as before.
    static const Default defaults[] = {
        {"password", "", false}, {"zoominit", "0.5", false},        {"zoominit", "0.50", false},
        {"zoomsnap", "", true},  {"gaaccount", "", false},          {"startpage", "1", false},
        {"gui", "", true},       {"spinecolor", "13421772", false},
    };
    for (const Default &d : defaults)
        if (std::strcmp(d.name, name) == 0 && text == d.text)
            return !d.publishOnly || mode == BookWriteMode::Publish;
    return false;
}

void TMBasicObject::SaveToXML(pugi::xml_node element, BookWriteMode mode) const
{
    std::string text;
    for (const PropInfo &prop : props().props()) {
        if (prop.kind == PropKind::Object || prop.kind == PropKind::List) {
            SaveObjectProp(prop, element, mode);
            continue;
        }
        // One buffer is reused for every property, so it is cleared first.
        text.clear();
        // A property whose text cannot be made is logged and left out, and the rest of the object
        // is still written.
        try {
            propvalue::appendText(text, *this, prop);
        } catch (const TovexError &e) {
            AppLog().Write(
                QStringLiteral("Error on SaveXMLAttr: %1  PropName:%2").arg(e.message(), QLatin1String(prop.name)));
            continue;
        }
        if (IsDefaultValue(prop.name, text, mode))
            continue;
        pugi::xml_attribute attr = element.append_attribute(prop.name);
        // A failure to append the attribute or to set its value is only logged.
        if (!attr || !SetXmlValue(attr, text))
            AppLog().Write(QStringLiteral("Error on SaveXMLAttr: the attribute could not be written  PropName:%1")
                               .arg(QLatin1String(prop.name)));
    }
}

void TMBasicObject::SaveObjectProp(const PropInfo &prop, pugi::xml_node element, BookWriteMode mode) const
{
    if (prop.kind == PropKind::Object) {
        if (const TMBasicObject *object = ownedObject(prop))
            object->SaveToXML(element.append_child(prop.name), mode);
        return;
    }
    const TMBasicObjects *list = ownedList(prop);
    if (!list)
        return;
    // book.xml keeps every list under an element named after the property.
    if (mode == BookWriteMode::Project) {
        list->SaveToXML(element.append_child(prop.name), mode);
        return;
    }
    // In publish mode link lists are left out, bookmarks keep their own element, and any other
    // list writes its items straight into this object's element.
    const char *listClass = list->className();
    if (strcasecmp(listClass, "TMLinks") == 0)
        return;
    if (strcasecmp(listClass, "TMBookmarks") == 0)
        list->SaveToXML(element.append_child(prop.name), mode);
    else
        list->SaveToXML(element, mode);
}

void TMBasicObject::LoadFromXML(pugi::xml_node element)
{
    // Attributes come first, so scalar values are set before owned objects and lists load.
    LoadXMLAttr(element);
    LoadXMLNodes(element);
}

void TMBasicObject::LoadXMLAttr(pugi::xml_node element)
{
    const PropTable &table = props();
    std::size_t hint = 0;
    for (pugi::xml_attribute attr : element.attributes()) {
        const PropInfo *prop = table.find(attr.name(), hint);
        if (!prop)
            continue;
        // The next lookup is hinted at the row after this match, which pays off when attributes
        // come in table order, as SaveToXML writes them.
        hint = static_cast<std::size_t>(prop - table.props().data()) + 1;
        if (prop->kind == PropKind::Object || prop->kind == PropKind::List)
            continue;
        // The error is logged with the attribute's name and value and thrown again. Attributes
        // read before it stay set, and child elements are not read.
        try {
            propvalue::fromText(*this, *prop, attr.value());
        } catch (const TovexError &e) {
            AppLog().Write(QStringLiteral("Error on LoadXMLAttr:%1  PropName:%2  PropValue:%3")
                               .arg(e.message(), fromXml(attr.name()), fromXml(attr.value())));
            throw TovexError(e.message());
        }
    }
}

void TMBasicObject::LoadXMLNodes(pugi::xml_node element)
{
    const PropTable &table = props();
    for (pugi::xml_node child : element.children()) {
        // Text, comment and other non-element nodes are skipped.
        if (child.type() != pugi::node_element)
            continue;
        const PropInfo *prop = table.find(child.name());
        if (!prop)
            continue;
        switch (prop->kind) {
        case PropKind::Object:
            if (TMBasicObject *object = ownedObject(*prop))
                object->LoadFromXML(child);
            break;
        case PropKind::List:
            if (TMBasicObjects *list = ownedList(*prop))
                list->LoadFromXML(child);
            break;
        default:
            // A scalar property may also come as a child element, read from that element's text
            // content.
            propvalue::fromTextOrZero(*this, *prop, child.text().get());
            break;
        }
    }
}

QString TMBasicObject::SaveToXMLString(const QString &rootName, BookWriteMode mode) const
{
    // A throwaway document holds the root, so the object's XML lands in no other document.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(rootName.toUtf8().constData());
    SaveToXML(root, mode);
    // If saving added any child node, only the first child's text is returned; otherwise the root
    // itself, with its attributes, is returned.
    return XmlNodeText(root.first_child() ? root.first_child() : root);
}

// ---- TMBasicObjects ----

bool TMBasicObjects::UsesItemNodeName(const char *className)
{
    // This test is case-sensitive, unlike the strcasecmp tests in SaveObjectProp.
    return std::strcmp(className, "TMPage") == 0 || std::strcmp(className, "TMImg") == 0 ||
           std::strcmp(className, "TMArea") == 0;
}

void TMBasicObjects::SaveToXML(pugi::xml_node element, BookWriteMode mode) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMBasicObject *item = GetItem(i);
        // Other items are named from their class, so an item of a class named "TMChapter" is
        // written as "chapter".
        const QString name =
            UsesItemNodeName(item->className()) ? item->NodeName() : ClassNameToNodeName(item->className());
        item->SaveToXML(element.append_child(name.toUtf8().constData()), mode);
    }
}

void TMBasicObjects::LoadFromXML(pugi::xml_node element)
{
    // Clearing first makes loading replace the items rather than append to them.
    Clear();
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            loadItem(ItemClass, child);
}

void TMBasicObjects::loadItem(ItemFactory factory, pugi::xml_node child)
{
    // The factory's item is taken to be a TMBasicObject. If LoadFromXML throws, the unique_ptr
    // frees it before Add, and the list keeps only the items read so far.
    std::unique_ptr<PersistentObject> item = factory(this);
    static_cast<TMBasicObject *>(item.get())->LoadFromXML(child);
    Add(std::move(item));
}
