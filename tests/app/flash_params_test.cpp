/*
 * Tests the pair of classes that write and read the XML call requests exchanged with movies.
 * TFlashParamMerger builds an invoke element from a function name and typed arguments, and
 * TFlashParamParser reads one back into a name and a list of argument texts. Table-driven cases
 * fix the merger's output byte for byte and the parser's reading of each argument kind. A further
 * test lists the inputs the parser throws on, and a round trip feeds the merger's output straight
 * to the parser.
 */
#include "app/flash/flash_params.h"

#include "common/error.h"

#include "scripted_dialogs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// number chooses AddNumber over AddString; text is passed through untouched.
struct Argument
{
    bool number;
    QString text;
};

// what only describes the case for readers; the generated test names are the case indices.
struct MergeCase
{
    const char *what;
    QString function;
    std::vector<Argument> arguments;
    QString request;
};

class BuildsRequest : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(BuildsRequest, ByteForByte)
{
    // Arguments are added in list order, and the request must match exactly, including escaping
    // and the self-closing forms.
    const MergeCase &c = GetParam();
    TFlashParamMerger merger(c.function);
    for (const Argument &argument : c.arguments) {
        if (argument.number)
            merger.AddNumber(argument.text);
        else
            merger.AddString(argument.text);
    }
    EXPECT_EQ(merger.GetRequest(), c.request);
}

// The cases show that strings escape < and >, and & as well, so an existing &amp; becomes
// &amp;amp;, while double quotes stay as they are. Numbers are written without any check, so "x"
// becomes <number>x</number>. No arguments give <arguments/>, and an empty string gives <string/>.
INSTANTIATE_TEST_SUITE_P(
    FlashParamMerger, BuildsRequest,
    ::testing::Values(
        MergeCase{"one number",
                  QStringLiteral("selectElem"),
                  {{true, QStringLiteral("3")}},
                  QStringLiteral("<invoke name=\"selectElem\" returntype=\"xml\"><arguments><number>3</number>"
                                 "</arguments></invoke>")},
        MergeCase{"no arguments",
                  QStringLiteral("dispose"),
                  {},
                  QStringLiteral("<invoke name=\"dispose\" returntype=\"xml\"><arguments/></invoke>")},
        MergeCase{"strings and numbers in call order",
                  QStringLiteral("loadPDFPage"),
                  {{false, QStringLiteral("<page/>")},
                   {false, QStringLiteral("/opt/tovex/")},
                   {true, QStringLiteral("600")},
                   {true, QStringLiteral("800")}},
                  QStringLiteral("<invoke name=\"loadPDFPage\" returntype=\"xml\"><arguments>"
                                 "<string>&lt;page/&gt;</string><string>/opt/tovex/</string>"
                                 "<number>600</number><number>800</number></arguments></invoke>")},
        MergeCase{"element XML escaped as character data",
                  QStringLiteral("addTextElem"),
                  {{false, QStringLiteral("<txt left=\"1\" content=\"a &amp; b\"/>")}},
                  QStringLiteral("<invoke name=\"addTextElem\" returntype=\"xml\"><arguments><string>"
                                 "&lt;txt left=\"1\" content=\"a &amp;amp; b\"/&gt;</string></arguments></invoke>")},
        MergeCase{"empty string",
                  QStringLiteral("f"),
                  {{false, QString()}},
                  QStringLiteral("<invoke name=\"f\" returntype=\"xml\"><arguments><string/></arguments></invoke>")},
        MergeCase{"text outside ASCII kept",
                  QStringLiteral("f"),
                  {{false, QStringLiteral("Gr\u00fc\u00dfe \u2713")}},
                  QStringLiteral("<invoke name=\"f\" returntype=\"xml\"><arguments><string>Gr\u00fc\u00dfe \u2713"
                                 "</string></arguments></invoke>")},
        MergeCase{"number text unchecked",
                  QStringLiteral("f"),
                  {{true, QStringLiteral("-12")}, {true, QStringLiteral("x")}},
                  QStringLiteral("<invoke name=\"f\" returntype=\"xml\"><arguments><number>-12</number>"
                                 "<number>x</number></arguments></invoke>")}),
    [](const auto &info) { return std::to_string(info.index); });

// Across construction and both adds, the scripted dialogs record exactly one message, and
// GetRequest then returns an empty string.
TEST(FlashParamMerger, EmptyFunctionNameShowsMessageAndBuildsNothing)
{
    // Collects the messages the merger would show into its messages list, so the test can compare
    // them.
    ScriptedDialogs dialogs;
    TFlashParamMerger merger{QString()};
    merger.AddNumber(QStringLiteral("1"));
    merger.AddString(QStringLiteral("a"));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("No support space name function.")});
    EXPECT_EQ(merger.GetRequest(), QString());
}

struct ParseCase
{
    const char *what;
    QString request;
    QString name;
    QStringList args;
};

class ReadsRequest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ReadsRequest, NameAndArgumentTexts)
{
    // Parsing happens in the constructor; the name and the public Args list are read afterwards.
    const ParseCase &c = GetParam();
    TFlashParamParser parser(c.request);
    EXPECT_EQ(parser.GetName(), c.name);
    EXPECT_EQ(parser.Args, c.args);
}

// true, false and null each give an empty text. Entities and CDATA sections are decoded, and a
// lone space inside a string is kept while layout white space between elements is dropped. A
// missing arguments element gives no arguments, and a missing name attribute gives an empty name.
INSTANTIATE_TEST_SUITE_P(
    FlashParamParser, ReadsRequest,
    ::testing::Values(
        ParseCase{"two numbers",
                  QStringLiteral("<invoke name=\"onMouseUp\" returntype=\"xml\"><arguments><number>10</number>"
                                 "<number>20</number></arguments></invoke>"),
                  QStringLiteral("onMouseUp"),
                  {QStringLiteral("10"), QStringLiteral("20")}},
        ParseCase{"true gives an empty text",
                  QStringLiteral("<invoke name=\"f\" returntype=\"xml\"><arguments><string>a</string><true/>"
                                 "</arguments></invoke>"),
                  QStringLiteral("f"),
                  {QStringLiteral("a"), QString()}},
        ParseCase{"false and null give empty texts",
                  QStringLiteral("<invoke name=\"f\"><arguments><false/><null/><string/></arguments></invoke>"),
                  QStringLiteral("f"),
                  {QString(), QString(), QString()}},
        ParseCase{
            "entities decoded",
            QStringLiteral("<invoke name=\"f\"><arguments><string>a&lt;b&amp;c&gt;\"</string></arguments></invoke>"),
            QStringLiteral("f"),
            {QStringLiteral("a<b&c>\"")}},
        ParseCase{"white space only kept",
                  QStringLiteral("<invoke name=\"f\"><arguments><string> </string></arguments></invoke>"),
                  QStringLiteral("f"),
                  {QStringLiteral(" ")}},
        ParseCase{
            "layout between arguments ignored",
            QStringLiteral("<invoke name=\"f\">\n  <arguments>\n    <number>1.5</number>\n  </arguments>\n</invoke>"),
            QStringLiteral("f"),
            {QStringLiteral("1.5")}},
        ParseCase{"character data section",
                  QStringLiteral("<invoke name=\"f\"><arguments><string><![CDATA[<x>]]></string></arguments></invoke>"),
                  QStringLiteral("f"),
                  {QStringLiteral("<x>")}},
        ParseCase{"no arguments element",
                  QStringLiteral("<invoke name=\"f_onElemDClick\"/>"),
                  QStringLiteral("f_onElemDClick"),
                  {}},
        ParseCase{"no name", QStringLiteral("<invoke><arguments/></invoke>"), QString(), {}},
        ParseCase{
            "text outside ASCII",
            QStringLiteral("<invoke name=\"f\"><arguments><string>\u00e9t\u00e9 \u2713</string></arguments></invoke>"),
            QStringLiteral("f"),
            {QStringLiteral("\u00e9t\u00e9 \u2713")}}),
    [](const auto &info) { return std::to_string(info.index); });

// The constructor throws TovexError for text that is not well-formed, has no element, has a root
// other than invoke, or carries object or array arguments.
TEST(FlashParamParser, RejectsWhatIsNoRequest)
{
    const QString bad[] = {
        QStringLiteral("<invoke name=\"f\"><arguments>"), // not well-formed
        QStringLiteral("not xml at all"),                 // no element
        QStringLiteral("<call name=\"f\"/>"),             // no invoke
        QStringLiteral("<invoke name=\"f\"><arguments><object><property id=\"a\"><string>x</string>"
                       "</property></object></arguments></invoke>"), // an object
        QStringLiteral("<invoke name=\"f\"><arguments><array><property id=\"0\"><number>1</number>"
                       "</property><property id=\"1\"><number>2</number></property></array></arguments></invoke>"),
    };
    for (const QString &request : bad)
        EXPECT_THROW(TFlashParamParser{request}, TovexError) << request.toStdString();
}

TEST(FlashParamParser, ReadsBackWhatTheMergerBuilt)
{
    // The strings hold markup, quotes, a newline, non-ASCII text, an empty string and padding.
    // Each must survive escaping and unescaping unchanged.
    const QStringList texts = {QStringLiteral("<img src=\"a&amp;b.png\"/>"),
                               QStringLiteral("'quoted' \"text\""),
                               QStringLiteral("two\nlines"),
                               QStringLiteral("\u00fc\u2713"),
                               QString(),
                               QStringLiteral("  spaced  ")};
    TFlashParamMerger merger(QStringLiteral("elemChanged"));
    merger.AddNumber(QStringLiteral("4"));
    for (const QString &text : texts)
        merger.AddString(text);
    TFlashParamParser parser(merger.GetRequest());
    EXPECT_EQ(parser.GetName(), QStringLiteral("elemChanged"));
    // The number comes back first as its text, followed by the strings in the order they were
    // added.
    EXPECT_EQ(parser.Args, QStringList{QStringLiteral("4")} + texts);
}

} // namespace
