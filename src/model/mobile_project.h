// The mobile viewer's description of a book (properties.xml): its persistent node classes with
// their defaults and the XML style they write themselves in. The tree is only written, never read.
#pragma once

#include "model/persistent.h"

#include <pugixml.hpp>

class TBasicMobileProjects;

// Base of every node of the mobile tree.
class TBasicMobileProject : public PersistentObject
{
public:
    explicit TBasicMobileProject(PersistentNode *owner) : PersistentObject(owner) {}

    static const PropTable &staticProps();

    virtual void Assign(const TBasicMobileProject &source) { AssignProps(source); }

    // The element name as a list item: the class name without its first character ("TtocData"
    // gives "tocData").
    QString NodeName() const { return QString::fromLatin1(className() + 1); }

    TBasicMobileProject *ownedObject(const PropInfo &prop) const;
    TBasicMobileProjects *ownedList(const PropInfo &prop) const;
};

// Base of every list of the mobile tree; owns its items.
class TBasicMobileProjects : public PersistentList
{
public:
    TBasicMobileProjects(PersistentNode *owner, ItemFactory itemClass) : PersistentList(owner, itemClass) {}

    TBasicMobileProject *GetItem(int index) const
    {
        return static_cast<TBasicMobileProject *>(PersistentList::GetItem(index));
    }
};

// A list of the mobile tree with items of class Item.
template <class Item> class TMobileObjectList : public TypedList<TBasicMobileProjects, Item>
{
public:
    using TypedList<TBasicMobileProjects, Item>::TypedList;
};

// Writes every property of object into element, in table order: owned objects and lists as child
// elements named after the property; other values as attributes ("src", "scale", "ext", "style",
// and every property of bookBG and hardCover), as a child "page" with an "id" attribute (a link's
// page), or as a child with a "value" attribute. Defaults are written too.
void WriteObjectToXml(const TBasicMobileProject &object, pugi::xml_node element);
// Writes each item of list as a child of element named by the item's NodeName.
void WriteListToXml(const TBasicMobileProjects &list, pugi::xml_node element);

// ---- table of contents ----

class TtocData;

class Tchildren : public TMobileObjectList<TtocData>
{
public:
    using TMobileObjectList::TMobileObjectList;
    TOVEX_PERSISTENT_LIST(Tchildren)
};

// One table-of-contents entry with its sub-entries.
class TtocData : public TBasicMobileProject
{
public:
    explicit TtocData(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TtocData)

    qint32 pageNumber = 0;
    QString title;
    Tchildren children{this};
};

class TtableOfContent : public TBasicMobileProject
{
public:
    explicit TtableOfContent(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TtableOfContent)

    TtocData tocData{this}; // the root entry
};

// ---- pages and links ----

class Turl : public TBasicMobileProject
{
public:
    explicit Turl(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(Turl)

    QString src;
};

class Turls : public TMobileObjectList<Turl>
{
public:
    using TMobileObjectList::TMobileObjectList;
    TOVEX_PERSISTENT_LIST(Turls)
};

// A link rectangle of a page with its targets.
class Tlink : public TBasicMobileProject
{
public:
    explicit Tlink(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(Tlink)

    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    Turls urls{this};
    QString page;
};

class Tlinks : public TMobileObjectList<Tlink>
{
public:
    using TMobileObjectList::TMobileObjectList;
    TOVEX_PERSISTENT_LIST(Tlinks)
};

class Tpage : public TBasicMobileProject
{
public:
    explicit Tpage(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(Tpage)

    Tlinks links{this};
    qint32 id = 0; // 1-based page number
};

class Telements : public TMobileObjectList<Tpage>
{
public:
    using TMobileObjectList::TMobileObjectList;
    TOVEX_PERSISTENT_LIST(Telements)
};

// What every page shares.
class TdefaultValue : public TBasicMobileProject
{
public:
    explicit TdefaultValue(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TdefaultValue)

    quint32 BGColor = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 slideshowDelay = 3000; // milliseconds
};

class Tpages : public TBasicMobileProject
{
public:
    explicit Tpages(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(Tpages)

    TdefaultValue defaultValue{this};
    Telements elements{this};
};

// ---- book properties ----

class TsearchIndex : public TBasicMobileProject
{
public:
    explicit TsearchIndex(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TsearchIndex)

    QString ext = QStringLiteral("other/search.txt");
};

class TSkin : public TBasicMobileProject
{
public:
    explicit TSkin(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TSkin)

    QString style = QStringLiteral("ClassicGrey");
};

class TbookBG : public TBasicMobileProject
{
public:
    explicit TbookBG(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TbookBG)

    QString src;
    QString scale = QStringLiteral("scale"); // empty: the background repeats
    qint32 width = 0;
    qint32 height = 0;
    quint32 color = 0;
};

class ThardCover : public TBasicMobileProject
{
public:
    explicit ThardCover(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(ThardCover)

    bool value = false;
    bool border = false;
    quint32 color = 0xF5AB6E;
    qint32 width = 15;
    qint32 height = 15;
};

class TbookProperties : public TBasicMobileProject
{
public:
    explicit TbookProperties(PersistentNode *owner) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TbookProperties)

    Tpages pages{this};
    TsearchIndex searchIndex{this};
    QString bookId;
    qint32 bookWidth = 0;
    qint32 bookHeight = 0;
    QString bookName;
    TbookBG bookBG{this};
    ThardCover hardCover{this};
    QString bookLang = QStringLiteral("en");
    bool tocVisible = true;
    bool slideshowVisible = true;
    bool bookmarksVisible = true;
    bool searchVisible = false;
    bool navigationVisible = true;
    bool singlePageMode = false;
    bool rightToLeftMode = false;
    TSkin skin{this};
    bool sessionRestore = false;
};

// The root: built whole with its defaults, lists empty. Used by one thread at a time.
class TMobileProject : public TBasicMobileProject
{
public:
    explicit TMobileProject(PersistentNode *owner = nullptr) : TBasicMobileProject(owner) {}
    TOVEX_PERSISTENT(TMobileProject)

    // Writes properties.xml (root "Properties", UTF-8, indented) through a temporary file renamed
    // into place. Throws TovexError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

    TtableOfContent tableOfContent{this};
    TbookProperties bookProperties{this};
};
