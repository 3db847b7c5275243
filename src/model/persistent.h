// The property tables and the walk shared by the three persistent trees (book, settings, mobile):
// creating, copying and converting the values of declared properties. Each tree adds its own XML style.
#pragma once

#include <QString>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class PersistentObject;
class PersistentList;

// Anything that can own a persistent object: an object or a list.
class PersistentNode
{
public:
    virtual ~PersistentNode() = default;
};

enum class PropKind {
    Int32,      // 32-bit signed integer
    UInt32,     // 32-bit unsigned integer (colours); written as the signed decimal of its bits
    Bool,       // Boolean
    Enum,       // other enumeration, stored by value name
    Double,     // double-precision float
    AnsiString, // 8-bit string
    WideString, // wide string
    Int64,      // 64-bit signed integer
    Set,        // set of enumeration values, a bit mask
    Object,     // owned object
    List,       // owned list
};

// Names of an enumeration's values (value i is names[i]) or of a set's members (bit i).
using EnumNames = std::span<const char *const>;

// How one property's value is read and written on an object of its class.
class PropAccess
{
public:
    virtual ~PropAccess() = default;
    // Integral kinds (integers, Boolean, enumeration ordinal, set mask) travel as qint64.
    virtual qint64 getInt(const PersistentObject &) const { return 0; }
    virtual void setInt(PersistentObject &, qint64) const {}
    virtual double getDouble(const PersistentObject &) const { return 0; }
    virtual void setDouble(PersistentObject &, double) const {}
    virtual QString getString(const PersistentObject &) const { return {}; }
    virtual void setString(PersistentObject &, const QString &) const {}
    virtual PersistentObject *object(PersistentObject &) const { return nullptr; }
    virtual PersistentList *list(PersistentObject &) const { return nullptr; }
};

struct PropInfo
{
    const char *name = nullptr; // exactly as declared; the XML name
    PropKind kind = PropKind::Int32;
    EnumNames names; // for Enum and Set
    std::shared_ptr<const PropAccess> access;

    const PersistentObject *object(const PersistentObject &o) const
    {
        return access->object(const_cast<PersistentObject &>(o));
    }
    const PersistentList *list(const PersistentObject &o) const
    {
        return access->list(const_cast<PersistentObject &>(o));
    }
};

// The ordered persistent properties of a class: the ancestors' first, then the class's own.
class PropTable
{
public:
    PropTable() = default;
    // Starts a class's table from its ancestor's entries.
    PropTable(const PropTable &ancestor) = default;
    PropTable(PropTable &&) = default;
    PropTable &operator=(const PropTable &) = default;
    PropTable &operator=(PropTable &&) = default;

    const std::vector<PropInfo> &props() const { return m_props; }
    // Looks a name up without regard to ASCII letter case; hint is the index to try first.
    const PropInfo *find(const char *name, std::size_t hint = 0) const;
    int indexOf(const char *name) const;

    // Declares a property; a name the ancestor declared takes the ancestor's place.
    PropTable &add(const char *name, PropKind kind, std::shared_ptr<const PropAccess> access, EnumNames names = {});

    // A field of class C: the kind follows the field's type.
    template <class C, class T> PropTable &field(const char *name, T C::*member);
    // An 8-bit string field.
    template <class C> PropTable &ansi(const char *name, QString C::*member);
    // An enumeration field stored by value name.
    template <class C, class E> PropTable &enumeration(const char *name, E C::*member, EnumNames names);
    // A set field: a bit mask whose bit i is names[i].
    template <class C> PropTable &set(const char *name, quint32 C::*member, EnumNames names);
    // A property read and written through accessors of class C.
    template <class C, class T, class S>
    PropTable &accessor(const char *name, T (C::*getter)() const, void (C::*setter)(S), PropKind kind,
                        EnumNames names = {});
    // An owned object or list, held directly or through unique_ptr.
    template <class C, class T> PropTable &owned(const char *name, T C::*member);

private:
    std::vector<PropInfo> m_props;
};

// Base of every persistent object. Owned objects and lists are members created with the holder.
class PersistentObject : public PersistentNode
{
public:
    explicit PersistentObject(PersistentNode *owner) : Owner(owner) {}
    PersistentObject(const PersistentObject &) = delete;
    PersistentObject &operator=(const PersistentObject &) = delete;

    virtual const PropTable &props() const = 0;
    // The class name as declared ("TMPage"); file names and node names derive from it.
    virtual const char *className() const = 0;
    // The virtual constructor: a new default object of this object's own class.
    virtual std::unique_ptr<PersistentObject> createSame(PersistentNode *owner) const = 0;

    // Copies every property from source (same class): owned objects and lists deeply,
    // other values through their write access.
    void AssignProps(const PersistentObject &source);
    // As AssignProps, but the items of every owned list, at any depth, move from source into this
    // object instead of being copied, so that the cost grows with the number of lists' direct
    // items of source's owned objects, not with the size of the tree; source's lists are left
    // empty.
    void TakeProps(PersistentObject &source);

    PersistentNode *Owner = nullptr;
};

// Base of every persistent list: an ordered list owning its items.
class PersistentList : public PersistentNode
{
public:
    using ItemFactory = std::unique_ptr<PersistentObject> (*)(PersistentNode *owner);

    PersistentList(PersistentNode *owner, ItemFactory itemClass) : Owner(owner), ItemClass(itemClass) {}
    PersistentList(const PersistentList &) = delete;
    PersistentList &operator=(const PersistentList &) = delete;

    virtual const char *className() const = 0;

    int Count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    PersistentObject *GetItem(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
    int IndexOf(const PersistentObject *item) const;

    // Appends item and returns its index.
    int Add(std::unique_ptr<PersistentObject> item);
    // Appends a new item of ItemClass and returns it.
    PersistentObject *AddNew();
    void Insert(int index, std::unique_ptr<PersistentObject> item);
    // Frees the item at index; later items move up.
    virtual void Delete(int index);
    virtual void Exchange(int index1, int index2);
    // Takes the item out and inserts it at newIndex.
    virtual void Move(int curIndex, int newIndex);
    // Removes the item at index without freeing it: the caller takes it.
    std::unique_ptr<PersistentObject> Extract(int index);
    // Frees every item.
    void Clear() { m_items.clear(); }
    // Frees this list's items, then appends a copy of each source item of that item's own class.
    void Assign(const PersistentList &source);
    // Frees this list's items and takes source's in their place; source is left empty.
    void TakeItems(PersistentList &source);

    PersistentNode *Owner = nullptr;
    ItemFactory ItemClass = nullptr;

private:
    std::vector<std::unique_ptr<PersistentObject>> m_items;
};

// Parses and formats property values as the files hold them (UTF-8 text).
namespace propvalue {
// Up to 15 significant digits with "." as separator in any locale (0.2, -0.5, 5).
QString formatDouble(double value);
void appendDouble(std::string &out, double value);
// Parsers: ok tells whether the whole text was a value; the result is 0 when not.
double parseDouble(std::string_view text, bool *ok = nullptr);
qint64 parseInt(std::string_view text, PropKind kind, bool *ok = nullptr);
int parseEnum(std::string_view text, EnumNames names, bool *ok = nullptr); // letter case ignored
QString formatSet(quint32 mask, EnumNames names);
quint32 parseSet(std::string_view text, EnumNames names, bool *ok = nullptr);
// Appends the value of a scalar property as text: 32-bit kinds as signed decimal of their bits,
// 64-bit decimal, Booleans "true"/"false", enumerations by name, doubles by formatDouble, sets
// by formatSet. Throws TovexError for an enumeration value that has no name.
void appendText(std::string &out, const PersistentObject &object, const PropInfo &prop);
QString toText(const PersistentObject &object, const PropInfo &prop);
// Sets a scalar property from text; throws TovexError when the text does not fit the kind.
void fromText(PersistentObject &object, const PropInfo &prop, std::string_view text);
// As fromText, but a number that does not parse sets 0 instead of throwing.
void fromTextOrZero(PersistentObject &object, const PropInfo &prop, std::string_view text);
} // namespace propvalue

// Declares the members every persistent class has; use in the public part of the class.
#define TOVEX_PERSISTENT(Class)                                                                                        \
    static const PropTable &staticProps();                                                                             \
    const PropTable &props() const override                                                                            \
    {                                                                                                                  \
        return staticProps();                                                                                          \
    }                                                                                                                  \
    const char *className() const override                                                                             \
    {                                                                                                                  \
        return #Class;                                                                                                 \
    }                                                                                                                  \
    std::unique_ptr<PersistentObject> createSame(PersistentNode *owner) const override                                 \
    {                                                                                                                  \
        return std::make_unique<Class>(owner);                                                                         \
    }

// Declares the class name of a persistent list.
#define TOVEX_PERSISTENT_LIST(Class)                                                                                   \
    const char *className() const override                                                                             \
    {                                                                                                                  \
        return #Class;                                                                                                 \
    }

template <class T> std::unique_ptr<PersistentObject> createItem(PersistentNode *owner)
{
    return std::make_unique<T>(owner);
}

// A list whose items are of class Item (or of classes derived from it), on list base Base.
template <class Base, class Item> class TypedList : public Base
{
public:
    explicit TypedList(PersistentNode *owner) : Base(owner, &createItem<Item>) {}
    using Base::Add;
    // Appends a new item of ItemClass.
    Item *Add() { return static_cast<Item *>(this->AddNew()); }
    Item *GetItem(int index) const { return static_cast<Item *>(Base::GetItem(index)); }
    Item *operator[](int index) const { return GetItem(index); }
};

// ---- template implementations ----

namespace propdetail {

template <class T> constexpr PropKind kindOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return PropKind::Bool;
    else if constexpr (std::is_same_v<T, qint32>)
        return PropKind::Int32;
    else if constexpr (std::is_same_v<T, quint32>)
        return PropKind::UInt32;
    else if constexpr (std::is_same_v<T, qint64>)
        return PropKind::Int64;
    else if constexpr (std::is_same_v<T, double>)
        return PropKind::Double;
    else if constexpr (std::is_same_v<T, QString>)
        return PropKind::WideString;
    else
        static_assert(sizeof(T) == 0, "unsupported property type");
}

template <class T> auto &deref(T &value)
{
    if constexpr (requires { value.get(); })
        return *value;
    else
        return value;
}

template <class C, class T> class FieldAccess final : public PropAccess
{
public:
    explicit FieldAccess(T C::*member) : m(member) {}
    const T &ref(const PersistentObject &o) const { return static_cast<const C &>(o).*m; }
    T &ref(PersistentObject &o) const { return static_cast<C &>(o).*m; }

    qint64 getInt(const PersistentObject &o) const override
    {
        if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return static_cast<qint64>(ref(o));
        else
            return 0;
    }
    void setInt(PersistentObject &o, qint64 v) const override
    {
        if constexpr (std::is_same_v<T, bool>)
            ref(o) = v != 0;
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            ref(o) = static_cast<T>(v);
    }
    double getDouble(const PersistentObject &o) const override
    {
        if constexpr (std::is_same_v<T, double>)
            return ref(o);
        else
            return 0;
    }
    void setDouble(PersistentObject &o, double v) const override
    {
        if constexpr (std::is_same_v<T, double>)
            ref(o) = v;
    }
    QString getString(const PersistentObject &o) const override
    {
        if constexpr (std::is_same_v<T, QString>)
            return ref(o);
        else
            return {};
    }
    void setString(PersistentObject &o, const QString &v) const override
    {
        if constexpr (std::is_same_v<T, QString>)
            ref(o) = v;
    }

private:
    T C::*m;
};

template <class C, class T, class S> class MethodAccess final : public PropAccess
{
public:
    MethodAccess(T (C::*getter)() const, void (C::*setter)(S)) : g(getter), s(setter) {}
    using V = std::remove_cvref_t<T>;

    qint64 getInt(const PersistentObject &o) const override
    {
        if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
            return static_cast<qint64>((static_cast<const C &>(o).*g)());
        else
            return 0;
    }
    void setInt(PersistentObject &o, qint64 v) const override
    {
        if constexpr (std::is_same_v<V, bool>)
            (static_cast<C &>(o).*s)(v != 0);
        else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
            (static_cast<C &>(o).*s)(static_cast<V>(v));
    }
    double getDouble(const PersistentObject &o) const override
    {
        if constexpr (std::is_same_v<V, double>)
            return (static_cast<const C &>(o).*g)();
        else
            return 0;
    }
    void setDouble(PersistentObject &o, double v) const override
    {
        if constexpr (std::is_same_v<V, double>)
            (static_cast<C &>(o).*s)(v);
    }
    QString getString(const PersistentObject &o) const override
    {
        if constexpr (std::is_same_v<V, QString>)
            return (static_cast<const C &>(o).*g)();
        else
            return {};
    }
    void setString(PersistentObject &o, const QString &v) const override
    {
        if constexpr (std::is_same_v<V, QString>)
            (static_cast<C &>(o).*s)(v);
    }

private:
    T (C::*g)() const;
    void (C::*s)(S);
};

template <class C, class T> class OwnedAccess final : public PropAccess
{
public:
    explicit OwnedAccess(T C::*member) : m(member) {}
    PersistentObject *object(PersistentObject &o) const override
    {
        auto &held = deref(static_cast<C &>(o).*m);
        if constexpr (std::is_base_of_v<PersistentObject, std::remove_cvref_t<decltype(held)>>)
            return &held;
        else
            return nullptr;
    }
    PersistentList *list(PersistentObject &o) const override
    {
        auto &held = deref(static_cast<C &>(o).*m);
        if constexpr (std::is_base_of_v<PersistentList, std::remove_cvref_t<decltype(held)>>)
            return &held;
        else
            return nullptr;
    }

private:
    T C::*m;
};

} // namespace propdetail

template <class C, class T> PropTable &PropTable::field(const char *name, T C::*member)
{
    return add(name, propdetail::kindOf<T>(), std::make_shared<propdetail::FieldAccess<C, T>>(member));
}

template <class C> PropTable &PropTable::ansi(const char *name, QString C::*member)
{
    return add(name, PropKind::AnsiString, std::make_shared<propdetail::FieldAccess<C, QString>>(member));
}

template <class C, class E> PropTable &PropTable::enumeration(const char *name, E C::*member, EnumNames names)
{
    static_assert(std::is_enum_v<E> || std::is_integral_v<E>);
    return add(name, PropKind::Enum, std::make_shared<propdetail::FieldAccess<C, E>>(member), names);
}

template <class C> PropTable &PropTable::set(const char *name, quint32 C::*member, EnumNames names)
{
    return add(name, PropKind::Set, std::make_shared<propdetail::FieldAccess<C, quint32>>(member), names);
}

template <class C, class T, class S>
PropTable &PropTable::accessor(const char *name, T (C::*getter)() const, void (C::*setter)(S), PropKind kind,
                               EnumNames names)
{
    return add(name, kind, std::make_shared<propdetail::MethodAccess<C, T, S>>(getter, setter), names);
}

template <class C, class T> PropTable &PropTable::owned(const char *name, T C::*member)
{
    using Held = std::remove_cvref_t<decltype(propdetail::deref(std::declval<T &>()))>;
    constexpr PropKind kind = std::is_base_of_v<PersistentList, Held> ? PropKind::List : PropKind::Object;
    return add(name, kind, std::make_shared<propdetail::OwnedAccess<C, T>>(member));
}
