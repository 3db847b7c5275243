/*
 * Loads and looks up user-interface texts. GetLanguageFile reads the configuration's "default" id
 * and resolves the matching child's text into a path beside the configuration file. LoadLanguage
 * parses that file into a scratch document, checks it for the Language and Constants sections, and
 * only then takes it over. GetText reads a child element of Constants named by the key. The free
 * functions fall back to the key itself and log the gap. FormatLangText substitutes one argument
 * into a looked-up format.
 */
#include "app/ui_language.h"

#include "common/error.h"
#include "common/log.h"
#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<TUILanguage> UILanguage;

namespace {

const char *const LanguageSection = "Language";
const char *const ConstantsSection = "Constants";

QString nodeText(const pugi::xml_node &node)
{
    return QString::fromUtf8(node.text().get());
}

} // namespace

void TUILanguage::GetLanguageFile(const QString &configFile, QString &fileName)
{
    // Cleared first, so a configuration with no matching child leaves it empty for LoadLanguage to
    // report.
    fileName.clear();
    pugi::xml_document config;
    LoadXmlDocument(config, configFile);
    const pugi::xml_node root = config.document_element();
    // Set before the search, so LoadLanguage's error can name the id even when no child matches.
    DefaultId = QString::fromUtf8(root.attribute("default").value());
    for (const pugi::xml_node &child : root.children()) {
        // Text, comment and other non-element nodes never match an id.
        if (child.type() != pugi::node_element)
            continue;
        if (QString::fromUtf8(child.attribute("id").value()) == DefaultId) {
            // The configuration may be written on any system: accept "\" between folder names.
            QString relative = nodeText(child).trimmed();
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // For example, a configuration at /app/UILanguages/UILangCFG.xml whose child reads
            // "lang\en.xml" gives /app/UILanguages/lang/en.xml.
            fileName = QFileInfo(configFile).absolutePath() + QLatin1Char('/') + relative;
            return;
        }
    }
}

void TUILanguage::LoadLanguage(const QString &configFile)
{
    QString fileName;
    GetLanguageFile(configFile, fileName);
    if (fileName.isEmpty())
        throw TovexError(QStringLiteral("The language configuration %1 names no file for its default language \"%2\".")
                             .arg(QDir::toNativeSeparators(configFile), DefaultId));

    // Load into a fresh document first, so that a failed load leaves the texts in use untouched.
    pugi::xml_document document;
    LoadXmlDocument(document, fileName);
    const pugi::xml_node language = document.child(LanguageSection);
    const pugi::xml_node constants = language.child(ConstantsSection);
    if (!language || !constants)
        throw TovexError(QStringLiteral("The language file %1 has no \"%2\" section.")
                             .arg(QDir::toNativeSeparators(fileName),
                                  QString::fromLatin1(language ? ConstantsSection : LanguageSection)));

    // Copies the parsed tree into the member document. The cached nodes are then fetched again
    // from that copy, because nodes of the local document die with it.
    Document.reset(document);
    LanguageNode = Document.child(LanguageSection);
    ConstantsNode = LanguageNode.child(ConstantsSection);
}

bool TUILanguage::GetText(const QString &key, QString &text) const
{
    const QByteArray name = key.toUtf8();
    // The key, as UTF-8, is the element name. Before any load ConstantsNode is empty, so every
    // lookup yields a null node and false.
    const pugi::xml_node node = ConstantsNode.child(name.constData());
    if (!node)
        return false;
    text = nodeText(node);
    return true;
}

void GetLangText(const QString &key, QString &text)
{
    // Preset to the key, which GetText leaves untouched on a miss.
    text = key;
    if (!UILanguage || !UILanguage->GetText(key, text))
        AppLog().Write(QStringLiteral("Language text %1 is missing.").arg(key));
}

QString GetLangText(const QString &key)
{
    QString text;
    GetLangText(key, text);
    return text;
}

QString FormatLangText(const QString &key, const QString &arg)
{
    const QString format = GetLangText(key);
    QString result;
    result.reserve(format.size() + arg.size());
    bool argUsed = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" that is the last character, or that is followed by anything other than "s" or "%",
        // is copied as it stands.
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('s')) {
                // For example, format "File %s of %s, 100%%" with arg "a.ini" gives "File a.ini of
                // , 100%".
                if (!argUsed)
                    result += arg;
                argUsed = true;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}
