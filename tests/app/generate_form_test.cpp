/*
 * Tests the document import dialog TGenerateForm and the password prompt TPasswordForm. The forms'
 * hooks showMessage, chooseFile and showPasswordForm are replaced by lambdas, and buttons are
 * clicked from zero-delay timers once ShowModal's loop is running. A fixture builds a one-page PDF
 * with PdfMaker and drives a real TImportFileThread, to check cancelling and the order of password
 * attempts.
 */
#include "app/bitmap_button.h"
#include "app/generate_form.h"
#include "app/password_form.h"

#include "pdf_maker.h"
#include "test_support.h"

#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(GenerateFormTest, HasItsControlsTextsAndDesignState)
{
    TGenerateForm form(QStringLiteral("/docs/a.pdf"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Convert2PDF"));
    // Children are looked up by object name, so renaming them in the form breaks these lookups.
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lb_title"))->text(), QStringLiteral("Import"));
    EXPECT_EQ(form.rdt_source->text(), QStringLiteral("/docs/a.pdf"));
    EXPECT_TRUE(form.rdt_source->isReadOnly());
    EXPECT_TRUE(form.rrb_all->isChecked());
    EXPECT_EQ(form.lbExample->text(), QStringLiteral("Example:1,3,6-10"));
    EXPECT_EQ(form.rcb_quick->text(), QStringLiteral("Quickly import (only import 10 pages for initial preview)"));
    for (const char *name : {"rgp_name", "rbt_open", "rgp_range", "pnl_range", "rrb_odd", "rrb_even", "rrb_custom",
                             "rdt_range", "rbt_ok", "rbt_cancel", "rbt_close"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.rbt_ok->text(), QStringLiteral("OK"));
}

// RangeText follows the range radio buttons: "odd", "even", the custom range text, or an empty
// string for all pages.
TEST(GenerateFormTest, RangeControlsSetTheRangeText)
{
    TGenerateForm form{QString()};
    form.show();
    form.rrb_odd->click();
    EXPECT_EQ(form.RangeText(), QStringLiteral("odd"));
    form.rrb_even->click();
    EXPECT_EQ(form.RangeText(), QStringLiteral("even"));
    // A mouse press on the custom range edit checks the custom radio button by itself.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), form.rdt_range->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.rdt_range, &press);
    EXPECT_TRUE(form.rrb_custom->isChecked());
    form.rdt_range->setText(QStringLiteral("1,3,6-10"));
    EXPECT_EQ(form.RangeText(), QStringLiteral("1,3,6-10"));
    form.rrb_all->click();
    EXPECT_EQ(form.RangeText(), QString());

    // Checking the quick box imports the first pages; unchecking it imports all pages again.
    form.rrb_odd->click();
    // Checking the quick box overrides the odd choice made just before: it forces all pages,
    // disables the range panel and makes RangeText "quick".
    form.rcb_quick->click();
    EXPECT_EQ(form.RangeText(), QStringLiteral("quick"));
    EXPECT_TRUE(form.rrb_all->isChecked());
    EXPECT_FALSE(form.pnl_range->isEnabled());
    form.rcb_quick->click();
    EXPECT_EQ(form.RangeText(), QString());
    EXPECT_TRUE(form.pnl_range->isEnabled());
}

TEST(GenerateFormTest, OkNeedsAnExistingFile)
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("there.pdf"));
    writeFileBytes(existing, "x");
    // The form starts with a source file that does not exist.
    TGenerateForm form(folder.filePath(QStringLiteral("gone.pdf")));
    QStringList shown;
    form.showMessage = [&](QWidget *, const QString &text) { shown.append(text); };
    form.chooseFile = [&](QWidget *, const QStringList &filters) {
        EXPECT_EQ(filters.size(), 3);
        EXPECT_EQ(filters.value(1), QStringLiteral("Portable Document Format(*.pdf) (*.pdf)"));
        return existing;
    };
    // The first OK only shows a message and leaves the dialog open. Open then picks the existing
    // file through chooseFile, after which OK closes the dialog with mrOk.
    QTimer::singleShot(0, &form, [&] {
        form.rbt_ok->click();
        EXPECT_TRUE(form.isVisible());
        form.rbt_open->click();
        form.rbt_ok->click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    // The message joins the file name directly to the text, with no space between them.
    EXPECT_EQ(shown, QStringList{QStringLiteral("gone.pdfFile does not exist! Please try again.")});
    EXPECT_EQ(form.rdt_source->text(), existing);
}

TEST(GenerateFormTest, FilterBecomesNameFilters)
{
    // Each entry is a description followed by space-separated patterns in parentheses, the form
    // QFileDialog name filters take.
    EXPECT_EQ(FileFilterToNameFilters(QString::fromLatin1(DocumentFileFilter)),
              QStringList({"Support file(*.pdf;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx) (*.pdf *.doc *.docx *.ppt "
                           "*.pptx *.xls *.xlsx)",
                           "Portable Document Format(*.pdf) (*.pdf)",
                           "Office Files (*.doc *.docx *.ppt *.pptx *.xls *.xlsx)"}));
}

// The dialog with a real worker on a PDF the test makes.
class GenerateFormWorkerTest : public ::testing::Test
{
protected:
    // Writes a one-page PDF into the temporary folder before each test.
    void SetUp() override
    {
        PdfMaker pdf;
        pdf.pages = {PdfPage{}};
        source = folder.filePath(QStringLiteral("one.pdf"));
        pdf.save(source);
    }

    QTemporaryDir folder;
    QString source;
    TFBProject project;
    TMBook book;
    DocumentImportEnvironment environment;
};

TEST_F(GenerateFormWorkerTest, CancelButtonsCancelTheWorker)
{
    // Both buttons must end ShowModal with mrCancel and mark the worker cancelled; each pass uses
    // a fresh worker and form.
    for (const char *button : {"rbt_cancel", "rbt_close"}) {
        TImportFileThread worker({}, {}, &project, &book, source, QStringLiteral("{T}"), environment);
        TGenerateForm form(source);
        form.SetWorker(&worker);
        QTimer::singleShot(0, &form, [&] { form.findChild<BitmapButton *>(QString::fromLatin1(button))->click(); });
        EXPECT_EQ(form.ShowModal(), mrCancel) << button;
        EXPECT_TRUE(worker.isCancelled()) << button;
    }
}

TEST_F(GenerateFormWorkerTest, AskPasswordTriesTheEmptyPasswordFirst)
{
    // AskPassword retries with the empty password before prompting. On this unencrypted PDF that
    // attempt succeeds, so it returns 1 without a prompt and the page count is read.
    TImportFileThread worker({}, {}, &project, &book, source, QStringLiteral("{T}"), environment);
    TGenerateForm form(source);
    form.SetWorker(&worker);
    int prompts = 0;
    // Counts prompts; the comma expression still returns mrCancel.
    form.showPasswordForm = [&](TPasswordForm &) { return ++prompts, int(mrCancel); };
    // The driver asks for a password after opening the source failed.
    worker.OpenSource();
    EXPECT_EQ(form.AskPassword(), 1);
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(worker.PageCount(), 1);

    // A damaged file ends at once with -1, without a prompt.
    writeFileBytes(source, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog");
    // Overwriting the source with a truncated PDF makes the reopen fail.
    EXPECT_FALSE(worker.OpenSource());
    EXPECT_EQ(form.AskPassword(), -1);
    EXPECT_EQ(prompts, 0);
}

TEST(PasswordFormTest, PromptNamesTheDocumentAndReturnsThePassword)
{
    // The fixed texts are checked before the form is used for a prompt.
    TPasswordForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("PasswordForm"));
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("lb_title"))->text(), QStringLiteral("Password"));
    EXPECT_EQ(form.lb_name->text(), QStringLiteral("Password:"));
    EXPECT_EQ(form.rbt_OK->text(), QStringLiteral("OK"));

    QString label;
    QString password;
    // The label uses the file name alone, without its folder. OK returns true with the typed text,
    // spaces included.
    EXPECT_TRUE(AskPasswordFor(nullptr, QStringLiteral("/docs/locked.pdf"), password, [&](TPasswordForm &f) {
        label = f.lb_name->text();
        QTimer::singleShot(0, &f, [&f] {
            f.rdt_password->setText(QStringLiteral("se cret"));
            f.rbt_OK->click();
        });
        return f.ShowModal();
    }));
    EXPECT_EQ(label, QStringLiteral("Password for locked.pdf :"));
    EXPECT_EQ(password, QStringLiteral("se cret"));

    password.clear();
    // On cancel, AskPasswordFor returns false and leaves the password empty even though text was
    // typed.
    EXPECT_FALSE(AskPasswordFor(nullptr, QStringLiteral("x.pdf"), password, [](TPasswordForm &f) {
        QTimer::singleShot(0, &f, [&f] {
            f.rdt_password->setText(QStringLiteral("typed"));
            f.rbt_cancel->click();
        });
        return f.ShowModal();
    }));
    EXPECT_TRUE(password.isEmpty());
}

} // namespace
