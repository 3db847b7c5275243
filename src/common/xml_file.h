// Reading and writing XML documents as files: UTF-8 with the declaration, indented, written atomically.
#pragma once

#include <QString>

#include <pugixml.hpp>

// Empties doc and gives it the declaration version "1.0" encoding "UTF-8".
void ResetXmlDocument(pugi::xml_document &doc);

enum class XmlLayout {
    Indented, // nodes indented by two blanks
    AsLoaded, // exactly the text nodes the document holds (load with XmlLayout::AsLoaded to keep them)
};

// Writes doc to path through a temporary file renamed into place, with the declaration
// version "1.0" encoding "UTF-8" (added when doc has none). Control characters that XML 1.0 cannot
// hold (all below U+0020 but tab, line feed and carriage return) are left out. Throws TovexError
// when the file cannot be written.
void SaveXmlDocument(const pugi::xml_document &doc, const QString &path, XmlLayout layout = XmlLayout::Indented);

// The largest XML file LoadXmlDocument reads: a book of many thousand pages stays far below it.
constexpr qint64 MaxXmlFileBytes = qint64(256) << 20;

// Parses the file at path into doc. Throws TovexError naming the file, the fault and its offset
// when the file cannot be read, is larger than MaxXmlFileBytes or is not well-formed XML. A text that is only white space is
// kept as an element's value; AsLoaded keeps the white space between elements too.
void LoadXmlDocument(pugi::xml_document &doc, const QString &path, XmlLayout layout = XmlLayout::Indented);

// Parses text into doc; throws TovexError as LoadXmlDocument does (what names the source).
void LoadXmlText(pugi::xml_document &doc, const QByteArray &text, const QString &what,
                 XmlLayout layout = XmlLayout::Indented);

// The XML text of one node without declaration or indentation; control characters are left out as
// SaveXmlDocument does.
QString XmlNodeText(const pugi::xml_node &node);

// Convenience conversions between pugixml's UTF-8 and QString.
inline QString fromXml(const char *text)
{
    return QString::fromUtf8(text);
}
