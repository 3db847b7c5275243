// The mobile version of a published book: its description properties.xml and properties.json,
// and the copy of the mobile viewer. Runs on the publishing thread; each routine stands alone.
#pragma once

#include <QString>

#include <pugixml.hpp>

#include <string>

class TFBProject;
class TMBook;
class Tchildren;
class TtocData;

// Table-of-contents entries nested deeper than this are left out of the mobile version (with a
// log line): every walk over the tree, and the viewer's, recurses once per level.
constexpr int MaxMobileTocDepth = 64;

// Describes book for the mobile viewer in fd/res/mobile/properties.xml and properties.json (fd is
// a published files folder, with a trailing "/"; res/mobile/ is created when missing). The table
// of contents comes from tocFile, the work folder's toc.xml. Throws TovexError when a
// file cannot be written or toc.xml is malformed, so that the publishing job ends as cancelled;
// a failed JSON file is logged as "Error: Failed to save json file." first and properties.xml stays.
void WriteMobileProperties(const QString &fd, const TMBook &book, const QString &tocFile);

// Reads the entries of tocFile into root's children; a missing file leaves root without children.
// Throws TovexError when the file is not well-formed XML.
void LoadMobileToc(TtocData &root, const QString &tocFile);
// Appends one entry per child element of element to list, with their sub-entries. An entry whose
// "page" is missing or no integer is left out with its sub-entries, and so are entries deeper than
// MaxMobileTocDepth; each such case writes a log line.
void ReadTocNodes(pugi::xml_node element, Tchildren &list);

// The JSON form of an XML element for the mobile viewer, compact and in 7-bit ASCII: an element is
// an object with a string member per attribute and a member per child element name, holding the
// child's object, or an array of them in document order when the name repeats; "/" is written
// "\/". Element text is not carried. Recurses once per element level.
std::string MobileXmlToJson(pugi::xml_node element);
// Converts the XML file xmlFile (its document element) into jsonFile, written through a temporary
// file. Throws TovexError when either file fails.
void SaveMobileJson(const QString &xmlFile, const QString &jsonFile);

// Copies the program's mobile viewer into folder/mobile/ (folder with a trailing "/"), replacing
// files there. With fillTitle (every output but the Mac bundle) each "###Title###" in its
// index.html becomes the project's tag_title, escaped for HTML; the file is written back in UTF-8
// with CR LF line ends. Throws TovexError when the viewer is missing or index.html cannot be
// written; a file the copy misses is logged.
void CopyPublishMobileHTMLFiles(const QString &folder, const TFBProject &project, bool fillTitle = true);
