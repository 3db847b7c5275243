/*
 * Drives RunBatchPublish with FakeHost. Its ImportSource adds scripted pages and table-of-contents
 * entries for each source and records what it found, and its PublishBook records each book as
 * handed over or really publishes it. The BatchRun fixture points the system temporary folder into
 * a fresh folder and writes an open project's table of contents. After each run it checks that
 * TovexBatchTemp is gone, the session's work root never appeared and the project's table of
 * contents is unchanged. Cases cover separate and merged books; failing, empty, cancelled and
 * throwing imports; all-or-nothing runs; cancelled publishing; and MakeBatchBook's starting
 * settings.
 */
#include "engine/publish/batch_publish.h"

#include "common/error.h"
#include "common/paths.h"
#include "engine/publish/publish_thread.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/recording_receiver.h"
#include "storage/default_project.h"
#include "storage/toc_file.h"

#include "../storage/toc_outline.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// What one source does when the fake imports it: the pages and table-of-contents entries it adds
// (an entry for each page, titled "<source> <n>"), and how the import ends.
struct FakeSource
{
    // How many pages the import adds, each a 60x80 picture named "<source>_<n>.png".
    int pages = 1;
    // What ImportSource returns after adding its pages, unless throws is set.
    TBatchImport answer = TBatchImport::Imported;
    bool throws = false; // the import fails with a TovexError after adding its pages
};

// A book the fake was asked to publish, as it was then.
struct PublishedBook
{
    // The name the book is published under: the source's name, or the merged name.
    QString name;
    // title, programTitle and description are copied from the project's tag_title, exetitle and
    // tag_description.
    QString title;
    QString programTitle;
    QString description;
    QStringList pages; // the pages by the names of their pictures
    // The outline as TocOutline renders it, "<page>:<title>" entries joined by blanks, e.g.
    // "1:alpha 1 2:alpha 2".
    std::string toc;

    // The defaulted comparison lets whole lists of published books be compared in one EXPECT_EQ.
    bool operator==(const PublishedBook &) const = default;
};

// Lets gtest print a book when an expectation fails; programTitle and description are not printed.
std::ostream &operator<<(std::ostream &out, const PublishedBook &book)
{
    return out << book.name.toStdString() << " \"" << book.title.toStdString() << "\" ["
               << book.pages.join(QLatin1Char(',')).toStdString() << "] {" << book.toc << "}";
}

// Names each page by the base name of its print picture, so ".../alpha_2.png" gives "alpha_2".
QStringList pageNames(const TMBook &book)
{
    QStringList names;
    for (int i = 0; i < book.PageCount(); ++i)
        names << QFileInfo(book.Page(i)->print).completeBaseName();
    return names;
}

// The application's windows and dialogs as a batch run meets them, played by a script.
class FakeHost : public TBatchPublishHost
{
public:
    // Records each call, expected true then false around the run, and checks at each that the
    // session's work root does not exist.
    void Preparing(bool preparing) override
    {
        notices << preparing;
        expectSessionWorkFolderUntouched();
    }

    // Records the source and a snapshot of what it found, then appends the script's pages to the
    // first chapter with one entry each. Each entry is numbered by book.PageCount() after its page
    // is added, so entries count on from the pages already there: with alpha's two pages in,
    // gamma's first entry is 3.
    TBatchImport ImportSource(const TBatchSource &source, TFBProject &, TMBook &book, TTocXml &toc,
                              const TWorkFolder &work) override
    {
        expectBatchWorkFolder(work);
        const QString name = QFileInfo(source.file).completeBaseName();
        imported << name;
        // sourcesNamed gives every source the range "all".
        EXPECT_EQ(source.range, QStringLiteral("all"));
        // The book and its table of contents as the import finds them.
        before[name] = {pageNames(book), TocOutline(toc.FileName)};
        // at() fails loudly for a source the script does not name instead of making one up.
        const FakeSource &script = sources.at(name);
        for (int n = 1; n <= script.pages; ++n) {
            // The picture goes into the batch work folder's pages folder, whose existence
            // expectBatchWorkFolder has just checked.
            const QString picture = work.Files() + GetPagesDir(false) + QStringLiteral("%1_%2.png").arg(name).arg(n);
            QImage image(60, 80, QImage::Format_RGB32);
            // A hue that moves with n gives each page its own picture: 60 for page 1, 120 for page
            // 2.
            image.fill(QColor::fromHsv((n * 60) % 360, 120, 220));
            EXPECT_TRUE(image.save(picture));
            TMPage *page = book.EnsureFirstChapter().Pages.Add();
            page->print = picture;
            auto element = std::make_unique<TMImg>(nullptr);
            element->SetSrc(picture);
            element->width = element->orgwd = 60;
            element->height = element->orght = 80;
            page->elem.Add(std::move(element));
            AddTocItem(toc.FileName, QStringLiteral("%1 %2").arg(name).arg(n), book.PageCount());
        }
        // Thrown after the pages and entries are added, so what the import left behind is in place
        // when the error surfaces.
        if (script.throws)
            throw TovexError(QStringLiteral("%1 broke the import").arg(name));
        return script.answer;
    }

    // Records the book as handed over, reading the outline from the work folder's file. With no
    // output folder it returns false for books named in cancelPublishing. Otherwise it really
    // publishes with TPublishThread and succeeds only if the receiver got CM_PUBLISH_FINISH.
    bool PublishBook(const TFBProject &project, const TMBook &book, const QString &name,
                     const TWorkFolder &work) override
    {
        expectBatchWorkFolder(work);
        published.append({name, project.tag_title, project.exetitle, project.tag_description, pageNames(book),
                          TocOutline(work.Files() + GetTocFile(false))});
        if (!outputFolder.isEmpty()) {
            RecordingReceiver progress;
            TPublishOptions options;
            options.openOutput = false;
            options.work = work;
            // Made only where the book's settings ask for it too.
            options.mobileVersion = true;
            TPublishThread job(progress.handle(), project, book, outputFolder, name, options);
            job.execute();
            // Delivers any events the job queued, so the receiver's messages are in before they
            // are checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(job.errorText().isEmpty()) << job.errorText().toStdString();
            return progress.hasMessage(CM_PUBLISH_FINISH);
        }
        return !cancelPublishing.contains(name);
    }

    // The run works in its own folder and leaves the session's alone while it lasts.
    static void expectBatchWorkFolder(const TWorkFolder &work)
    {
        // The run's work root is TovexBatchTemp under the system temporary folder the fixture set.
        EXPECT_EQ(work.Root(true), GetTempDir() + QStringLiteral("TovexBatchTemp/"));
        EXPECT_TRUE(QFileInfo(work.Files() + GetPagesDir(false)).isDir());
        expectSessionWorkFolderUntouched();
    }
    // The fixture starts without a session work root, so any one found was made by the run.
    static void expectSessionWorkFolderUntouched() { EXPECT_FALSE(QFileInfo::exists(GetWorkRoot(true))); }

    // Keyed by the source's base name, e.g. "alpha" for /documents/alpha.pdf.
    std::map<QString, FakeSource> sources;
    QStringList cancelPublishing; // the books whose publishing the user cancels
    QString outputFolder;         // where books are really published; empty: not published
    // One entry for each Preparing call, in order.
    QList<bool> notices;
    QStringList imported;
    // For each imported source, the page names and outline it found on entry.
    std::map<QString, std::pair<QStringList, std::string>> before;
    // Each book PublishBook received, in order.
    QList<PublishedBook> published;
};

// A temporary folder as system temporary folder and an open project whose table of contents a
// batch must leave as it is.
class BatchRun : public ::testing::Test
{
protected:
    // Points the system temporary folder into the test's own folder, so the work folders derived
    // from it start absent, and gives the project a one-entry table of contents to compare
    // against.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(tmp.filePath(QStringLiteral("sys")));
        SetTempDir(tmp.filePath(QStringLiteral("sys")));
        projectToc = tmp.filePath(QStringLiteral("project-toc.xml"));
        AddTocItem(projectToc, QStringLiteral("Open project"), 1);
    }
    // Clears the temporary folder setting before tmp, the folder it points into, is removed.
    void TearDown() override { SetTempDir(QString()); }

    // Turns names into /documents/<name>.pdf sources with range "all"; the files need not exist,
    // since FakeHost reads only the name.
    static QList<TBatchSource> sourcesNamed(const QStringList &names)
    {
        QList<TBatchSource> list;
        for (const QString &name : names)
            list.append({QStringLiteral("/documents/") + name + QStringLiteral(".pdf"), QStringLiteral("all")});
        return list;
    }

    // Whatever happened, the batch's work folder is gone and the project's table of contents is as it was.
    void expectWorkFolderGivenBack(const char *name)
    {
        EXPECT_FALSE(QFileInfo::exists(GetWorkRoot(true))) << name << ": the session's work folder is left alone";
        EXPECT_FALSE(QFileInfo::exists(GetTempDir() + QStringLiteral("TovexBatchTemp"))) << name;
        EXPECT_EQ(TocOutline(projectToc), "1:Open project") << name;
    }

    QTemporaryDir tmp;
    QString projectToc;
};

TEST_F(BatchRun, PublishesImportsAndStopsAsTheSourcesAndTheUserSay)
{
    // Fails after adding two pages, which must not stay in a merged book.
    const FakeSource failing{2, TBatchImport::Failed};
    // Cancelled after adding one page.
    const FakeSource cancelled{1, TBatchImport::Cancelled};
    // Reports success but adds no page, which the run must treat as a failure.
    const FakeSource empty{0, TBatchImport::Imported};
    // One run: the scripted sources and their order, the options, the books whose publishing the
    // user cancels, and the expected imports, published books, sources left out and whether
    // anything was published.
    struct Case
    {
        const char *name;
        std::map<QString, FakeSource> sources;
        QStringList order;
        bool merge;
        bool allOrNothing;
        QStringList cancelPublishing;
        QStringList imported;
        QList<PublishedBook> published;
        QStringList leftOut;
        bool anyPublished;
    };
    // Every batch book carries the caption and description as program title and description. Its
    // title is the source's name for separate books and the caption for a merged one.
    const auto book = [](const char *name, const char *title, QStringList pages, const char *toc) {
        return PublishedBook{QString::fromLatin1(name),
                             QString::fromLatin1(title),
                             QStringLiteral("Caption"),
                             QStringLiteral("Description"),
                             pages,
                             toc};
    };
    // A cancelled import ends the run without being left out; books already published separately
    // stay published, while a merged batch publishes nothing. Cancelled publishing also ends the
    // run, and the result then reports nothing published even though alpha was handed over.
    const Case cases[] = {
        {"separate books, each under its source's name",
         {{"alpha", {2}}, {"beta", {1}}},
         {"alpha", "beta"},
         false,
         false,
         {},
         {"alpha", "beta"},
         {book("alpha", "alpha", {"alpha_1", "alpha_2"}, "1:alpha 1 2:alpha 2"),
          book("beta", "beta", {"beta_1"}, "1:beta 1")},
         {},
         true},
        {"one merged book under the chosen name and caption",
         {{"alpha", {2}}, {"beta", {1}}},
         {"alpha", "beta"},
         true,
         false,
         {},
         {"alpha", "beta"},
         {book("Merged", "Caption", {"alpha_1", "alpha_2", "beta_1"}, "1:alpha 1 2:alpha 2 3:beta 1")},
         {},
         true},
        {"a failing source is left out of the merged book, pages and entries",
         {{"alpha", {2}}, {"broken", failing}, {"gamma", {1}}},
         {"alpha", "broken", "gamma"},
         true,
         false,
         {},
         {"alpha", "broken", "gamma"},
         {book("Merged", "Caption", {"alpha_1", "alpha_2", "gamma_1"}, "1:alpha 1 2:alpha 2 3:gamma 1")},
         {"/documents/broken.pdf"},
         true},
        {"a failing source is left out and the next one still published",
         {{"broken", failing}, {"gamma", {1}}},
         {"broken", "gamma"},
         false,
         false,
         {},
         {"broken", "gamma"},
         {book("gamma", "gamma", {"gamma_1"}, "1:gamma 1")},
         {"/documents/broken.pdf"},
         true},
        {"an import that adds no page fails",
         {{"alpha", {1}}, {"blank", empty}},
         {"blank", "alpha"},
         false,
         false,
         {},
         {"blank", "alpha"},
         {book("alpha", "alpha", {"alpha_1"}, "1:alpha 1")},
         {"/documents/blank.pdf"},
         true},
        {"all or nothing: a failing source ends the run",
         {{"alpha", {2}}, {"broken", failing}, {"gamma", {1}}},
         {"alpha", "broken", "gamma"},
         true,
         true,
         {},
         {"alpha", "broken"},
         {},
         {"/documents/broken.pdf"},
         false},
        {"a cancelled import ends the run and is not left out",
         {{"alpha", {1}}, {"stopped", cancelled}, {"gamma", {1}}},
         {"alpha", "stopped", "gamma"},
         false,
         false,
         {},
         {"alpha", "stopped"},
         {book("alpha", "alpha", {"alpha_1"}, "1:alpha 1")},
         {},
         true},
        {"a cancelled import of a merged batch publishes nothing",
         {{"alpha", {1}}, {"stopped", cancelled}, {"gamma", {1}}},
         {"alpha", "stopped", "gamma"},
         true,
         false,
         {},
         {"alpha", "stopped"},
         {},
         {},
         false},
        {"cancelled publishing ends the run",
         {{"alpha", {1}}, {"beta", {1}}},
         {"alpha", "beta"},
         false,
         false,
         {"alpha"},
         {"alpha"},
         {book("alpha", "alpha", {"alpha_1"}, "1:alpha 1")},
         {},
         false},
    };
    for (const Case &c : cases) {
        FakeHost host;
        host.sources = c.sources;
        host.cancelPublishing = c.cancelPublishing;
        TBatchOptions options;
        options.merge = c.merge;
        options.mergedName = QStringLiteral("Merged");
        options.allOrNothing = c.allOrNothing;
        options.caption = QStringLiteral("Caption");
        options.description = QStringLiteral("Description");
        // With no accepted settings the books start from a new project's defaults.
        const TBatchResult result = RunBatchPublish(sourcesNamed(c.order), {}, options, host);
        // Preparing is turned on and off once each, whatever the outcome.
        EXPECT_EQ(host.notices, (QList<bool>{true, false})) << c.name;
        EXPECT_EQ(host.imported, c.imported) << c.name;
        EXPECT_EQ(host.published, c.published) << c.name;
        EXPECT_EQ(result.leftOut, c.leftOut) << c.name;
        EXPECT_EQ(result.published, c.anyPublished) << c.name;
        // Failures, cancellations and empty imports are outcomes, not errors, so the error text
        // stays empty.
        EXPECT_TRUE(result.error.isEmpty()) << c.name << ": " << result.error.toStdString();
        expectWorkFolderGivenBack(c.name);
    }
}

// The import after a failed one finds the book and its table of contents as the failed one found
// them, also when the failed one started the table of contents of a book without entries.
TEST_F(BatchRun, AFailedImportLeavesTheBookAndItsTableOfContentsAsItFoundThem)
{
    // broken adds three pages and then fails, either first into an empty book and table of
    // contents, or after alpha.
    for (const bool firstFails : {false, true}) {
        FakeHost host;
        host.sources = {{"alpha", {2}}, {"broken", {3, TBatchImport::Failed}}, {"gamma", {1}}};
        TBatchOptions options;
        options.merge = true;
        options.mergedName = QStringLiteral("Merged");
        const QStringList order =
            firstFails ? QStringList{"broken", "alpha", "gamma"} : QStringList{"alpha", "broken", "gamma"};
        RunBatchPublish(sourcesNamed(order), {}, options, host);
        // The source imported right after broken.
        const QString next = order[order.indexOf(QStringLiteral("broken")) + 1];
        // It must find exactly what broken found, pages and outline alike.
        EXPECT_EQ(host.before.at(next), host.before.at(QStringLiteral("broken"))) << firstFails;
        ASSERT_EQ(host.published.size(), 1);
        // broken's three pages and entries are gone, and gamma's entry is numbered 3.
        EXPECT_EQ(host.published[0].pages, (QStringList{"alpha_1", "alpha_2", "gamma_1"}));
        EXPECT_EQ(host.published[0].toc, "1:alpha 1 2:alpha 2 3:gamma 1");
        expectWorkFolderGivenBack(firstFails ? "first fails" : "second fails");
    }
}

TEST_F(BatchRun, AStepThatFailsEndsTheRunWithItsMessageAndGivesTheFolderBack)
{
    FakeHost host;
    // broken throws after adding its page.
    host.sources = {{"alpha", {1}}, {"broken", {1, TBatchImport::Imported, true}}, {"gamma", {1}}};
    // With default options alpha is published on its own before broken throws, yet the result
    // reports nothing published.
    const TBatchResult result = RunBatchPublish(sourcesNamed({"alpha", "broken", "gamma"}), {}, {}, host);
    EXPECT_EQ(result.error, QStringLiteral("broken broke the import"));
    EXPECT_FALSE(result.published);
    // gamma is never imported once the error ends the run.
    EXPECT_EQ(host.imported, (QStringList{"alpha", "broken"}));
    EXPECT_EQ(host.published.size(), 1);
    expectWorkFolderGivenBack("failed step");
}

TEST_F(BatchRun, BooksStartFromTheAcceptedSettingsAndArePublishedWhole)
{
    TFBProject accepted;
    // genmobile off must win over the mobileVersion the host asks for.
    accepted.settings.genmobile = false;
    TMBook acceptedBook;
    acceptedBook.title = QStringLiteral("Accepted title");
    // A page in the accepted book that must not reach the batch books.
    acceptedBook.EnsureFirstChapter().Pages.Add();
    FakeHost host;
    host.sources = {{"alpha", {2}}, {"beta", {1}}};
    // An output folder makes PublishBook publish for real.
    host.outputFolder = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(host.outputFolder);
    TBatchOptions options;
    options.caption = QStringLiteral("Shelf");
    const TBatchResult result =
        RunBatchPublish(sourcesNamed({"alpha", "beta"}), {&accepted, &acceptedBook}, options, host);
    ASSERT_TRUE(result.published) << result.error.toStdString();
    // The accepted book's own page is not carried into the batch books.
    ASSERT_EQ(host.published.size(), 2);
    EXPECT_EQ(host.published[0].pages, (QStringList{"alpha_1", "alpha_2"}));
    // Published pages are numbered page_0000.png onward, whatever the picture names.
    const std::pair<QString, QStringList> books[] = {
        {QStringLiteral("alpha"), {QStringLiteral("page_0000.png"), QStringLiteral("page_0001.png")}},
        {QStringLiteral("beta"), {QStringLiteral("page_0000.png")}},
    };
    for (const auto &[name, pages] : books) {
        const QString root = host.outputFolder + QLatin1Char('/') + name + QLatin1Char('/');
        EXPECT_TRUE(readFileBytes(root + QStringLiteral("index.html")).contains(name.toUtf8())) << name.toStdString();
        EXPECT_EQ(QDir(root + QStringLiteral("files/res/pages")).entryList(QDir::Files, QDir::Name), pages)
            << name.toStdString();
        // No mobile version, since the accepted settings turned it off.
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("files/res/mobile/properties.json")));
    }
    expectWorkFolderGivenBack("published");
}

TEST(MakeBatchBook, StartsFromTheAcceptedSettingsWithoutTheirPages)
{
    TFBProject project;
    project.hardcover = true;
    TMBook book;
    book.title = QStringLiteral("Accepted");
    book.pagewidth = 600;
    // Two chapters, the first with a page, to show the batch book keeps neither.
    book.Chapters.Add()->Pages.Add();
    book.Chapters.Add();

    std::unique_ptr<TFBProject> batchProject;
    std::unique_ptr<TMBook> batchBook;
    // Copies the settings into fresh objects but keeps only one chapter and no page.
    MakeBatchBook({&project, &book}, batchProject, batchBook);
    EXPECT_TRUE(batchProject->hardcover);
    EXPECT_EQ(batchBook->title, QStringLiteral("Accepted"));
    EXPECT_EQ(batchBook->pagewidth, 600);
    ASSERT_EQ(batchBook->Chapters.Count(), 1);
    EXPECT_EQ(batchBook->PageCount(), 0);
    // The batch book gets its own uid.
    EXPECT_NE(batchBook->uid, book.uid);

    // Without settings: the defaults of a new project.
    MakeBatchBook({}, batchProject, batchBook);
    EXPECT_FALSE(batchProject->hardcover);
    EXPECT_TRUE(batchBook->title.isEmpty());
    // The plugins come from DefaultBookPlugins().
    EXPECT_EQ(batchBook->plugins, DefaultBookPlugins());
    EXPECT_EQ(batchBook->Chapters.Count(), 1);
}

} // namespace
