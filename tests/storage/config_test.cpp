// config.cfg and the global TConfig: first run, set and load, keys the file lacks or repeats, damaged files.
#include "storage/config.h"

#include "common/error.h"
#include "common/xml_file.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Elements = std::vector<std::pair<std::string, std::string>>;

// A temporary configuration folder and a temporary home (so the documents folder is known), with
// the global TConfig freed before and after.
class ConfigFile : public ::testing::Test
{
protected:
    // Every test starts from an empty global TConfig:
    // FirstRunWritesTheDefaultsInOrderAndShowsTheStartPage relies on ShowStart being false and
    // OpenPath empty before any load.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid() && m_home.isValid() && m_xdgConfig.isValid());
        FreeConfig();
    }
    void TearDown() override
    {
        FreeConfig();
        // Gives config.cfg back owner write permission, which ReadOnlyFileIsReadButKeepsItsValues
        // removes.
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
    }

    QString folder() const { return m_dir.path(); }
    QString file() const { return m_dir.filePath(QStringLiteral("config.cfg")); }
    // Ends in a slash, so defaultElements joins "tovex" to it directly: "<home>/Documents/" gives
    // OutputPath "<home>/Documents/tovex".
    QString documents() const { return m_home.path() + QStringLiteral("/Documents/"); }
    void writeConfig(const QByteArray &bytes) const { writeFileBytes(file(), bytes); }

    // The root's child elements in file order.
    Elements elements() const
    {
        pugi::xml_document doc;
        LoadXmlDocument(doc, file());
        EXPECT_STREQ(doc.document_element().name(), "Path");
        Elements result;
        for (pugi::xml_node child : doc.document_element().children())
            result.emplace_back(child.name(), child.text().get());
        return result;
    }
    // Hidden files are listed as well, so any temporary or set-aside file left next to config.cfg
    // would make the comparison fail.
    QStringList entries() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    // XDG_CONFIG_HOME points here, so a user-dirs.dirs written by a test is found in this folder.
    QTemporaryDir m_xdgConfig;
    // These members are declared after the temporary folders and so are constructed after them,
    // which means m_home.path() already exists when it is read.
    ScopedEnv m_homeEnv{"HOME", QFile::encodeName(m_home.path())};
    ScopedEnv m_xdgEnv{"XDG_CONFIG_HOME", QFile::encodeName(m_xdgConfig.path())};
};

// The eight keys in the order a new file must list them. Later tests edit by index: 0 OutputPath,
// 1 OpenPath, 2 ShowStart, 3 ElemSWF, 7 ElemMusic.
Elements defaultElements(const std::string &documents)
{
    return {{"OutputPath", documents + "tovex"},
            {"OpenPath", documents},
            {"ShowStart", "1"},
            {"ElemSWF", documents},
            {"ElemImg", documents},
            {"ElemVideo", documents},
            {"ElemSound", documents},
            {"ElemMusic", documents}};
}

// Builds the XML declaration and Path root that elements() expects; configText("") gives an empty
// Path element.
QByteArray configText(const QByteArray &children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Path>" + children + "</Path>\n";
}

} // namespace

TEST_F(ConfigFile, FirstRunWritesTheDefaultsInOrderAndShowsTheStartPage)
{
    EXPECT_FALSE(Config().ShowStart);
    EXPECT_TRUE(Config().OpenPath.isEmpty());

    // No config.cfg exists yet, so loading has to write the defaults and also fill the global.
    LoadConfig(folder());

    EXPECT_EQ(elements(), defaultElements(documents().toStdString()));
    EXPECT_TRUE(readFileBytes(file()).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const TConfig &config = Config();
    EXPECT_TRUE(config.ShowStart);
    EXPECT_EQ(config.OutputPath, documents() + QStringLiteral("tovex"));
    for (const QString *member :
         {&config.OpenPath, &config.ElemVideo, &config.ElemSWF, &config.ElemSound, &config.ElemImg, &config.ElemMusic})
        EXPECT_EQ(*member, documents());
    // A first run creates only config.cfg and leaves nothing else in the folder.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("config.cfg")});
}

TEST_F(ConfigFile, WithoutDocumentsFolderTheDefaultsNameNoFolder)
{
    // Home at the root and the documents entry pointing there: no folder may be offered.
    ScopedEnv home("HOME", "/");
    // This HOME overrides the fixture's one, so the documents entry names the root folder, and
    // every path default is then written as an empty element while ShowStart is still "1".
    writeFileBytes(m_xdgConfig.filePath(QStringLiteral("user-dirs.dirs")), "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");

    LoadConfig(folder());

    EXPECT_EQ(elements(), (Elements{{"OutputPath", ""},
                                    {"OpenPath", ""},
                                    {"ShowStart", "1"},
                                    {"ElemSWF", ""},
                                    {"ElemImg", ""},
                                    {"ElemVideo", ""},
                                    {"ElemSound", ""},
                                    {"ElemMusic", ""}}));
    EXPECT_TRUE(Config().OutputPath.isEmpty());
}

TEST_F(ConfigFile, SetStoresInFileAndConfigAndSurvivesTheNextRun)
{
    struct Case
    {
        QString key;
        QString value;
        // A pointer to a TConfig member, so one loop can compare any of the eight fields with the
        // value that was set.
        QString TConfig::*member; // nullptr: the key is none of the eight
    };
    // The first value has non-ASCII text, "&" and "<", which have to survive the file unchanged;
    // the empty QString stores an empty element; "Custom" is a key that TConfig does not have.
    const std::vector<Case> cases{
        {QStringLiteral("OutputPath"), QStringLiteral("/out/Книга & <b>"), &TConfig::OutputPath},
        {QStringLiteral("ElemMusic"), QStringLiteral("/music/"), &TConfig::ElemMusic},
        {QStringLiteral("ElemSWF"), QString(), &TConfig::ElemSWF},
        {QStringLiteral("Custom"), QStringLiteral("kept"), nullptr},
    };
    LoadConfig(folder());
    for (const Case &c : cases) {
        SetConfigValue(c.key, c.value);
        if (c.member) {
            EXPECT_EQ(Config().*c.member, c.value) << c.key.toStdString();
        }
    }
    SetConfigValue(QStringLiteral("ShowStart"), QStringLiteral("0"));
    EXPECT_FALSE(Config().ShowStart);

    // Keys that are edited keep their default positions; the unknown key is appended after the
    // eight.
    Elements expected = defaultElements(documents().toStdString());
    expected[0].second = "/out/Книга & <b>";
    expected[2].second = "0";
    expected[3].second = "";
    expected[7].second = "/music/";
    expected.emplace_back("Custom", "kept");
    EXPECT_EQ(elements(), expected);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("config.cfg")}) << "no temporary file is left behind";

    // Freeing and loading again shows that the values come from the file and not from the global
    // that is still held.
    FreeConfig();
    LoadConfig(folder());
    EXPECT_FALSE(Config().ShowStart);
    for (const Case &c : cases) {
        if (c.member) {
            EXPECT_EQ(Config().*c.member, c.value) << c.key.toStdString();
        }
    }
}

TEST_F(ConfigFile, OnlyTheTextOneStartsTheStartPage)
{
    // Only the exact text "1" turns the flag on: "true", a leading space and an empty text all
    // give false.
    const std::vector<std::pair<QByteArray, bool>> cases{
        {"1", true}, {"0", false}, {"true", false}, {" 1", false}, {"", false}};
    for (const auto &[text, shown] : cases) {
        writeConfig(configText("<ShowStart>" + text + "</ShowStart>"));
        FreeConfig();
        LoadConfig(folder());
        EXPECT_EQ(Config().ShowStart, shown) << text.toStdString();
        // Setting the same text must decide the flag the same way loading did, so load and set are
        // checked against a single rule.
        SetConfigValue(QStringLiteral("ShowStart"), QString::fromUtf8(text));
        EXPECT_EQ(Config().ShowStart, shown) << text.toStdString();
    }
}

TEST_F(ConfigFile, MissingKeysAreNotCompletedUntilSetAppendsThem)
{
    writeConfig(configText("<Other a=\"1\">x</Other><OpenPath>/open/</OpenPath>"));
    // Missing keys keep empty or false values instead of the defaults, so ShowStart is false here
    // even though a new file writes "1".
    LoadConfig(folder());
    EXPECT_EQ(Config().OpenPath, QStringLiteral("/open/"));
    EXPECT_TRUE(Config().ElemMusic.isEmpty());
    EXPECT_FALSE(Config().ShowStart);

    SetConfigValue(QStringLiteral("ElemMusic"), QStringLiteral("/music/"));
    // Only the key that was set is appended; the other missing keys stay absent, and the foreign
    // element keeps its place and its attribute.
    EXPECT_EQ(elements(), (Elements{{"Other", "x"}, {"OpenPath", "/open/"}, {"ElemMusic", "/music/"}}));
    EXPECT_TRUE(readFileBytes(file()).contains("<Other a=\"1\">x</Other>")) << "foreign elements are kept";
}

TEST_F(ConfigFile, RepeatedKeyLoadAndSetAgreeOnTheLaterCopy)
{
    writeConfig(configText("<OpenPath>/first/</OpenPath><ElemImg>/img/</ElemImg><OpenPath>/second/</OpenPath>"));
    LoadConfig(folder());
    // When a key repeats, loading takes the later copy.
    EXPECT_EQ(Config().OpenPath, QStringLiteral("/second/"));

    SetConfigValue(QStringLiteral("OpenPath"), QStringLiteral("/third/"));
    // Setting removes the earlier copy and writes into the later one, so OpenPath now follows
    // ElemImg.
    EXPECT_EQ(elements(), (Elements{{"ElemImg", "/img/"}, {"OpenPath", "/third/"}}));
    FreeConfig();
    LoadConfig(folder());
    EXPECT_EQ(Config().OpenPath, QStringLiteral("/third/"));
}

TEST_F(ConfigFile, DamagedFileIsSetAsideAndReplacedByTheDefaults)
{
    // An unrelated file in the same folder must not be touched by the recovery.
    const QByteArray other = "the user's own file";
    writeFileBytes(m_dir.filePath(QStringLiteral("notes.txt")), other);
    const std::vector<QByteArray> damaged{
        "<Path><OpenPath>/cut off",                 // not well-formed
        "",                                         // empty
        configText("").replace("Path", "Settings"), // another document
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        writeConfig(damaged[i]);
        FreeConfig();
        LoadConfig(folder());
        EXPECT_TRUE(Config().ShowStart) << i;
        EXPECT_EQ(Config().OpenPath, documents()) << i;
        EXPECT_EQ(elements(), defaultElements(documents().toStdString())) << i;
        // Earlier copies stay in the folder, so each new one gets the next number: the first is
        // "config.cfg.damaged", then ".damaged.1" and ".damaged.2".
        const QString aside =
            i == 0 ? QStringLiteral("config.cfg.damaged") : QStringLiteral("config.cfg.damaged.%1").arg(i);
        EXPECT_EQ(readFileBytes(m_dir.filePath(aside)), damaged[i]) << i;
    }
    EXPECT_EQ(readFileBytes(m_dir.filePath(QStringLiteral("notes.txt"))), other);

    // Setting a value into a damaged file recovers the same way, then stores the value.
    writeConfig("not xml");
    FreeConfig();
    LoadConfig(folder());
    // The file is damaged after the load, so SetConfigValue itself sets it aside as ".damaged.4",
    // writes the defaults and then stores OpenPath.
    writeConfig("damaged again");
    SetConfigValue(QStringLiteral("OpenPath"), QStringLiteral("/open/"));
    Elements expected = defaultElements(documents().toStdString());
    expected[1].second = "/open/";
    EXPECT_EQ(elements(), expected);
    EXPECT_EQ(readFileBytes(m_dir.filePath(QStringLiteral("config.cfg.damaged.4"))), QByteArray("damaged again"));
}

TEST_F(ConfigFile, NoFolderToWriteChangesNothing)
{
    // A file where the folder should be: nothing can be created under it, whatever the rights.
    writeFileBytes(m_dir.filePath(QStringLiteral("blocked")), "file");
    const QString blocked = m_dir.filePath(QStringLiteral("blocked/sub"));
    LoadConfig(blocked);
    EXPECT_FALSE(Config().ShowStart);
    EXPECT_TRUE(Config().OutputPath.isEmpty());

    // Unlike the read-only case, the value reaches neither the file nor the global, and the folder
    // is never created.
    SetConfigValue(QStringLiteral("OpenPath"), QStringLiteral("/open/"));
    EXPECT_TRUE(Config().OpenPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

TEST_F(ConfigFile, ReadOnlyFileIsReadButKeepsItsValues)
{
    // A process that file permissions do not bind could write the file anyway, so the check would
    // show nothing.
    if (!permissionsApply())
        GTEST_SKIP() << "file permissions do not apply to this process";
    const QByteArray text = configText("<OpenPath>/open/</OpenPath>");
    writeConfig(text);
    QFile::setPermissions(file(), QFile::ReadOwner);
    LoadConfig(folder());
    EXPECT_EQ(Config().OpenPath, QStringLiteral("/open/"));

    // The global takes the new value, but the file keeps its exact bytes.
    SetConfigValue(QStringLiteral("OpenPath"), QStringLiteral("/new/"));
    EXPECT_EQ(Config().OpenPath, QStringLiteral("/new/"));
    EXPECT_EQ(readFileBytes(file()), text);
}

TEST_F(ConfigFile, KeyThatIsNoElementNameIsRefused)
{
    LoadConfig(folder());
    // Taken after the defaults are written, so any partial write made by a refused key would show
    // up.
    const QByteArray before = readFileBytes(file());
    for (const QString &key : {QString(), QStringLiteral("Open Path"), QStringLiteral("a<b"), QStringLiteral("1st")})
        EXPECT_THROW(SetConfigValue(key, QStringLiteral("x")), TovexError) << key.toStdString();
    EXPECT_EQ(readFileBytes(file()), before);
}
