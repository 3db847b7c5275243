// The settings tree's persistent base classes and their XML element style (project.xml,
// toolbardata.xml): one child element per property holding the value as text.
#pragma once

#include "model/persistent.h"

#include <pugixml.hpp>

class TFBBasicProjects;

// Base of every object of the settings tree.
class TFBBasicProject : public PersistentObject
{
public:
    explicit TFBBasicProject(PersistentNode *owner) : PersistentObject(owner) {}

    static const PropTable &staticProps();

    virtual void Assign(const TFBBasicProject &source) { AssignProps(source); }
    // Writes every property as a child element of element, in table order. Throws on failure.
    void SaveToXML(pugi::xml_node element) const;
    // Reads attributes, then child elements; bad numbers in child elements read as 0.
    // Throws TovexError on a value that fits no enumeration name or a bad attribute.
    void LoadFromXML(pugi::xml_node element);

    TFBBasicProject *ownedObject(const PropInfo &prop) const;
    TFBBasicProjects *ownedList(const PropInfo &prop) const;
};

// Base of every list of the settings tree; owns its items.
class TFBBasicProjects : public PersistentList
{
public:
    TFBBasicProjects(PersistentNode *owner, ItemFactory itemClass) : PersistentList(owner, itemClass) {}

    TFBBasicProject *GetItem(int index) const { return static_cast<TFBBasicProject *>(PersistentList::GetItem(index)); }

    // One element per item named after the item's class ("button" for TXmlBtn).
    void SaveToXML(pugi::xml_node element) const;
    // Frees the items, then reads one item of ItemClass per child element, whatever its name.
    void LoadFromXML(pugi::xml_node element);
};

// A list of the settings tree with items of class Item.
template <class Item> class TFBObjectList : public TypedList<TFBBasicProjects, Item>
{
public:
    using TypedList<TFBBasicProjects, Item>::TypedList;
};
