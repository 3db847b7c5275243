// Office Open XML documents for the tests, written as packages by the test itself.
#pragma once

#include "storage/zip.h"
#include "test_support.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <utility>

using Parts = QMap<QString, QByteArray>;

inline const QByteArray XmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline const QByteArray RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline QByteArray contentTypes(const QList<std::pair<QByteArray, QByteArray>> &overrides)
{
    QByteArray xml =
        XmlHead +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    for (const auto &[part, type] : overrides)
        xml += "<Override PartName=\"/" + part + "\" ContentType=\"application/vnd.openxmlformats-officedocument." +
               type + "\"/>";
    return xml + "</Types>";
}

// Relationships of one part: every target with the relationship type named by its last word.
inline QByteArray relationships(const QByteArray &type, const QList<QByteArray> &targets)
{
    QByteArray xml = XmlHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 0; i < targets.size(); ++i)
        xml += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + RelNs + "/" + type +
               "\" Target=\"" + targets[i] + "\"/>";
    return xml + "</Relationships>";
}

// A Word document whose body is the paragraphs given.
inline Parts wordDocumentOfBody(const QByteArray &body)
{
    return {
        {"[Content_Types].xml", contentTypes({{"word/document.xml", "wordprocessingml.document.main+xml"}})},
        {"_rels/.rels", relationships("officeDocument", {"word/document.xml"})},
        {"word/document.xml",
         XmlHead + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
             body + "</w:body></w:document>"},
    };
}

// A Word document of `pages` pages, one paragraph each, split by page breaks.
inline Parts wordDocument(int pages)
{
    QByteArray body;
    for (int i = 1; i <= pages; ++i)
        body += QByteArray("<w:p><w:r>") + (i > 1 ? "<w:br w:type=\"page\"/>" : "") + "<w:t>Page " +
                QByteArray::number(i) + "</w:t></w:r></w:p>";
    return wordDocumentOfBody(body);
}

// A Word document of `pages` pages as people write them: on each a heading and paragraphs of
// running text that fill the page, the next page begun by a page break. The words follow from the
// page number, so that each page reads differently and the document is the same on every run.
inline Parts longWordDocument(int pages)
{
    static const QList<QByteArray> words{
        "the",   "river", "ran",     "past",    "old",    "mills",  "where",    "workers", "once",   "wove",
        "cloth", "for",   "distant", "markets", "and",    "their",  "children", "learned", "to",     "read",
        "by",    "lamp",  "light",   "while",   "winter", "storms", "beat",     "against", "narrow", "windows",
        "of",    "stone", "houses",  "built",   "along",  "steep",  "streets",  "leading", "down",   "harbour"};
    quint32 state = 2463534242u;
    const auto nextWord = [&state] {
        // xorshift: words in an order that does not repeat soon
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return words[qsizetype(state % quint32(words.size()))];
    };
    QByteArray body;
    for (int page = 1; page <= pages; ++page) {
        body += QByteArray("<w:p><w:r>") + (page > 1 ? "<w:br w:type=\"page\"/>" : "") +
                "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr><w:t>Chapter " + QByteArray::number(page) +
                "</w:t></w:r></w:p>";
        for (int paragraph = 0; paragraph < 6; ++paragraph) {
            QByteArray text = nextWord();
            text[0] = char(std::toupper(text[0]));
            for (int word = 1; word < 75; ++word)
                text += (word % 12 == 0 ? ". " : " ") + nextWord();
            body += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:t>" + text + ".</w:t></w:r></w:p>";
        }
    }
    return wordDocumentOfBody(body);
}

// A Word document of one page showing a picture that is not in the package but linked at address.
inline Parts wordDocumentLinkingPicture(const QByteArray &address)
{
    const QByteArray picture =
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"Picture "
        "1\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"pixel.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:link=\"rIdPicture\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r></w:p>";
    return {
        {"[Content_Types].xml", contentTypes({{"word/document.xml", "wordprocessingml.document.main+xml"}})},
        {"_rels/.rels", relationships("officeDocument", {"word/document.xml"})},
        {"word/_rels/document.xml.rels",
         XmlHead +
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rIdPicture\" Type=\"" +
             RelNs + "/image\" Target=\"" + address + "\" TargetMode=\"External\"/></Relationships>"},
        {"word/document.xml",
         XmlHead +
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
             "xmlns:r=\"" +
             RelNs +
             "\" "
             "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
             "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
             "<w:p><w:r><w:t>A linked picture</w:t></w:r></w:p>" +
             picture + "</w:body></w:document>"},
    };
}

// Writes the parts as an Office Open XML package at path.
inline void writePackage(const QString &path, const Parts &parts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (auto it = parts.begin(); it != parts.end(); ++it)
        writeFileBytes(folder.filePath(it.key()), it.value());
    QString error;
    ASSERT_TRUE(ZipFolder(folder.path(), path, 6, &error)) << error.toStdString();
}
