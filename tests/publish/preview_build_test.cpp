/*
 * Tests the preview build: making the work folder tree, copying runtime files from the program
 * folder, applying project settings to the book, writing search text and word positions, and
 * packing the style archive. The PreviewFolders fixture gives each test its own program and work
 * folders under a temporary folder. Helpers such as workFile, programFile, readFileBytes and
 * writeFileBytes reach into those folders. Most tests call CreateWorkFolders first, because every
 * later step writes into that tree. The Build fixture runs CopyRuntimeFiles before BuildBook,
 * since the build packs into the style archive that the copy places. The last tests check the size
 * bounds on page and book files and the log lines they leave.
 */
#include "engine/import/page_words.h"
#include "engine/publish/preview_build.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"
#include "engine/publish/text_output.h"
#include "engine/publish/word_positions.h"
#include "model/page_elements.h"
#include "storage/toc_file.h"

#include "../storage/toc_outline.h"
#include "preview_fixture.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using PreviewBuild = PreviewFolders;

TEST_F(PreviewBuild, CreateWorkFoldersMakesTheWholeTree)
{
    EXPECT_TRUE(CreateWorkFolders());
    // The empty name stands for the work root itself; each other entry is a folder below it, and a
    // failure message names the folder.
    for (const char *folder : {"", "js", "res", "res/mobile", "mobile", "res/downloads", "res/flags", "res/other",
                               "res/pages", "res/thumbnails", "res/sounds", "res/languages"})
        EXPECT_TRUE(QFileInfo(workFile(QString::fromLatin1(folder))).isDir()) << folder;
    // Running again over an existing tree is fine.
    EXPECT_TRUE(CreateWorkFolders());
}

TEST_F(PreviewBuild, CreateWorkFoldersReportsAWorkRootThatCannotBeMade)
{
    // A plain file sits where the work root folder would be made, so making the tree must fail and
    // report false rather than throw.
    writeFileBytes(temp.filePath(QStringLiteral("TovexTemp")), "a file in the way");
    EXPECT_FALSE(CreateWorkFolders());
}

TEST_F(PreviewBuild, CopyPreviewRuntimeFilesReplacesWhatIsThere)
{
    ASSERT_TRUE(CreateWorkFolders());
    // Stale pages are written first, so the test sees them replaced by the program folder's copies
    // and not kept because they already exist.
    writeFileBytes(GetIndexFile(true), "old page");
    writeFileBytes(GetMobileIndexFile(true), "old mobile page");
    CopyPreviewRuntimeFiles();
    EXPECT_EQ(readFileBytes(GetBookSwf(true)), bookSwf);
    EXPECT_EQ(readFileBytes(GetIndexFile(true)), "<html>###Title###</html>");
    EXPECT_EQ(readFileBytes(GetExpressInstallFile(true)), "FWS\x0a");
    EXPECT_EQ(readFileBytes(GetSwfAddressFile(true)), "// address");
    EXPECT_EQ(readFileBytes(GetSwfObjectFile(true)), "// object");
    EXPECT_EQ(readFileBytes(GetMobileIndexFile(true)), "<html>mobile</html>");
}

TEST_F(PreviewBuild, RuntimeFilesMissingFromTheProgramFolderAreSkipped)
{
    ASSERT_TRUE(CreateWorkFolders());
    // One single file and one whole folder are taken away, so both kinds of absence are checked
    // while the remaining copies still go ahead.
    QFile::remove(programFile(QStringLiteral("res/files/js/swfobject.js")));
    DeleteFolder(programFile(QStringLiteral("res/files/mobile")));
    EXPECT_NO_THROW(CopyPreviewRuntimeFiles());
    EXPECT_FALSE(QFileInfo::exists(GetSwfObjectFile(true)));
    EXPECT_TRUE(QFileInfo::exists(GetSwfAddressFile(true)));
}

TEST_F(PreviewBuild, ACopyThatFailsIsAnError)
{
    // No work folder: the loader movie has nowhere to go.
    TFlashMaker maker(project, book);
    // Without CreateWorkFolders the destination folder is absent, so the copy fails and is raised
    // as a TovexError rather than skipped.
    EXPECT_THROW(maker.CopyBookSwf(), TovexError);
}

TEST_F(PreviewBuild, FirstPassCopiesWithEachFoldersOwnMode)
{
    ASSERT_TRUE(CreateWorkFolders());
    // A language folder and a flag that exist only in the program folder must both appear after
    // the copy.
    writeProgramFile("res/languages/de/viewer.json", "{}");
    writeProgramFile("res/flags/de.png", "de flag");
    // The settings dialog's own choice of language files stays; flags are replaced as a whole.
    writeFileBytes(GetLanguagesDir(true) + QStringLiteral("en/viewer.json"), "edited");
    writeFileBytes(GetFlagsDir(true) + QStringLiteral("fr.png"), "stale flag");
    writeFileBytes(GetStyleFile(true), "stale archive");

    // Languages are merged, so the edited file stays and the new one is added. Flags are replaced,
    // so the stale fr.png goes. The style archive is overwritten with the program's copy, and an
    // empty table of contents is created.
    TFlashMaker(project, book).CopyRuntimeFiles();

    EXPECT_EQ(readFileBytes(GetBookSwf(true)), bookSwf);
    EXPECT_EQ(readFileBytes(GetLanguagesDir(true) + QStringLiteral("en/viewer.json")), "edited");
    EXPECT_EQ(readFileBytes(GetLanguagesDir(true) + QStringLiteral("de/viewer.json")), "{}");
    EXPECT_EQ(readFileBytes(GetFlagsDir(true) + QStringLiteral("en.png")), "en flag");
    EXPECT_EQ(readFileBytes(GetFlagsDir(true) + QStringLiteral("de.png")), "de flag");
    EXPECT_FALSE(QFileInfo::exists(GetFlagsDir(true) + QStringLiteral("fr.png")));
    EXPECT_EQ(readFileBytes(GetStyleFile(true)), readFileBytes(programFile(QStringLiteral("res/other/style.swf"))));
    EXPECT_TRUE(QFileInfo::exists(GetTocFile(true)));
    // An empty outline shows that the table of contents file was made new, with no entries.
    EXPECT_EQ(TocOutline(GetTocFile(true)), "");
}

TEST_F(PreviewBuild, AnOpenTableOfContentsIsKept)
{
    ASSERT_TRUE(CreateWorkFolders());
    const QString own = temp.filePath(QStringLiteral("own-toc.xml"));
    const TTocXml toc(own);
    // Given a table of contents object, EnsureTocFile puts no toc file of its own in the work
    // folder.
    TFlashMaker(project, book, &toc).EnsureTocFile();
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(GetTocFile(true)));
}

TEST_F(PreviewBuild, FlagsFolderStaysWhenTheProgramHasNone)
{
    ASSERT_TRUE(CreateWorkFolders());
    DeleteFolder(programFile(QStringLiteral("res/flags")));
    writeFileBytes(GetFlagsDir(true) + QStringLiteral("fr.png"), "stale flag");
    // With no flags in the program folder, the stale flag is still removed, but the folder itself
    // remains, empty.
    TFlashMaker(project, book).CopyFlags();
    EXPECT_TRUE(QFileInfo(GetFlagsDir(true)).isDir());
    EXPECT_TRUE(IsFolderEmpty(GetFlagsDir(true)));
}

TEST_F(PreviewBuild, BookmarkPluginsAreRewrittenOnce)
{
    book.bookmarktype = QStringLiteral("box");
    // Only the exact lower-case bookmarkbox is replaced, each time by the two entries bookmarks
    // and anchors. Bookmarkbox in another case and the trailing empty entry stay as written.
    book.plugins = QStringLiteral("bookmarkbox, search, bookmarkbox, Bookmarkbox, ");
    TFlashMaker maker(project, book);
    maker.PrepareBookmarks();
    const QString once = QStringLiteral("bookmarks, anchors, search, bookmarks, anchors, Bookmarkbox, ");
    EXPECT_EQ(book.plugins, once);
    EXPECT_EQ(book.bookmarktype, QStringLiteral("tag"));
    // A second call must change nothing, since the list no longer holds bookmarkbox and the type
    // is no longer box.
    maker.PrepareBookmarks();
    EXPECT_EQ(book.plugins, once);
}

// One row of the stiff-page table: page count, the two project switches, and the flags expected
// after ApplySettings.
struct StiffCase
{
    int pages;
    bool hardcover;
    bool hardpage;
    const char *stiff; // '1' for a stiff page, by index
};

class StiffPages : public PreviewFolders, public ::testing::WithParamInterface<StiffCase>
{
};

TEST_P(StiffPages, FollowTheCoverRule)
{
    const StiffCase c = GetParam();
    ASSERT_TRUE(CreateWorkFolders());
    addPages(book, c.pages);
    // Flags of an earlier build are overwritten, not merged.
    for (int i = 0; i < c.pages; ++i)
        book.Chapters[0]->Pages[i]->stiff = i % 2 == 0;
    project.hardcover = c.hardcover;
    project.hardpage = c.hardpage;
    TFlashMaker(project, book).ApplySettings();
    // Flags are read back into a string, so a whole row compares in one expectation.
    std::string stiff;
    for (int i = 0; i < c.pages; ++i)
        stiff += book.Chapters[0]->Pages[i]->stiff ? '1' : '0';
    EXPECT_EQ(stiff, c.stiff);
}

// The zero-page row checks that ApplySettings copes with no pages. Four pages with both switches
// give 1111, the union of the hardcover 0111 and the hardpage 1000.
INSTANTIATE_TEST_SUITE_P(Preview, StiffPages,
                         ::testing::Values(StiffCase{0, true, false, ""}, StiffCase{1, true, false, "1"},
                                           StiffCase{1, false, true, "0"}, StiffCase{2, true, false, "11"},
                                           StiffCase{3, true, false, "011"}, StiffCase{3, false, true, "100"},
                                           StiffCase{4, true, false, "0111"}, StiffCase{4, false, true, "1000"},
                                           StiffCase{4, true, true, "1111"}, StiffCase{5, true, false, "01001"},
                                           StiffCase{6, false, false, "000000"}));

// Sets every placement field of the project background to a distinct value and gives the book's
// box earlier anchors. Each test can then tell which fields ApplySettings copied and which it
// left.
class Background : public PreviewFolders
{
protected:
    void SetUp() override
    {
        PreviewFolders::SetUp();
        ASSERT_TRUE(CreateWorkFolders());
        TFBBackground &g = project.background;
        g.color = 255;
        // color2 is all ones, so its decimal form 4294967295 shows in the gradient string.
        g.color2 = 0xFFFFFFFF;
        g.gradienttype = QStringLiteral("linear-vertical");
        g.anchors = QStringLiteral("(pw-w)/2, (ph-h)/2");
        g.backgroundrepeat = true;
        g.width = 640;
        g.height = 480;
        g.scale9grid = QStringLiteral("1,2,3,4");
        g.alpha = 0.75;
        // These anchors stand for an earlier build; of the cases below, only the gradient keeps
        // them.
        book.background.box.anchors = QStringLiteral("earlier anchors");
    }

    const TMBox &box() const { return book.background.box; }
    void apply() { TFlashMaker(project, book).ApplySettings(); }
    // Placement fields come from the project whatever kind of background is chosen; the file,
    // fallback, gradient and colour tests each check them.
    void expectPlacementTaken() const
    {
        EXPECT_TRUE(box().backgroundrepeat);
        EXPECT_EQ(box().width, 640);
        EXPECT_EQ(box().height, 480);
        EXPECT_EQ(box().scale9grid, QStringLiteral("1,2,3,4"));
        EXPECT_DOUBLE_EQ(box().alpha, 0.75);
    }
};

TEST_F(Background, FileIsCopiedUnderItsOwnExtension)
{
    // The settings dialog placed the chosen picture in the work folder.
    const QString picture = workFile(QStringLiteral("res/other/bg_chosen.PNG"));
    writeFileBytes(picture, "png bytes");
    project.background.usefile = true;
    project.background.filename = picture;
    apply();
    // The copy is renamed background but keeps the picture's own extension with its case, .PNG.
    // The box names it by its path relative to the work folder, and the project's anchors replace
    // the earlier ones.
    EXPECT_EQ(readFileBytes(workFile(QStringLiteral("res/other/background.PNG"))), "png bytes");
    EXPECT_EQ(box().background, QStringLiteral("image(res/other/background.PNG)"));
    EXPECT_EQ(box().anchors, QStringLiteral("(pw-w)/2, (ph-h)/2"));
    expectPlacementTaken();
}

TEST_F(Background, MissingFileFallsBackToTheProgramsPictureAndNamesIt)
{
    project.background.usefile = true;
    project.background.filename = temp.filePath(QStringLiteral("gone/bg.PNG"));
    apply();
    // A missing file gives the program's JPEG under background.jpg, and nothing is written under
    // the missing file's extension.
    EXPECT_EQ(readFileBytes(workFile(QStringLiteral("res/other/background.jpg"))), fallbackJpg);
    EXPECT_FALSE(QFileInfo::exists(workFile(QStringLiteral("res/other/background.PNG"))));
    EXPECT_EQ(box().background, QStringLiteral("image(res/other/background.jpg)"));
    expectPlacementTaken();
}

// A picture outside the work folder comes from a crafted project: it is never copied into the
// book, which takes the program's picture instead.
TEST_F(Background, FileOutsideTheWorkFolderIsNeverCopied)
{
    const QString secret = temp.filePath(QStringLiteral("home/.ssh/id_rsa"));
    writeFileBytes(secret, "PRIVATE KEY");
    // Both an absolute path and a relative one that climbs out through .. must be turned away;
    // each is applied to the same book in turn.
    for (const QString &reference : {secret, QStringLiteral("res/other/../../../../home/.ssh/id_rsa")}) {
        SCOPED_TRACE(reference.toStdString());
        project.background.usefile = true;
        project.background.filename = reference;
        apply();
        // No extension-less background file may appear, and the box must name the program's
        // picture.
        EXPECT_FALSE(QFileInfo::exists(workFile(QStringLiteral("res/other/background"))));
        EXPECT_EQ(readFileBytes(workFile(QStringLiteral("res/other/background.jpg"))), fallbackJpg);
        EXPECT_EQ(box().background, QStringLiteral("image(res/other/background.jpg)"));
    }
}

TEST_F(Background, FileAlreadyInPlaceIsKept)
{
    // A project opened again names the copy of its earlier build.
    const QString placed = workFile(QStringLiteral("res/other/background.png"));
    writeFileBytes(placed, "png bytes");
    project.background.usefile = true;
    project.background.filename = placed;
    apply();
    // Source and destination are the same file, so the bytes must come through the copy step
    // unchanged, with the lower-case extension kept in the name.
    EXPECT_EQ(readFileBytes(placed), "png bytes");
    EXPECT_EQ(box().background, QStringLiteral("image(res/other/background.png)"));
}

TEST_F(Background, GradientKeepsTheEarlierAnchors)
{
    project.background.usegradient = true;
    apply();
    // The gradient string gives the type, then color2 as an unsigned decimal, then color; the
    // anchors are not touched.
    EXPECT_EQ(box().background, QStringLiteral("gradient(linear-vertical,4294967295,255)"));
    EXPECT_EQ(box().anchors, QStringLiteral("earlier anchors"));
    expectPlacementTaken();
}

TEST_F(Background, ColourFillsThePage)
{
    apply();
    EXPECT_EQ(box().background, QStringLiteral("color(255)"));
    // Neither usefile nor usegradient is set, so the plain colour is used and the box is stretched
    // over the whole page.
    EXPECT_EQ(box().anchors, QStringLiteral("0,0,pw,ph"));
    expectPlacementTaken();
}

TEST_F(PreviewBuild, ApplySettingsWritesTheNavigationTemplateAndRunsTheSettingsHookFirst)
{
    ASSERT_TRUE(CreateWorkFolders());
    TFlashMaker maker(project, book);
    // The hook changes the colour before the settings are applied; color(7) in the book shows it
    // ran first.
    maker.SaveSettingsToBook = [](TMBook &, TFBProject &settings) { settings.background.color = 7; };
    maker.ApplySettings();
    EXPECT_EQ(book.background.box.background, QStringLiteral("color(7)"));
    EXPECT_TRUE(QFileInfo::exists(workFile(QStringLiteral("res/other/toolbardata.xml"))));
}

TEST_F(PreviewBuild, SearchTextHoldsTwoLinesPerPage)
{
    ASSERT_TRUE(CreateWorkFolders());
    addPages(book, 6);
    TMPages &pages = book.Chapters[0]->Pages;
    // Each page's text lies beside its picture in the work folder, where the import puts it.
    const QString two = workFile(QStringLiteral("res/pages/two.txt"));
    writeFileBytes(two, "x\r\ny\r\n");
    const QString mixed = workFile(QStringLiteral("res/pages/mixed.txt"));
    // A lone CR, a lone LF and an empty line between two LFs each end a line. The last line has no
    // terminator, and bytes past ASCII are kept as they are.
    writeFileBytes(mixed, "a\rb\nc\n\nd\xe9\x0c");
    // References relative to the files folder, written with backslashes on Windows.
    writeFileBytes(workFile(QStringLiteral("res/pages/p.txt")), "rel");
    pages[0]->searchtxt = two;
    pages[1]->searchtxt = workFile(QStringLiteral("res/pages/missing.txt"));
    pages[2]->searchtxt = mixed;
    pages[3]->searchtxt = QString();
    // Both the backslashes and the path relative to the work folder must resolve to
    // res/pages/p.txt.
    pages[4]->searchtxt = QStringLiteral("res\\pages\\p.txt");
    // A CR before a CR LF ends an empty line; a last line ended by a lone CR gets one blank.
    const QString crs = workFile(QStringLiteral("res/pages/crs.txt"));
    writeFileBytes(crs, "e\r\r\nf\r");
    pages[5]->searchtxt = crs;
    // The earlier, longer file must be truncated, not overwritten only at its start.
    writeFileBytes(GetSearchFile(true), "an earlier, longer search text");

    TFlashMaker(project, book).WriteSearchText();
    // Each line of a page becomes its text plus one space, so x and y give "x y ". Every page then
    // ends with the five bytes CR LF FF CR LF, even a page with no text or a missing file.
    EXPECT_EQ(readFileBytes(GetSearchFile(true)), QByteArray("x y \r\n\f\r\n"
                                                             "\r\n\f\r\n"
                                                             "a b c  d\xe9\x0c \r\n\f\r\n"
                                                             "\r\n\f\r\n"
                                                             "rel \r\n\f\r\n"
                                                             "e  f \r\n\f\r\n"));
}

TEST_F(PreviewBuild, SearchTextOfAnEmptyBookIsEmpty)
{
    ASSERT_TRUE(CreateWorkFolders());
    writeFileBytes(GetSearchFile(true), "old");
    TFlashMaker(project, book).WriteSearchText();
    EXPECT_TRUE(QFileInfo::exists(GetSearchFile(true)));
    // With zero pages the file is still created, but left empty.
    EXPECT_EQ(readFileBytes(GetSearchFile(true)), QByteArray());
}

// Each test starts with two pages and a title. build runs CopyRuntimeFiles before BuildBook, since
// BuildBook packs into the style archive the copy places.
class Build : public PreviewFolders
{
protected:
    void SetUp() override
    {
        PreviewFolders::SetUp();
        ASSERT_TRUE(CreateWorkFolders());
        addPages(book, 2);
        book.title = QStringLiteral("First");
    }
    void build()
    {
        TFlashMaker maker(project, book);
        maker.CopyRuntimeFiles();
        maker.BuildBook();
    }
};

TEST_F(Build, StyleArchiveHoldsTheBookAndFrameworkStoredBesideItsOwnEntries)
{
    build();
    // The archive holds the program's skin.xml plus the two entries the build adds, mag.xml and
    // framework.swf, both stored uncompressed. The loose copies are gone after packing.
    const auto entries = readZipEntries(GetStyleFile(true));
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries.count("mag.xml"));
    ASSERT_TRUE(entries.count("framework.swf"));
    ASSERT_TRUE(entries.count("skin.xml"));
    EXPECT_TRUE(entries.at("mag.xml").stored);
    EXPECT_TRUE(entries.at("framework.swf").stored);
    EXPECT_EQ(entries.at("framework.swf").data, frameworkSwf);
    EXPECT_EQ(entries.at("skin.xml").data, "<skin/>");
    EXPECT_TRUE(entries.at("mag.xml").data.contains("title=\"First\""));
    EXPECT_FALSE(QFileInfo::exists(GetMagFile(true)));
    EXPECT_FALSE(QFileInfo::exists(GetFrameworkFile(true)));
}

TEST_F(Build, SecondBuildOnTheSameArchiveHoldsTheCurrentBook)
{
    build();
    // Without a shipped archive the work folder keeps the one of the earlier build.
    QFile::remove(programFile(QStringLiteral("res/other/style.swf")));
    // With the shipped archive gone, the second build packs into the first build's archive. A
    // count of three shows mag.xml was replaced, not added a second time.
    book.title = QStringLiteral("Second");
    build();
    const auto entries = readZipEntries(GetStyleFile(true));
    EXPECT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries.count("mag.xml"));
    EXPECT_TRUE(entries.at("mag.xml").data.contains("title=\"Second\""));
}

TEST_F(Build, PackingFailureIsReportedAndKeepsTheLooseFiles)
{
    // An archive that is not ZIP makes packing throw, and the loose mag.xml and framework.swf stay
    // in the work folder.
    writeProgramFile("res/other/style.swf", "this is no ZIP archive");
    EXPECT_THROW(build(), TovexError);
    EXPECT_TRUE(QFileInfo::exists(GetMagFile(true)));
    EXPECT_TRUE(QFileInfo::exists(GetFrameworkFile(true)));
}

TEST_F(Build, MissingFrameworkMovieLeavesTheBookAlone)
{
    QFile::remove(programFile(QStringLiteral("res/other/framework.swf")));
    QFile::remove(programFile(QStringLiteral("res/other/style.swf")));
    // With neither the framework nor the archive in the program folder, the build makes a new
    // archive holding only mag.xml.
    build();
    const auto entries = readZipEntries(GetStyleFile(true));
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.count("mag.xml"));
    EXPECT_FALSE(QFileInfo::exists(GetMagFile(true)));
}

TEST_F(Build, PreviewCarriesThePagesWordPositions)
{
    TMPage *page = book.Chapters[0]->Pages[0];
    auto picture = std::make_unique<TMImg>(nullptr);
    picture->left = 5;
    picture->width = 300;
    picture->height = 400;
    page->elem.Add(std::move(picture));
    page->searchtxt = GetPagesDir(true) + QStringLiteral("report_1_{T}.txt");
    // The word file's page is 600 by 800 and the picture 300 by 400, so both scales are 0.5. Left
    // 60 becomes 5 + 30 = 35, top 80 becomes 40, width 60 becomes 30 and height 20 becomes 10.
    writeFileBytes(PageWordsFile(page->searchtxt), "<page number=\"1\" width=\"600\" height=\"800\"><word left=\"60\" "
                                                   "top=\"80\" right=\"120\" bottom=\"100\">Tusk</word></page>");
    build();
    EXPECT_EQ(readFileBytes(GetOtherDir(true) + QStringLiteral("words.json")),
              QByteArray(R"({"pages":{"1":[["Tusk",35.0,40.0,30.0,10.0]]}})"));
}

TEST_F(Build, ShippedProgramFolderGivesACompletePreview)
{
    // Points the program folder back at the real one, so this test reads the shipped data.
    SetAppDir(previousAppDir);
    ASSERT_TRUE(QFileInfo::exists(GetAppStyleFile(true))) << "shipped data missing under " << AppDir().toStdString();
    project.background.usefile = true;
    // A missing background picture makes the build take background.jpg from the shipped data,
    // which the list below checks.
    project.background.filename = temp.filePath(QStringLiteral("gone.jpg"));
    CopyPreviewRuntimeFiles();
    build();
    const auto entries = readZipEntries(GetStyleFile(true));
    EXPECT_TRUE(entries.count("mag.xml"));
    EXPECT_TRUE(entries.count("framework.swf"));
    for (const char *file : {"book.swf", "res/languages/en/viewer.json", "res/flags/en.png", "res/flags/none.png",
                             "res/other/background.jpg", "res/other/search.txt", "res/other/toolbardata.xml",
                             "res/other/toc.xml", "mobile/index.html", "js/swfobject.js"})
        EXPECT_TRUE(QFileInfo::exists(workFile(QString::fromLatin1(file)))) << file;
    EXPECT_TRUE(QFileInfo::exists(GetIndexFile(true)));
}

// A page's word file as the import writes it: one word element a line.
QByteArray wordFile(const QList<QByteArray> &words, double width = 600, double height = 800)
{
    QByteArray xml = "<page number=\"1\" width=\"" + QByteArray::number(width) + "\" height=\"" +
                     QByteArray::number(height) + "\">\n";
    for (qsizetype w = 0; w < words.size(); ++w) {
        // Words fill a grid of 50 columns of 11.5 and 70 rows of 11.25, then wrap to the top. Word
        // 51 lies at left 11.5, top 11.25, and every box is 9.87 by 7.03, written with two
        // decimals.
        const double left = w % 50 * 11.5, top = w / 50 % 70 * 11.25;
        xml += "  <word left=\"" + QByteArray::number(left, 'f', 2) + "\" top=\"" + QByteArray::number(top, 'f', 2) +
               "\" right=\"" + QByteArray::number(left + 9.87, 'f', 2) + "\" bottom=\"" +
               QByteArray::number(top + 7.03, 'f', 2) + "\">" + words[w] + "</word>\n";
    }
    return xml + "</page>\n";
}

// words.json as the JSON library writes the whole book's tree in one piece: what the file held
// before it was written page by page.
QByteArray wordsAsOneTree(const TMBook &book)
{
    // Leaves out a page whose first element has no area, or whose word file gives no words.
    // Coordinates scale from the word file's page size to the picture's and round to tenths, keyed
    // by one-based page number in page order.
    nlohmann::ordered_json pages = nlohmann::ordered_json::object();
    for (int p = 0; p < book.Chapters[0]->Pages.Count(); ++p) {
        const TMPage &page = *book.Chapters[0]->Pages[p];
        if (page.elem.Count() == 0 || page.elem[0]->width <= 0 || page.elem[0]->height <= 0)
            continue;
        const TBasicVisualPageElement &picture = *page.elem[0];
        const std::optional<PageWords> words = LoadPageWords(PageWordsFile(page.searchtxt));
        if (!words || words->words.empty())
            continue;
        // A 612 by 792 page on a 1224 by 1584 picture gives scales of 2 and 2; a 0.3 by 0.7 page
        // on a 7 by 13 picture gives about 23.3 and 18.6.
        const double sx = picture.width / words->size.width(), sy = picture.height / words->size.height();
        const auto tenth = [](double value) { return std::round(value * 10) / 10; };
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const PageWord &word : words->words)
            list.push_back({JsonText(word.text), tenth(picture.left + word.box.left() * sx),
                            tenth(picture.top + word.box.top() * sy), tenth(word.box.width() * sx),
                            tenth(word.box.height() * sy)});
        pages[std::to_string(p + 1)] = std::move(list);
    }
    return QByteArray::fromStdString(nlohmann::ordered_json({{"pages", std::move(pages)}}).dump(-1, ' ', true));
}

// Written page by page, words.json holds the very bytes the whole book's tree gave: texts to
// escape, places to round, pages left out for want of words or of a picture with an area, and a
// page of more words than one piece of the output.
TEST_F(PreviewBuild, WordPositionsWrittenPageByPageAreTheBytesOfTheWholeTree)
{
    ASSERT_TRUE(CreateWorkFolders());
    addPages(book, 6);
    QList<QByteArray> many;
    for (int w = 0; w < 3000; ++w)
        many += "word" + QByteArray::number(w);
    // Rows cover text to escape, a zero-width picture, 3000 words, a word file without words, no
    // word file, and a tiny page on a far-off picture.
    const struct
    {
        QByteArray words; // the word file, or none
        double left, top, width, height;
    } pages[] = {
        {wordFile({"Hello", "w\xc3\xa4lrus", "a\"b\\c", "\xf0\x9f\x98\x80", "&lt;tag&gt;", "tab\there"}), -20.5, 33.3,
         575, 800},
        {wordFile({"no", "area"}), 0, 0, 0, 400},
        {wordFile(many, 612, 792), 12, 0, 1224, 1584},
        {wordFile({}), 0, 0, 300, 400},
        {QByteArray(), 0, 0, 300, 400},
        {wordFile({"last"}, 0.3, 0.7), 1e6, 1e-3, 7, 13},
    };
    for (int p = 0; p < 6; ++p) {
        TMPage *page = book.Chapters[0]->Pages[p];
        auto picture = std::make_unique<TMImg>(nullptr);
        picture->left = pages[p].left;
        picture->top = pages[p].top;
        picture->width = pages[p].width;
        picture->height = pages[p].height;
        page->elem.Add(std::move(picture));
        page->searchtxt = GetPagesDir(true) + QStringLiteral("page_%1.txt").arg(p + 1);
        // A null array means no word file is written for that page; an empty word list still
        // writes one.
        if (!pages[p].words.isNull())
            writeFileBytes(PageWordsFile(page->searchtxt), pages[p].words);
    }
    // An empty name gives the work root itself.
    WritePageWords(workFile(QString()), book);
    const QByteArray written = readFileBytes(GetOtherDir(true) + QStringLiteral("words.json"));
    // Pages 3 and 6 must be present; on failure the message shows the start of the file.
    EXPECT_TRUE(written.contains(R"("3":[["word0",)") && written.contains(R"(,"6":[[)")) << written.left(300).data();
    EXPECT_EQ(written, wordsAsOneTree(book));
}

// The page files a project names are read only up to bounds no real page comes near: a larger word
// file is left out and a longer page text cut, each with a log line, and the other pages keep theirs.
TEST_F(Build, OversizedPageFilesAreLeftOutOrCutWithALogLine)
{
    const QString logFolder = temp.filePath(QStringLiteral("log"));
    StartAppLog(logFolder);
    addPages(book, 2);
    TMPages &pages = book.Chapters[0]->Pages;
    for (int p = 0; p < 4; ++p) {
        auto picture = std::make_unique<TMImg>(nullptr);
        picture->width = 600;
        picture->height = 800;
        pages[p]->elem.Add(std::move(picture));
        pages[p]->searchtxt = GetPagesDir(true) + QStringLiteral("page_%1.txt").arg(p + 1);
    }
    // Page 1: a text past the bound, whose last character would be split by it; it is cut at the
    // character before. Written piece by piece, as the words file of page 3.
    QFile text(pages[0]->searchtxt);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("x");
    const QByteArray letters = QByteArray("\xc3\xa9").repeated(64 * 1024);
    // The loop counts the leading x, so the file passes the bound by up to one block of letters,
    // with each two-byte character starting at an odd offset.
    for (qint64 written = 1; written <= MaxPageSearchTextBytes; written += letters.size())
        ASSERT_EQ(text.write(letters), letters.size());
    text.close();
    writeFileBytes(pages[1]->searchtxt, "second page");
    // Page 3: a word file past its bound, of real words; page 4 a usual one.
    QFile words(PageWordsFile(pages[2]->searchtxt));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write("<page number=\"3\" width=\"600\" height=\"800\">\n");
    const QByteArray word = "  <word left=\"10.00\" top=\"20.00\" right=\"30.00\" bottom=\"40.00\">many</word>\n";
    const QByteArray block = word.repeated(10000);
    // The file grows in blocks of 10000 lines until it passes the bound, and only then gets its
    // end tag, so it stays well-formed.
    while (words.size() <= MaxPageWordsFileBytes)
        ASSERT_EQ(words.write(block), block.size());
    words.write("</page>\n");
    words.close();
    writeFileBytes(PageWordsFile(pages[3]->searchtxt), wordFile({"kept"}));

    build();
    EndAppLog();
    const QByteArray search = readFileBytes(GetSearchFile(true));
    const qsizetype cut = MaxPageSearchTextBytes - 1;
    // The text keeps MaxPageSearchTextBytes - 1 bytes, then one space and five separator bytes.
    // The second page follows, then pages 3 and 4, whose text files do not exist and so give empty
    // lines.
    EXPECT_EQ(search.size(), cut + 1 + 5 + QByteArray("second page \r\n\f\r\n\r\n\f\r\n\r\n\f\r\n").size());
    EXPECT_TRUE(search.startsWith("x\xc3\xa9\xc3\xa9"));
    // Starting two bytes before the cut: the last whole character, then the space and separator,
    // then the other pages.
    EXPECT_EQ(search.mid(cut - 2), QByteArray("\xc3\xa9 \r\n\f\r\nsecond page \r\n\f\r\n\r\n\f\r\n\r\n\f\r\n"));
    EXPECT_EQ(readFileBytes(GetOtherDir(true) + QStringLiteral("words.json")),
              QByteArray(R"({"pages":{"4":[["kept",0.0,0.0,9.9,7.0]]}})"));
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("The search text %1 is cut").arg(pages[0]->searchtxt)))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("The word positions %1 are left out").arg(PageWordsFile(pages[2]->searchtxt))))
        << log.toStdString();
}

// However many pages name long texts, search.txt stops growing at the book's bound: the pages past
// it keep their lines, empty, and the log names them.
TEST_F(PreviewBuild, SearchTextStopsAtTheBooksBound)
{
    ASSERT_TRUE(CreateWorkFolders());
    const QString logFolder = temp.filePath(QStringLiteral("log"));
    StartAppLog(logFolder);
    // Two pages more than the book bound can hold whole, so at least the last two fall past it.
    const int count = int(MaxBookSearchTextBytes / MaxPageSearchTextBytes) + 2;
    addPages(book, count);
    // One file of blanks-free text every page names, made sparse so that it costs no time.
    const QString shared = GetPagesDir(true) + QStringLiteral("long.txt");
    QFile text(shared);
    // Resizing the new file gives MaxPageSearchTextBytes zero bytes, with no line end, so they
    // form one long line.
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.resize(MaxPageSearchTextBytes));
    text.close();
    for (int p = 0; p < count; ++p)
        book.Chapters[0]->Pages[p]->searchtxt = shared;
    TFlashMaker(project, book).WriteSearchText();
    EndAppLog();
    const qint64 size = QFileInfo(GetSearchFile(true)).size();
    // Each page adds at most six bytes beyond its text: the space and the five separator bytes.
    EXPECT_LE(size, MaxBookSearchTextBytes + count * 6);
    QFile written(GetSearchFile(true));
    // The last 17 bytes are a zero byte ending the last page written, its space and separator,
    // then the empty lines of the two pages left out.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly) && written.seek(size - 17));
    EXPECT_EQ(written.readAll(), QByteArray("\0 \r\n\f\r\n\r\n\f\r\n\r\n\f\r\n", 17));
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    EXPECT_TRUE(log.contains(QStringLiteral("The search text of pages %1 to %2 is left out").arg(count - 1).arg(count)))
        << log.right(2000).toStdString();
}

// However many pages share a long word file, words.json stops growing at the book's bound: the
// pages within it keep all their words, the first page past it and every later one are left out
// (the viewer then has no words for them), and the log names them.
TEST_F(PreviewBuild, WordPositionsStopAtTheBooksBound)
{
    ASSERT_TRUE(CreateWorkFolders());
    const QString logFolder = temp.filePath(QStringLiteral("log"));
    StartAppLog(logFolder);
    // One word file of 100,000 words, within the bound of a page's file, that every page names.
    const QString shared = GetPagesDir(true) + QStringLiteral("long.txt");
    QFile words(PageWordsFile(shared));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write("<page number=\"1\" width=\"600\" height=\"800\">\n");
    const QByteArray block =
        QByteArray("  <word left=\"10.00\" top=\"20.00\" right=\"30.00\" bottom=\"40.00\">many</word>\n")
            .repeated(1000);
    for (int b = 0; b < 100; ++b)
        ASSERT_EQ(words.write(block), block.size());
    words.write("</page>\n");
    words.close();
    ASSERT_LE(QFileInfo(words).size(), MaxPageWordsFileBytes);
    // With the picture the size of the page, the box 10,20 to 30,40 gives this entry; one more
    // byte per word covers the comma or bracket after it.
    const QByteArray entry = R"(["many",10.0,20.0,20.0,20.0])";
    const qint64 pageBytes = 100000 * (entry.size() + 1);
    // Three pages more than fit, so the bound falls inside the run of pages.
    const int count = int(MaxBookWordsBytes / pageBytes) + 3;
    addPages(book, count);
    for (int p = 0; p < count; ++p) {
        auto picture = std::make_unique<TMImg>(nullptr);
        picture->width = 600;
        picture->height = 800;
        book.Chapters[0]->Pages[p]->elem.Add(std::move(picture));
        book.Chapters[0]->Pages[p]->searchtxt = shared;
    }
    WritePageWords(workFile(QString()), book);
    EndAppLog();

    const QByteArray written = readFileBytes(GetOtherDir(true) + QStringLiteral("words.json"));
    EXPECT_LE(written.size(), MaxBookWordsBytes);
    EXPECT_TRUE(nlohmann::json::accept(written.toStdString()));
    int kept = 0;
    // Counts the leading pages present by looking for each key in turn.
    while (written.contains(QStringLiteral(R"("%1":[)").arg(kept + 1).toUtf8()))
        ++kept;
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, count);
    // Every page within the bound is whole, and no page that fits is left out.
    EXPECT_EQ(written.count(entry), qsizetype(kept) * 100000);
    // One more whole page would pass the bound, so the writer stopped only where the next page
    // could not fit.
    EXPECT_GT(written.size() + pageBytes, MaxBookWordsBytes);
    EXPECT_TRUE(written.startsWith(R"({"pages":{"1":[["many",10.0,)") && written.endsWith("]]}}"));
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("The word positions of pages %1 to %2 are left out").arg(kept + 1).arg(count)))
        << log.right(2000).toStdString();
}

} // namespace
