#include "common/xml_file.h"

#include "common/error.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Collects pugixml output into a byte array.
class ByteArrayWriter : public pugi::xml_writer
{
public:
    QByteArray data;
    void write(const void *bytes, size_t size) override
    {
        data.append(static_cast<const char *>(bytes), static_cast<qsizetype>(size));
    }
};

// Passes pugixml's output on without the characters XML 1.0 cannot hold, not even as character
// references, so that strict readers take every file. pugixml writes the control characters as
// decimal references ("&#1;"), and a '&' of the text itself as "&amp;", so dropping those
// references drops exactly those characters; U+FFFE and U+FFFF it writes as they are (UTF-8
// EF BF BE and EF BF BF), and those bytes are dropped. What is cut by the end of a chunk is held
// until the next one.
class XmlCharFilter : public pugi::xml_writer
{
public:
    explicit XmlCharFilter(pugi::xml_writer &next) : m_next(next) {}
    ~XmlCharFilter() override { flush(); }

    void write(const void *bytes, size_t size) override
    {
        const std::string_view data(static_cast<const char *>(bytes), size);
        // Most chunks hold nothing to look at.
        if (m_held.empty() && data.find_first_of(Marks) == std::string_view::npos) {
            m_next.write(data.data(), data.size());
            return;
        }
        std::string text = std::move(m_held);
        m_held.clear();
        text.append(data);
        std::string out;
        out.reserve(text.size());
        size_t i = 0;
        while (i < text.size()) {
            const size_t mark = text.find_first_of(Marks, i);
            if (mark == std::string::npos) {
                out.append(text, i, std::string::npos);
                break;
            }
            out.append(text, i, mark - i);
            const size_t skip = text[mark] == '&' ? referenceToDrop(text, mark) : noncharacterToDrop(text, mark);
            if (skip == Incomplete) {
                m_held = text.substr(mark); // completed by the next chunk
                break;
            }
            if (skip > 0) {
                i = mark + skip;
                continue;
            }
            out += text[mark];
            i = mark + 1;
        }
        if (!out.empty())
            m_next.write(out.data(), out.size());
    }

    // Passes on what is held; called at the end of the output.
    void flush()
    {
        if (!m_held.empty())
            m_next.write(m_held.data(), m_held.size());
        m_held.clear();
    }

private:
    static constexpr std::string_view Marks{"&\xEF"};
    static constexpr size_t Incomplete = std::string::npos;

    // The length of the reference at text[at] ('&') when it names a character XML cannot hold,
    // 0 when it is kept, Incomplete when the text ends before it does.
    static size_t referenceToDrop(const std::string &text, size_t at)
    {
        size_t end = at + 1;
        if (end == text.size())
            return Incomplete;
        if (text[end] != '#')
            return 0;
        ++end;
        while (end < text.size() && end - at < 10 && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == text.size())
            return end - at < 10 ? Incomplete : 0;
        if (text[end] != ';' || end == at + 2)
            return 0;
        const long code = std::strtol(text.c_str() + at + 2, nullptr, 10);
        return IsXmlChar(static_cast<char32_t>(code)) ? 0 : end + 1 - at;
    }

    // 3 when text[at] (0xEF) starts U+FFFE or U+FFFF, 0 when it starts another character,
    // Incomplete when the text ends before that is known.
    static size_t noncharacterToDrop(const std::string &text, size_t at)
    {
        if (at + 2 >= text.size())
            return Incomplete;
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const auto third = static_cast<unsigned char>(text[at + 2]);
        return second == 0xBF && (third == 0xBE || third == 0xBF) ? 3 : 0;
    }

    pugi::xml_writer &m_next;
    std::string m_held;
};

unsigned parseOptions(XmlLayout layout)
{
    return pugi::parse_default | pugi::parse_declaration |
           (layout == XmlLayout::AsLoaded ? pugi::parse_ws_pcdata : pugi::parse_ws_pcdata_single);
}

// Counts the markup nodes and attributes of XML text read or written piece by piece, never fewer
// than there are: a markup node is a '<' followed by anything but '/' (an element, a CDATA section,
// a comment, a processing instruction or a declaration; text and attribute values hold no '<'), an
// attribute is a '=' (a comment, a CDATA section or a text may add to either count). pugixml makes
// at most one node of each and one text node before each of them and before each end tag, so the
// parsed document holds at most twice as many nodes, however the markup is dressed: a comment or a
// processing instruction it drops still splits the text around it into two nodes. The reader and
// the writer count the same way, so that what is written is read back.
class MarkupCounter
{
public:
    // Counts the next piece of the text; returns false once more than MaxXmlNodes markup nodes or
    // MaxXmlAttributes attributes are counted. A '<' that ends a piece is looked at with the next.
    bool add(const char *piece, size_t size)
    {
        const char *end = piece + size;
        m_attributes += std::count(piece, end, '=');
        const char *next = piece;
        if (m_openMark && next < end) {
            m_openMark = false;
            if (*next != '/')
                ++m_nodes;
        }
        while (next < end) {
            const void *mark = std::memchr(next, '<', static_cast<size_t>(end - next));
            if (!mark)
                break;
            next = static_cast<const char *>(mark) + 1;
            if (next == end)
                m_openMark = true;
            else if (*next != '/')
                ++m_nodes;
        }
        return m_nodes <= MaxXmlNodes && m_attributes <= MaxXmlAttributes;
    }

private:
    bool m_openMark = false;
    qint64 m_nodes = 0;
    qint64 m_attributes = 0;
};

QString tooMuchMarkupText(const QString &what)
{
    return QStringLiteral("%1 holds more than %2 elements, CDATA sections and comments or %3 attributes, which no "
                          "file of ours does; it is not read.")
        .arg(what)
        .arg(MaxXmlNodes)
        .arg(MaxXmlAttributes);
}

// True when doc nests its elements deeper than MaxXmlDepth: the walks over what was read recurse
// into the elements, and such a document could exhaust the stack.
bool nestsTooDeep(const pugi::xml_document &doc)
{
    struct DepthLimit : pugi::xml_tree_walker
    {
        bool for_each(pugi::xml_node &) override { return depth() < MaxXmlDepth; }
    } limit;
    return !const_cast<pugi::xml_document &>(doc).traverse(limit);
}

void checkParsed(pugi::xml_document &doc, const pugi::xml_parse_result &result, const QString &what)
{
    if (!result)
        throw TovexError(QStringLiteral("%1 is not valid XML: %2 at offset %3")
                             .arg(what, QString::fromUtf8(result.description()))
                             .arg(result.offset));
    if (nestsTooDeep(doc)) {
        doc.reset();
        throw TovexError(QStringLiteral("%1 nests its elements deeper than %2 levels, which no file of ours does; "
                                        "it is not read.")
                             .arg(what)
                             .arg(MaxXmlDepth));
    }
}

// Passes the output on while it stays within what LoadXmlDocument reads, counted as it counts; past
// that it only counts the bytes, and nothing more reaches the file.
class ReadBackCheck : public pugi::xml_writer
{
public:
    explicit ReadBackCheck(pugi::xml_writer &next) : m_next(next) {}

    void write(const void *bytes, size_t size) override
    {
        m_bytes += static_cast<qint64>(size);
        if (m_bytes > MaxXmlFileBytes)
            m_tooLarge = true;
        else if (!m_tooMuchMarkup && !m_markup.add(static_cast<const char *>(bytes), size))
            m_tooMuchMarkup = true;
        if (!m_tooLarge && !m_tooMuchMarkup)
            m_next.write(bytes, size);
    }

    // Throws TovexError naming path when the output is not read back.
    void check(const QString &path) const
    {
        if (m_tooLarge)
            throw TovexError(QStringLiteral("%1 is not written: at %2 MB it would be larger than is read back (at most "
                                            "%3 MB).")
                                 .arg(path)
                                 .arg(m_bytes >> 20)
                                 .arg(MaxXmlFileBytes >> 20));
        if (m_tooMuchMarkup)
            throw TovexError(QStringLiteral("%1 is not written: it would hold more than %2 elements, CDATA sections "
                                            "and comments or %3 attributes and '=' signs, more than is read back.")
                                 .arg(path)
                                 .arg(MaxXmlNodes)
                                 .arg(MaxXmlAttributes));
    }

private:
    pugi::xml_writer &m_next;
    MarkupCounter m_markup;
    qint64 m_bytes = 0;
    bool m_tooLarge = false;
    bool m_tooMuchMarkup = false;
};

} // namespace

void XmlDeviceWriter::write(const void *bytes, size_t size)
{
    m_device.write(static_cast<const char *>(bytes), static_cast<qint64>(size));
}

bool IsXmlChar(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

QString XmlCharsOnly(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
        } else if (!c.isSurrogate() && IsXmlChar(c.unicode())) {
            kept += c;
        }
    }
    return kept;
}

void ResetXmlDocument(pugi::xml_document &doc)
{
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
}

void SaveXmlDocument(const pugi::xml_document &doc, const QString &path, XmlLayout layout)
{
    if (nestsTooDeep(doc))
        throw TovexError(QStringLiteral("%1 is not written: its elements would nest deeper than %2 levels, more than "
                                        "is read back.")
                             .arg(path)
                             .arg(MaxXmlDepth));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TovexError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    // pugixml's output goes straight into the file: collecting a large document in memory first
    // costs more than serialising it. A failed write leaves an error that makes commit fail.
    XmlDeviceWriter fileWriter(file);
    ReadBackCheck readBack(fileWriter);
    {
        XmlCharFilter writer(readBack);
        if (doc.first_child().type() != pugi::node_declaration) {
            static constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            readBack.write(Declaration.data(), Declaration.size());
        }
        const unsigned format = layout == XmlLayout::Indented ? pugi::format_indent : pugi::format_raw;
        doc.save(writer, "  ", format | pugi::format_no_declaration, pugi::encoding_utf8);
        writer.flush();
    }
    // A file the program would refuse to read is never put in place of the one there.
    try {
        readBack.check(path);
    } catch (const TovexError &) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw TovexError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

void LoadXmlText(pugi::xml_document &doc, const QByteArray &text, const QString &what, XmlLayout layout)
{
    doc.reset();
    if (!MarkupCounter().add(text.constData(), static_cast<size_t>(text.size())))
        throw TovexError(tooMuchMarkupText(what));
    checkParsed(
        doc,
        doc.load_buffer(text.constData(), static_cast<size_t>(text.size()), parseOptions(layout), pugi::encoding_auto),
        what);
}

void LoadXmlDocument(pugi::xml_document &doc, const QString &path, XmlLayout layout)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TovexError(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    // The file is read into a buffer that the document takes over and parses in place, so a large
    // book is held once and not copied.
    const qint64 size = file.size();
    if (size > MaxXmlFileBytes)
        throw TovexError(QStringLiteral("The file %1 is too large to read (%2 MB; at most %3 MB are read).")
                             .arg(path)
                             .arg(size >> 20)
                             .arg(MaxXmlFileBytes >> 20));
    void *buffer = pugi::get_memory_allocation_function()(static_cast<size_t>(size) + 1);
    if (!buffer)
        throw TovexError(QStringLiteral("Not enough memory to read the file %1").arg(path));
    // Read in pieces and counted as it comes: the memory of a refused file's tail is never touched.
    char *text = static_cast<char *>(buffer);
    MarkupCounter markup;
    constexpr qint64 Piece = qint64(1) << 20;
    for (qint64 done = 0; done < size;) {
        const qint64 got = file.read(text + done, std::min(Piece, size - done));
        if (got <= 0) {
            pugi::get_memory_deallocation_function()(buffer);
            throw TovexError(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
        }
        if (!markup.add(text + done, static_cast<size_t>(got))) {
            pugi::get_memory_deallocation_function()(buffer);
            doc.reset();
            throw TovexError(tooMuchMarkupText(path));
        }
        done += got;
    }
    checkParsed(
        doc, doc.load_buffer_inplace_own(buffer, static_cast<size_t>(size), parseOptions(layout), pugi::encoding_auto),
        path);
}

QString XmlNodeText(const pugi::xml_node &node)
{
    ByteArrayWriter bytes;
    {
        XmlCharFilter writer(bytes);
        node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    }
    return QString::fromUtf8(bytes.data);
}

namespace {

// text without its NULs; text itself when it holds none.
std::string_view withoutNuls(std::string_view text, std::string &storage)
{
    if (text.find('\0') == std::string_view::npos)
        return text;
    storage.assign(text);
    std::erase(storage, '\0');
    return storage;
}

} // namespace

bool SetXmlValue(pugi::xml_attribute attribute, std::string_view text)
{
    std::string storage;
    const std::string_view value = withoutNuls(text, storage);
    return attribute.set_value(value.data(), value.size());
}

bool SetXmlValue(pugi::xml_text element, std::string_view text)
{
    std::string storage;
    const std::string_view value = withoutNuls(text, storage);
    return element.set(value.data(), value.size());
}
