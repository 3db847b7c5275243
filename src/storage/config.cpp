/*
 * Keeps the one process-wide TConfig and its XML file, whose root element is "Path" and whose
 * child elements each hold one value. LoadConfig records the file name and opens the document
 * through openConfigDocument, which writes defaults for a missing file and sets a damaged one
 * aside. It then feeds every element to TConfig::SetValue in file order. SetConfigValue opens that
 * same file again, edits the last element of the key, saves, and then updates TConfig. ConfigState
 * holds the config and the file name that both functions share, and FreeConfig clears them
 * together.
 */
#include "storage/config.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/xml_file.h"
#include "storage/system_info.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <array>
#include <cstring>
#include <memory>

namespace {

// CreateDefaultConfig writes this root and loadConfigDocument requires it, so a file with any
// other root is treated as damaged.
const char *const RootName = "Path";

// The text members by key; ShowStart is the one Boolean and handled apart.
constexpr std::array<std::pair<const char *, QString TConfig::*>, 7> TextKeys{{
    {"OutputPath", &TConfig::OutputPath},
    {"OpenPath", &TConfig::OpenPath},
    {"ElemVideo", &TConfig::ElemVideo},
    {"ElemSWF", &TConfig::ElemSWF},
    {"ElemSound", &TConfig::ElemSound},
    {"ElemImg", &TConfig::ElemImg},
    {"ElemMusic", &TConfig::ElemMusic},
}};

// Lives in one function-local static (state()) created on first use. config stays null until
// LoadConfig or SetConfigValue calls ensureConfig; until then Config() hands out a static empty
// TConfig instead.
struct ConfigState
{
    std::unique_ptr<TConfig> config;
    QString fileName; // the file LoadConfig read; empty: ConfigFilePath()
};

ConfigState &state()
{
    static ConfigState s;
    return s;
}

TConfig &ensureConfig()
{
    if (!state().config)
        state().config = std::make_unique<TConfig>();
    return *state().config;
}

QString configFileName()
{
    return state().fileName.isEmpty() ? ConfigFilePath() : state().fileName;
}

// Renames a damaged file to the first free "<name>.damaged[.n]"; false when it cannot be moved.
bool setAside(const QString &fileName)
{
    const QString base = fileName + QStringLiteral(".damaged");
    // At most 1000 names are tried: "<name>.damaged", then ".damaged.1" up to ".damaged.999". When
    // all of them exist, or the first free one cannot be taken by rename, the file stays where it
    // is and false is returned.
    for (int n = 0; n < 1000; ++n) {
        const QString target = n == 0 ? base : base + QLatin1Char('.') + QString::number(n);
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::rename(fileName, target))
            return false;
        AppLog().Write(
            QStringLiteral("The configuration file was damaged; it is kept as %1 and the defaults are written")
                .arg(target));
        return true;
    }
    return false;
}

void loadConfigDocument(pugi::xml_document &doc, const QString &fileName)
{
    LoadXmlDocument(doc, fileName);
    // For an empty or rootless document, document_element() is a null node with an empty name, so
    // such a document fails this test too.
    if (std::strcmp(doc.document_element().name(), RootName) != 0)
        throw TovexError(QStringLiteral("%1 is no configuration file: its root element is not \"Path\"").arg(fileName));
}

// Opens the configuration document, writing the defaults when the file is missing and setting a
// damaged file aside for them. False when no usable file can be had (folder not writable, file
// not readable); the reason is logged.
bool openConfigDocument(pugi::xml_document &doc, const QString &fileName)
{
    // CreateDefaultConfig only logs a failure, so existence is checked again; a file that is still
    // missing means the defaults could not be written.
    if (!QFileInfo::exists(fileName))
        CreateDefaultConfig(fileName);
    if (!QFileInfo::exists(fileName))
        return false;
    if (!QFileInfo(fileName).isReadable()) {
        AppLog().WriteError(QStringLiteral("Cannot read the configuration file %1").arg(fileName));
        return false;
    }
    // A parse failure or a wrong root is logged and handled as damage. Defaults are written under
    // the name only after the file has been set aside, so the damaged content is never
    // overwritten.
    try {
        loadConfigDocument(doc, fileName);
        return true;
    } catch (const TovexError &error) {
        AppLog().WriteError(error.message());
    }
    if (!setAside(fileName)) {
        AppLog().WriteError(QStringLiteral("Cannot set the damaged configuration file %1 aside").arg(fileName));
        return false;
    }
    CreateDefaultConfig(fileName);
    // The fresh defaults can still fail to load, for instance when writing them failed; then the
    // caller gets false.
    try {
        loadConfigDocument(doc, fileName);
        return true;
    } catch (const TovexError &error) {
        AppLog().WriteError(error.message());
        return false;
    }
}

bool isPlainKey(const QString &key)
{
    // Accepts a letter or "_" first, then letters, digits, "_", "." or "-". "Elem.1" passes; "1x"
    // and "a b" do not.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return name.match(key).hasMatch();
}

} // namespace

bool TConfig::SetValue(const QString &key, const QString &value)
{
    // Any text other than exactly "1" clears ShowStart, e.g. "true" or " 1", and the key still
    // counts as known.
    if (key == QLatin1String("ShowStart")) {
        ShowStart = value == QLatin1String("1");
        return true;
    }
    for (const auto &[name, member] : TextKeys) {
        if (key == QLatin1String(name)) {
            this->*member = value;
            return true;
        }
    }
    // An unknown key is no error to the callers here: LoadConfig ignores the result, and
    // SetConfigValue still writes the element to the file.
    return false;
}

const TConfig &Config()
{
    static const TConfig empty;
    // Reading never creates the global; until it is created, every caller gets the same static
    // empty TConfig.
    return state().config ? *state().config : empty;
}

void LoadConfig(const QString &folder)
{
    // The global is created and the file name recorded before the file is opened. So even when no
    // file can be had, TConfig exists and later SetConfigValue calls target this folder's file.
    TConfig &config = ensureConfig();
    const QString fileName = WithTrailingSlash(folder) + QStringLiteral("config.cfg");
    state().fileName = fileName;
    pugi::xml_document doc;
    if (!openConfigDocument(doc, fileName))
        return;
    // In file order, so that of a repeated key the later element counts.
    for (pugi::xml_node child : doc.document_element().children()) {
        // Comments, processing instructions and text between elements are skipped.
        if (child.type() == pugi::node_element)
            config.SetValue(fromXml(child.name()), fromXml(child.text().get()));
    }
}

void SetConfigValue(const QString &key, const QString &value)
{
    // Checked before anything else, so an invalid key leaves both the file and TConfig untouched.
    if (!isPlainKey(key))
        throw TovexError(QStringLiteral("\"%1\" is not a valid configuration key").arg(key));
    TConfig &config = ensureConfig();
    const QString fileName = configFileName();
    pugi::xml_document doc;
    if (!openConfigDocument(doc, fileName))
        return;

    pugi::xml_node root = doc.document_element();
    const QByteArray name = key.toUtf8();
    // The last element of that name is the one loading counts; earlier copies go, so that every
    // reader sees the same value.
    pugi::xml_node target = root.last_child();
    // Searching backwards from the last child finds the element that LoadConfig's file-order pass
    // lets win.
    while (target && std::strcmp(target.name(), name.constData()) != 0)
        target = target.previous_sibling();
    if (target) {
        for (pugi::xml_node copy = target.previous_sibling(name.constData()); copy;) {
            // The next earlier copy is found before removal, because the removed node's handle no
            // longer leads to its siblings.
            const pugi::xml_node previous = copy.previous_sibling(name.constData());
            root.remove_child(copy);
            copy = previous;
        }
    } else {
        // A key not yet in the file goes at the end, where a later load reads it last.
        target = root.append_child(name.constData());
    }
    SetXmlValue(target.text(), value.toStdString());

    try {
        SaveXmlDocument(doc, fileName);
    } catch (const TovexError &error) {
        AppLog().WriteError(error.message());
    }
    // TConfig changes even when saving failed, so the running program uses the value the file
    // could not keep.
    config.SetValue(key, value);
}

void FreeConfig()
{
    state().config.reset();
    state().fileName.clear();
}

void WriteDefaultConfig(pugi::xml_node root)
{
    const QString documents = GetMyDocumentsDir();
    // Without a documents folder, OutputPath stays empty rather than becoming "tovex", a path
    // relative to the working folder.
    const QString output = documents.isEmpty() ? QString() : documents + QStringLiteral("tovex");
    const std::array<std::pair<const char *, QString>, 8> defaults{{
        {"OutputPath", output},
        {"OpenPath", documents},
        {"ShowStart", QStringLiteral("1")},
        {"ElemSWF", documents},
        {"ElemImg", documents},
        {"ElemVideo", documents},
        {"ElemSound", documents},
        {"ElemMusic", documents},
    }};
    // The elements are written in this array's order, which differs from TextKeys; each key occurs
    // once, so the order does not affect loading.
    for (const auto &[name, value] : defaults)
        SetXmlValue(root.append_child(name).text(), value.toStdString());
}

void CreateDefaultConfig(const QString &fileName)
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    WriteDefaultConfig(doc.append_child(RootName));
    // A save failure is only logged; openConfigDocument finds out by checking afterwards whether
    // the file exists.
    try {
        SaveXmlDocument(doc, fileName);
    } catch (const TovexError &error) {
        AppLog().WriteError(error.message());
    }
}
