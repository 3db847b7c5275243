// The text of a book and its settings in every XML file a project writes: what XML 1.0 cannot
// hold is left out, the rest of the text stays, and a strict reader takes each file.
#include "common/xml_file.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/toc_file.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A code point placed in every saved text, and whether it must survive a save and reload.
struct Character
{
    const char *name;
    char32_t code;
    bool kept;
};

// NUL, C0 controls other than tab, U+FFFE and U+FFFF are outside XML 1.0's character range. Tab,
// U+FFFD, a supplementary character and é are allowed.
const Character Characters[] = {
    {"NUL", 0x0000, false},
    {"start of heading", 0x0001, false},
    {"escape", 0x001B, false},
    {"U+FFFE", 0xFFFE, false},
    {"U+FFFF", 0xFFFF, false},
    {"tab", 0x0009, true},
    {"replacement U+FFFD", 0xFFFD, true},
    {"U+10000", 0x10000, true},
    {"e acute", 0x00E9, true},
};

QString textAround(char32_t code)
{
    // Text on both sides shows that only the one character is dropped: "beforeafter" when it goes,
    // and everything else kept.
    return QStringLiteral("before") + QString::fromUcs4(&code, 1) + QStringLiteral("after");
}

// xmllint's complaint about the file, empty when it takes it.
QString lintComplaint(const QString &path)
{
    // A missing xmllint or a run past 60000 ms gives a non-empty message, so the check fails
    // rather than passes silently.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return QStringLiteral("xmllint (libxml2-utils) is not installed");
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), path});
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not end");
    // Exit code 0 means xmllint accepts the file; otherwise its complaint is read from stderr.
    return lint.exitCode() == 0 ? QString() : QString::fromLocal8Bit(lint.readAllStandardError());
}

TEST(ProjectXmlText, CharactersXmlCannotHoldAreLeftOutOfEveryFileAndTheRestIsKept)
{
    for (const Character &character : Characters) {
        SCOPED_TRACE(character.name);
        QTemporaryDir folder;
        const QString text = textAround(character.code);
        const QString expected = character.kept ? text : QStringLiteral("beforeafter");

        TMBook book;
        book.title = text;
        TMPage *page = book.Chapters.Add()->Pages.Add();
        // The note goes into the page through a unique_ptr, and elem takes ownership.
        auto note = std::make_unique<TMTxt>(nullptr);
        note->content = text;
        page->elem.Add(std::move(note));
        TFBProject project;
        project.title.value = text;

        const QString bookFile = folder.filePath(QStringLiteral("book.xml"));
        const QString magFile = folder.filePath(QStringLiteral("mag.xml"));
        const QString projectFile = folder.filePath(QStringLiteral("project.xml"));
        const QString tocFile = folder.filePath(QStringLiteral("toc.xml"));
        // Each file is written by its own writer: the book, its publish form, the project settings
        // and the table of contents.
        book.SaveToFile(bookFile);
        book.SaveToFileForPublish(magFile);
        project.SaveToFile(projectFile);
        AddTocItem(tocFile, text, 1);

        // Every file must pass the strict reader before its text is compared.
        for (const QString &file : {bookFile, magFile, projectFile, tocFile})
            EXPECT_EQ(lintComplaint(file), QString()) << file.toStdString();

        TMBook readBook;
        readBook.LoadFromFile(bookFile);
        EXPECT_EQ(readBook.title, expected);
        ASSERT_EQ(readBook.Chapters.Count(), 1);
        ASSERT_EQ(readBook.Chapters[0]->Pages.Count(), 1);
        ASSERT_EQ(readBook.Chapters[0]->Pages[0]->elem.Count(), 1);
        EXPECT_EQ(dynamic_cast<TMTxt *>(readBook.Chapters[0]->Pages[0]->elem[0])->content, expected);

        pugi::xml_document mag;
        LoadXmlDocument(mag, magFile);
        // The publish file has no loader here, so its attributes are read directly and passed
        // through fromXml.
        EXPECT_EQ(fromXml(mag.child("book").attribute("title").value()), expected);
        EXPECT_EQ(fromXml(mag.child("book").child("chapter").child("page").child("txt").attribute("content").value()),
                  expected);

        TFBProject readProject;
        readProject.LoadFromFile(projectFile);
        EXPECT_EQ(readProject.title.value, expected);

        pugi::xml_document toc;
        LoadXmlDocument(toc, tocFile);
        // find_node searches depth-first and returns the first item element, which is the only
        // entry added.
        EXPECT_EQ(fromXml(toc.find_node([](pugi::xml_node node) { return std::strcmp(node.name(), "item") == 0; })
                              .attribute("value")
                              .value()),
                  expected);
    }
}

} // namespace
