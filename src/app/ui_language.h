// The user-interface language: message texts looked up by key in the language file that
// UILanguages/UILangCFG.xml names.
#pragma once

#include <QString>

#include <pugixml.hpp>

#include <memory>

// One loaded language file. Used on the user-interface thread only.
class TUILanguage
{
public:
    TUILanguage() = default;
    TUILanguage(const TUILanguage &) = delete;
    TUILanguage &operator=(const TUILanguage &) = delete;

    // Loads the language that configFile names as its default. Throws TovexError when the
    // configuration or the language file is missing, malformed or lacks "Language"/"Constants";
    // the texts loaded before stay in place then.
    void LoadLanguage(const QString &configFile);

    // fileName = the file of the configuration's default language (folder of configFile + the
    // child's text), or empty when no child carries the default id. Sets DefaultId.
    // Throws TovexError when configFile cannot be read or parsed.
    void GetLanguageFile(const QString &configFile, QString &fileName);

    // text = the text of key in the Constants section. When the key is not there text keeps
    // what the caller passed, and the result is false.
    bool GetText(const QString &key, QString &text) const;

    const QString &defaultId() const { return DefaultId; }

private:
    pugi::xml_document Document;
    pugi::xml_node LanguageNode;
    pugi::xml_node ConstantsNode;
    QString DefaultId;
};

// The program's language, loaded by the program entry; null until then.
extern std::unique_ptr<TUILanguage> UILanguage;

// The text of key in the program's language. A key the language lacks (or no language loaded)
// gives the key's own name, so that a message box never comes up blank.
QString GetLangText(const QString &key);
void GetLangText(const QString &key, QString &text);

// The text of key used as a format with one text argument: the first "%s" takes arg, any
// further "%s" an empty text, and "%%" stands for "%". arg itself is never scanned.
QString FormatLangText(const QString &key, const QString &arg);
