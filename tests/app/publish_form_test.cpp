/*
 * Drives the publish dialog end to end, in single and batch mode, against real files in a
 * temporary folder. The fixture builds an open project the way the main window has one: generated
 * pictures imported into a new book, with the preview built in the work folder. Scripted dialogs
 * answer message boxes and file choices and record what was shown. Each test fills the dialog's
 * boxes, clicks publish, and then checks the output folder, the messages and ModalResult.
 * ProgressWatcher reaches into the modal progress dialog to cancel or close a running job,
 * BatchPublishTest adds three sources (one of them damaged), and PublishFormInBrowser opens the
 * published books in a browser through a script.
 */
#include "app/publish/publish_form.h"

#include "../storage/toc_outline.h"
#include "app/bitmap_button.h"
#include "app/import_files.h"
#include "app/media_import_progress.h"
#include "app/process_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/folders.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "scripted_dialogs.h"
#include "storage/config.h"
#include "storage/default_project.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Names of everything in the folder, hidden entries included and . and .. left out, sorted by name
// so tests can compare against an exact list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The pages a published pages folder holds: a page converted from a document has its movie and,
// beside it, the picture the movie shows; both carry the page's name.
qsizetype pagesIn(const QString &folder)
{
    // Counts distinct complete base names, so a movie and a picture that share a page name, such
    // as p1.swf and p1.png, count as one page.
    QSet<QString> names;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        names.insert(entry.completeBaseName());
    return names.size();
}

// Fills the picture with colour and draws the given number of dark 50×50 squares along one row,
// starting at x 40 and 70 pixels apart (blocks=2 gives squares at x 40 and 110), so pages differ.
// An ASSERT here ends only this helper.
void makePicture(const QString &path, int width, int height, const QColor &colour, int blocks = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    for (int block = 0; block < blocks; ++block)
        painter.fillRect(40 + block * 70, 60, 50, 50, QColor(40, 40, 40));
    painter.end();
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Every page is 420×595 with the single line "Document page n".
void makePdf(const QString &path, int pages)
{
    PdfMaker pdf;
    for (int p = 1; p <= pages; ++p) {
        PdfPage page;
        page.width = 420;
        page.height = 595;
        page.lines << "Document page " + QByteArray::number(p);
        pdf.pages << page;
    }
    pdf.save(path);
}

// Runs action once, as soon as a progress dialog whose label starts with label is shown.
class ProgressWatcher : public QObject
{
public:
    // Polls every 5 ms. The action runs from the timer, inside the event loop that runs while the
    // modal progress dialog is shown, because publish does not return until the job ends.
    ProgressWatcher(const QString &label, std::function<void(TProcessForm &)> action)
        : m_label(label), m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Any modal widget that is not a TProcessForm is ignored, as is every poll after the
            // action has run.
            auto *progress = qobject_cast<TProcessForm *>(QApplication::activeModalWidget());
            if (!progress || m_done)
                return;
            // Waits until the label lb_display begins with the given text, so the action hits the
            // intended stage of the job.
            if (!progress->findChild<QLabel *>(QStringLiteral("lb_display"))->text().startsWith(m_label))
                return;
            // Set before the action runs, so a poll that comes during the action does nothing.
            m_done = true;
            m_action(*progress);
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

private:
    QString m_label;
    std::function<void(TProcessForm &)> m_action;
    QTimer m_timer;
    bool m_done = false;
};

// A temporary folder as system temporary folder (work folders) and an output folder, the program
// folder of the build, scripted message boxes and file dialogs.
class PublishFormTest : public ::testing::Test
{
protected:
    // The system temporary folder points into the test's folder, so work folders are made there;
    // the output path in the configuration points at out.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        QDir().mkpath(m_tmp.filePath(QStringLiteral("sys")));
        SetTempDir(m_tmp.filePath(QStringLiteral("sys")));
        m_output = m_tmp.filePath(QStringLiteral("out"));
        QDir().mkpath(m_output);
        SetConfigValue(QStringLiteral("OutputPath"), m_output);
        CreateNavTemplate();
        // The program's own texts, as the program entry loads them.
        UILanguage = std::make_unique<TUILanguage>();
        UILanguage->LoadLanguage(UILanguageConfigFile());
    }
    // The table of contents goes before the navigation template is freed, and the temporary folder
    // is reset to empty last.
    void TearDown() override
    {
        UILanguage.reset();
        m_toc.reset();
        FreeNavTemplate();
        SetTempDir(QString());
    }

    // Source files live under src, which makeOpenBook and BatchPublishTest::SetUp create.
    QString sourceFile(const QString &name) const { return m_tmp.filePath(QStringLiteral("src/") + name); }
    QString outputFile(const QString &relative) const { return m_output + QLatin1Char('/') + relative; }

    // The open project as the main window has it before publishing: pictures imported into a new
    // book and the preview built in the work folder.
    void makeOpenBook(int pages)
    {
        // Order matters: project and book first, then the work folders, then the table of contents
        // that is read from them, then the imported pictures, and last the preview built from
        // them.
        CreateDefaultProject(m_project);
        CreateDefaultBook(m_book);
        ASSERT_TRUE(CreateWorkFolders());
        CopyPreviewRuntimeFiles();
        m_toc = std::make_unique<TTocXml>(GetTocFile(true));
        QDir().mkpath(m_tmp.filePath(QStringLiteral("src")));
        QStringList files;
        for (int i = 1; i <= pages; ++i) {
            files << sourceFile(QStringLiteral("open%1.png").arg(i));
            makePicture(files.last(), 420, 595, QColor::fromHsv(i * 70 % 360, 80, 230), i);
        }
        // The import must end with mrOk; the maker then copies its runtime files and builds the
        // book into the work folder.
        ASSERT_EQ(RunImportImagesWithProgress(m_project.get(), m_book.get(), files, WindowHandle()), mrOk);
        TFlashMaker maker(*m_project, *m_book, m_toc.get());
        maker.CopyRuntimeFiles();
        maker.BuildBook();
    }

    // Passes the open project and book with the partial-import flag and sources, then shows the
    // form so visibility checks hold.
    std::unique_ptr<TPublishForm> singleForm(bool partialImport = false, const QList<TBatchSource> &importSources = {})
    {
        auto form = std::make_unique<TPublishForm>(false);
        form->SetSource(m_project.get(), m_book.get(), partialImport, importSources);
        form->show();
        return form;
    }

    // Publishing is started only through the button, as a user would start it.
    static void publish(TPublishForm &form) { QTest::mouseClick(form.rbt_publish, Qt::LeftButton); }

    QTemporaryDir m_tmp;
    QString m_output;
    ScriptedDialogs m_dialogs;
    Watchdog m_watchdog;
    std::unique_ptr<TFBProject> m_project;
    std::unique_ptr<TMBook> m_book;
    std::unique_ptr<TTocXml> m_toc;
};

// The object name of the type's radio button, and the exact entries of the output root after
// publishing.
struct ContainerCase
{
    const char *radio;
    QStringList entries; // what the output root holds afterwards
};

TEST_F(PublishFormTest, SingleModePublishesEveryOutputTypeAsItsContainer)
{
    makeOpenBook(2);
    // The stub and loader come from the program folder; containers that embed them must begin with
    // them.
    const QByteArray stub = readFileBytes(GetAppPlayerStub(true));
    const QByteArray loader = readFileBytes(GetAppBookSwf(true));
    ASSERT_FALSE(stub.isEmpty());
    ASSERT_FALSE(loader.isEmpty());
    const ContainerCase cases[] = {
        {"rrb_html", {QStringLiteral("files"), QStringLiteral("index.html")}},
        {"rrb_zip", {QStringLiteral("Book.zip")}},
        {"rrb_exe", {QStringLiteral("Book.exe"), QStringLiteral("Ico.ico"), QStringLiteral("autorun.inf")}},
        {"rrb_save", {QStringLiteral("Book.scr"), QStringLiteral("Ico.ico"), QStringLiteral("autorun.inf")}},
        {"rrb_app", {QStringLiteral("Book.app")}},
        {"rrb_swf", {QStringLiteral("Book.swf")}},
    };
    for (const ContainerCase &c : cases) {
        SCOPED_TRACE(c.radio);
        // The Book folder is removed in each round, so no question about an existing folder comes
        // up and the entries compare exactly.
        DeleteFolder(outputFile(QStringLiteral("Book")));
        m_dialogs.openedUrls.clear();
        auto form = singleForm();
        // The click lands at (6,10), near the left edge of the radio button.
        QTest::mouseClick(form->findChild<QRadioButton *>(QString::fromLatin1(c.radio)), Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, 10));
        form->rdt_name->setText(QStringLiteral("Book"));
        form->rdt_caption->setText(QStringLiteral("Harbour Guide"));
        publish(*form);

        EXPECT_EQ(form->ModalResult(), mrOk);
        EXPECT_FALSE(form->JobRunning());
        const QString root = outputFile(QStringLiteral("Book/"));
        EXPECT_EQ(entriesOf(root), c.entries);
        // After publishing, the output root is opened once, as a file URL.
        EXPECT_EQ(m_dialogs.openedUrls, QStringList{QUrl::fromLocalFile(root).toString()});
        // The page texts went into the open project.
        EXPECT_EQ(m_project->tag_title, QStringLiteral("Harbour Guide"));
        EXPECT_EQ(m_project->exetitle, QStringLiteral("Harbour Guide"));

        const QString radio = QString::fromLatin1(c.radio);
        if (radio == QLatin1String("rrb_html")) {
            // The mobile version is on from the start.
            EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("files/mobile/index.html")));
            EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("files/res/mobile/properties.json")));
            EXPECT_TRUE(readFileBytes(root + QStringLiteral("index.html")).contains("Harbour Guide"));
        } else if (radio == QLatin1String("rrb_exe") || radio == QLatin1String("rrb_save")) {
            const QByteArray file = readFileBytes(root + c.entries.first());
            EXPECT_TRUE(file.startsWith(stub));
            // The tail walks back: movie (the loader with the book's archive), icon, title.
            const quint32 movieSize = qFromLittleEndian<quint32>(file.constData() + file.size() - 4);
            ASSERT_LT(movieSize, quint32(file.size()));
            const QByteArray movie = file.mid(file.size() - 4 - movieSize, movieSize);
            EXPECT_TRUE(movie.startsWith(loader));
            const QByteArray beforeMovie = file.left(file.size() - 4 - movieSize);
            const quint32 iconSize = qFromLittleEndian<quint32>(beforeMovie.constData() + beforeMovie.size() - 4);
            const QByteArray beforeIcon = beforeMovie.left(beforeMovie.size() - 4 - iconSize);
            EXPECT_TRUE(beforeIcon.endsWith(QByteArray("Harbour Guide") + QByteArray("\x0d\0\0\0", 4)));
        } else if (radio == QLatin1String("rrb_app")) {
            EXPECT_TRUE(
                readFileBytes(root + QStringLiteral("Book.app/Contents/Resources/movie.swf")).startsWith(loader));
        } else if (radio == QLatin1String("rrb_swf")) {
            const QByteArray movie = readFileBytes(root + QStringLiteral("Book.swf"));
            EXPECT_TRUE(movie.startsWith(loader));
            // The last four bytes hold the archive length, big-endian, so loader, archive and
            // length together make the whole file.
            const quint32 archive = qFromBigEndian<quint32>(movie.constData() + movie.size() - 4);
            EXPECT_EQ(qsizetype(archive) + loader.size() + 4, movie.size());
        } else if (radio == QLatin1String("rrb_zip")) {
            EXPECT_TRUE(readFileBytes(root + QStringLiteral("Book.zip")).startsWith("PK\x03\x04"));
        }
    }
}

struct AnswerCase
{
    QMessageBox::StandardButton answer;
    bool oldFileKept;
    bool published;
};

TEST_F(PublishFormTest, ExistingOutputFolderFollowsTheAnswer)
{
    makeOpenBook(1);
    const AnswerCase cases[] = {
        {QMessageBox::Yes, false, true},
        {QMessageBox::No, true, true},
        {QMessageBox::Cancel, true, false},
    };
    // Yes replaces the folder (notes.txt is gone), No publishes into it and keeps notes.txt, and
    // Cancel publishes nothing and leaves the dialog open.
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.answer);
        const QString root = outputFile(QStringLiteral("Book/"));
        DeleteFolder(root);
        writeFileBytes(root + QStringLiteral("notes.txt"), "kept?");
        m_dialogs.messages.clear();
        m_dialogs.buttons.enqueue(c.answer);
        auto form = singleForm();
        form->rdt_name->setText(QStringLiteral("Book"));
        publish(*form);

        ASSERT_EQ(m_dialogs.messages.size(), 1);
        EXPECT_TRUE(m_dialogs.messages.first().contains(root)) << m_dialogs.messages.first().toStdString();
        EXPECT_EQ(QFileInfo::exists(root + QStringLiteral("notes.txt")), c.oldFileKept);
        EXPECT_EQ(QFileInfo::exists(root + QStringLiteral("index.html")), c.published);
        // Declined, the dialog stays open for another try.
        EXPECT_EQ(form->ModalResult() == mrOk, c.published);
        // Exactly one question was asked and its queued answer was used.
        EXPECT_TRUE(m_dialogs.buttons.isEmpty());
    }
}

TEST_F(PublishFormTest, EmptyOrUnsafeNamesAreRefusedBeforeAnythingIsTouched)
{
    makeOpenBook(1);
    // An earlier book and a file of the user's in the chosen folder.
    writeFileBytes(outputFile(QStringLiteral("Magazine/index.html")), "earlier book");
    writeFileBytes(outputFile(QStringLiteral("letter.txt")), "mine");
    // A snapshot of the whole temporary tree: after each refused name, nothing may have been
    // written, moved or deleted.
    const QMap<QString, QByteArray> before = folderContents(m_tmp.path());
    // Empty, blank, the two dot names, a path to a neighbouring folder, and a name with a slash
    // either way.
    for (const QString &name : {QString(), QStringLiteral("   "), QStringLiteral(".."), QStringLiteral("."),
                                QStringLiteral("../Magazine"), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(name.toStdString());
        m_dialogs.messages.clear();
        auto form = singleForm();
        form->rdt_name->setText(name);
        publish(*form);

        ASSERT_EQ(m_dialogs.messages.size(), 1);
        EXPECT_TRUE(m_dialogs.messages.first().startsWith(QStringLiteral("Please input a correct file name")))
            << m_dialogs.messages.first().toStdString();
        // The label beside the name box shows the error.
        EXPECT_TRUE(form->lb_filename->isVisible());
        EXPECT_NE(form->ModalResult(), mrOk);
        EXPECT_EQ(folderContents(m_tmp.path()), before);
    }
}

TEST_F(PublishFormTest, TypeRulesDefaultNameAndValidation)
{
    // Magazine and Magazine1 are taken, so the default name is Magazine2.
    for (const QString &taken : {QStringLiteral("Magazine"), QStringLiteral("Magazine1")})
        QDir().mkpath(outputFile(taken));
    // A file is no folder: its name is free.
    writeFileBytes(outputFile(QStringLiteral("Magazine2")), "a file, not a folder");
    auto form = std::make_unique<TPublishForm>(false);
    form->show();
    EXPECT_EQ(form->rdt_name->text(), QStringLiteral("Magazine2"));
    EXPECT_EQ(form->rbdt_folder->text(), m_output);
    // Shorter by the folded keyword panel.
    EXPECT_EQ(form->size(), QSize(594, 391 - 50));
    EXPECT_FALSE(form->rcb_merge->isVisible());
    EXPECT_FALSE(form->pnl_files->isVisible());

    QTest::mouseClick(form->rbt_more, Qt::LeftButton);
    EXPECT_TRUE(form->pnl_html->isVisible());
    EXPECT_EQ(form->rbt_more->text(), QStringLiteral("More >>"));
    EXPECT_EQ(form->size(), QSize(594, 391));

    // The exe type: ".exe" label, caption label "EXE Caption", CD option enabled, mobile option
    // disabled, and the keyword panel and its button hidden.
    QTest::mouseClick(form->rrb_exe, Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_EQ(form->PublishType, PublishExe);
    EXPECT_EQ(form->lb_type->text(), QStringLiteral(".exe"));
    EXPECT_EQ(form->lb_caption->text(), QStringLiteral("EXE Caption"));
    EXPECT_TRUE(form->rcb_cd->isEnabled());
    EXPECT_FALSE(form->rcb_mobile->isEnabled());
    EXPECT_FALSE(form->pnl_html->isVisible());
    EXPECT_FALSE(form->rbt_more->isVisible());

    // For app the caption box is disabled but its label still reads "EXE Caption".
    QTest::mouseClick(form->rrb_app, Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_EQ(form->PublishType, PublishApp);
    EXPECT_FALSE(form->rdt_caption->isEnabled());
    EXPECT_FALSE(form->rcb_cd->isEnabled());
    EXPECT_EQ(form->lb_caption->text(), QStringLiteral("EXE Caption"));

    // No folder: the label says so and publishing is refused.
    form->rbdt_folder->clear();
    EXPECT_TRUE(form->lb_filepath->isVisible());
    publish(*form);
    EXPECT_EQ(m_dialogs.messages,
              QStringList{QStringLiteral("Can not perform publishing,please check the value you input.")});

    // A folder that cannot be made (a file stands where its parent would be).
    m_dialogs.messages.clear();
    writeFileBytes(outputFile(QStringLiteral("plain.txt")), "a file");
    // The parent path is a file, so the folder cannot be made; the refusal comes before any job
    // starts.
    form->rbdt_folder->setText(outputFile(QStringLiteral("plain.txt/books")));
    publish(*form);
    EXPECT_EQ(m_dialogs.messages, QStringList{QStringLiteral("Output Folder can not be created.")});
    EXPECT_FALSE(form->JobRunning());

    // Every Magazine folder up to 99 taken: Magazine100, taken or not.
    QFile::remove(outputFile(QStringLiteral("Magazine2")));
    // With Magazine2 to Magazine100 made, Magazine and Magazine1 to Magazine99 are all taken, and
    // the name given is Magazine100 even though that folder exists too.
    for (int n = 2; n <= 100; ++n)
        QDir().mkpath(outputFile(QStringLiteral("Magazine%1").arg(n)));
    EXPECT_EQ(DefaultPublishName(m_output), QStringLiteral("Magazine100"));
}

// Where a control stands in the dialog.
QRect placeOf(const TPublishForm &form, const QWidget *control)
{
    // The control's top-left corner mapped into the form's coordinates, with the control's size.
    return QRect(control->mapTo(&form, QPoint(0, 0)), control->size());
}

TEST_F(PublishFormTest, FoldingTheKeywordPanelClosesUpTheOptionsGroup)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        TPublishForm form(batch);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The controls below the keyword panel: in the group, then the dialog's buttons.
        const QList<const QWidget *> lower{form.rcb_mobile, form.Label3, form.rcb_cd, form.rbt_publish,
                                           form.rbt_cancel};
        const auto below = [&form, &lower] {
            QList<QRect> places;
            for (const QWidget *control : lower)
                places.append(placeOf(form, control));
            return places;
        };
        const QList<QRect> folded = below();
        const QRect foldedGroup = placeOf(form, form.rgp_options);
        const int foldedHeight = form.height();
        // Folded, the first switch follows the caption row closer than a row's height: no band is
        // left where the panel was.
        const int gapFolded = folded[0].top() - placeOf(form, form.rdt_caption).bottom();
        EXPECT_GT(gapFolded, 0);
        EXPECT_LT(gapFolded, form.rdt_caption->height());

        QTest::mouseClick(form.rbt_more, Qt::LeftButton);
        ASSERT_TRUE(form.pnl_html->isVisible());
        // Worked heights: single mode grows from 341 to 391 and batch from 541 to 591, both by the
        // panel's 50.
        const int shift = form.pnl_html->height();
        EXPECT_EQ(form.height(), foldedHeight + shift);
        EXPECT_EQ(form.height(), batch ? 591 : 391);
        // The group keeps its top and grows only at the bottom, by the panel's height.
        EXPECT_EQ(placeOf(form, form.rgp_options), foldedGroup.adjusted(0, 0, 0, shift));
        const QList<QRect> unfolded = below();
        for (qsizetype i = 0; i < folded.size(); ++i)
            EXPECT_EQ(unfolded[i], folded[i].translated(0, shift)) << "control " << i;
        EXPECT_GT(unfolded[0].top(), placeOf(form, form.rdt_desc).bottom());
        EXPECT_FALSE(placeOf(form, form.pnl_html).intersects(unfolded[0]));
        if (batch) {
            // In batch mode the merge switch shares the CD switch's row.
            EXPECT_EQ(placeOf(form, form.rcb_merge).top(), placeOf(form, form.rcb_cd).top());
        }

        // Folded again by its button and by a change of type, it closes up as before.
        QTest::mouseClick(form.rbt_more, Qt::LeftButton);
        EXPECT_EQ(below(), folded);
        EXPECT_EQ(form.height(), foldedHeight);
        // Unfolds again, and then the change of type to exe folds it.
        QTest::mouseClick(form.rbt_more, Qt::LeftButton);
        QTest::mouseClick(form.rrb_exe, Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
        EXPECT_FALSE(form.pnl_html->isVisible());
        EXPECT_EQ(below(), folded);
        EXPECT_EQ(placeOf(form, form.rgp_options), foldedGroup);
        EXPECT_EQ(form.height(), foldedHeight);
        // Nothing of the group is cut off: its last row lies inside it, the buttons below it.
        EXPECT_LE(folded[2].bottom(), foldedGroup.bottom());
        EXPECT_GT(folded[3].top(), foldedGroup.bottom());
        EXPECT_LE(folded[3].bottom(), form.height());
    }
}

TEST_F(PublishFormTest, ShowFunctionsOpenTheDialogModallyInItsMode)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        bool seen = false;
        // Runs once the modal dialog's event loop is turning; it checks the dialog and cancels it
        // so that the show function returns.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TPublishForm *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            seen = true;
            EXPECT_EQ(form->pnl_files->isVisible(), batch);
            EXPECT_EQ(form->rcb_merge->isVisible(), batch);
            EXPECT_EQ(form->height(), (batch ? 591 : 391) - 50) << "the keyword panel folded";
            QTest::mouseClick(form->rbt_cancel, Qt::LeftButton);
        });
        const int result = batch ? ShowBatchPublishDialog(nullptr, TPublishSettings())
                                 : ShowPublishDialog(nullptr, nullptr, nullptr, false, {});
        EXPECT_TRUE(seen);
        EXPECT_EQ(result, mrCancel);
    }
}

TEST_F(PublishFormTest, BatchListAddsDeletesAndEditsRanges)
{
    TPublishForm form(true);
    form.show();
    // In batch mode the merge switch starts on.
    EXPECT_EQ(form.size(), QSize(594, 591 - 50)) << "the keyword panel folded";
    EXPECT_TRUE(form.rcb_merge->isChecked());

    // An empty list is refused.
    publish(form);
    EXPECT_TRUE(form.lb_view->isVisible());
    EXPECT_EQ(m_dialogs.messages,
              QStringList{QStringLiteral("Can not perform publishing,please check the value you input.")});

    // The first add brings two files and the second brings a.pdf again; duplicates are kept, so
    // three rows, the last with ID 3 and range "all".
    m_dialogs.fileLists.enqueue({QStringLiteral("/data/a.pdf"), QStringLiteral("/data/b.png")});
    QTest::mouseClick(form.rbt_add, Qt::LeftButton);
    m_dialogs.fileLists.enqueue({QStringLiteral("/data/a.pdf")});
    QTest::mouseClick(form.rbt_add, Qt::LeftButton);
    ASSERT_EQ(form.rlv_display->topLevelItemCount(), 3);
    EXPECT_FALSE(form.lb_view->isVisible());
    EXPECT_EQ(form.rlv_display->topLevelItem(2)->text(0), QStringLiteral("3"));
    EXPECT_EQ(form.rlv_display->topLevelItem(2)->text(2), QStringLiteral("all"));

    form.rlv_display->topLevelItem(1)->setSelected(true);
    QTest::mouseClick(form.rbt_del, Qt::LeftButton);
    ASSERT_EQ(form.rlv_display->topLevelItemCount(), 2);
    // IDs are not renumbered; a new row takes the row count.
    EXPECT_EQ(form.rlv_display->topLevelItem(1)->text(0), QStringLiteral("3"));
    m_dialogs.fileLists.enqueue({QStringLiteral("/data/c.mp4")});
    QTest::mouseClick(form.rbt_add, Qt::LeftButton);
    // Two rows remain, so the added row is the third and gets ID 3, the same ID as the kept row.
    EXPECT_EQ(form.rlv_display->topLevelItem(2)->text(0), QStringLiteral("3"));

    // Double-click on the range cell of the selected row opens the editor over it.
    QTreeWidgetItem *row = form.rlv_display->topLevelItem(0);
    form.rlv_display->setCurrentItem(row);
    const QRect cell = form.rlv_display->visualItemRect(row);
    // 20 pixels into the range column, at the row's vertical centre.
    const int rangeX = form.rlv_display->header()->sectionViewportPosition(2) + 20;
    QTest::mouseDClick(form.rlv_display->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rangeX, cell.center().y()));
    ASSERT_TRUE(form.rdt_range->isVisible());
    EXPECT_EQ(form.rdt_range->text(), QStringLiteral("all"));
    form.rdt_range->setText(QStringLiteral("1-2"));
    // Return commits the text to the row and hides the editor.
    QTest::keyClick(form.rdt_range, Qt::Key_Return);
    EXPECT_FALSE(form.rdt_range->isVisible());
    EXPECT_EQ(row->text(2), QStringLiteral("1-2"));
    // Other boxes leave the list alone.
    form.rdt_key->setFocus();
    form.rdt_caption->setFocus();
    EXPECT_EQ(row->text(2), QStringLiteral("1-2"));

    // The file-name column opens nothing.
    QTest::mouseDClick(form.rlv_display->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, cell.center().y()));
    EXPECT_FALSE(form.rdt_range->isVisible());

    // Separate books take their names from the files.
    QTest::mouseClick(form.rcb_merge, Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
    EXPECT_FALSE(form.rdt_name->isVisible());
    EXPECT_TRUE(form.rcbb_name->isVisible());
    EXPECT_TRUE(form.rcbb_caption->isVisible());
}

// Three sources: a three-page PDF document, a picture and a picture file that is damaged.
class BatchPublishTest : public PublishFormTest
{
protected:
    // Sources in the order guide, broken, poster, so the batch must carry on past the damaged file
    // in the middle.
    void SetUp() override
    {
        PublishFormTest::SetUp();
        QDir().mkpath(m_tmp.filePath(QStringLiteral("src")));
        makePdf(sourceFile(QStringLiteral("guide.pdf")), 3);
        makePicture(sourceFile(QStringLiteral("poster.png")), 420, 595, QColor(120, 170, 220), 4);
        // A file with a .jpg name whose content is no readable picture.
        writeFileBytes(sourceFile(QStringLiteral("broken.jpg")), "\xff\xd8 this is no picture at all");
        m_sources = {sourceFile(QStringLiteral("guide.pdf")), sourceFile(QStringLiteral("broken.jpg")),
                     sourceFile(QStringLiteral("poster.png"))};
        // The open project's table of contents, which a batch must not take over.
        m_projectToc = m_tmp.filePath(QStringLiteral("project-toc.xml"));
        // A table of contents outside the work folder, with one entry; every batch must leave it
        // unchanged.
        AddTocItem(m_projectToc, QStringLiteral("Open project"), 1);
    }

    std::unique_ptr<TPublishForm> batchForm(bool merge)
    {
        auto form = std::make_unique<TPublishForm>(true);
        // Keeps the output folder from being opened after publishing.
        form->OpenOutput = false;
        TPublishSettings settings;
        // The settings point at m_settings, so a test sets options such as genmobile on it before
        // building the form.
        settings.project = &m_settings;
        form->SetBatchSettings(settings);
        form->show();
        form->AddFiles(m_sources);
        // Clicks the switch only when its state differs from the one asked for.
        if (form->rcb_merge->isChecked() != merge)
            QTest::mouseClick(form->rcb_merge, Qt::LeftButton, Qt::NoModifier, QPoint(6, 10));
        return form;
    }

    void expectBatchFolderGone()
    {
        // After a batch, neither the work root nor the batch's temporary folder exists, and the
        // project's table still reads as its single entry.
        EXPECT_FALSE(QFileInfo::exists(GetWorkRoot(true))) << "the batch works in its own folder";
        EXPECT_FALSE(QFileInfo::exists(GetTempDir() + QStringLiteral("TovexBatchTemp")));
        EXPECT_EQ(TocOutline(m_projectToc), "1:Open project");
    }

    QStringList m_sources;
    QString m_projectToc;
    TFBProject m_settings;
};

TEST_F(BatchPublishTest, SeparateBooksLeaveOutTheBrokenSourceAndGoOn)
{
    m_settings.settings.genmobile = false;
    auto form = batchForm(false);
    publish(*form);

    EXPECT_EQ(form->ModalResult(), mrOk);
    // Only guide and poster have folders; the damaged source gets none.
    EXPECT_EQ(entriesOf(m_output), (QStringList{QStringLiteral("guide"), QStringLiteral("poster")}));
    EXPECT_EQ(pagesIn(outputFile(QStringLiteral("guide/files/res/pages"))), 3);
    EXPECT_EQ(pagesIn(outputFile(QStringLiteral("poster/files/res/pages"))), 1);
    // The accepted settings: no mobile version.
    EXPECT_FALSE(QFileInfo::exists(outputFile(QStringLiteral("guide/files/res/mobile/properties.json"))));
    // Each page title is the book's name.
    EXPECT_TRUE(readFileBytes(outputFile(QStringLiteral("poster/index.html"))).contains("poster"));
    ASSERT_FALSE(m_dialogs.messages.isEmpty());
    const QString report = m_dialogs.messages.last();
    // The final report names only the source that was left out.
    EXPECT_TRUE(report.contains(QStringLiteral("left out"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("broken.jpg"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("guide.pdf")));
    expectBatchFolderGone();
}

TEST_F(BatchPublishTest, MergedBookHoldsThePagesOfEveryReadableSource)
{
    auto form = batchForm(true);
    form->rdt_name->setText(QStringLiteral("Merged"));
    form->rdt_caption->setText(QStringLiteral("All in one"));
    publish(*form);

    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(entriesOf(m_output), QStringList{QStringLiteral("Merged")});
    // Three document pages plus one picture make four.
    EXPECT_EQ(pagesIn(outputFile(QStringLiteral("Merged/files/res/pages"))), 4);
    EXPECT_TRUE(readFileBytes(outputFile(QStringLiteral("Merged/index.html"))).contains("All in one"));
    ASSERT_FALSE(m_dialogs.messages.isEmpty());
    EXPECT_TRUE(m_dialogs.messages.last().contains(QStringLiteral("broken.jpg")));
    expectBatchFolderGone();
}

// A merged book whose first source fills its table of contents: the next source's page comes in
// without its entry, the user is told so, and the published table holds no more than a project may.
TEST_F(BatchPublishTest, AMergedBookKeepsItsTableOfContentsWithinTheMostEntries)
{
    PdfMaker pdf;
    pdf.pages << PdfPage{420, 595, {"Contents"}, {}};
    // MaxTocEntries outline entries, all on the single page, fill the table before the poster
    // comes in.
    for (qsizetype t = 0; t < MaxTocEntries; ++t)
        pdf.outline << PdfOutlineEntry{"Entry " + QByteArray::number(t), 1, {}};
    pdf.save(sourceFile(QStringLiteral("contents.pdf")));
    m_sources = {sourceFile(QStringLiteral("contents.pdf")), sourceFile(QStringLiteral("poster.png"))};
    m_settings.settings.genmobile = false;
    auto form = batchForm(true);
    form->rdt_name->setText(QStringLiteral("Merged"));
    publish(*form);

    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(pagesIn(outputFile(QStringLiteral("Merged/files/res/pages"))), 2);
    EXPECT_TRUE(m_dialogs.messages.join('\n').contains(
        QStringLiteral("The page of poster.png has no entry in the table of contents")))
        << m_dialogs.messages.join('\n').toStdString();
    const QByteArray toc = readFileBytes(outputFile(QStringLiteral("Merged/files/") + GetTocFile(false)));
    // Exactly MaxTocEntries entries, none of them for the poster.
    EXPECT_EQ(toc.count("<item "), MaxTocEntries);
    EXPECT_FALSE(toc.contains("poster"));
    expectBatchFolderGone();
}

TEST_F(BatchPublishTest, CancelledJobEndsTheBatchAndKeepsTheDialogOpen)
{
    // The poster comes first, so cancelling during it stops the batch before the guide starts.
    m_sources = {sourceFile(QStringLiteral("poster.png")), sourceFile(QStringLiteral("guide.pdf"))};
    auto form = batchForm(false);
    // Clicks the progress dialog's cancel button once its label reaches the poster.
    ProgressWatcher cancel(QStringLiteral("Publishing file: poster"), [](TProcessForm &progress) {
        QTest::mouseClick(progress.findChild<BitmapButton *>(QStringLiteral("rbt_cancel")), Qt::LeftButton);
    });
    publish(*form);

    EXPECT_TRUE(cancel.done());
    EXPECT_NE(form->ModalResult(), mrOk);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->JobRunning());
    // The second source was never published.
    EXPECT_FALSE(QFileInfo::exists(outputFile(QStringLiteral("guide"))));
    // Not even the first book was completed.
    EXPECT_FALSE(QFileInfo::exists(outputFile(QStringLiteral("poster/index.html"))));
    expectBatchFolderGone();
}

TEST_F(BatchPublishTest, QuickImportedBookIsImportedAgainInFullOrNotPublished)
{
    makeOpenBook(1);
    // The open book's page count, compared after publishing.
    const int openPages = m_book->Chapters[0]->Pages.Count();
    m_project->exetitle = QStringLiteral("from the open project");

    // With the partial-import flag and a source list, publishing imports guide.pdf in full, giving
    // 3 pages instead of the open book's one.
    auto form = singleForm(true, {{sourceFile(QStringLiteral("guide.pdf")), QStringLiteral("all")}});
    form->OpenOutput = false;
    form->rdt_name->setText(QStringLiteral("Full"));
    publish(*form);
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(pagesIn(outputFile(QStringLiteral("Full/files/res/pages"))), 3);
    // The open book stays as it was.
    EXPECT_EQ(m_book->Chapters[0]->Pages.Count(), openPages);

    // A file that begins like a PDF but is cut short: nothing can be imported, so nothing is
    // published and the user is told.
    writeFileBytes(sourceFile(QStringLiteral("gone.pdf")), "%PDF-1.4 cut short");
    form = singleForm(true, {{sourceFile(QStringLiteral("gone.pdf")), QStringLiteral("all")}});
    form->rdt_name->setText(QStringLiteral("Nothing"));
    m_dialogs.messages.clear();
    publish(*form);
    EXPECT_NE(form->ModalResult(), mrOk);
    EXPECT_FALSE(QFileInfo::exists(outputFile(QStringLiteral("Nothing"))));
    ASSERT_FALSE(m_dialogs.messages.isEmpty());
    EXPECT_TRUE(m_dialogs.messages.last().contains(QStringLiteral("nothing was published")))
        << m_dialogs.messages.join(QLatin1Char('|')).toStdString();
}

// The batch books opened in Chromium (tests/browser/book_pages.js), each showing all its pages.
class PublishFormInBrowser : public BatchPublishTest
{
protected:
    void SetUp() override
    {
        // Skips before the base SetUp, so no files are made when the browser tools are missing.
        if (const QString missing = missingBrowserTools(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        BatchPublishTest::SetUp();
        // Pictures go to the folder named by the environment variable, or else inside the
        // temporary folder.
        m_artifacts = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
        if (m_artifacts.isEmpty())
            m_artifacts = m_tmp.filePath(QStringLiteral("artifacts"));
    }

    // Runs the page walk over the book published in folder; empty when it passed.
    void expectPagesInBrowser(const QString &book, int pages, const QString &picture)
    {
        // The script gets the book folder, the expected page count and the path for its picture;
        // it must finish and exit with 0.
        const BrowserScriptRun run =
            runBrowserScript(QStringLiteral("book_pages.js"),
                             {outputFile(book), QString::number(pages), m_artifacts + QLatin1Char('/') + picture});
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 0) << book.toStdString() << ": " << run.output.toStdString();
    }

    QString m_artifacts;
};

TEST_F(PublishFormInBrowser, SeparateAndMergedBooksShowTheirPages)
{
    // Both batches publish into the same output folder; the merged book sits beside guide and
    // poster.
    auto separate = batchForm(false);
    publish(*separate);
    ASSERT_EQ(separate->ModalResult(), mrOk);
    expectPagesInBrowser(QStringLiteral("guide"), 3, QStringLiteral("batch_guide.png"));
    expectPagesInBrowser(QStringLiteral("poster"), 1, QStringLiteral("batch_poster.png"));

    auto merged = batchForm(true);
    merged->rdt_name->setText(QStringLiteral("Merged"));
    publish(*merged);
    ASSERT_EQ(merged->ModalResult(), mrOk);
    expectPagesInBrowser(QStringLiteral("Merged"), 4, QStringLiteral("batch_merged.png"));
}

TEST_F(PublishFormTest, ClosingTheDialogStopsTheRunningJobAndWaitsForIt)
{
    makeOpenBook(3);
    auto form = singleForm();
    form->rdt_name->setText(QStringLiteral("Book"));
    // Closes the dialog while the job's progress dialog is showing.
    ProgressWatcher closer(QStringLiteral("Publishing file:"), [&](TProcessForm &) { form->close(); });
    publish(*form);

    EXPECT_TRUE(closer.done());
    // After the close, no job is running, the dialog is hidden, no modal widget is left, and the
    // result is not mrOk.
    EXPECT_FALSE(form->JobRunning());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_NE(form->ModalResult(), mrOk);
}

TEST(ImportFiles, RefusesSeveralFilesThatAreNotAllMedia)
{
    ScriptedDialogs dialogs;
    TFBProject project;
    TMBook book;
    TImportFilesReport report;
    // A picture with a PDF is refused with one message, and the report counts no page; no progress
    // or window is given.
    EXPECT_EQ(ImportFiles({QStringLiteral("a.jpg"), QStringLiteral("b.pdf")}, project, book, nullptr, nullptr,
                          QString(), &report),
              ImportRefused);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Can only handle one non-image file at a time!")});
    EXPECT_EQ(report.pagesAdded, 0);
}

TEST(ImportFiles, MediaFilesByExtension)
{
    const struct
    {
        const char *name;
        bool media;
    } cases[] = {{"x.JPG", true},  {"x.jpeg", true}, {"x.3g2", true},      {"x.swf", true},   {"x.mp", false},
                 {"x.jp", false},  {"x.m", false},   {"x.", false},        {"x.3g2;", false}, {"x.mpeg", false},
                 {"x.pdf", false}, {"noext", false}, {"dir.jpg/x", false}, {"x.jpg|", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsMediaFile(QString::fromLatin1(c.name)), c.media) << c.name;
}

// Pictures of the dialog in both modes, for judging its look.
TEST(PublishFormLook, SingleAndBatchMode)
{
    // When no folder is named, the pictures go to a temporary folder that is removed at the end of
    // the test.
    QString artifacts = qEnvironmentVariable("TOVEX_ARTIFACT_DIR");
    QTemporaryDir fallback;
    if (artifacts.isEmpty())
        artifacts = fallback.path();
    QDir().mkpath(artifacts);
    ScriptedDialogs dialogs;
    UILanguage = std::make_unique<TUILanguage>();
    UILanguage->LoadLanguage(UILanguageConfigFile());
    {
        TPublishForm form(false);
        form.show();
        // A fixed folder text keeps the test's temporary paths out of the pictures.
        form.rbdt_folder->setText(QStringLiteral("/home/user/Documents/tovex"));
        QTest::mouseClick(form.rbt_more, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.grab().save(artifacts + QStringLiteral("/publish_single.png")));
        // Folded again, the group closes up.
        QTest::mouseClick(form.rbt_more, Qt::LeftButton);
        EXPECT_TRUE(form.grab().save(artifacts + QStringLiteral("/publish_single_folded.png")));
    }
    {
        TPublishForm form(true);
        form.show();
        form.rbdt_folder->setText(QStringLiteral("/home/user/Documents/tovex"));
        form.AddFiles({QStringLiteral("/home/user/Documents/annual report.pdf"),
                       QStringLiteral("/home/user/Pictures/harbour.jpg"),
                       QStringLiteral("/home/user/Videos/tour.mp4")});
        // An edited range, so the picture shows one.
        form.rlv_display->topLevelItem(0)->setText(2, QStringLiteral("1-12"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.grab().save(artifacts + QStringLiteral("/publish_batch.png")));
    }
    // This plain test sets the global language itself, so it resets it too.
    UILanguage.reset();
}

} // namespace
