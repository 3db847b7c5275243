// The book tree's persistent base classes and their XML attribute style (book.xml, mag.xml).
#pragma once

#include "model/persistent.h"

#include <pugixml.hpp>

// What a write of the book tree is for: Project writes book.xml, Publish writes mag.xml and the
// page text of the page editor (no links, no button settings, the page and element lists inline,
// an empty zoomsnap or gui left out). Each write names its mode, so writes never affect each other.
enum class BookWriteMode {
    Project,
    Publish,
};

// "TMChapter" gives "chapter": the name from its third character, lower-cased.
QString ClassNameToNodeName(const char *className);

class TMBasicObjects;

// Base of every object of the book tree.
class TMBasicObject : public PersistentObject
{
public:
    explicit TMBasicObject(PersistentNode *owner) : PersistentObject(owner) {}

    static const PropTable &staticProps();

    virtual void Assign(const TMBasicObject &source) { AssignProps(source); }
    // Writes the properties as attributes (and owned objects as child elements) into element.
    virtual void SaveToXML(pugi::xml_node element, BookWriteMode mode) const;
    // Reads attributes, then child elements. Throws TovexError on a bad attribute value after
    // writing "Error on LoadXMLAttr:" to the log.
    virtual void LoadFromXML(pugi::xml_node element);
    void LoadXMLAttr(pugi::xml_node element);
    void LoadXMLNodes(pugi::xml_node element);

    // The object as XML text of a stand-alone element named rootName (no declaration).
    QString SaveToXMLString(const QString &rootName, BookWriteMode mode) const;

    // The element name under which a list writes this item when the item's class uses it.
    QString NodeName() const;
    void SetNodeName(const QString &name) { m_nodeName = name; }

    // The owned object or list of a property of this tree.
    TMBasicObject *ownedObject(const PropInfo &prop) const;
    TMBasicObjects *ownedList(const PropInfo &prop) const;

protected:
    // The attribute is left out when its text is the default of a few known properties (an empty
    // zoomsnap or gui only in publish mode: their constructor defaults are not empty).
    static bool IsDefaultValue(const char *name, std::string_view text, BookWriteMode mode);

private:
    void SaveObjectProp(const PropInfo &prop, pugi::xml_node element, BookWriteMode mode) const;

    QString m_nodeName; // empty: derived from the class name
};

// Base of every list of the book tree; owns its items.
class TMBasicObjects : public PersistentList
{
public:
    TMBasicObjects(PersistentNode *owner, ItemFactory itemClass) : PersistentList(owner, itemClass) {}

    TMBasicObject *GetItem(int index) const { return static_cast<TMBasicObject *>(PersistentList::GetItem(index)); }

    // One child element per item, named by the item's node name or its class name.
    virtual void SaveToXML(pugi::xml_node element, BookWriteMode mode) const;
    // Frees the items, then reads one item of ItemClass per child element, whatever its name.
    virtual void LoadFromXML(pugi::xml_node element);

    // Items of these classes are written under their NodeName: "TMPage", "TMImg", "TMArea".
    static bool UsesItemNodeName(const char *className);

protected:
    // Reads child into a new item made by factory and appends it; a failing item is freed.
    void loadItem(ItemFactory factory, pugi::xml_node child);
};

// A list of the book tree with items of class Item.
template <class Item> class TMObjectList : public TypedList<TMBasicObjects, Item>
{
public:
    using TypedList<TMBasicObjects, Item>::TypedList;
};
