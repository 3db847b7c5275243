// A table-of-contents file as one line of text, for comparing whole outlines in tests.
#pragma once

#include "common/xml_file.h"

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <string>

// The entries of file as "page:value", separated by spaces, with "(" and ")" around sub-entries.
inline std::string TocOutline(const QString &file)
{
    pugi::xml_document doc;
    LoadXmlDocument(doc, file);
    std::string out;
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node parent) {
        for (pugi::xml_node item : parent.children("item")) {
            if (!out.empty() && out.back() != '(')
                out += ' ';
            out += std::string(item.attribute("page").value()) + ":" + item.attribute("value").value();
            if (item.child("item")) {
                out += '(';
                walk(item);
                out += ')';
            }
        }
    };
    walk(doc.document_element());
    return out;
}
