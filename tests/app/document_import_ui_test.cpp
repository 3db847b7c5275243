/*
 * UI tests that run ImportDocumentWithDialogs end to end against real dialogs and a real worker.
 * Each test writes a generated PDF into a temporary folder and calls the import with ThumbWindow
 * as the caller. DialogScript, an application-wide event filter, answers every window as it is
 * shown and records what appeared. The tests then check the result code, the recorded dialog
 * sequence, the pages added to the book's first chapter and the thumbnails received. They expect 1
 * when pages were imported and 2 after a cancel or failure.
 */
#include "app/document_import_ui.h"

#include "app/bitmap_button.h"
#include "app/generate_form.h"
#include "app/password_form.h"
#include "app/process_form.h"
#include "common/folders.h"
#include "common/paths.h"
#include "encrypted_pdf.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "storage/toc_file.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Passed to the import as its token; it appears literally in generated file names, e.g.
// doc_3_{T}.swf.
const QString Token = QStringLiteral("{T}");

// The caller's window: takes the page thumbnails the worker sends.
class ThumbWindow : public QWidget
{
public:
    QStringList thumbs;
    std::function<void()> onThumb;

protected:
    void customEvent(QEvent *event) override
    {
        // Events that are not window messages give null and are ignored, as are messages with any
        // other code.
        const TWindowMessageEvent *message = TWindowMessageEvent::from(event);
        if (!message || message->message() != CM_ADD_PAGE_THUMB)
            return;
        // Kept in arrival order, so tests can compare it with the import's page order.
        thumbs.append(message->text());
        // Runs inside event delivery, letting a test act while the import is still under way.
        if (onThumb)
            onThumb();
    }
};

// Answers the import's dialogs the moment each one runs, the way a user would, and notes each
// showing: "progress: <label>", "import", "password: <label>" or "message: <text>".
class DialogScript : public QObject
{
public:
    // Installed on the application so Show events of every window, including dialogs the import
    // creates itself, reach eventFilter.
    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    QStringList shown;
    // Done to the import dialog before its OK button is clicked.
    std::function<void(TGenerateForm &)> fillImport = [](TGenerateForm &) {};
    bool acceptImport = true;
    // Typed into the password prompts in turn; the prompt after the last one is cancelled.
    QStringList passwords;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Child widgets' Show events also pass through an application filter; only top-level
        // windows count.
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        QWidget *window = static_cast<QWidget *>(watched);
        if (auto *progress = qobject_cast<TProcessForm *>(window))
            shown.append(QStringLiteral("progress: ") +
                         progress->findChild<QLabel *>(QStringLiteral("lb_display"))->text());
        else if (qobject_cast<TGenerateForm *>(window))
            shown.append(QStringLiteral("import"));
        else if (auto *password = qobject_cast<TPasswordForm *>(window))
            shown.append(QStringLiteral("password: ") + password->lb_name->text());
        else if (auto *box = qobject_cast<QMessageBox *>(window))
            shown.append(QStringLiteral("message: ") + box->text());
        // Answered from the dialog's own modal loop.
        QTimer::singleShot(0, window, [this, window] { answer(window); });
        // Returning false lets the window show normally; because the window is the timer's
        // context, the queued answer is dropped if that window is deleted first.
        return false;
    }

private:
    // Progress dialogs get no answer, so they close only when the import ends or a test clicks
    // their cancel button.
    void answer(QWidget *window)
    {
        if (auto *import = qobject_cast<TGenerateForm *>(window)) {
            fillImport(*import);
            (acceptImport ? import->rbt_ok : import->rbt_cancel)->click();
        } else if (auto *password = qobject_cast<TPasswordForm *>(window)) {
            // With passwords {"wrong"} the first prompt gets "wrong" and the second is cancelled,
            // which is why the prompt is recorded twice.
            if (passwords.isEmpty()) {
                password->rbt_cancel->click();
                return;
            }
            password->rdt_password->setText(passwords.takeFirst());
            password->rbt_OK->click();
        } else if (auto *box = qobject_cast<QMessageBox *>(window)) {
            box->accept();
        }
    }
};

class DocumentImportUiTest : public ::testing::Test
{
protected:
    // Each test starts from an empty work root; the pages folder and the TOC file's folder are
    // made before the TOC object is created on that path.
    void SetUp() override
    {
        DeleteFolder(GetWorkRoot(true));
        QDir().mkpath(GetPagesDir(true));
        QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
        toc = std::make_unique<TTocXml>(GetTocFile(true));
    }
    void TearDown() override
    {
        // The TOC object is released before its folder is deleted.
        toc.reset();
        DeleteFolder(GetWorkRoot(true));
    }

    // Writes a PDF whose page i holds the single line "Page number i", e.g. save(3, "doc.pdf")
    // gives three pages, and returns its path in the temporary folder.
    QString save(int pageCount, const QString &name) const
    {
        PdfMaker pdf;
        for (int i = 1; i <= pageCount; ++i) {
            PdfPage page;
            page.lines = {"Page number " + QByteArray::number(i)};
            pdf.pages.append(page);
        }
        const QString path = folder.filePath(name);
        pdf.save(path);
        return path;
    }

    // With an empty range the import dialog is shown to choose pages; a given range skips it, as
    // GivenRangeSkipsTheImportDialog checks.
    DocumentImportResult run(const QString &source, const QString &range = QString())
    {
        DocumentImportEnvironment environment;
        environment.toc = toc.get();
        return ImportDocumentWithDialogs(project, book, source, Token, &window, range, environment);
    }

    // Counts only the first chapter, and 0 while the book has no chapter.
    int pageCount() const { return book.Chapters.Count() == 0 ? 0 : book.Chapters[0]->Pages.Count(); }

    Watchdog watchdog;
    QTemporaryDir folder;
    TFBProject project;
    TMBook book;
    std::unique_ptr<TTocXml> toc;
    ThumbWindow window;
    DialogScript script;
};

TEST_F(DocumentImportUiTest, ImportsTheRangeChosenInTheDialogUnderTheProgressDialog)
{
    const QString source = save(3, QStringLiteral("doc.pdf"));
    // Range "3,1" imports page 3 before page 1, so pages and thumbnails follow that order.
    script.fillImport = [](TGenerateForm &form) {
        form.rrb_custom->click();
        form.rdt_range->setText(QStringLiteral("3,1"));
    };
    // Non-default values, so the test can see the import reset them to 0 and 85.
    project.SetPageFormat(1);
    project.SetQuality(50);
    const DocumentImportResult result = run(source);

    EXPECT_EQ(result.result, 1);
    // pageCount reports the source document's three pages, while only two reach the book.
    EXPECT_EQ(result.pageCount, 3);
    EXPECT_FALSE(result.quick);
    EXPECT_EQ(script.shown,
              QStringList({"progress: Checking printer", "import", "progress: Processing file: doc.pdf"}));
    ASSERT_EQ(pageCount(), 2);
    const QString pages = GetPagesDir(true);
    EXPECT_EQ(book.Chapters[0]->Pages[0]->print, pages + QStringLiteral("doc_3_{T}.swf"));
    EXPECT_EQ(book.Chapters[0]->Pages[1]->print, pages + QStringLiteral("doc_1_{T}.swf"));
    EXPECT_EQ(window.thumbs,
              QStringList({pages + QStringLiteral("doc_3_{T}.png"), pages + QStringLiteral("doc_1_{T}.png")}));
    // Without a settings dialog the import takes the default options.
    EXPECT_EQ(project.PageFormat(), 0);
    EXPECT_EQ(project.Quality(), 85);
    // Every dialog has closed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DocumentImportUiTest, CancelOfTheProgressDialogStopsTheWorkerBeforeTheImportReturns)
{
    const QString source = save(10, QStringLiteral("long.pdf"));
    bool clicked = false;
    window.onThumb = [&] {
        if (clicked)
            return;
        // Thumbnails arrive while the progress dialog is running, so it is the active modal widget
        // here.
        auto *progress = qobject_cast<TProcessForm *>(QApplication::activeModalWidget());
        ASSERT_NE(progress, nullptr);
        progress->findChild<BitmapButton *>(QStringLiteral("rbt_cancel"))->click();
        clicked = true;
    };
    // Cancel after the first thumbnail stops the import part way: at least one page but fewer than
    // ten.
    EXPECT_EQ(run(source).result, 2);
    EXPECT_TRUE(clicked);
    const int count = pageCount();
    EXPECT_GE(count, 1);
    EXPECT_LT(count, 10);
    // Nothing changes the book after the import has returned, and the strip got every page of it.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(pageCount(), count);
    EXPECT_EQ(window.thumbs.size(), count);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DocumentImportUiTest, PasswordPromptRepeatsUntilTheRightPasswordOrCancel)
{
    const QString plain = save(2, QStringLiteral("plain.pdf"));
    const QString locked = folder.filePath(QStringLiteral("locked.pdf"));
    // EncryptPdf failing skips the test rather than failing it.
    if (!EncryptPdf(plain, locked))
        GTEST_SKIP() << "qpdf is not installed";
    const QString prompt = QStringLiteral("password: Password for locked.pdf :");

    // A wrong password, then Cancel: the import ends without a message.
    script.passwords = {QStringLiteral("wrong")};
    EXPECT_EQ(run(locked).result, 2);
    EXPECT_EQ(script.shown, QStringList({"progress: Checking printer", "import", prompt, prompt}));
    // A cancelled password prompt adds no page and sends no thumbnail.
    EXPECT_EQ(pageCount(), 0);
    EXPECT_TRUE(window.thumbs.isEmpty());

    // A wrong password, then the right one: the document is imported.
    script.shown.clear();
    script.passwords = {QStringLiteral("wrong"), SamplePassword()};
    EXPECT_EQ(run(locked).result, 1);
    EXPECT_EQ(script.shown, QStringList({"progress: Checking printer", "import", prompt, prompt,
                                         "progress: Processing file: locked.pdf"}));
    EXPECT_EQ(pageCount(), 2);
}

TEST_F(DocumentImportUiTest, DamagedDocumentIsReportedInAMessageBox)
{
    const QString source = folder.filePath(QStringLiteral("broken.pdf"));
    // A catalog cut short; the import dialog still shows first, so the damage is found only after
    // pages are chosen.
    writeFileBytes(source, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
    EXPECT_EQ(run(source).result, 2);
    EXPECT_EQ(script.shown,
              QStringList({"progress: Checking printer", "import", "message: The file may not be a right PDF file!"}));
    EXPECT_EQ(pageCount(), 0);
}

TEST_F(DocumentImportUiTest, CancelOfTheImportDialogEndsTheImport)
{
    // The import dialog is cancelled, so no processing progress dialog follows.
    script.acceptImport = false;
    EXPECT_EQ(run(save(1, QStringLiteral("no.pdf"))).result, 2);
    EXPECT_EQ(script.shown, QStringList({"progress: Checking printer", "import"}));
    EXPECT_EQ(pageCount(), 0);
}

TEST_F(DocumentImportUiTest, GivenRangeSkipsTheImportDialog)
{
    // "2-3" selects two of three pages and no import dialog appears.
    EXPECT_EQ(run(save(3, QStringLiteral("rest.pdf")), QStringLiteral("2-3")).result, 1);
    EXPECT_EQ(script.shown, QStringList({"progress: Checking printer", "progress: Processing file: rest.pdf"}));
    EXPECT_EQ(pageCount(), 2);
}

} // namespace
