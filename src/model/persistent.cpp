/*
 * Implements the property tables, copying between persistent objects, owning lists, and the text
 * form of property values. A PropTable is an ordered list of named entries, each with a kind and
 * an accessor. AssignProps and TakeProps walk the target's table and match entries in the source
 * by name and kind; nested objects recurse, and lists either clone or take over their items. Lists
 * own their items through unique_ptr and set each item's Owner to themselves. The propvalue
 * functions turn each kind into text and back, and they throw TovexError on text that does not
 * parse.
 */
#include "model/persistent.h"

#include "common/error.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <strings.h>

// ---- PropTable ----

const PropInfo *PropTable::find(const char *name, std::size_t hint) const
{
    // A caller reading in table order passes the expected index as hint, so most lookups need a
    // single comparison before the linear scan. Matching ignores case, so "Left" finds "left".
    if (hint < m_props.size() && strcasecmp(m_props[hint].name, name) == 0)
        return &m_props[hint];
    for (const PropInfo &p : m_props)
        if (strcasecmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

int PropTable::indexOf(const char *name) const
{
    const PropInfo *p = find(name);
    // The index is the entry's offset in the table, or -1 when the name is absent.
    return p ? static_cast<int>(p - m_props.data()) : -1;
}

PropTable &PropTable::add(const char *name, PropKind kind, std::shared_ptr<const PropAccess> access, EnumNames names)
{
    PropInfo info{name, kind, names, std::move(access)};
    // Adding a name that is already present replaces that entry but keeps its position, so a
    // subclass can redefine a property without reordering the table. The last registration wins.
    for (PropInfo &existing : m_props) {
        if (strcasecmp(existing.name, name) == 0) {
            existing = std::move(info);
            return *this;
        }
    }
    m_props.push_back(std::move(info));
    return *this;
}

// ---- PersistentObject ----

namespace {

// Copies one value other than an owned object or list through its write access.
void assignValue(PersistentObject &target, const PropInfo &prop, const PersistentObject &source, const PropInfo &from)
{
    // Integers, bools, enums and sets all pass through the 64-bit integer accessors. walkProps
    // never sends objects or lists here.
    switch (prop.kind) {
    case PropKind::Double:
        prop.access->setDouble(target, from.access->getDouble(source));
        break;
    case PropKind::AnsiString:
    case PropKind::WideString:
        prop.access->setString(target, from.access->getString(source));
        break;
    default:
        prop.access->setInt(target, from.access->getInt(source));
        break;
    }
}

// The walk AssignProps and TakeProps share: every property of target's class that source's class
// has with the same kind; owned objects and lists go to the given steps, other values are copied.
template <class ObjectStep, class ListStep>
void walkProps(PersistentObject &target, const PersistentObject &source, ObjectStep objectStep, ListStep listStep)
{
    const PropTable &table = target.props();
    // Tables are function-local statics, so two objects of one class share the same table address.
    // That allows skipping the name lookup.
    const bool sameClass = &source.props() == &table;
    for (const PropInfo &prop : table.props()) {
        const PropInfo *from = sameClass ? &prop : source.props().find(prop.name);
        // Entries that the source lacks, or has under another kind, are skipped and keep the
        // target's value. For example, assigning a TMGif to a TMImg copies the shared visual and
        // file properties and leaves keepar untouched.
        if (!from || from->kind != prop.kind)
            continue;
        switch (prop.kind) {
        case PropKind::Object:
            // When either side has no object, or no list, under this entry, the entry is skipped.
            if (PersistentObject *to = prop.access->object(target))
                if (const PersistentObject *src = from->object(source))
                    objectStep(*to, *src);
            break;
        case PropKind::List:
            if (PersistentList *to = prop.access->list(target))
                if (const PersistentList *src = from->list(source))
                    listStep(*to, *src);
            break;
        default:
            assignValue(target, prop, source, *from);
            break;
        }
    }
}

} // namespace

void PersistentObject::AssignProps(const PersistentObject &source)
{
    // This is a deep copy: nested objects are assigned recursively, and lists clone every item
    // through Assign.
    walkProps(
        *this, source, [](PersistentObject &to, const PersistentObject &from) { to.AssignProps(from); },
        [](PersistentList &to, const PersistentList &from) { to.Assign(from); });
}

// Plain values are still copied, but list items move over, so the source's lists end up empty.
void PersistentObject::TakeProps(PersistentObject &source)
{
    // source is this function's to change: the walk hands its parts on as it finds them.
    walkProps(
        *this, source,
        [](PersistentObject &to, const PersistentObject &from) { to.TakeProps(const_cast<PersistentObject &>(from)); },
        [](PersistentList &to, const PersistentList &from) { to.TakeItems(const_cast<PersistentList &>(from)); });
}

// ---- PersistentList ----

int PersistentList::IndexOf(const PersistentObject *item) const
{
    // Items are matched by identity, not by value. The result is -1 when the item is not held.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

int PersistentList::Add(std::unique_ptr<PersistentObject> item)
{
    // The list takes ownership and becomes the owner; the return value is the new item's index,
    // Count() - 1.
    item->Owner = this;
    m_items.push_back(std::move(item));
    return Count() - 1;
}

PersistentObject *PersistentList::AddNew()
{
    // The item is built by the list's factory with this list passed as owner. The returned pointer
    // stays valid only while the list still holds the item.
    std::unique_ptr<PersistentObject> item = ItemClass(this);
    PersistentObject *raw = item.get();
    m_items.push_back(std::move(item));
    return raw;
}

void PersistentList::Insert(int index, std::unique_ptr<PersistentObject> item)
{
    item->Owner = this;
    // index may equal Count() to append.
    m_items.insert(m_items.begin() + index, std::move(item));
}

void PersistentList::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

void PersistentList::Exchange(int index1, int index2)
{
    // at() throws std::out_of_range for an index outside the list.
    std::swap(m_items.at(static_cast<std::size_t>(index1)), m_items.at(static_cast<std::size_t>(index2)));
}

void PersistentList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    // newIndex counts positions after removal. Move(0, 2) on [A,B,C,D] extracts A to give [B,C,D]
    // and then inserts it, giving [B,C,A,D].
    std::unique_ptr<PersistentObject> item = Extract(curIndex);
    m_items.insert(m_items.begin() + newIndex, std::move(item));
}

std::unique_ptr<PersistentObject> PersistentList::Extract(int index)
{
    // at() checks the index before the erase, so a bad index throws and leaves the list unchanged.
    std::unique_ptr<PersistentObject> item = std::move(m_items.at(static_cast<std::size_t>(index)));
    m_items.erase(m_items.begin() + index);
    return item;
}

void PersistentList::TakeItems(PersistentList &source)
{
    // Without this guard, taking from itself would move the vector out and then clear it, losing
    // every item.
    if (&source == this)
        return;
    // Items this list held before are destroyed. The clear() leaves the moved-from source in a
    // defined, empty state.
    m_items = std::move(source.m_items);
    source.m_items.clear();
    for (const auto &item : m_items)
        item->Owner = this;
}

void PersistentList::Assign(const PersistentList &source)
{
    // Clearing before copying would destroy the source's items when source is this list.
    if (&source == this)
        return;
    m_items.clear();
    m_items.reserve(source.m_items.size());
    for (const auto &src : source.m_items) {
        // createSame gives an item of the source item's dynamic class, owned by this list, and
        // AssignProps then fills it deeply.
        std::unique_ptr<PersistentObject> copy = src->createSame(this);
        copy->AssignProps(*src);
        m_items.push_back(std::move(copy));
    }
}

// ---- value conversion ----

namespace propvalue {

namespace {

std::string_view trimmed(std::string_view text)
{
    // Every byte up to and including space is stripped, control characters too, not just blanks.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoreCase(std::string_view a, const char *b)
{
    // Comparing lengths first stops a prefix from matching: "tru" does not equal "true".
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

QString quoted(std::string_view text)
{
    // The bytes are read as UTF-8.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void appendDouble(std::string &out, double value)
{
    char buf[64];
    // Output ignores locale and uses 15 significant digits: 0.1 gives "0.1", 1.0/3 gives
    // "0.333333333333333", 1e20 gives "1e+20".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    out.append(buf, res.ptr);
}

QString formatDouble(double value)
{
    std::string text;
    appendDouble(text, value);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double parseDouble(std::string_view text, bool *ok)
{
    text = trimmed(text);
    std::string buf(text);
    // Files written under a locale with a decimal comma are read as well.
    if (buf.find('.') == std::string::npos)
        std::replace(buf.begin(), buf.end(), ',', '.');
    const char *first = buf.data();
    const char *last = first + buf.size();
    // std::from_chars does not accept a leading '+', so it is skipped here.
    if (first != last && *first == '+')
        ++first;
    double value = 0;
    const auto res = std::from_chars(first, last, value);
    // The whole text must be consumed: "1.5x", "" and "+" all fail and yield 0.
    const bool good = !buf.empty() && res.ec == std::errc() && res.ptr == last;
    if (ok)
        *ok = good;
    return good ? value : 0;
}

qint64 parseInt(std::string_view text, PropKind kind, bool *ok)
{
    text = trimmed(text);
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    qint64 value = 0;
    auto res = std::from_chars(first, last, value);
    bool good = !text.empty() && res.ec == std::errc() && res.ptr == last;
    // The hexadecimal fallback runs only after decimal parsing fails: "$FF" gives 255 and
    // "$F5AB6E" gives 16100206.
    if (!good && text.size() > 1 && text.front() == '$') {
        // Pascal-style hexadecimal, as some older files hold colours.
        res = std::from_chars(text.data() + 1, last, value, 16);
        good = res.ec == std::errc() && res.ptr == last;
    }
    // An Int32 outside the 32-bit signed range fails, for example "3000000000". Int64 is limited
    // only by the parse itself.
    if (good && kind == PropKind::Int32)
        good = value >= INT32_MIN && value <= INT32_MAX;
    if (good && kind == PropKind::UInt32) {
        // Written as the signed decimal of the 32 bits; plain unsigned text reads as well.
        good = value >= INT32_MIN && value <= UINT32_MAX;
        value = static_cast<qint64>(static_cast<quint32>(value));
    }
    if (ok)
        *ok = good;
    return good ? value : 0;
}

int parseEnum(std::string_view text, EnumNames names, bool *ok)
{
    text = trimmed(text);
    // The result is the position of the first name that matches without regard to case, after
    // trimming.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoreCase(text, names[i])) {
            if (ok)
                *ok = true;
            return static_cast<int>(i);
        }
    }
    if (ok)
        *ok = false;
    return 0;
}

QString formatSet(quint32 mask, EnumNames names)
{
    QStringList members;
    // Bit i stands for names[i], and only the first 32 names are reachable. With names {a,b,c},
    // mask 5 gives "a,c" and mask 0 gives "", with no brackets or spaces.
    for (std::size_t i = 0; i < names.size() && i < 32; ++i)
        if (mask & (1u << i))
            members << QLatin1String(names[i]);
    return members.join(QLatin1Char(','));
}

quint32 parseSet(std::string_view text, EnumNames names, bool *ok)
{
    text = trimmed(text);
    // Brackets are optional, so "[a, c]" and "a,c" give the same mask.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    quint32 mask = 0;
    bool good = true;
    while (good && !text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view member = trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Empty members are skipped, so "a,,c" and a trailing comma are accepted.
        if (member.empty())
            continue;
        // An unknown member clears good, which ends the loop, and the whole result is 0.
        const int index = parseEnum(member, names, &good);
        if (good)
            mask |= 1u << index;
    }
    if (ok)
        *ok = good;
    return good ? mask : 0;
}

void appendText(std::string &out, const PersistentObject &object, const PropInfo &prop)
{
    const PropAccess &a = *prop.access;
    char buf[32];
    switch (prop.kind) {
    case PropKind::Int32:
    case PropKind::UInt32: {
        const auto res =
            std::to_chars(buf, buf + sizeof buf, static_cast<qint32>(static_cast<quint32>(a.getInt(object))));
        out.append(buf, res.ptr);
        return;
    }
    case PropKind::Int64: {
        const auto res = std::to_chars(buf, buf + sizeof buf, a.getInt(object));
        out.append(buf, res.ptr);
        return;
    }
    case PropKind::Bool:
        // Any nonzero value is written as "true".
        out.append(a.getInt(object) ? "true" : "false");
        return;
    case PropKind::Enum: {
        const qint64 v = a.getInt(object);
        // A value with no matching name throws instead of writing a number that could not be read
        // back.
        if (v < 0 || static_cast<std::size_t>(v) >= prop.names.size())
            throw TovexError(
                QStringLiteral("Value %1 of %2 is no name of its enumeration").arg(v).arg(QLatin1String(prop.name)));
        out.append(prop.names[static_cast<std::size_t>(v)]);
        return;
    }
    case PropKind::Double:
        appendDouble(out, a.getDouble(object));
        return;
    case PropKind::AnsiString:
    case PropKind::WideString: {
        const QByteArray utf8 = a.getString(object).toUtf8();
        out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        return;
    }
    case PropKind::Set: {
        const QByteArray text = formatSet(static_cast<quint32>(a.getInt(object)), prop.names).toLatin1();
        out.append(text.constData(), static_cast<std::size_t>(text.size()));
        return;
    }
    case PropKind::Object:
    // Objects and lists have no text form; they are written as child elements elsewhere.
    case PropKind::List:
        return;
    }
}

QString toText(const PersistentObject &object, const PropInfo &prop)
{
    std::string text;
    appendText(text, object, prop);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void fromText(PersistentObject &object, const PropInfo &prop, std::string_view text)
{
    const PropAccess &a = *prop.access;
    // On failure the setter is never called, so the property keeps its previous value when
    // TovexError is thrown.
    bool ok = true;
    switch (prop.kind) {
    case PropKind::Int32:
    case PropKind::UInt32:
    case PropKind::Int64: {
        const qint64 v = parseInt(text, prop.kind, &ok);
        if (!ok)
            throw TovexError(QStringLiteral("'%1' is not a valid integer value").arg(quoted(text)));
        a.setInt(object, v);
        return;
    }
    case PropKind::Bool: {
        static const char *const boolNames[] = {"false", "true"};
        // Only "false" and "true" are accepted, ignoring case and surrounding blanks; "1" throws.
        const int v = parseEnum(text, boolNames, &ok);
        if (!ok)
            throw TovexError(QStringLiteral("'%1' is not a valid Boolean value").arg(quoted(text)));
        a.setInt(object, v);
        return;
    }
    case PropKind::Enum: {
        const int v = parseEnum(text, prop.names, &ok);
        if (!ok)
            throw TovexError(
                QStringLiteral("'%1' is not a valid value of %2").arg(quoted(text), QLatin1String(prop.name)));
        a.setInt(object, v);
        return;
    }
    case PropKind::Double: {
        const double v = parseDouble(text, &ok);
        if (!ok)
            throw TovexError(QStringLiteral("'%1' is not a valid floating point value").arg(quoted(text)));
        a.setDouble(object, v);
        return;
    }
    case PropKind::AnsiString:
    case PropKind::WideString:
        // Strings are stored as given, without trimming.
        a.setString(object, quoted(text));
        return;
    case PropKind::Set: {
        const quint32 v = parseSet(text, prop.names, &ok);
        if (!ok)
            throw TovexError(
                QStringLiteral("'%1' is not a valid set of %2").arg(quoted(text), QLatin1String(prop.name)));
        a.setInt(object, v);
        return;
    }
    case PropKind::Object:
    case PropKind::List:
        return;
    }
}

// Numeric kinds never throw here: text that does not parse, such as "abc" or an out-of-range
// "3000000000" for Int32, stores 0. Other kinds go to fromText and can still throw.
void fromTextOrZero(PersistentObject &object, const PropInfo &prop, std::string_view text)
{
    switch (prop.kind) {
    case PropKind::Int32:
    case PropKind::UInt32:
    case PropKind::Int64:
        prop.access->setInt(object, parseInt(text, prop.kind));
        return;
    case PropKind::Double:
        prop.access->setDouble(object, parseDouble(text));
        return;
    default:
        fromText(object, prop, text);
    }
}

} // namespace propvalue
