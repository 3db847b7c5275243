/*
 * Walks each settings object's property table to read and write the element style of project.xml.
 * Scalar properties become child elements holding text, owned objects recurse into their own
 * element, and owned lists write one element per item. Reading takes attributes first, then child
 * elements, so a child element naming the same property sets it last. Lists are emptied and
 * rebuilt from their children.
 */
#include "model/settings_object.h"
#include "common/xml_file.h"

#include <cstring>

const PropTable &TFBBasicProject::staticProps()
{
    // The base class's own table is empty.
    static const PropTable table;
    return table;
}

TFBBasicProject *TFBBasicProject::ownedObject(const PropInfo &prop) const
{
    // The accessor takes a non-const object; the const_cast lets const methods such as SaveToXML
    // reach the owned children.
    return static_cast<TFBBasicProject *>(prop.access->object(const_cast<TFBBasicProject &>(*this)));
}

TFBBasicProjects *TFBBasicProject::ownedList(const PropInfo &prop) const
{
    return static_cast<TFBBasicProjects *>(prop.access->list(const_cast<TFBBasicProject &>(*this)));
}

void TFBBasicProject::SaveToXML(pugi::xml_node element) const
{
    std::string text;
    for (const PropInfo &prop : props().props()) {
        pugi::xml_node child = element.append_child(prop.name);
        if (prop.kind == PropKind::Object) {
            ownedObject(prop)->SaveToXML(child);
        } else if (prop.kind == PropKind::List) {
            ownedList(prop)->SaveToXML(child);
        } else {
            // appendText adds to text, which is reused across properties; clearing it keeps each
            // value from trailing the previous one.
            text.clear();
            propvalue::appendText(text, *this, prop);
            SetXmlValue(child.text(), text);
        }
    }
}

void TFBBasicProject::LoadFromXML(pugi::xml_node element)
{
    const PropTable &table = props();
    for (pugi::xml_attribute attr : element.attributes()) {
        const PropInfo *prop = table.find(attr.name());
        // Attributes can only set scalar properties; owned objects and lists are read from child
        // elements alone.
        if (prop && prop->kind != PropKind::Object && prop->kind != PropKind::List)
            propvalue::fromText(*this, *prop, attr.value());
    }
    // The index just past the last matched property, passed to find as a hint; with elements in
    // table order, as SaveToXML writes them, each search starts at its match.
    std::size_t hint = 0;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const PropInfo *prop = table.find(child.name(), hint);
        // Elements that name no property are skipped.
        if (!prop)
            continue;
        hint = static_cast<std::size_t>(prop - table.props().data()) + 1;
        if (prop->kind == PropKind::Object)
            ownedObject(*prop)->LoadFromXML(child);
        else if (prop->kind == PropKind::List)
            ownedList(*prop)->LoadFromXML(child);
        else
            propvalue::fromTextOrZero(*this, *prop, child.text().get());
    }
}

void TFBBasicProjects::SaveToXML(pugi::xml_node element) const
{
    for (int i = 0; i < Count(); ++i) {
        const TFBBasicProject *item = GetItem(i);
        const char *name = std::strcmp(item->className(), "TXmlBtn") == 0 ? "button" : item->className();
        item->SaveToXML(element.append_child(name));
    }
}

void TFBBasicProjects::LoadFromXML(pugi::xml_node element)
{
    // The list is replaced, not appended to, so loading twice leaves no duplicate items.
    Clear();
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // Each element child becomes an item of the list's item class, whatever its element name.
        std::unique_ptr<PersistentObject> item = ItemClass(this);
        static_cast<TFBBasicProject *>(item.get())->LoadFromXML(child);
        Add(std::move(item));
    }
}
