/*
 * Builds the import dialog in code with fixed geometry, naming each control so that LoadFormSkin
 * can find it. m_rangeText follows the range radio buttons, the range box and the quick box as
 * they change. AskDocumentImport shows the dialog modally with a worker that the Cancel buttons
 * stop, and on OK reads back the source, range and quick choice. File choice, messages and the
 * password prompt go through function members that can be replaced.
 */
#include "app/generate_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "app/password_form.h"
#include "app/settings/setting_values.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

// Pairs of a description and its ';'-separated patterns, each followed by '|'.
const char *const DocumentFileFilter =
    "Support file(*.pdf;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx)|*.pdf;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Portable Document Format(*.pdf)|*.pdf|Office Files|*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx";

// Each description is joined to its patterns, which are separated by spaces: "Office
// Files|*.doc;*.docx" becomes "Office Files (*.doc *.docx)". A trailing description without
// patterns is dropped, because the loop needs i + 1.
QStringList FileFilterToNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts[i] + QStringLiteral(" (") + parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    return filters;
}

TGenerateForm::TGenerateForm(const QString &source, QWidget *owner) : TBaseForm(owner)
{
    setWindowTitle(QStringLiteral("Convert2PDF"));
    resize(420, 300);
    QWidget *body = CreateSkinFrame(QStringLiteral("Import"));

    AddCloseButton();

    rgp_name = new QGroupBox(QStringLiteral("Source File"), body);
    rgp_name->setObjectName(QStringLiteral("rgp_name"));
    rgp_name->setGeometry(12, 6, 392, 52);
    rdt_source = new QLineEdit(source, rgp_name);
    rdt_source->setObjectName(QStringLiteral("rdt_source"));
    rdt_source->setReadOnly(true);
    rdt_source->setGeometry(10, 20, 336, 21);
    rbt_open = new BitmapButton(rgp_name);
    rbt_open->setObjectName(QStringLiteral("rbt_open"));
    rbt_open->setText(QStringLiteral("..."));
    rbt_open->setGeometry(352, 20, 30, 21);

    rgp_range = new QGroupBox(QStringLiteral("Page Ranges"), body);
    rgp_range->setObjectName(QStringLiteral("rgp_range"));
    rgp_range->setGeometry(12, 64, 392, 120);
    pnl_range = new QWidget(rgp_range);
    pnl_range->setObjectName(QStringLiteral("pnl_range"));
    pnl_range->setGeometry(8, 18, 376, 70);
    const auto radio = [this](const QString &name, const QString &text, int x, int y) {
        auto *button = new QRadioButton(text, pnl_range);
        button->setObjectName(name);
        button->setGeometry(x, y, 90, 20);
        return button;
    };
    rrb_all = radio(QStringLiteral("rrb_all"), QStringLiteral("All Pages"), 0, 0);
    rrb_odd = radio(QStringLiteral("rrb_odd"), QStringLiteral("Odd Pages"), 95, 0);
    rrb_even = radio(QStringLiteral("rrb_even"), QStringLiteral("Even Pages"), 190, 0);
    rrb_custom = radio(QStringLiteral("rrb_custom"), QStringLiteral("Custom"), 0, 24);
    rrb_all->setChecked(true);
    rdt_range = new QLineEdit(pnl_range);
    rdt_range->setObjectName(QStringLiteral("rdt_range"));
    rdt_range->setGeometry(95, 24, 180, 21);
    lbExample = new QLabel(QStringLiteral("Example:1,3,6-10"), pnl_range);
    lbExample->setObjectName(QStringLiteral("lbExample"));
    lbExample->setGeometry(95, 48, 180, 16);
    rcb_quick = new QCheckBox(QStringLiteral("Quickly import (only import 10 pages for initial preview)"), rgp_range);
    rcb_quick->setObjectName(QStringLiteral("rcb_quick"));
    rcb_quick->setGeometry(8, 92, 376, 20);

    rbt_ok = new BitmapButton(body);
    rbt_ok->setObjectName(QStringLiteral("rbt_ok"));
    rbt_ok->setGeometry(274, 194, 61, 22);
    rbt_cancel = new BitmapButton(body);
    rbt_cancel->setObjectName(QStringLiteral("rbt_cancel"));
    rbt_cancel->setGeometry(343, 194, 61, 22);

    connect(rbt_open, &QAbstractButton::clicked, this, &TGenerateForm::rbt_openClick);
    connect(rbt_ok, &QAbstractButton::clicked, this, &TGenerateForm::rbt_okClick);
    connect(rbt_cancel, &QAbstractButton::clicked, this, &TGenerateForm::rbt_cancelClick);
    connect(rbt_close, &QAbstractButton::clicked, this, &TGenerateForm::rbt_cancelClick);
    // The range text follows the last change: clicking All Pages clears it, Odd and Even set a
    // keyword, and any edit of the range box replaces it with the box's text.
    connect(rrb_all, &QAbstractButton::clicked, this, [this] { m_rangeText.clear(); });
    connect(rrb_odd, &QAbstractButton::clicked, this, [this] { m_rangeText = QStringLiteral("odd"); });
    connect(rrb_even, &QAbstractButton::clicked, this, [this] { m_rangeText = QStringLiteral("even"); });
    connect(rdt_range, &QLineEdit::textChanged, this, [this](const QString &text) { m_rangeText = text; });
    connect(rcb_quick, &QAbstractButton::clicked, this, &TGenerateForm::rcb_quickClick);
    rdt_range->installEventFilter(this);

    // The default chooser gives an empty string when the dialog is cancelled or nothing is
    // selected.
    chooseFile = [](QWidget *parent, const QStringList &filters) {
        QFileDialog dialog(parent);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst()
                   : QString();
    };
    showMessage = ShowMessageBox;
    showPasswordForm = [](TPasswordForm &form) { return form.ShowModal(); };

    // Skinning comes last because it finds its controls by name, rbt_close included.
    LoadFormSkin(this);
}

void TGenerateForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Every showing starts with the range text of All Pages.
    m_rangeText.clear(); // rrb_allClick
}

bool TGenerateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == rdt_range) {
        // Pressing in the range box checks Custom; false lets the box still get the press.
        if (event->type() == QEvent::MouseButtonPress)
            rrb_custom->setChecked(true); // rdt_rangeClick
        return false;
    }
    return TBaseForm::eventFilter(watched, event);
}

void TGenerateForm::rbt_openClick()
{
    const QString file = chooseFile(this, FileFilterToNameFilters(QString::fromLatin1(DocumentFileFilter)));
    if (!file.isEmpty())
        rdt_source->setText(file);
}

void TGenerateForm::rbt_okClick()
{
    const QString file = rdt_source->text().trimmed();
    // The trimmed path must name an existing file; otherwise a message is shown and the dialog
    // stays open.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        SetModalResult(mrOk);
        return;
    }
    showMessage(this, QFileInfo(file).fileName() + QStringLiteral("File does not exist! Please try again."));
}

void TGenerateForm::rbt_cancelClick()
{
    // The worker is stopped before the dialog closes.
    if (m_worker)
        m_worker->cancel();
    SetModalResult(mrCancel);
}

void TGenerateForm::rcb_quickClick()
{
    // Ticking quick selects All Pages, disables the range choice and sets "quick"; unticking it
    // sets "".
    rrb_all->setChecked(true);
    const bool quick = rcb_quick->isChecked();
    pnl_range->setEnabled(!quick);
    m_rangeText = quick ? QStringLiteral("quick") : QString();
}

int TGenerateForm::AskPassword()
{
    // Without a worker there is no document to open, which is reported as cancelled.
    if (!m_worker)
        return 0;
    const QString file = rdt_source->text().trimmed();
    // The prompt lambda holds file by reference, which is safe only because AskDocumentPassword
    // runs to its end within this call.
    return AskDocumentPassword(
        [this](const QString &password) { return m_worker->TryPassword(password); },
        [&](QString &password) { return AskPasswordFor(this, file, password, showPasswordForm); });
}

bool AskDocumentImport(QWidget *owner, const QString &source, bool quickEnabled, TImportFileThread &worker,
                       DocumentImportUi::Choice &choice)
{
    TGenerateForm form(source, owner);
    form.SetWorker(&worker);
    form.rcb_quick->setEnabled(quickEnabled);
    // Unless the dialog closes with OK, choice is left untouched.
    if (form.ShowModal() != mrOk)
        return false;
    choice.source = form.rdt_source->text().trimmed();
    // The range is trimmed, so " 1,3 " becomes "1,3".
    choice.range = form.RangeText().trimmed();
    choice.quick = form.rcb_quick->isChecked();
    choice.options = AcceptedImportOptions();
    return true;
}
