/*
 * Tests TUILanguage and the global helpers over it. A configuration file names language files by
 * id and picks a default, and loading that one fills a table of texts read by key. The fixture
 * writes its files into a temporary folder and resets the global UILanguage after each test, so
 * GetLangText and FormatLangText, which read that global, start with no language. The last test
 * loads the configuration shipped with the program.
 */
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/error.h"

#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// This wraps constants in a Language document with Images, Constants and Forms sections, and the
// failure cases below drop the root or the Constants section.
QByteArray languageFile(const QByteArray &constants)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><Images/><Constants>" + constants +
           "</Constants><Forms/></Language>\n";
}

class UILanguageTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const { writeFileBytes(path(name), bytes); }
    void TearDown() override { UILanguage.reset(); }

    QTemporaryDir dir;
};

TEST_F(UILanguageTest, LoadsTheDefaultLanguageResolvedAgainstTheConfigurationFolder)
{
    // Id 2 appears twice and the first entry wins. Its backslash path is resolved as a subfolder
    // of the configuration file's folder, giving sub/two.xml.
    write("UILangCFG.xml", "<langs default=\"2\"><lang id=\"1\">one.xml</lang>"
                           "<lang id=\"2\">sub\\two.xml</lang><lang id=\"2\">three.xml</lang></langs>");
    write("one.xml", languageFile("<LANG_INFO>One</LANG_INFO>"));
    write("sub/two.xml", languageFile("<LANG_INFO>Two</LANG_INFO>"));
    write("three.xml", languageFile("<LANG_INFO>Three</LANG_INFO>"));

    TUILanguage language;
    QString fileName;
    language.GetLanguageFile(path("UILangCFG.xml"), fileName);
    EXPECT_EQ(fileName, path("sub/two.xml"));
    EXPECT_EQ(language.defaultId(), "2");

    language.LoadLanguage(path("UILangCFG.xml"));
    QString text;
    EXPECT_TRUE(language.GetText("LANG_INFO", text));
    EXPECT_EQ(text, "Two");
}

TEST_F(UILanguageTest, MissingKeyLeavesTheTextAndGetLangTextShowsTheKeyName)
{
    write("UILangCFG.xml", "<langs default=\"en\"><lang id=\"en\">en.xml</lang></langs>");
    write("en.xml", languageFile("<LANG_INFO>Information</LANG_INFO><LANG_EMPTY></LANG_EMPTY>"));
    UILanguage = std::make_unique<TUILanguage>();
    UILanguage->LoadLanguage(path("UILangCFG.xml"));

    // GetText returns false and leaves its output untouched, while GetLangText falls back to the
    // key itself. A key with empty text counts as present.
    QString text = "kept";
    EXPECT_FALSE(UILanguage->GetText("LANG_NOT_THERE", text));
    EXPECT_EQ(text, "kept");

    EXPECT_EQ(GetLangText("LANG_INFO"), "Information");
    EXPECT_EQ(GetLangText("LANG_NOT_THERE"), "LANG_NOT_THERE");
    EXPECT_EQ(GetLangText("LANG_EMPTY"), "") << "a text that is there but empty stays empty";

    UILanguage.reset();
    EXPECT_EQ(GetLangText("LANG_INFO"), "LANG_INFO") << "no language loaded";
}

TEST_F(UILanguageTest, LoadFailuresRaiseAndKeepTheLoadedTexts)
{
    write("good.cfg", "<langs default=\"en\"><lang id=\"en\">en.xml</lang></langs>");
    write("en.xml", languageFile("<LANG_INFO>Information</LANG_INFO>"));
    write("noroot.xml", "<Other><Constants/></Other>");
    write("noconstants.xml", "<Language><Images/></Language>");
    write("broken.xml", "<Language><Constants>");

    const struct
    {
        const char *name;
        QByteArray config; // empty: the configuration file is not written
    } cases[] = {
        {"missing configuration", {}},
        {"malformed configuration", "<langs default=\"en\"><lang"},
        {"no child for the default id", "<langs default=\"fr\"><lang id=\"en\">en.xml</lang></langs>"},
        {"missing language file", "<langs default=\"en\"><lang id=\"en\">gone.xml</lang></langs>"},
        {"malformed language file", "<langs default=\"en\"><lang id=\"en\">broken.xml</lang></langs>"},
        {"no Language element", "<langs default=\"en\"><lang id=\"en\">noroot.xml</lang></langs>"},
        {"no Constants section", "<langs default=\"en\"><lang id=\"en\">noconstants.xml</lang></langs>"},
    };
    // Each case first loads a good language; the failing load must then throw TovexError with a
    // message and leave the earlier texts readable. The case file is removed beforehand, so the
    // missing case finds nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TUILanguage language;
        language.LoadLanguage(path("good.cfg"));
        const QString config = path(QStringLiteral("case.cfg"));
        QFile::remove(config);
        if (!c.config.isEmpty())
            write("case.cfg", c.config);
        try {
            language.LoadLanguage(config);
            ADD_FAILURE() << "no error raised";
        } catch (const TovexError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        QString text;
        EXPECT_TRUE(language.GetText("LANG_INFO", text));
        EXPECT_EQ(text, "Information");
    }
}

TEST_F(UILanguageTest, FormatTextTakesItsOneArgumentLiterally)
{
    write("UILangCFG.xml", "<langs default=\"en\"><lang id=\"en\">en.xml</lang></langs>");
    write("en.xml", languageFile("<ONE>Folder %s exists.</ONE><TWO>%s and %s</TWO><PCT>100%% of %s</PCT>"
                                 "<NONE>No argument</NONE>"));
    UILanguage = std::make_unique<TUILanguage>();
    UILanguage->LoadLanguage(path("UILangCFG.xml"));

    const struct
    {
        const char *key;
        const char *arg;
        const char *expected;
    } cases[] = {
        {"ONE", "/out/book", "Folder /out/book exists."},
        {"ONE", "50%s %% done", "Folder 50%s %% done exists."},
        {"TWO", "x", "x and "},
        {"PCT", "y", "100% of y"},
        {"NONE", "z", "No argument"},
        {"MISSING", "z", "MISSING"},
    };
    // Only the first %s takes the argument, copied literally, so the argument's own %s and %%
    // stay. A second %s becomes empty, %% in the text becomes %, a text with no %s ignores the
    // argument, and a missing key yields the key.
    for (const auto &c : cases)
        EXPECT_EQ(FormatLangText(c.key, c.arg), c.expected) << c.key << " / " << c.arg;
}

TEST(ShippedLanguage, HoldsEveryTextTheProgramReads)
{
    TUILanguage language;
    language.LoadLanguage(UILanguageConfigFile());
    for (const char *key :
         {"LANG_INFO", "LANG_REPLACE", "LANG_PUBLISH_EXIST", "LANG_VERSION_VALID", "LANG_DOWNLOAD_FAILED"}) {
        QString text;
        EXPECT_TRUE(language.GetText(key, text)) << key;
        EXPECT_FALSE(text.trimmed().isEmpty()) << key;
    }
    // These two keys are formatted with one argument, so each must hold exactly one %s.
    for (const char *key : {"LANG_PUBLISH_EXIST", "LANG_VERSION_VALID"}) {
        QString text;
        language.GetText(key, text);
        EXPECT_EQ(text.count(QStringLiteral("%s")), 1) << key << " takes one text argument";
    }
}

} // namespace
