#include "model/text_limits.h"

#include "common/log.h"

#include <algorithm>
#include <string>

namespace {

// The length in bytes of a UTF-8 sequence that starts with lead.
size_t sequenceLength(unsigned char lead)
{
    return lead < 0xE0 ? (lead < 0x80 ? 1 : 2) : (lead < 0xF0 ? 3 : 4);
}

// The UTF-16 code units of UTF-8 text: one per sequence, two for one of four bytes.
qsizetype utf16Length(std::string_view text)
{
    qsizetype units = 0;
    for (size_t i = 0; i < text.size(); i += sequenceLength(static_cast<unsigned char>(text[i])))
        units += sequenceLength(static_cast<unsigned char>(text[i])) == 4 ? 2 : 1;
    return units;
}

// The bytes of text's first characters that take at most most UTF-16 code units.
size_t prefixWithin(std::string_view text, qsizetype most)
{
    qsizetype units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = sequenceLength(static_cast<unsigned char>(text[i]));
        units += length == 4 ? 2 : 1;
        if (units > most)
            break;
        i += length;
    }
    return std::min(i, text.size());
}

class TextCutter
{
public:
    explicit TextCutter(const QString &file) : m_file(file) {}

    // Cuts text to the bound of name; returns the text to set, or nothing when it fits.
    bool cut(std::string_view name, std::string_view text, std::string &kept, const char *where)
    {
        const qsizetype most = MaxTextLength(name);
        // UTF-8 takes at least a byte for each UTF-16 code unit.
        if (qsizetype(text.size()) <= most)
            return false;
        const qsizetype length = utf16Length(text);
        if (length <= most)
            return false;
        kept.assign(text.substr(0, prefixWithin(text, most)));
        if (++m_cut <= LoggedCuts)
            AppLog().Write(QStringLiteral("[Project]: %1: %2 \"%3\" of <%4> holds %5 characters, more than the %6 "
                                          "such a text may have; it is cut to its first %6.")
                               .arg(m_file, QLatin1String(where), QString::fromUtf8(name.data(), name.size()),
                                    QString::fromUtf8(m_element))
                               .arg(length)
                               .arg(most));
        return true;
    }

    void walk(pugi::xml_node root)
    {
        // Iterative: a file nests its elements as deep as its reader allows.
        for (pugi::xml_node node = root; node;) {
            if (node.type() == pugi::node_element) {
                m_element = node.name();
                std::string kept;
                for (pugi::xml_attribute attribute : node.attributes())
                    if (cut(attribute.name(), attribute.value(), kept, "the attribute"))
                        attribute.set_value(kept.c_str());
                for (pugi::xml_node child : node.children())
                    if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) &&
                        cut(node.name(), child.value(), kept, "the text"))
                        child.set_value(kept.c_str());
            }
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
            while (node && node != root && !node.next_sibling())
                node = node.parent();
            node = node == root ? pugi::xml_node() : node.next_sibling();
        }
    }

    qsizetype finish() const
    {
        if (m_cut > LoggedCuts)
            AppLog().Write(QStringLiteral("[Project]: %1: %2 more texts were cut to the length such a text may have.")
                               .arg(m_file)
                               .arg(m_cut - LoggedCuts));
        return m_cut;
    }

private:
    static constexpr qsizetype LoggedCuts = 10;
    QString m_file;
    const char *m_element = "";
    qsizetype m_cut = 0;
};

} // namespace

QString CutText(const QString &text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    return text.left(most > 0 && text.at(most - 1).isHighSurrogate() ? most - 1 : most);
}

qsizetype MaxTextLength(std::string_view name)
{
    if (name == "content")
        return MaxTextElementLength;
    if (name == "value" || name.ends_with("title"))
        return MaxCaptionLength;
    return MaxOtherTextLength;
}

qsizetype CutLongTexts(pugi::xml_node root, const QString &file)
{
    TextCutter cutter(file);
    cutter.walk(root);
    return cutter.finish();
}
