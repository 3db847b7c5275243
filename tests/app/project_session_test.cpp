// The project session on its own: a plain widget stands for the window its dialogs show over and
// its importers and loader send pages to; no main window, strip or design view is made.
#include "app/main/project_session.h"

#include "app/base_form.h"
#include "app/import_files.h"
#include "app/main/main_window_frame.h"
#include "app/main/startup.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/messages.h"
#include "scripted_dialogs.h"
#include "storage/config.h"
#include "storage/toc_file.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records the session's signals in the order they come, by name.
class SignalLog : public QObject
{
public:
    // Connects every session signal the tests look at to a slot that appends a name to names, so
    // the log keeps the order in which the signals arrived.
    explicit SignalLog(TProjectSession &session)
    {
        // note makes one slot for each signal name; the inner lambda captures the name pointer by
        // value, and every name passed is a string literal, so the pointer stays valid for the
        // life of the connection.
        const auto note = [this](const char *name) { return [this, name] { names << QString::fromLatin1(name); }; };
        connect(&session, &TProjectSession::Releasing, this, note("Releasing"));
        connect(&session, &TProjectSession::Closing, this, note("Closing"));
        connect(&session, &TProjectSession::ProjectChanged, this, note("ProjectChanged"));
        connect(&session, &TProjectSession::Opened, this, note("Opened"));
        connect(&session, &TProjectSession::ImportStarted, this, note("ImportStarted"));
        connect(&session, &TProjectSession::ImportFinished, this, note("ImportFinished"));
        connect(&session, &TProjectSession::PagesLoaded, this, note("PagesLoaded"));
        connect(&session, &TProjectSession::OpenChosen, this, note("OpenChosen"));
        connect(&session, &TProjectSession::OpenFailed, this, note("OpenFailed"));
        connect(&session, &TProjectSession::ImportAccepted, this, note("ImportAccepted"));
        // The flag says whether the book already had pages, logged as ":added" or ":first" so a
        // test can tell the two outcomes apart in one list.
        connect(&session, &TProjectSession::ChosenFilesImported, this, [this](bool hadPages) {
            names << (hadPages ? QStringLiteral("ChosenFilesImported:added")
                               : QStringLiteral("ChosenFilesImported:first"));
        });
        // SavedChanged is logged as "Saved" or "Modified" according to its flag.
        connect(&session, &TProjectSession::SavedChanged, this,
                [this](bool saved) { names << (saved ? QStringLiteral("Saved") : QStringLiteral("Modified")); });
        // Only the file-name part is kept, so a project with no file logs "Title:" and a saved one
        // logs, for example, "Title:named.tovex".
        connect(&session, &TProjectSession::TitleChanged, this,
                [this](const QString &file) { names << QStringLiteral("Title:") + QFileInfo(file).fileName(); });
        // Thumbnails go to their own list rather than names, so the pages sent can be checked
        // without them crowding the signal order.
        connect(&session, &TProjectSession::PageAdded, this,
                [this](const QString &thumbnail) { thumbnails << thumbnail; });
    }
    // Returns what was logged so far and empties the log, so each check sees only the signals sent
    // since the previous take.
    QStringList take() { return std::exchange(names, {}); }

    QStringList names;
    QStringList thumbnails;
};

// Each test gets a fresh temporary folder, fresh scripted dialogs and a session over a plain
// widget.
class ProjectSessionTest : public ::testing::Test
{
protected:
    // Language and configuration are loaded before the session is made. The log is connected as
    // soon as the session exists, so no signal sent afterwards is missed.
    void SetUp() override
    {
        CreateUILanguage(UILanguageConfigFile());
        LoadConfig(UserDataDir());
        session = std::make_unique<TProjectSession>(&window);
        log = std::make_unique<SignalLog>(*session);
    }
    // The log goes first, so the signals sent by ClearProject are not recorded. The project is
    // cleared while the session still exists, and the configuration and language, which SetUp
    // loaded first, are freed last.
    void TearDown() override
    {
        log.reset();
        session->ClearProject();
        session.reset();
        FreeConfig();
        UILanguage.reset();
    }

    // Saves count 120×160 PNG pictures named prefix0, prefix1, … in the temporary folder and
    // returns their paths. The hue is (i*53)%360, for example 0, 53, 106, so neighbouring pictures
    // differ. A failed save is reported but does not end the test.
    QStringList writeImages(int count, const QString &prefix)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            QImage image(120, 160, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 53) % 360, 90, 230));
            files << dir.filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i));
            EXPECT_TRUE(image.save(files.last()));
        }
        return files;
    }
    // A new project with count pages saved as file, then a new project in its place.
    void saveProjectOfPages(int count, const QString &file)
    {
        session->NewProject();
        // An ASSERT in a void helper ends only the helper, so the calling test goes on after a
        // failure here.
        ASSERT_EQ(session->ImportFiles(writeImages(count, QStringLiteral("s"))), ImportDone);
        // The queued name answers the file dialog that ActionSaveAsExecute opens.
        dialogs.fileNames.enqueue(file);
        ASSERT_TRUE(session->ActionSaveAsExecute());
        // Drops the save's success message, so the calling test starts with no messages.
        dialogs.messages.clear();
        session->NewProject();
        // Signals and thumbnails from building the saved project are dropped; the test sees only
        // what comes after.
        log->take();
        log->thumbnails.clear();
    }

    // Holds the pictures and saved projects of one test and is removed with the fixture.
    QTemporaryDir dir;
    // Queued answers for message boxes and file dialogs, plus the texts of the messages shown; the
    // tests read and clear these lists directly.
    ScriptedDialogs dialogs;
    QWidget window;
    // Held by pointer so that SetUp can make it after the configuration is loaded and TearDown can
    // clear its project before destroying it.
    std::unique_ptr<TProjectSession> session;
    std::unique_ptr<SignalLog> log;
};

TEST_F(ProjectSessionTest, NewProjectIsSavedUntilAChangeAndSaveAsNamesItsFile)
{
    // With no project yet, PageCount still answers 0.
    EXPECT_EQ(session->Project(), nullptr);
    EXPECT_EQ(session->PageCount(), 0);
    session->NewProject();
    ASSERT_NE(session->Project(), nullptr);
    ASSERT_NE(session->Book(), nullptr);
    // NewProject first releases whatever was open, then reports the new project as saved.
    EXPECT_EQ(log->take(), (QStringList{"Releasing", "Saved", "ProjectChanged"}));
    EXPECT_TRUE(session->IsSaved());

    // A change flips the saved state, and SavedChanged(false) is the only signal sent.
    session->MarkModified();
    EXPECT_EQ(log->take(), QStringList{"Modified"});
    EXPECT_FALSE(session->IsSaved());

    const QString file = dir.filePath(QStringLiteral("named"));
    // A project with no file makes Save act as Save As: the queued name answers the file dialog,
    // and the ".tovex" extension is added to it.
    dialogs.fileNames.enqueue(file);
    ASSERT_TRUE(session->ActionSaveExecute());
    EXPECT_EQ(session->Project()->ProjectFile(), file + QStringLiteral(".tovex"));
    EXPECT_TRUE(QFileInfo(file + QStringLiteral(".tovex")).isFile());
    // The title changes before the saved flag is set.
    EXPECT_EQ(log->take(), (QStringList{"Title:named.tovex", "Saved"}));
    EXPECT_EQ(dialogs.messages, QStringList{"Project is saved successfully!"});
    EXPECT_TRUE(session->IsSaved());
}

TEST_F(ProjectSessionTest, CloseAsksAboutChangesAndCancelKeepsTheProject)
{
    session->NewProject();
    session->MarkModified();
    log->take();
    TFBProject *project = session->Project();

    // Cancel on the question about changes keeps the same project, its modified state, and sends
    // no signal.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    EXPECT_FALSE(session->QueryCloseProject());
    EXPECT_EQ(session->Project(), project);
    EXPECT_FALSE(session->IsSaved());
    EXPECT_TRUE(log->take().isEmpty());

    // No closes without saving: Closing comes first, and then the same release and reset sequence
    // that follows any project change.
    dialogs.buttons.enqueue(QMessageBox::No);
    EXPECT_TRUE(session->QueryCloseProject());
    EXPECT_EQ(session->Project(), nullptr);
    EXPECT_EQ(session->Book(), nullptr);
    EXPECT_EQ(log->take(), (QStringList{"Closing", "Releasing", "ProjectChanged", "Title:", "Saved"}));
    // The closed project's work folder is removed.
    EXPECT_FALSE(QDir(GetWorkRoot(true)).exists());
    // Each of the two QueryCloseProject calls asked once, so two messages in all.
    EXPECT_EQ(dialogs.messages.size(), 2);
}

TEST_F(ProjectSessionTest, PagesSentToTheWindowReachTheSessionsSignals)
{
    // Messages posted to the plain window are handled only when the event loop runs, hence
    // processEvents before any check.
    WindowHandle(&window).post(CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("/pages/one.jpg"));
    WindowHandle(&window).post(CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("/pages/two.jpg"));
    WindowHandle(&window).post(CM_PAGES_LOADED);
    QCoreApplication::processEvents();
    // Each CM_ADD_PAGE_THUMB arrives as PageAdded with its path, in the order posted;
    // CM_PAGES_LOADED arrives as PagesLoaded.
    EXPECT_EQ(log->thumbnails, (QStringList{"/pages/one.jpg", "/pages/two.jpg"}));
    EXPECT_EQ(log->take(), QStringList{"PagesLoaded"});
}

TEST_F(ProjectSessionTest, ImportAddsPagesBetweenItsStartAndFinish)
{
    // Without a project nothing is imported, and the strip is told all the same that no import runs.
    EXPECT_EQ(session->ImportFiles(writeImages(1, QStringLiteral("none"))), ImportRefused);
    // The start and finish signals come in a pair even when the import is refused.
    EXPECT_EQ(log->take(), (QStringList{"ImportStarted", "ImportFinished"}));

    session->NewProject();
    log->take();
    // Records the page count at each PageAdded; only the number of entries is checked, one for
    // each page imported.
    std::vector<int> pagesAtEachThumbnail;
    QObject::connect(session.get(), &TProjectSession::PageAdded, log.get(),
                     [&] { pagesAtEachThumbnail.push_back(session->PageCount()); });
    ASSERT_EQ(session->ImportFiles(writeImages(3, QStringLiteral("i"))), ImportDone);
    EXPECT_EQ(session->PageCount(), 3);
    EXPECT_EQ(log->thumbnails.size(), 3);
    // Every thumbnail path names a file that exists by the time ImportFiles returns.
    for (const QString &thumbnail : log->thumbnails)
        EXPECT_TRUE(QFileInfo(thumbnail).isFile()) << thumbnail.toStdString();
    EXPECT_EQ(pagesAtEachThumbnail.size(), 3u);
    const QStringList names = log->take();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("ImportStarted"));
    EXPECT_EQ(names.last(), QStringLiteral("ImportFinished"));
    // Pictures are no document: nothing is left to import.
    EXPECT_FALSE(session->PartialImport());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

// A book that saves must open again: pictures that would take the book past the pages a book may
// hold are refused before any of them becomes a page.
TEST_F(ProjectSessionTest, PicturesThatWouldOverfillTheBookAddNoPage)
{
    session->NewProject();
    // Pages are added straight to the first chapter's list rather than imported, so no thumbnail
    // or signal comes from them; the book ends one page short of MaxBookPages.
    TMPages &pages = session->Book()->EnsureFirstChapter().Pages;
    for (qsizetype p = pages.Count(); p < MaxBookPages - 1; ++p)
        pages.Add();
    log->take();

    // Worked numbers from the expected message: MaxBookPages is 10000, the book holds 9999, and
    // two pictures would make 10001, so the result is ImportStopped and neither picture becomes a
    // page.
    EXPECT_EQ(session->ImportFiles(writeImages(2, QStringLiteral("over"))), ImportStopped);
    EXPECT_EQ(session->PageCount(), MaxBookPages - 1);
    EXPECT_TRUE(log->thumbnails.isEmpty());
    EXPECT_EQ(dialogs.messages,
              QStringList{"Nothing was imported: the 2 chosen files would add 2 pages, each with its picture, and the "
                          "book would then hold 10001 pages, more than the 10000 a book may have."});

    dialogs.messages.clear();
    // A single picture brings the book to exactly MaxBookPages, which is still allowed.
    EXPECT_EQ(session->ImportFiles(writeImages(1, QStringLiteral("last"))), ImportDone);
    EXPECT_EQ(session->PageCount(), MaxBookPages);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

// Every way pages come into an open project, with its table of contents at the most entries a
// project may hold: what has no room is left out, with a word to the user at the end of the import,
// and the saved project opens again.
TEST_F(ProjectSessionTest, AnImportIntoAFullTableOfContentsLeavesOutWhatHasNoRoomAndTheProjectOpens)
{
    // Counts "<item " in a file's bytes, which is how these tests measure a table of contents.
    const auto entriesIn = [](const QString &file) { return readFileBytes(file).count("<item "); };
    // Overwrites the work folder's table of contents with a number of items equal to entries, all
    // pointing at page 1.
    const auto fillToc = [](qsizetype entries) {
        QByteArray toc = "<toc>";
        for (qsizetype t = 0; t < entries; ++t)
            toc += "<item page=\"1\" value=\"Held\"/>";
        writeFileBytes(GetTocFile(true), toc + "</toc>");
    };
    // A document of count pages whose outline names its last two.
    const auto outlinedPdf = [this](int count, const QString &name) {
        // Pages are 420×595 with one line of text each; the two outline entries point at pages
        // count-1 and count.
        PdfMaker pdf;
        for (int p = 1; p <= count; ++p)
            pdf.pages << PdfPage{420, 595, {"Page " + QByteArray::number(p)}, {}};
        pdf.outline = {{"Before last", count - 1, {}}, {"Last", count, {}}};
        const QString file = dir.filePath(name);
        pdf.save(file);
        return file;
    };
    // One route by which pages enter a project. entriesBefore is the table size set up beforehand,
    // add performs the route and reports success, pagesAdded is the expected page count, and told
    // is text that the last message must contain.
    struct AddPath
    {
        const char *name;
        qsizetype entriesBefore;
        std::function<bool()> add;
        int pagesAdded;
        const char *told;
    };
    // The document route starts one entry below the limit, and its outline has two entries. The
    // table still ends at MaxTocEntries-1, so the outline is left out as a whole rather than in
    // part.
    const AddPath paths[] = {
        {"pictures", MaxTocEntries,
         [&] { return session->ImportFiles(writeImages(2, QStringLiteral("full"))) == ImportDone; }, 2,
         "2 pages have no entry in the table of contents"},
        {"a document", MaxTocEntries - 1,
         [&] {
             // The range "1-2" takes both pages of the document.
             return session->ImportFiles({outlinedPdf(2, QStringLiteral("two.pdf"))}, QStringLiteral("1-2")) ==
                    ImportDone;
         },
         2, "The outline of two.pdf is left out"},
        {"the rest of a quick import", MaxTocEntries,
         [&] {
             // Records a quick import of the twelve-page document into the fresh project; Yes
             // answers the question that ImportRemainingPages asks.
             session->SetQuickImport(outlinedPdf(12, QStringLiteral("twelve.pdf")), 12);
             dialogs.buttons.enqueue(QMessageBox::Yes);
             return session->ImportRemainingPages();
         },
         2, "The outline of twelve.pdf is left out"},
    };
    for (const AddPath &path : paths) {
        SCOPED_TRACE(path.name);
        // A new project keeps the book it had.
        session->ClearProject();
        session->NewProject();
        // Called after NewProject, so the filled table is the one in the new project's work
        // folder.
        fillToc(path.entriesBefore);
        dialogs.messages.clear();
        ASSERT_TRUE(path.add());
        EXPECT_EQ(session->PageCount(), path.pagesAdded);
        // The table keeps the size it was given: nothing that the add brought found room.
        EXPECT_EQ(entriesIn(GetTocFile(true)), path.entriesBefore);
        ASSERT_FALSE(dialogs.messages.isEmpty());
        EXPECT_TRUE(dialogs.messages.last().contains(QLatin1String(path.told)))
            << dialogs.messages.join('\n').toStdString();

        const QString file = dir.filePath(QStringLiteral("full.tovex"));
        // Every route saves under the same name, so the previous route's file is removed first.
        QFile::remove(file);
        dialogs.fileNames.enqueue(file);
        ASSERT_TRUE(session->ActionSaveAsExecute());
        dialogs.messages.clear();
        // The project must open again with its full table; processEvents lets the posted page
        // messages arrive before pages are counted.
        ASSERT_TRUE(session->OpenProjectFile(file)) << dialogs.messages.join('\n').toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(session->PageCount(), path.pagesAdded);
        EXPECT_EQ(entriesIn(GetTocFile(true)), path.entriesBefore);
    }
}

TEST_F(ProjectSessionTest, RemainingPagesAreImportedOnlyWhenTheUserAgrees)
{
    session->NewProject();
    // Records a quick import without importing any page, so the project is left partly imported
    // with no pages.
    session->SetQuickImport(writeImages(1, QStringLiteral("r")).constFirst(), 12);
    log->take();

    dialogs.buttons.enqueue(QMessageBox::No);
    // No keeps the partial state and the empty book and sends no signal; the question is the last
    // message shown.
    EXPECT_FALSE(session->ImportRemainingPages());
    EXPECT_EQ(dialogs.messages.takeLast(),
              "You have to import all pages to edit this book, would you like to import the rest pages now?");
    EXPECT_TRUE(session->PartialImport());
    EXPECT_EQ(session->PageCount(), 0);
    EXPECT_TRUE(log->take().isEmpty());

    // Without a project there is nothing to ask about.
    session->ClearProject();
    // With no project, ImportRemainingPages returns false without asking anything.
    EXPECT_FALSE(session->ImportRemainingPages());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ProjectSessionTest, OpenedProjectSendsItsPagesThenSaysItOpened)
{
    const QString file = dir.filePath(QStringLiteral("four.tovex"));
    // The helper leaves a new, empty project open, so before is that project's book.
    saveProjectOfPages(4, file);
    TMBook *before = session->Book();

    ASSERT_TRUE(session->OpenProjectFile(file));
    QCoreApplication::processEvents();
    // Opening replaces the book object rather than refilling the old one.
    EXPECT_NE(session->Book(), before);
    EXPECT_EQ(session->PageCount(), 4);
    EXPECT_EQ(session->Project()->ProjectFile(), file);
    // One thumbnail for each saved page.
    EXPECT_EQ(log->thumbnails.size(), 4);
    const QStringList names = log->take();
    // The old project is let go of before the pages arrive; Opened comes once they all have.
    EXPECT_EQ(names.mid(0, 2), (QStringList{"Releasing", "ProjectChanged"}));
    EXPECT_TRUE(names.contains(QStringLiteral("Title:four.tovex")));
    EXPECT_LT(names.indexOf(QStringLiteral("PagesLoaded")), names.indexOf(QStringLiteral("Opened")));
    // An opened project ends as saved.
    EXPECT_EQ(names.last(), QStringLiteral("Saved"));
    EXPECT_TRUE(session->IsSaved());

    // A file that is no project leaves the open one as it was, and says why.
    const QString damaged = dir.filePath(QStringLiteral("damaged.tovex"));
    writeFileBytes(damaged, "not a project");
    TMBook *opened = session->Book();
    // A file that is not a project returns false, keeps the open book and its file, and shows one
    // message.
    EXPECT_FALSE(session->OpenProjectFile(damaged));
    EXPECT_EQ(session->Book(), opened);
    EXPECT_EQ(session->Project()->ProjectFile(), file);
    EXPECT_FALSE(log->take().contains(QStringLiteral("Opened")));
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// The open command: the file first, then the question about changes; only a file chosen and changes
// settled announce an open, and a file that does not open says so after, with the open project kept.
TEST_F(ProjectSessionTest, OpenCommandAnnouncesTheChosenFileAndAFailedOpen)
{
    const QString file = dir.filePath(QStringLiteral("three.tovex"));
    saveProjectOfPages(3, file);
    const QString damaged = dir.filePath(QStringLiteral("damaged.tovex"));
    writeFileBytes(damaged, "not a project");
    // The change makes every later open ask about it.
    session->MarkModified();
    log->take();
    TMBook *open = session->Book();

    // An empty name stands for a cancelled file dialog: nothing is asked and nothing is signalled.
    dialogs.fileNames.enqueue(QString());
    session->ActionOpenProjectExecute();
    EXPECT_TRUE(log->take().isEmpty()) << "a cancelled dialog";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "nothing asked before a file is chosen";

    dialogs.fileNames.enqueue(file);
    // The file is chosen but the question about changes is cancelled, so no open is announced and
    // the book stays.
    dialogs.buttons.enqueue(QMessageBox::Cancel);
    session->ActionOpenProjectExecute();
    EXPECT_TRUE(log->take().isEmpty()) << "a cancelled question";
    EXPECT_EQ(session->Book(), open);

    dialogs.fileNames.enqueue(damaged);
    // No drops the changes and the open is attempted: OpenChosen and then OpenFailed, with the
    // book kept.
    dialogs.buttons.enqueue(QMessageBox::No);
    dialogs.messages.clear();
    session->ActionOpenProjectExecute();
    EXPECT_EQ(log->take(), (QStringList{"OpenChosen", "OpenFailed"}));
    EXPECT_EQ(session->Book(), open);
    EXPECT_EQ(dialogs.messages.size(), 2) << "the question and why the file did not open";

    dialogs.fileNames.enqueue(file);
    dialogs.buttons.enqueue(QMessageBox::No);
    session->ActionOpenProjectExecute();
    // Pages arrive as posted messages, so the event loop runs before the log is read.
    QCoreApplication::processEvents();
    const QStringList names = log->take();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("OpenChosen"));
    EXPECT_TRUE(names.contains(QStringLiteral("Opened")));
    EXPECT_FALSE(names.contains(QStringLiteral("OpenFailed")));
    EXPECT_EQ(session->Project()->ProjectFile(), file);
}

// Files chosen for import are all checked before any is imported; accepted ones are announced before
// the import and followed by whether the book had pages before.
TEST_F(ProjectSessionTest, ChosenFilesAreCheckedBeforeAnyIsImported)
{
    session->NewProject();
    log->take();
    const QStringList pictures = writeImages(2, QStringLiteral("c"));
    writeFileBytes(dir.filePath(QStringLiteral("clip.mp")), "x");
    // Each case pairs a good picture with a bad file. The whole list is refused, no page is added,
    // no signal is sent, and exactly one message is shown.
    const struct
    {
        const char *name;
        QStringList files;
        QString message;
    } refused[] = {
        {"a missing file",
         {pictures[0], dir.filePath(QStringLiteral("gone.png"))},
         QStringLiteral("gone.pngFile does not exist! Please try again.")},
        {"a file that cannot be imported", {pictures[0], dir.filePath(QStringLiteral("clip.mp"))}, QString()},
    };
    for (const auto &c : refused) {
        dialogs.messages.clear();
        session->ImportChosenFiles(c.files);
        EXPECT_TRUE(log->take().isEmpty()) << c.name;
        EXPECT_EQ(session->PageCount(), 0) << c.name;
        ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(dialogs.messages[0], c.message) << c.name;
        else
            EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("clip.mp"))) << dialogs.messages[0].toStdString();
    }

    dialogs.messages.clear();
    // The queued list answers the file dialog opened by ActionImportExecute.
    dialogs.fileLists.enqueue(pictures);
    session->ActionImportExecute();
    EXPECT_EQ(session->PageCount(), 2);
    QStringList names = log->take();
    // Modified is dropped because only the order of the other signals is checked.
    names.removeAll(QStringLiteral("Modified"));
    EXPECT_EQ(names, (QStringList{"ImportAccepted", "ImportStarted", "ImportFinished", "ChosenFilesImported:first"}));
    // The folder of the first imported file is remembered in the configuration as OpenPath.
    EXPECT_EQ(Config().OpenPath, QFileInfo(pictures[0]).absolutePath());

    // The same picture imported again still adds a page, and because the book had pages the result
    // is logged as ":added".
    session->ImportChosenFiles(pictures.mid(0, 1));
    EXPECT_EQ(session->PageCount(), 3);
    EXPECT_EQ(log->take().last(), QStringLiteral("ChosenFilesImported:added"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

// The session's own commands in the window's frame run under the session's rule: with the work folder
// gone, the save button asks about the project and saves nothing; once a project has its folder
// again, the same button saves.
TEST_F(ProjectSessionTest, SaveButtonRunsOnlyWhileTheWorkFolderIsThere)
{
    // A frame is built over a TBaseForm and the session's commands are connected to it; the window
    // is shown so the button can take a mouse click.
    TBaseForm frameWindow;
    TMainWindowFrame frame;
    frame.Build(&frameWindow, session.get());
    session->ConnectCommands(frame);
    frameWindow.show();
    // The button is found by its object name.
    auto *save = frameWindow.findChild<QAbstractButton *>(QStringLiteral("rbt_Save"));
    ASSERT_NE(save, nullptr);

    session->NewProject();
    session->MarkModified();
    ASSERT_TRUE(save->isEnabled());
    // Removes the open project's work folder from under it.
    ASSERT_TRUE(QDir(GetWorkRoot(true)).removeRecursively());
    // No answers the question the save button asks when the work folder is gone.
    dialogs.buttons.enqueue(QMessageBox::No);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("never saved")));
    EXPECT_FALSE(session->IsSaved());
    // Nothing was saved: the project still has no file.
    EXPECT_TRUE(session->Project()->ProjectFile().isEmpty());

    // Yes starts a new project, with a work folder of its own.
    dialogs.buttons.enqueue(QMessageBox::Yes);
    // Yes leads to a second message, so two messages are shown in all.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 2);
    // The table-of-contents file exists again, so the new project has a work folder.
    ASSERT_TRUE(QFileInfo(GetTocFile(true)).isFile());
    // The change gives the save something to do, and the queued name answers its file dialog
    // because the new project has no file yet.
    session->MarkModified();
    const QString file = dir.filePath(QStringLiteral("kept"));
    dialogs.fileNames.enqueue(file);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(session->IsSaved());
    EXPECT_TRUE(QFileInfo(file + QStringLiteral(".tovex")).isFile());
    EXPECT_EQ(dialogs.messages.takeLast(), QStringLiteral("Project is saved successfully!"));
}

} // namespace
