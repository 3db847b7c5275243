// Reading and writing XML documents as files: UTF-8 with the declaration, indented, written atomically.
#pragma once

#include <QString>

#include <pugixml.hpp>

class QIODevice;

#include <string_view>

// Empties doc and gives it the declaration version "1.0" encoding "UTF-8".
void ResetXmlDocument(pugi::xml_document &doc);

enum class XmlLayout {
    Indented, // nodes indented by two blanks
    AsLoaded, // exactly the text nodes the document holds (load with XmlLayout::AsLoaded to keep them)
};

// Writes doc to path through a temporary file renamed into place, with the declaration
// version "1.0" encoding "UTF-8" (added when doc has none). The characters that XML 1.0 cannot hold
// (all below U+0020 but tab, line feed and carriage return, U+FFFE and U+FFFF) are left out, the
// rest of their text is kept. Throws TovexError when the file cannot be written, and, leaving the
// file at path as it was, when LoadXmlDocument would refuse what would be written (larger than
// MaxXmlFileBytes, more markup than MaxXmlNodes or MaxXmlAttributes, nested deeper than MaxXmlDepth):
// whatever the program writes this way it reads back.
void SaveXmlDocument(const pugi::xml_document &doc, const QString &path, XmlLayout layout = XmlLayout::Indented);

// Passes pugixml's output on to an open device (a file, a QSaveFile) as it comes; a failed write
// leaves the device's error (a QSaveFile then fails to commit). Not owned.
class XmlDeviceWriter : public pugi::xml_writer
{
public:
    explicit XmlDeviceWriter(QIODevice &device) : m_device(device) {}
    void write(const void *bytes, size_t size) override;

private:
    QIODevice &m_device;
};

// The largest XML file LoadXmlDocument reads: a book of many thousand pages stays far below it.
constexpr qint64 MaxXmlFileBytes = qint64(256) << 20;

// The deepest nesting of elements LoadXmlDocument and LoadXmlText read: a book, its settings or a
// table of contents nests far less deeply.
constexpr int MaxXmlDepth = 256;

// The most markup nodes (elements, CDATA sections, comments and processing instructions together)
// and attributes LoadXmlDocument and LoadXmlText read from one file: the largest files of ours, a
// book.xml and a mobile description of a book at every limit (model/book.h), hold about two thirds
// of them, and a real book far fewer. They are counted while the file is read, before it is parsed,
// so that a small archive entry that unfolds into millions of them costs neither the memory of the
// parsed nodes (pugixml makes at most two nodes of each, 64 bytes apiece, and 40 bytes of each
// attribute: some 350 MB at these limits) nor that of the rest of its text.
constexpr qint64 MaxXmlNodes = 1500000;
constexpr qint64 MaxXmlAttributes = 4000000;

// Parses the file at path into doc. Throws TovexError naming the file, the fault and its offset
// when the file cannot be read, is larger than MaxXmlFileBytes or is not well-formed XML, and
// naming the file when it holds more than MaxXmlNodes markup nodes or MaxXmlAttributes attributes or
// its elements nest deeper than MaxXmlDepth (doc is then empty). A text that is only white space is kept as an
// element's value; AsLoaded keeps the white space between elements too.
void LoadXmlDocument(pugi::xml_document &doc, const QString &path, XmlLayout layout = XmlLayout::Indented);

// Parses text into doc; throws TovexError as LoadXmlDocument does (what names the source).
void LoadXmlText(pugi::xml_document &doc, const QByteArray &text, const QString &what,
                 XmlLayout layout = XmlLayout::Indented);

// The XML text of one node without declaration or indentation; the characters XML 1.0 cannot hold
// are left out as SaveXmlDocument does.
QString XmlNodeText(const pugi::xml_node &node);

// True for the characters XML 1.0 can hold (tab, line feed, carriage return, U+0020 to U+D7FF,
// U+E000 to U+FFFD and U+10000 to U+10FFFF).
bool IsXmlChar(char32_t code);
// text without the characters XML 1.0 cannot hold (lone surrogates included), the rest kept, for
// writers that refuse them instead of leaving them out.
QString XmlCharsOnly(const QString &text);

// Sets an attribute's value or an element's text from UTF-8 text. pugixml ends a text at its first
// NUL, so NULs are left out here rather than cutting the text short; the other characters XML 1.0
// cannot hold are left out when the document is written.
bool SetXmlValue(pugi::xml_attribute attribute, std::string_view text);
bool SetXmlValue(pugi::xml_text element, std::string_view text);

// Convenience conversions between pugixml's UTF-8 and QString.
inline QString fromXml(const char *text)
{
    return QString::fromUtf8(text);
}
