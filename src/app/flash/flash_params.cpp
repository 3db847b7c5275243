/*
 * Reads and writes the ExternalInterface request texts exchanged with movies. The parser loads a
 * movie's request into its own pugixml document, finds invoke and flattens each argument to one
 * text in Args. The merger builds an invoke element with returntype xml, appends number or string
 * arguments in call order, then serializes it. Both classes keep node handles into their own
 * document, so those handles are valid only while the object lives.
 */
#include "app/flash/flash_params.h"

#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/xml_file.h"

// ---- TFlashParamParser ----

TFlashParamParser::TFlashParamParser(const QString &request)
{
    // The declaration names UTF-8 so the bytes from toUtf8 are read as UTF-8.
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + request.toUtf8();
    // Indented layout keeps a string argument that is only white space.
    LoadXmlText(m_document, text, QStringLiteral("The movie's request"), XmlLayout::Indented);
    m_invoke = m_document.child("invoke");
    if (!m_invoke)
        throw TovexError(QStringLiteral("The movie's request has no invoke element: %1").arg(request.left(200)));
    m_arguments = m_invoke.child("arguments");
    // Without an arguments element m_arguments is a null node whose children() yields nothing, so
    // Args stays empty.
    for (pugi::xml_node argument : m_arguments.children()) {
        const pugi::xml_node content = argument.first_child();
        // An empty element such as <string/> or <null/> still takes its place in Args as an empty
        // text, keeping later positions right.
        if (!content) {
            Args << QString();
            continue;
        }
        const bool isText = content.type() == pugi::node_pcdata || content.type() == pugi::node_cdata;
        // For example <string>a<b/></string> fails because its child is an element and not text.
        // The number is 1-based: the third argument reports 3, since two texts were already
        // appended.
        if (!isText || content.next_sibling())
            throw TovexError(QStringLiteral("Argument %1 of the movie's call %2 is not a single text")
                                 .arg(Args.size() + 1)
                                 .arg(GetName()));
        Args << QString::fromUtf8(content.value());
    }
}

QString TFlashParamParser::GetName() const
{
    return QString::fromUtf8(m_invoke.attribute("name").value());
}

// ---- TFlashParamMerger ----

TFlashParamMerger::TFlashParamMerger(const QString &functionName)
{
    // Returning here leaves the document empty, so addArgument stops at its null m_arguments check
    // and GetRequest finds no invoke.
    if (functionName.isEmpty()) {
        ShowInfo(nullptr, QStringLiteral("No support space name function."));
        return;
    }
    m_invoke = m_document.append_child("invoke");
    m_invoke.append_attribute("name").set_value(functionName.toUtf8().constData());
    m_invoke.append_attribute("returntype").set_value("xml");
    m_arguments = m_invoke.append_child("arguments");
}

void TFlashParamMerger::AddNumber(const QString &text)
{
    addArgument("number", text);
}

void TFlashParamMerger::AddString(const QString &text)
{
    addArgument("string", text);
}

void TFlashParamMerger::addArgument(const char *kind, const QString &text)
{
    if (!m_arguments)
        return;
    pugi::xml_node argument = m_arguments.append_child(kind);
    // An empty text adds no text node: the argument is written as an empty element.
    if (!text.isEmpty())
        SetXmlValue(argument.text(), text.toStdString());
}

QString TFlashParamMerger::GetRequest() const
{
    const pugi::xml_node invoke = m_document.child("invoke");
    return invoke ? XmlNodeText(invoke) : QString();
}
