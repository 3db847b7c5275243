// The import dialog of the document import: source document, page ranges and quick import.
#pragma once

#include "app/base_form.h"
#include "engine/import/document_import.h"

#include <functional>

class BitmapButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The file filter of the source dialog, in the program's "description|patterns|..." form.
extern const char *const DocumentFileFilter;
// A "description|patterns|..." filter as the name filters of Qt's file dialog.
QStringList FileFilterToNameFilters(const QString &filter);

// Window text "Convert2PDF", title "Import". UI thread only.
class TGenerateForm : public TBaseForm
{
    Q_OBJECT
public:
    // rdt_source shows source. The worker (not owned) is cancelled by the Cancel buttons.
    explicit TGenerateForm(const QString &source, QWidget *owner = nullptr);

    void SetWorker(TImportFileThread *worker) { m_worker = worker; }
    TImportFileThread *Worker() const { return m_worker; }
    // "", "all", "quick", "odd", "even" or the custom range as typed.
    const QString &RangeText() const { return m_rangeText; }

    // Finds the worker's password: the empty one first, then the prompt until a password opens the
    // document or the prompt is cancelled. 1 opened, 0 cancelled, -1 no PDF or damaged.
    int AskPassword();

    // How rbt_open chooses a file and how a message is shown; tests replace them.
    std::function<QString(QWidget *parent, const QStringList &filters)> chooseFile;
    std::function<void(QWidget *parent, const QString &text)> showMessage;
    // How the password prompt is shown (its modal result); tests replace it.
    std::function<int(class TPasswordForm &form)> showPasswordForm;

    QGroupBox *rgp_name = nullptr;
    QLineEdit *rdt_source = nullptr;
    BitmapButton *rbt_open = nullptr;
    QGroupBox *rgp_range = nullptr;
    QWidget *pnl_range = nullptr;
    QRadioButton *rrb_all = nullptr;
    QRadioButton *rrb_odd = nullptr;
    QRadioButton *rrb_even = nullptr;
    QRadioButton *rrb_custom = nullptr;
    QLineEdit *rdt_range = nullptr;
    QLabel *lbExample = nullptr;
    QCheckBox *rcb_quick = nullptr;
    BitmapButton *rbt_ok = nullptr;
    BitmapButton *rbt_cancel = nullptr;

    void rbt_openClick();
    void rbt_okClick();
    void rbt_cancelClick();
    void rcb_quickClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_rangeText;
    TImportFileThread *m_worker = nullptr;
};

// The import dialog for one import: shows it modally over owner and fills choice (the chosen
// document, the range text, the quick box, and the import options the user accepted in the settings
// dialog for the project, the defaults until then); false when it did not
// close with OK.
bool AskDocumentImport(QWidget *owner, const QString &source, bool quickEnabled, TImportFileThread &worker,
                       DocumentImportUi::Choice &choice);
