// The longest text each text field of a book, its settings and its table of contents may hold, in
// UTF-16 code units (what QString::size() and a line edit's maxLength count). No real book needs
// more; the bounds keep one field from taking the viewer's or the publishing job's memory.
//
// | field                                                             | longest |
// |-------------------------------------------------------------------|---------|
// | a text element's text (its "content")                             |  20,000 |
// | captions: the book's title, bookmark titles, contents entries,    |   1,024 |
// |   the settings' title text and the published page's title         |         |
// |   (names "value" and "...title")                                  |         |
// | every other text: link and e-mail addresses, file references,     |   4,096 |
// |   names, option lists                                             |         |
//
// A file read keeps to them (CutLongTexts), and so does every box the user types them in.
#pragma once

#include <QString>

#include <pugixml.hpp>

#include <string_view>

// A text element's text: a page of small print with its line breaks is some 5,000 characters.
constexpr qsizetype MaxTextElementLength = 20000;
// A title or caption: what a contents entry or a bookmark shows on one line, many times over.
constexpr qsizetype MaxCaptionLength = 1024;
// Any other text: the longest path the system takes (PATH_MAX) is as long.
constexpr qsizetype MaxOtherTextLength = 4096;

// text's first characters within most UTF-16 code units, never half a surrogate pair.
QString CutText(const QString &text, qsizetype most);

// The bound of a text stored under name (an attribute or, in the settings, an element name).
qsizetype MaxTextLength(std::string_view name);

// Cuts every attribute value and element text below root (root's own included) that is longer
// than the bound of its name to its first characters within the bound (never inside a character),
// with a log line naming file and field for the first few and one line counting the rest. Returns
// how many were cut.
qsizetype CutLongTexts(pugi::xml_node root, const QString &file);
