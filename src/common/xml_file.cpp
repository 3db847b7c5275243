#include "common/xml_file.h"

#include "common/error.h"

#include <QFile>
#include <QSaveFile>

#include <cctype>
#include <cstdlib>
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

// Passes pugixml output on to a file.
class FileWriter : public pugi::xml_writer
{
public:
    explicit FileWriter(QIODevice &file) : m_file(file) {}
    void write(const void *bytes, size_t size) override
    {
        m_file.write(static_cast<const char *>(bytes), static_cast<qint64>(size));
    }

private:
    QIODevice &m_file;
};

// Passes pugixml's output on without the control characters XML 1.0 cannot hold, not even as
// character references (all below U+0020 but tab, line feed and carriage return), so that strict
// readers take every file. pugixml writes each of them as a decimal reference ("&#1;"), and a '&'
// of the text itself as "&amp;", so dropping those references drops exactly those characters. A
// reference cut by the end of a chunk is held until the next one.
class ControlCharFilter : public pugi::xml_writer
{
public:
    explicit ControlCharFilter(pugi::xml_writer &next) : m_next(next) {}
    ~ControlCharFilter() override { flush(); }

    void write(const void *bytes, size_t size) override
    {
        const char *data = static_cast<const char *>(bytes);
        // Most chunks hold no reference at all.
        if (m_held.empty() && size > 0 && data[size - 1] != '&' &&
            std::string_view(data, size).find("&#") == std::string_view::npos) {
            m_next.write(data, size);
            return;
        }
        std::string text = std::move(m_held);
        m_held.clear();
        text.append(data, size);
        std::string out;
        out.reserve(text.size());
        size_t i = 0;
        while (i < text.size()) {
            const size_t amp = text.find('&', i);
            if (amp == std::string::npos) {
                out.append(text, i, std::string::npos);
                break;
            }
            out.append(text, i, amp - i);
            if (amp + 1 == text.size()) {
                m_held.assign(1, '&'); // completed by the next chunk
                break;
            }
            size_t end = amp + 1;
            if (end < text.size() && text[end] == '#') {
                ++end;
                while (end < text.size() && end - amp < 6 && std::isdigit(static_cast<unsigned char>(text[end])))
                    ++end;
                if (end == text.size() && end - amp < 6) {
                    m_held = text.substr(amp); // completed by the next chunk
                    i = text.size();
                    break;
                }
                if (end < text.size() && text[end] == ';' && end > amp + 2) {
                    const int code = std::atoi(text.c_str() + amp + 2);
                    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r') {
                        i = end + 1;
                        continue;
                    }
                }
            }
            out += '&';
            i = amp + 1;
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
    pugi::xml_writer &m_next;
    std::string m_held;
};

unsigned parseOptions(XmlLayout layout)
{
    return pugi::parse_default | pugi::parse_declaration
           | (layout == XmlLayout::AsLoaded ? pugi::parse_ws_pcdata : pugi::parse_ws_pcdata_single);
}

void checkParsed(const pugi::xml_parse_result &result, const QString &what)
{
    if (!result)
        throw TovexError(QStringLiteral("%1 is not valid XML: %2 at offset %3")
                             .arg(what, QString::fromUtf8(result.description()))
                             .arg(result.offset));
}

} // namespace

void ResetXmlDocument(pugi::xml_document &doc)
{
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
}

void SaveXmlDocument(const pugi::xml_document &doc, const QString &path, XmlLayout layout)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TovexError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    // pugixml's output goes straight into the file: collecting a large document in memory first
    // costs more than serialising it. A failed write leaves an error that makes commit fail.
    FileWriter fileWriter(file);
    ControlCharFilter writer(fileWriter);
    if (doc.first_child().type() != pugi::node_declaration)
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const unsigned format = layout == XmlLayout::Indented ? pugi::format_indent : pugi::format_raw;
    doc.save(writer, "  ", format | pugi::format_no_declaration, pugi::encoding_utf8);
    writer.flush();
    if (!file.commit())
        throw TovexError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

void LoadXmlText(pugi::xml_document &doc, const QByteArray &text, const QString &what, XmlLayout layout)
{
    checkParsed(doc.load_buffer(text.constData(), static_cast<size_t>(text.size()), parseOptions(layout),
                                pugi::encoding_auto),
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
    if (file.read(static_cast<char *>(buffer), size) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        throw TovexError(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    }
    checkParsed(doc.load_buffer_inplace_own(buffer, static_cast<size_t>(size), parseOptions(layout),
                                            pugi::encoding_auto),
                path);
}

QString XmlNodeText(const pugi::xml_node &node)
{
    ByteArrayWriter bytes;
    {
        ControlCharFilter writer(bytes);
        node.print(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    }
    return QString::fromUtf8(bytes.data);
}
