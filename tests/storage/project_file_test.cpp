#include "storage/project_file.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/xml_file.h"
#include "hand_made_zip.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "platform/recording_receiver.h"
#include "storage/toc_file.h"
#include "storage/zip.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <functional>

namespace {

template <class Element> Element *addElement(TMPage *page, const QString &src)
{
    auto element = std::make_unique<Element>(nullptr);
    element->SetSrc(src);
    Element *result = element.get();
    page->elem.Add(std::move(element));
    return result;
}

// A book whose pages cover every kind of page picture.
void fillBook(TMBook &book)
{
    book.title = QStringLiteral("Round trip");
    book.pagewidth = 600;
    book.pageheight = 800;
    TMChapter *chapter = book.Chapters.Add();
    addElement<TMImg>(chapter->Pages.Add(), QStringLiteral("res/pages/page1.swf"));
    addElement<TMImg>(chapter->Pages.Add(), QStringLiteral("res/pages/photo.jpg"));
    addElement<TMVid>(chapter->Pages.Add(), QStringLiteral("res/pages/clip.mp4"));
    TMPage *empty = chapter->Pages.Add();
    empty->pagethumb = QStringLiteral("res/thumbnails/thumb_4.png");
    TMPage *text = chapter->Pages.Add();
    auto txt = std::make_unique<TMTxt>(nullptr);
    txt->content = QStringLiteral("Hello");
    text->elem.Add(std::move(txt));
    addElement<TMImg>(text, QStringLiteral("res/pages/under.png"));
}

const QStringList FilledBookThumbs{QStringLiteral("res/pages/page1.png"), QStringLiteral("res/pages/photo.jpg"),
                                   QStringLiteral("res/pages/clip.png"), QStringLiteral("res/thumbnails/thumb_4.png"),
                                   QString()};

// The file form of a book or a project (SaveToFile), for comparing whole trees.
template <class Tree> QByteArray fileBytes(const Tree &tree, const QString &folder)
{
    const QString path = folder + QStringLiteral("/compare.xml");
    tree.SaveToFile(path);
    const QByteArray bytes = readFileBytes(path);
    QFile::remove(path);
    return bytes;
}

class ProjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetTempDir(m_temp.filePath(QStringLiteral("tmp")));
        m_work = GetWorkRoot(true);
        writeFileBytes(m_work + QStringLiteral("index.html"), "<html/>");
        writeFileBytes(m_work + QStringLiteral("files/mag.xml"), "<book/>");
        writeFileBytes(m_work + QStringLiteral("files/res/pages/page1.swf"), QByteArray(5000, 'S'));
        writeFileBytes(m_work + QStringLiteral("files/res/pages/page1.png"), QByteArray(300, 'P'));
        writeFileBytes(m_work + QStringLiteral("files/.hidden"), "h");
        // Every work folder has its whole layout and a table of contents.
        for (const QString &folder : WorkFolderLayout())
            QDir().mkpath(m_work + folder);
        writeFileBytes(GetTocFile(true), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc/>\n");
        fillBook(m_book);
        m_project.swfwd = 1024;
        m_project.tag_title = QStringLiteral("My book");
    }
    void TearDown() override { SetTempDir(QString()); }

    QString path(const QString &name) const { return m_temp.filePath(name); }
    QString saveProject(const QString &name = QStringLiteral("book.tovex"))
    {
        const QString file = path(name);
        TProjectSaver(&m_project, &m_book).Save(file, m_work);
        return file;
    }
    // Names in the temporary folder besides the work folder: leftovers of an open show up here.
    QStringList tempEntries() const
    {
        return QDir(GetTempDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Opening file must fail with a message that names it (and holds says), and leave the work
    // folder, the book, the project and the temporary folder as they were.
    void expectRefused(const QString &file, const QString &says = QString())
    {
        SCOPED_TRACE(file.toStdString());
        const QMap<QString, QByteArray> workBefore = folderContents(m_work);
        const QByteArray bookBefore = fileBytes(m_book, path({}));
        const QByteArray projectBefore = fileBytes(m_project, path({}));
        try {
            TProjectOpener(&m_project, &m_book).Open(file);
            ADD_FAILURE() << "opening the project must fail";
        } catch (const TovexError &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(says)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("Unknown error"))) << e.message().toStdString();
        }
        EXPECT_EQ(folderContents(m_work), workBefore);
        EXPECT_EQ(fileBytes(m_book, path({})), bookBefore);
        EXPECT_EQ(fileBytes(m_project, path({})), projectBefore);
        EXPECT_EQ(tempEntries(), QStringList{QStringLiteral("TovexTemp")});
    }

    QTemporaryDir m_temp;
    QString m_work;
    TMBook m_book;
    TFBProject m_project;
};

TEST_F(ProjectFileTest, SavedProjectOpensAgainWithEveryFilePageAndSetting)
{
    const QMap<QString, QByteArray> workBefore = folderContents(m_work);
    const QByteArray bookBefore = fileBytes(m_book, path({}));
    const QByteArray projectBefore = fileBytes(m_project, path({}));
    const QString file = saveProject();

    EXPECT_EQ(folderContents(m_work), workBefore) << "no book.xml or project.xml stays in the work folder";
    zip_t *archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    for (const char *name : {"book.xml", "project.xml", "files/mag.xml", "files/res/pages/", "files/res/thumbnails/",
                             "files/.hidden", "index.html"})
        EXPECT_GE(zip_name_locate(archive, name, 0), 0) << name;
    zip_stat_t st;
    ASSERT_EQ(zip_stat(archive, "files/res/pages/page1.swf", 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    zip_discard(archive);

    // Open into a changed work folder and default trees.
    writeFileBytes(m_work + QStringLiteral("files/stray.txt"), "stray");
    QFile::remove(m_work + QStringLiteral("files/mag.xml"));
    TMBook book;
    TFBProject project;
    TProjectOpener(&project, &book).Open(file);

    EXPECT_EQ(folderContents(m_work), workBefore);
    EXPECT_EQ(fileBytes(book, path({})), bookBefore);
    EXPECT_EQ(fileBytes(project, path({})), projectBefore);
    EXPECT_EQ(tempEntries(), QStringList{QStringLiteral("TovexTemp")});
}

TEST_F(ProjectFileTest, SaveReplacesAnEarlierFileOfTheSameName)
{
    writeFileBytes(path(QStringLiteral("book.tovex")), "an older project");
    const QString file = saveProject();
    TMBook book;
    TFBProject project;
    TProjectOpener(&project, &book).Open(file);
    EXPECT_EQ(book.title, QStringLiteral("Round trip"));
    EXPECT_EQ(QDir(path({})).entryList({QStringLiteral("book.tovex*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("book.tovex")})
        << "no temporary file stays beside the project file";
}

TEST_F(ProjectFileTest, ASaveRemovesWhatEarlierSavesKilledMidwayLeft)
{
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QStringList stale{QStringLiteral("book.tovex.saving-") + id,
                            QStringLiteral("book.tovex.saving-") + id + QStringLiteral(".Ab12cD")};
    const QStringList kept{QStringLiteral("book.tovex.saving-notours"), QStringLiteral("other.tovex.saving-") + id,
                           QStringLiteral("book.tovex.saving-FEDCBA9876543210FEDCBA9876543210.x")};
    for (const QString &name : stale + kept) {
        writeFileBytes(path(name), "part of an archive");
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // A save of the same file going on in another instance: written a moment ago.
    const QString running = QStringLiteral("book.tovex.saving-11111111111111111111111111111111");
    writeFileBytes(path(running), "being written");

    saveProject();
    for (const QString &name : stale)
        EXPECT_FALSE(QFile::exists(path(name))) << name.toStdString();
    for (const QString &name : kept + QStringList{running, QStringLiteral("book.tovex")})
        EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
}

TEST_F(ProjectFileTest, FailedSaveIsReportedAndLeavesThePreviousFile)
{
    // The target is a folder that holds the user's files: the finished archive cannot take its place.
    const QString target = path(QStringLiteral("taken.tovex"));
    writeFileBytes(target + QStringLiteral("/keep.txt"), "keep");
    EXPECT_THROW(TProjectSaver(&m_project, &m_book).Save(target, m_work), TovexError);
    EXPECT_EQ(readFileBytes(target + QStringLiteral("/keep.txt")), "keep");
    EXPECT_EQ(QDir(path({})).entryList({QStringLiteral("taken.tovex*")}, QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("taken.tovex")});

    // A folder that does not exist.
    try {
        TProjectSaver(&m_project, &m_book).Save(path(QStringLiteral("missing/x.tovex")), m_work);
        FAIL() << "saving into a missing folder must fail";
    } catch (const TovexError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("x.tovex"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("book.xml")));
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("project.xml")));
}

TEST_F(ProjectFileTest, SaveWithoutBookOrProjectDoesNothing)
{
    TProjectSaver(&m_project, nullptr).Save(path(QStringLiteral("a.tovex")), m_work);
    TProjectSaver(nullptr, &m_book).Save(path(QStringLiteral("a.tovex")), m_work);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.tovex"))));
}

TEST_F(ProjectFileTest, DamagedProjectFileLeavesWorkFolderBookAndProjectAsTheyWere)
{
    const QString good = saveProject();
    const QByteArray bytes = readFileBytes(good);
    const QString truncated = path(QStringLiteral("truncated.tovex"));
    writeFileBytes(truncated, bytes.left(bytes.size() - 100));
    const QString notZip = path(QStringLiteral("text.tovex"));
    writeFileBytes(notZip, "just text");
    const QString noBook = path(QStringLiteral("nobook.tovex"));
    writeFileBytes(path(QStringLiteral("plain/readme.txt")), "x");
    ASSERT_TRUE(ZipFolder(path(QStringLiteral("plain")), noBook, 9));
    const QString badXml = path(QStringLiteral("badxml.tovex"));
    writeFileBytes(path(QStringLiteral("bad/book.xml")), "<book title=\"unclosed");
    writeFileBytes(path(QStringLiteral("bad/project.xml")), "<project/>");
    writeFileBytes(path(QStringLiteral("bad/files/new.txt")), "must not arrive");
    ASSERT_TRUE(ZipFolder(path(QStringLiteral("bad")), badXml, 9));
    const QString hostile = path(QStringLiteral("hostile.tovex"));
    {
        zip_t *archive = zip_open(QFile::encodeName(hostile).constData(), ZIP_CREATE, nullptr);
        zip_file_add(archive, "book.xml", zip_source_buffer(archive, "<book/>", 7, 0), 0);
        zip_file_add(archive, "../../escaped.txt", zip_source_buffer(archive, "x", 1, 0), 0);
        ASSERT_EQ(zip_close(archive), 0);
    }

    for (const QString &file : {truncated, notZip, noBook, badXml, hostile, path(QStringLiteral("missing.tovex"))})
        expectRefused(file);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFileInfo::exists(m_temp.filePath(QStringLiteral("../escaped.txt"))));
}

TEST_F(ProjectFileTest, ArchivesThatWouldFillTheDiskAreRefusedInWords)
{
    // A project of a few kilobytes whose thousand entries share one stream declared as 4 GB.
    HandMadeStream shared{QByteArray(1000, 'z'), 0xFFFFFFF0u, {}};
    for (int i = 0; i < 1000; ++i)
        shared.names << "files/res/pages/copy" + QByteArray::number(i) + ".swf";
    const QString bomb = path(QStringLiteral("bomb.tovex"));
    writeFileBytes(bomb, HandMadeZip({{"<book/>", 7, {"book.xml"}}, {"<project/>", 10, {"project.xml"}}, shared}));
    // A book.xml that unpacks to far more than its header says.
    const QString liar = path(QStringLiteral("liar.tovex"));
    writeFileBytes(liar, HandMadeZip({{"<project/>", 10, {"project.xml"}},
                                      {"<book>" + QByteArray(8 << 20, ' ') + "</book>", 13, {"book.xml"}}}));

    expectRefused(bomb, QStringLiteral("refused"));
    expectRefused(liar, QStringLiteral("book.xml"));
}

TEST_F(ProjectFileTest, APartialBookStartsFreshAndAWrongRootIsRefused)
{
    const QString partial = path(QStringLiteral("partial.tovex"));
    writeFileBytes(path(QStringLiteral("partial/book.xml")), "<book title=\"Only a title\"/>");
    writeFileBytes(path(QStringLiteral("partial/project.xml")), "<project/>");
    ASSERT_TRUE(ZipFolder(path(QStringLiteral("partial")), partial, 9));
    const QString wrongRoot = path(QStringLiteral("wrongroot.tovex"));
    writeFileBytes(path(QStringLiteral("wrong/book.xml")), "<project/>");
    writeFileBytes(path(QStringLiteral("wrong/project.xml")), "<project/>");
    ASSERT_TRUE(ZipFolder(path(QStringLiteral("wrong")), wrongRoot, 9));

    expectRefused(wrongRoot, QStringLiteral("no Tovex project"));

    ASSERT_GT(m_book.Chapters.Count(), 0);
    TProjectOpener(&m_project, &m_book).Open(partial);
    EXPECT_EQ(m_book.title, QStringLiteral("Only a title"));
    EXPECT_EQ(m_book.pagewidth, TMBook().pagewidth) << "nothing of the open book stays";
    EXPECT_EQ(m_book.Chapters.Count(), 0) << "no page points at the files of the open project";
}

// A project file holding the given book.xml and an empty project.xml.
QString projectWithBook(const QString &folder, const QByteArray &bookXml, const QByteArray &projectXml = "<project/>")
{
    writeFileBytes(folder + QStringLiteral("/content/book.xml"), bookXml);
    writeFileBytes(folder + QStringLiteral("/content/project.xml"), projectXml);
    const QString file = folder + QStringLiteral("/hostile.tovex");
    EXPECT_TRUE(ZipFolder(folder + QStringLiteral("/content"), file, 9));
    return file;
}

TEST_F(ProjectFileTest, DeeplyNestedXmlIsRefusedInsteadOfExhaustingTheStack)
{
    const int depth = 200000;
    const QByteArray nested = QByteArray("<Chapters>").repeated(depth) + QByteArray("</Chapters>").repeated(depth);
    const struct
    {
        const char *name;
        QByteArray book;
        QByteArray project;
    } cases[] = {{"book.xml", "<book>" + nested + "</book>", "<project/>"},
                 {"project.xml", "<book/>", "<project>" + nested + "</project>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = projectWithBook(folder.path(), c.book, c.project);
        expectRefused(file, QString::fromLatin1(c.name) + QStringLiteral(" nests its elements deeper than"));
    }
}

// Each list of a book may be as long as its limit, which real books stay far below; one item more
// refuses the book before any of it is built.
TEST_F(ProjectFileTest, ABookAtEachLimitOpensAndOneItemMoreIsRefusedBeforeItIsBuilt)
{
    const QByteArray onePage = "<Pages><page/></Pages>";
    const auto pagesOf = [](const TMBook &book) { return qsizetype(book.PageCount()); };
    const auto elementsOf = [](const TMBook &book) { return qsizetype(book.Page(0)->elem.Count() + 1); };
    const auto addressesOf = [](const TMBook &book) { return qsizetype(book.Page(0)->links[0]->urls.Count() + 1); };
    const struct
    {
        const char *name;
        qsizetype limit;
        std::function<QByteArray(qsizetype)> book;
        std::function<qsizetype(const TMBook &)> count;
        const char *says;
    } cases[] = {
        {"chapters", MaxBookChapters,
         [](qsizetype n) { return "<book><Chapters>" + QByteArray("<chapter/>").repeated(n) + "</Chapters></book>"; },
         [](const TMBook &book) { return qsizetype(book.Chapters.Count()); }, "chapters"},
        {"pages", MaxBookPages,
         [](qsizetype n) {
             return "<book><Chapters><chapter><Pages>" + QByteArray("<page/>").repeated(n) +
                    "</Pages></chapter></Chapters></book>";
         },
         pagesOf, "pages"},
        {"elements and a link", MaxBookPageParts,
         [](qsizetype n) {
             return "<book><Chapters><chapter><Pages><page><elem>" + QByteArray("<img/>").repeated(n - 1) +
                    "</elem><links><link/></links></page></Pages></chapter></Chapters></book>";
         },
         elementsOf, "page elements, links and link addresses"},
        {"link addresses", MaxBookPageParts,
         [](qsizetype n) {
             return "<book><Chapters><chapter><Pages><page><links><link><urls>" + QByteArray("<u/>").repeated(n - 1) +
                    "</urls></link></links></page></Pages></chapter></Chapters></book>";
         },
         addressesOf, "page elements, links and link addresses"},
        {"bookmarks", MaxBookBookmarks,
         [&](qsizetype n) {
             return "<book><bookmarks>" + QByteArray("<bookmark/>").repeated(n) + "</bookmarks><Chapters><chapter>" +
                    onePage + "</chapter></Chapters></book>";
         },
         [](const TMBook &book) { return qsizetype(book.bookmarks.Count()); }, "bookmarks"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QTemporaryDir folder;
            TMBook opened;
            TFBProject project;
            TProjectOpener(&project, &opened).Open(projectWithBook(folder.path(), c.book(c.limit)));
            EXPECT_EQ(c.count(opened), c.limit);
        }
        QTemporaryDir folder;
        expectRefused(projectWithBook(folder.path(), c.book(c.limit + 1)),
                      QStringLiteral("%1 %2").arg(c.limit + 1).arg(QLatin1String(c.says)));
    }
}

// A small archive entry that unfolds into millions of elements or attributes is refused while it is
// read, before it is parsed, whichever file of the project it is and whatever its elements are.
TEST_F(ProjectFileTest, AFileOfMoreElementsOrAttributesThanAnyRealOneIsRefusedBeforeItIsParsed)
{
    const QByteArray elements = QByteArray("<b/>").repeated(MaxXmlNodes);
    const QByteArray attributes = "<b" + QByteArray(" a=\"\"").repeated(MaxXmlAttributes + 1) + "/>";
    const struct
    {
        const char *name;
        QByteArray book;
        QByteArray project;
    } cases[] = {{"book.xml", "<book>" + elements + "</book>", "<project/>"},
                 {"project.xml", "<book/>", "<project>" + elements + "</project>"},
                 {"book.xml", "<book>" + attributes + "</book>", "<project/>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        expectRefused(projectWithBook(folder.path(), c.book, c.project),
                      QString::fromLatin1(c.name) +
                          QStringLiteral(" holds more than %1 elements, CDATA sections and comments or %2 attributes")
                              .arg(MaxXmlNodes)
                              .arg(MaxXmlAttributes));
    }
}

// An archive holding less than the work folder's layout opens with the whole of it and an empty
// table of contents, so that nothing can fail once the open project is replaced; a table of
// contents that cannot be read or holds more entries than any real one refuses the project.
TEST_F(ProjectFileTest, TheOpenedWorkFolderHasItsWholeLayoutAndAReadableTableOfContents)
{
    const QString content = path(QStringLiteral("partial"));
    writeFileBytes(content + QStringLiteral("/files/res/pages/page1.swf"), "S");
    m_book.SaveToFile(content + QStringLiteral("/book.xml"));
    m_project.SaveToFile(content + QStringLiteral("/project.xml"));
    const QString partial = path(QStringLiteral("partial.tovex"));
    ASSERT_TRUE(ZipFolder(content, partial, 9));
    TMBook book;
    TFBProject project;
    TProjectOpener(&project, &book).Open(partial);
    for (const QString &folder : WorkFolderLayout())
        EXPECT_TRUE(QFileInfo(m_work + folder).isDir()) << folder.toStdString();
    pugi::xml_document toc;
    LoadXmlDocument(toc, GetTocFile(true));
    EXPECT_STREQ(toc.document_element().name(), "toc");
    EXPECT_FALSE(toc.document_element().first_child());

    const QByteArray tocItem = "<item page=\"1\" value=\"a\"/>";
    writeFileBytes(content + QStringLiteral("/files/res/other/toc.xml"),
                   "<toc>" + tocItem.repeated(MaxTocEntries) + "</toc>");
    const QString fullToc = path(QStringLiteral("full-toc.tovex"));
    ASSERT_TRUE(ZipFolder(content, fullToc, 9));
    TProjectOpener(&project, &book).Open(fullToc);
    LoadXmlDocument(toc, GetTocFile(true));
    EXPECT_EQ(std::distance(toc.document_element().begin(), toc.document_element().end()), MaxTocEntries);

    const struct
    {
        const char *name;
        QByteArray toc;
        QString says;
    } refused[] = {
        {"not XML", "<toc><item", QStringLiteral("is not valid XML")},
        {"too many entries", "<toc>" + tocItem.repeated(MaxTocEntries + 1) + "</toc>",
         QStringLiteral("more than %1 entries").arg(MaxTocEntries)},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        writeFileBytes(content + QStringLiteral("/files/res/other/toc.xml"), c.toc);
        const QString file = path(QStringLiteral("toc-%1.tovex").arg(QLatin1String(c.name)));
        ASSERT_TRUE(ZipFolder(content, file, 9));
        expectRefused(file, c.says);
    }
}

TEST_F(ProjectFileTest, FilePathsOutsideTheWorkFolderAreRefusedWhenOpened)
{
    const QString logFolder = path(QStringLiteral("log"));
    StartAppLog(logFolder);
    const QString secret = path(QStringLiteral("home/ann/.ssh/id_rsa"));
    writeFileBytes(secret, "PRIVATE KEY");
    const QString escape = QDir(AppendFilesDir(m_work)).relativeFilePath(secret);
    ASSERT_TRUE(escape.startsWith(QStringLiteral("../")));
    const QString inside = m_work + QStringLiteral("files/res/pages/page1.png");
    const QString web = QStringLiteral("https://example.com/picture.png");
    const QByteArray book = QStringLiteral("<book><Chapters><chapter bgsound=\"%1\"><Pages>"
                                           "<page download=\"%1\" print=\"%2\" searchtxt=\"res/pages/page1.txt\"><elem>"
                                           "<img src=\"%2\"/><img src=\"%1\"/><snd src=\"%3\"/><gif src=\"%4\"/>"
                                           "<vid src=\"res/pages/clip.mp4\" preview=\"%1\"/><img src=\"%5\"/>"
                                           "<img src=\"D:\\secret\\photo.jpg\"/>"
                                           "</elem></page></Pages></chapter></Chapters></book>")
                                .arg(secret, inside, escape, QStringLiteral("res/pages/../../../../outside.gif"), web)
                                .toUtf8();
    TMBook opened;
    TFBProject project;
    TProjectOpener(&project, &opened).Open(projectWithBook(path(QStringLiteral("crafted")), book));
    EndAppLog();

    ASSERT_EQ(opened.Chapters.Count(), 1);
    const TMChapter &chapter = *opened.Chapters[0];
    EXPECT_EQ(chapter.bgsound, QString());
    ASSERT_EQ(chapter.Pages.Count(), 1);
    const TMPage &page = *chapter.Pages[0];
    EXPECT_EQ(page.download, QString());
    EXPECT_EQ(page.print, inside);
    EXPECT_EQ(page.searchtxt, QStringLiteral("res/pages/page1.txt"));
    ASSERT_EQ(page.elem.Count(), 7);
    const auto src = [&](int e) { return static_cast<const TBasicVisualPageFileElement *>(page.elem[e])->src(); };
    const QString kept[] = {inside, QString(), QString(), QString(), QStringLiteral("res/pages/clip.mp4"),
                            web,    QString()};
    for (int e = 0; e < 7; ++e)
        EXPECT_EQ(src(e), kept[e]) << "element " << e + 1;
    EXPECT_EQ(static_cast<const TMVid *>(page.elem[4])->preview, QString());

    // One line names each refused path.
    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    EXPECT_EQ(log.count(secret), 4) << log.toStdString();
    for (const QString &refused :
         {escape, QStringLiteral("res/pages/../../../../outside.gif"), QStringLiteral("D:\\secret\\photo.jpg")})
        EXPECT_EQ(log.count(refused), 1) << refused.toStdString() << log.toStdString();
    EXPECT_FALSE(log.contains(web));
}

// The settings dialog copies the logo and the background picture into the work folder: a path
// elsewhere comes from a crafted project and is cleared with one log line, before preview or
// publishing could copy the file it names. A path into the work folder the project was saved
// from moves to the present one.
TEST_F(ProjectFileTest, ALogoOrBackgroundOutsideTheWorkFolderIsClearedWhenOpened)
{
    const QString secret = path(QStringLiteral("home/ann/.ssh/id_rsa"));
    writeFileBytes(secret, "PRIVATE KEY");
    const QString escape = QStringLiteral("res/other/../../../../home/ann/.ssh/id_rsa");
    const QString saved = QStringLiteral("/tmp/tovex-1001/TovexTemp/files/res/other/logo_1.png");
    const struct
    {
        const char *what;
        QString logo;
        QString background;
        QString openedLogo;
        QString openedBackground;
    } cases[] = {
        {"outside", secret, escape, QString(), QString()},
        {"inside", saved, QStringLiteral("res/other/bg.png"), m_work + QStringLiteral("files/res/other/logo_1.png"),
         QStringLiteral("res/other/bg.png")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString logFolder = path(QStringLiteral("log-%1").arg(QLatin1String(c.what)));
        m_project.logo.usefile = true;
        m_project.logo.filename = c.logo;
        m_project.background.usefile = true;
        m_project.background.filename = c.background;
        const QString file = saveProject();
        StartAppLog(logFolder);
        TMBook book;
        TFBProject project;
        TProjectOpener(&project, &book).Open(file);
        EndAppLog();
        EXPECT_EQ(project.logo.filename, c.openedLogo);
        EXPECT_EQ(project.background.filename, c.openedBackground);
        const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
        EXPECT_EQ(log.count(QStringLiteral("lies outside the work folder")), c.openedLogo.isEmpty() ? 2 : 0)
            << log.toStdString();
        if (c.openedLogo.isEmpty()) {
            EXPECT_EQ(log.count(secret), 1) << log.toStdString();
            EXPECT_EQ(log.count(escape), 1) << log.toStdString();
        }
    }
}

TEST_F(ProjectFileTest, PathsIntoTheSavedWorkFolderMoveToThePresentOne)
{
    const struct
    {
        const char *saved;
        const char *opened; // relative to the present work folder; empty: kept as saved
    } cases[] = {{"/tmp/tovex-1001/TovexTemp/files/res/pages/page1.swf", "files/res/pages/page1.swf"},
                 {"C:\\Users\\ann\\AppData\\Local\\Temp\\TovexTemp\\files\\res\\pages\\p.png", "files/res/pages/p.png"},
                 {"res/pages/relative.png", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved);
        m_book.Chapters.Clear();
        TMPage *page = m_book.Chapters.Add()->Pages.Add();
        addElement<TMImg>(page, QString::fromUtf8(c.saved));
        page->searchtxt = QString::fromUtf8(c.saved);
        const QString file = saveProject();
        TMBook book;
        TFBProject project;
        TProjectOpener(&project, &book).Open(file);
        const QString expected = *c.opened ? m_work + QString::fromUtf8(c.opened) : QString::fromUtf8(c.saved);
        const TMPage &opened = *book.Chapters[0]->Pages[0];
        EXPECT_EQ(static_cast<const TMImg *>(opened.elem[0])->src(), expected);
        EXPECT_EQ(opened.searchtxt, expected);
    }
}

// A book within every limit of its lists and its texts can still be more than the opener reads:
// each '=' of a text counts as the reader counts an attribute. Such a save stops with the reason
// before the project file is touched, and the book stays as it is.
TEST_F(ProjectFileTest, ASaveTheOpenerWouldRefuseStopsAndLeavesTheProjectFileAsItWas)
{
    const QString file = saveProject();
    const QByteArray saved = readFileBytes(file);
    TMPage &page = *m_book.Page(0);
    const int elementsBefore = page.elem.Count();
    const qsizetype texts = MaxXmlAttributes / MaxTextElementLength + 1;
    for (qsizetype i = 0; i < texts; ++i) {
        auto text = std::make_unique<TMTxt>(nullptr);
        text->content = QString(MaxTextElementLength, QLatin1Char('='));
        page.elem.Add(std::move(text));
    }
    try {
        TProjectSaver(&m_project, &m_book).Save(file, m_work);
        FAIL() << "a book the opener refuses must not be saved";
    } catch (const TovexError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("The project could not be saved to %1, which is left as it was").arg(file)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("book.xml is not written"))) << e.message().toStdString();
    }
    EXPECT_EQ(readFileBytes(file), saved);
    EXPECT_EQ(QDir(path({})).entryList({QStringLiteral("book.tovex*")}, QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("book.tovex")});
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("book.xml")));
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("project.xml")));
    EXPECT_EQ(page.elem.Count(), elementsBefore + texts);

    TMBook opened;
    TFBProject project;
    TProjectOpener(&project, &opened).Open(file);
    EXPECT_EQ(opened.Page(0)->elem.Count(), elementsBefore);
}

// Every text at its longest, in the characters that take the most room written ('"' becomes
// "&quot;"), with as many bookmarks and contents entries as a book may have: what is saved opens
// again unchanged.
TEST_F(ProjectFileTest, ABookWithItsListsFullAndItsTextsAtTheirLongestOpensAsSaved)
{
    const QString caption(MaxCaptionLength, QLatin1Char('"'));
    const QString other(MaxOtherTextLength, QLatin1Char('"'));
    m_book.title = caption;
    for (qsizetype b = 0; b < MaxBookBookmarks; ++b)
        m_book.bookmarks.Add()->title = caption;
    auto text = std::make_unique<TMTxt>(nullptr);
    text->content = QString(MaxTextElementLength, QLatin1Char('"'));
    text->url = other;
    text->email = other;
    m_book.Page(0)->elem.Add(std::move(text));
    m_book.Page(0)->links.Add()->urls.Add()->src = other;
    m_project.title.value = caption;
    m_project.tag_description = other;
    pugi::xml_document toc;
    ResetXmlDocument(toc);
    pugi::xml_node root = toc.append_child("toc");
    const std::string entry = caption.toStdString();
    for (qsizetype t = 0; t < MaxTocEntries; ++t) {
        pugi::xml_node item = root.append_child("item");
        item.append_attribute("page") = 1;
        item.append_attribute("value") = entry.c_str();
    }
    SaveXmlDocument(toc, GetTocFile(true));
    const QByteArray tocBytes = readFileBytes(GetTocFile(true));
    const QByteArray bookBytes = fileBytes(m_book, path({}));
    const QByteArray projectBytes = fileBytes(m_project, path({}));
    const QString file = saveProject();

    TMBook opened;
    TFBProject project;
    TProjectOpener(&project, &opened).Open(file);
    EXPECT_EQ(fileBytes(opened, path({})), bookBytes);
    EXPECT_EQ(fileBytes(project, path({})), projectBytes);
    EXPECT_EQ(readFileBytes(GetTocFile(true)), tocBytes);
}

// A text longer than its field holds is cut to the field's length when the project is opened, with
// a log line, never inside a character; the project file keeps it whole.
TEST_F(ProjectFileTest, TextsLongerThanTheirFieldsAreCutWhenOpenedWithALogLine)
{
    // A character of two UTF-16 code units straddles each bound.
    const auto longText = [](qsizetype bound) {
        return QString(bound - 1, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail");
    };
    const auto attribute = [](const QString &text) { return XmlCharsOnly(text).toHtmlEscaped().toUtf8(); };
    const QByteArray book = "<book title=\"" + attribute(longText(MaxCaptionLength)) +
                            "\"><bookmarks><bookmark title=\"" + attribute(longText(MaxCaptionLength)) +
                            "\"/></bookmarks><Chapters><chapter><Pages><page><elem><txt content=\"" +
                            attribute(longText(MaxTextElementLength)) + "\" url=\"" +
                            attribute(longText(MaxOtherTextLength)) +
                            "\"/></elem></page></Pages></chapter></Chapters></book>";
    const QByteArray project = "<project><title><value>" + attribute(longText(MaxCaptionLength)) +
                               "</value></title><tag_keywords>" + attribute(longText(MaxOtherTextLength)) +
                               "</tag_keywords></project>";
    QTemporaryDir folder;
    writeFileBytes(folder.path() + QStringLiteral("/content/files/res/other/toc.xml"),
                   "<toc><item page=\"1\" value=\"" + attribute(longText(MaxCaptionLength)) + "\"/></toc>");
    const QString file = projectWithBook(folder.path(), book, project);
    const QString logFolder = path(QStringLiteral("log"));
    StartAppLog(logFolder);
    TMBook opened;
    TFBProject settings;
    TProjectOpener(&settings, &opened).Open(file);
    EndAppLog();

    pugi::xml_document toc;
    LoadXmlDocument(toc, GetTocFile(true));
    const QString shortOf[] = {QString(MaxCaptionLength - 1, QLatin1Char('x')),
                               QString(MaxTextElementLength - 1, QLatin1Char('x')),
                               QString(MaxOtherTextLength - 1, QLatin1Char('x'))};
    EXPECT_EQ(opened.title, shortOf[0]);
    ASSERT_EQ(opened.bookmarks.Count(), 1);
    EXPECT_EQ(opened.bookmarks[0]->title, shortOf[0]);
    const auto *text = dynamic_cast<TMTxt *>(opened.Page(0)->elem[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->content, shortOf[1]);
    EXPECT_EQ(text->url, shortOf[2]);
    EXPECT_EQ(settings.title.value, shortOf[0]);
    EXPECT_EQ(settings.tag_keywords, shortOf[2]);
    EXPECT_EQ(QString::fromUtf8(toc.document_element().first_child().attribute("value").value()), shortOf[0]);

    const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
    for (const QString &line :
         {QStringLiteral("book.xml: the attribute \"title\" of <book> holds %1 characters").arg(MaxCaptionLength + 5),
          QStringLiteral("book.xml: the attribute \"content\" of <txt> holds %1 characters, more than the %2")
              .arg(MaxTextElementLength + 5)
              .arg(MaxTextElementLength),
          QStringLiteral("project.xml: the text \"value\" of <value>"),
          QStringLiteral("toc.xml: the attribute \"value\" of <item>")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
}

TEST(PageThumbPath, IsThePictureOfThePagesFirstElementOrItsThumbnail)
{
    TMBook book;
    fillBook(book);
    TMPage *upper = book.Chapters[0]->Pages.Add();
    addElement<TMImg>(upper, QStringLiteral("res/pages/PAGE.SWF"));
    QStringList thumbs;
    for (int i = 0; i < book.Chapters[0]->Pages.Count(); ++i)
        thumbs.append(PageThumbPath(*book.Chapters[0]->Pages[i]));
    EXPECT_EQ(thumbs, FilledBookThumbs + QStringList{QStringLiteral("res/pages/PAGE.png")});
}

class LoadProjectThreadTest : public ProjectFileTest
{
protected:
    // Runs the worker on file to its end; returns the result of done().
    std::pair<bool, QString> load(const QString &file, TFBProject &project, TMBook &book, bool cancel = false)
    {
        std::pair<bool, QString> result{false, QStringLiteral("not done")};
        bool finished = false;
        QPointer<TLoadProjectThread> thread =
            TLoadProjectThread::Start(file, &project, &book, m_progress.handle(), m_main.handle());
        QObject::connect(thread, &TLoadProjectThread::done, &m_main, [&](bool ok, const QString &message) {
            result = {ok, message};
            finished = true;
        });
        if (cancel)
            thread->cancel();
        QDeadlineTimer deadline(10000);
        while (thread && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(thread.isNull()) << "the worker deletes itself when it ends";
        QCoreApplication::processEvents();
        EXPECT_TRUE(finished);
        return result;
    }

    RecordingReceiver m_progress;
    RecordingReceiver m_main;
};

TEST_F(LoadProjectThreadTest, ReportsStartStepsPagesAndFinishInOrder)
{
    const QString file = saveProject();
    const QByteArray bookBefore = fileBytes(m_book, path({}));
    TMBook book;
    TFBProject project;
    const auto [ok, message] = load(file, project, book);
    EXPECT_TRUE(ok) << message.toStdString();

    const qint64 count = FilledBookThumbs.size();
    QList<RecordedMessage> progress{{CM_PROGRESS_START, 0, 0, {}}};
    QList<RecordedMessage> main;
    for (qint64 i = 0; i < count; ++i) {
        progress.append({CM_PROGRESS_STEP, i, count, {}});
        main.append({CM_ADD_PAGE_THUMB, 0, 0, FilledBookThumbs.at(i)});
    }
    progress.append({CM_PUBLISH_FINISH, 0, 0, {}});
    main.append({CM_PAGES_LOADED, 0, 0, {}});
    EXPECT_EQ(m_progress.messages(), progress);
    EXPECT_EQ(m_main.messages(), main);
    EXPECT_EQ(fileBytes(book, path({})), bookBefore);
}

TEST_F(LoadProjectThreadTest, BookWithoutPagesGivesOnlyStartFinishAndPagesLoaded)
{
    m_book.Chapters.Clear();
    const QString file = saveProject();
    TMBook book;
    TFBProject project;
    EXPECT_TRUE(load(file, project, book).first);
    EXPECT_EQ(m_progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PUBLISH_FINISH}));
    EXPECT_EQ(m_main.messageNumbers(), QList<unsigned>{CM_PAGES_LOADED});
}

TEST_F(LoadProjectThreadTest, DamagedFileCancelsTheDialogAndKeepsTheBook)
{
    const QString file = path(QStringLiteral("damaged.tovex"));
    writeFileBytes(file, "PK\x03\x04 not really");
    const QByteArray bookBefore = fileBytes(m_book, path({}));
    const auto [ok, message] = load(file, m_project, m_book);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_EQ(m_progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_CANCEL}));
    EXPECT_TRUE(m_main.messages().isEmpty());
    EXPECT_EQ(fileBytes(m_book, path({})), bookBefore);
}

TEST_F(LoadProjectThreadTest, ProgressWindowClosedEarlyLosesOnlyItsOwnMessages)
{
    const QString file = saveProject();
    auto progress = std::make_unique<RecordingReceiver>();
    const WindowHandle progressHandle = progress->handle();
    progress.reset(); // the dialog was cancelled and freed
    TMBook book;
    TFBProject project;
    bool done = false;
    QPointer<TLoadProjectThread> thread =
        TLoadProjectThread::Start(file, &project, &book, progressHandle, m_main.handle());
    QObject::connect(thread, &TLoadProjectThread::done, &m_main, [&] { done = true; });
    ASSERT_TRUE(m_main.waitForMessage(CM_PAGES_LOADED));
    EXPECT_EQ(m_main.messages().size(), FilledBookThumbs.size() + 1);
    QDeadlineTimer deadline(5000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done);
}

TEST_F(LoadProjectThreadTest, CancelDuringTheExtractionKeepsBookProjectAndWorkFolder)
{
    const QString file = saveProject();
    const QMap<QString, QByteArray> workBefore = folderContents(m_work);
    TMBook book;
    const QByteArray bookBefore = fileBytes(book, path({}));
    TFBProject project;
    const auto [ok, message] = load(file, project, book, /*cancel=*/true);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, QString()) << "a cancel is no error to show";
    EXPECT_EQ(m_progress.messageNumbers(), (QList<unsigned>{CM_PROGRESS_START, CM_PROGRESS_CANCEL}));
    EXPECT_TRUE(m_main.messages().isEmpty());
    EXPECT_EQ(fileBytes(book, path({})), bookBefore);
    EXPECT_EQ(folderContents(m_work), workBefore);
    EXPECT_EQ(tempEntries(), QStringList{QStringLiteral("TovexTemp")});
}

} // namespace
