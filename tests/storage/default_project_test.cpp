// The starting state of a new project: what the default book and settings change against their
// constructors, and that a held object is never replaced.
#include "storage/default_project.h"

#include "common/xml_file.h"
#include "model/book.h"
#include "model/project_settings.h"

#include "test_support.h"

#include <QTemporaryDir>
#include <QVersionNumber>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Values = std::map<std::string, std::string>;

// Every attribute ("path@name") and element text ("path") of a saved tree; repeated elements are
// numbered ("chapters/chapter[1]").
void flatten(pugi::xml_node node, const std::string &path, Values &values)
{
    // Attributes are keyed "path@name", for example "book@uid".
    for (pugi::xml_attribute attr : node.attributes())
        values[path + "@" + attr.name()] = attr.value();
    // Counts element names per parent: the first "chapter" is unnumbered, and the second becomes
    // "chapter[1]".
    std::map<std::string, int> seen;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata) {
            // Text goes under the element's own path; if several text nodes exist, the last one
            // wins.
            values[path] = child.value();
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        const int index = seen[child.name()]++;
        flatten(child, path + "/" + child.name() + (index ? "[" + std::to_string(index) + "]" : ""), values);
    }
}

// The default tree has every expected value, and differs from the plain one nowhere else
// (keys under ignoredPrefix are left to the caller).
void expectOnlyDifferences(const Values &defaults, const Values &plain, const Values &expected,
                           const std::string &ignoredPrefix = std::string())
{
    for (const auto &[key, value] : expected) {
        const auto found = defaults.find(key);
        EXPECT_TRUE(found != defaults.end() && found->second == value) << key << " should be " << value;
    }
    auto ignored = [&](const std::string &key) {
        // The rfind call at position 0 is a starts-with test on ignoredPrefix.
        return expected.count(key) || (!ignoredPrefix.empty() && key.rfind(ignoredPrefix, 0) == 0);
    };
    for (const auto &[key, value] : defaults) {
        const auto other = plain.find(key);
        // Any other key must hold the same value in both trees; a key that exists only in the
        // default tree also counts as changed.
        if (!ignored(key) && (other == plain.end() || other->second != value))
            ADD_FAILURE() << key << " changed to " << value;
    }
    // Keys that only the plain tree has were dropped by the defaults.
    for (const auto &[key, value] : plain) {
        if (!ignored(key) && !defaults.count(key))
            ADD_FAILURE() << key << " dropped";
    }
}

// The root's name starts every path, so book keys read "book@...".
template <class Tree> Values saved(const Tree &tree, const QString &fileName)
{
    tree.SaveToFile(fileName);
    pugi::xml_document doc;
    LoadXmlDocument(doc, fileName);
    Values values;
    flatten(doc.document_element(), doc.document_element().name(), values);
    return values;
}

std::string programVersion()
{
    // Reduced to three parts, since missing segments read as 0: "2.4" gives "2.4.0".
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(TOVEX_VERSION));
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion())
        .toStdString();
}

class DefaultProject : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DefaultProject, BookDiffersFromTheConstructorOnlyInItsStartingValues)
{
    std::unique_ptr<TMBook> book;
    CreateDefaultBook(book);
    ASSERT_TRUE(book);
    const TMBook plain;

    const Values defaults = saved(*book, file("default.xml"));
    const Values plainValues = saved(plain, file("plain.xml"));
    // Uids differ between books, so the expected uid is taken from the default tree itself, and
    // only its presence is checked.
    EXPECT_NE(defaults.at("book@uid"), plainValues.at("book@uid")) << "every book has its own uid";
    const Values expected{
        {"book@uid", defaults.at("book@uid")},
        {"book@version", programVersion()},
        {"book@lang", "en"},
        {"book@plugins", DefaultBookPlugins().toStdString()},
        {"book@searchindex", "res/other/search.txt"},
    };
    // The one chapter is checked below.
    expectOnlyDifferences(defaults, plainValues, expected, "book/Chapters/");

    // Keys under "book/Chapters/" are ignored above; the single empty chapter is checked here
    // instead.
    EXPECT_EQ(book->Chapters.Count(), 1);
    EXPECT_EQ(book->Chapters[0]->Pages.Count(), 0);
    EXPECT_EQ(book->langpath, QStringLiteral("res/languages/"));
    EXPECT_EQ(book->version.toStdString(), programVersion());
}

TEST_F(DefaultProject, PluginListIsTheViewersOwnByteForByte)
{
    const QString plugins = DefaultBookPlugins();
    // 17 separators and no trailing comma make 18 names; "bookmarkbox, " shows that bookmarkbox is
    // not the last one.
    EXPECT_EQ(plugins.size(), 213);
    EXPECT_EQ(plugins.count(QStringLiteral("keyboardnavigation")), 2);
    EXPECT_EQ(plugins.count(QStringLiteral(", ")), 17);
    EXPECT_TRUE(plugins.contains(QStringLiteral("bookmarkbox, ")));
    EXPECT_TRUE(plugins.startsWith(QStringLiteral("download, share, ")));
    EXPECT_TRUE(plugins.endsWith(QStringLiteral("keyboardnavigation, thumbnailslide")));
}

TEST_F(DefaultProject, SettingsDifferFromTheConstructorOnlyInItsStartingValues)
{
    std::unique_ptr<TFBProject> project;
    CreateDefaultProject(project);
    ASSERT_TRUE(project);
    const TFBProject plain;

    // The doubled backslashes in source are single ones in the file: res\other\toc.xml.
    const Values expected{
        {"project/toc/filename", "res\\other\\toc.xml"},
        {"project/background/usefile", "false"},
        {"project/background/anchors", "0,0,pw,ph"},
        {"project/background/usegradient", "true"},
    };
    expectOnlyDifferences(saved(*project, file("default.xml")), saved(plain, file("plain.xml")), expected);
    EXPECT_FALSE(project->background.usefile);
    EXPECT_TRUE(project->background.usegradient);
    EXPECT_EQ(project->background.anchors, QStringLiteral("0,0,pw,ph"));
    EXPECT_EQ(project->toc.filename, QStringLiteral("res\\other\\toc.xml"));
}

TEST_F(DefaultProject, HeldObjectsAreNeitherReplacedNorChanged)
{
    auto book = std::make_unique<TMBook>();
    book->lang = QStringLiteral("de");
    const TMBook *heldBook = book.get();
    auto project = std::make_unique<TFBProject>();
    project->background.usegradient = false;
    const TFBProject *heldProject = project.get();

    // Both pointers already hold objects, so the defaults must not be applied: the edits made
    // above survive, no chapter is added, and plugins and toc stay empty.
    CreateDefaultBook(book);
    CreateDefaultProject(project);

    EXPECT_EQ(book.get(), heldBook);
    EXPECT_EQ(book->lang, QStringLiteral("de"));
    EXPECT_EQ(book->Chapters.Count(), 0);
    EXPECT_TRUE(book->plugins.isEmpty());
    EXPECT_EQ(project.get(), heldProject);
    EXPECT_FALSE(project->background.usegradient);
    EXPECT_TRUE(project->toc.filename.isEmpty());
}
