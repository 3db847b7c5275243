// Both directions of the ExternalInterface request text spoken with the movies: reading a movie's
// call to the host and building the host's call to a movie.
#pragma once

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

// Reads one request a movie sent to the host (`<invoke name="..."><arguments>...</arguments></invoke>`).
// Each argument contributes its text whatever its kind, so <true/>, <false/> and <null/> give "".
class TFlashParamParser
{
public:
    // Parses request at once. Throws TovexError for text that is not well-formed XML, for a text
    // without an `invoke` element, and for an argument that holds more than one text (an object or
    // an array). A request without `arguments` has no arguments.
    explicit TFlashParamParser(const QString &request);

    // The `name` attribute of `invoke` ("" when it has none).
    QString GetName() const;

    QStringList Args; // one text per argument, in document order

private:
    pugi::xml_document m_document;
    pugi::xml_node m_invoke;
    pugi::xml_node m_arguments;
};

// Builds one request for a movie: Create with the function name, AddNumber / AddString in argument
// order, then GetRequest.
class TFlashParamMerger
{
public:
    // An empty name shows "No support space name function." and leaves a builder that adds nothing
    // and gives an empty request.
    explicit TFlashParamMerger(const QString &functionName);

    // Appends <number>text</number>; callers pass numbers formatted as decimal integers.
    void AddNumber(const QString &text);
    void AddString(const QString &text);
    // The `invoke` element alone: no declaration, attributes in the order set, no whitespace.
    QString GetRequest() const;

private:
    void addArgument(const char *kind, const QString &text);

    pugi::xml_document m_document;
    pugi::xml_node m_arguments;
    pugi::xml_node m_invoke;
};
