// The publish dialog: output type, name, folder and page texts, then the publishing job under the
// progress dialog; in batch mode also the list of source files, each imported into a fresh book.
#pragma once

#include "app/base_form.h"
#include "engine/publish/batch_publish.h"
#include "engine/publish/publish_thread.h"

#include <QStringList>

#include <atomic>
#include <memory>

class BitmapButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTreeWidget;
class TProcessForm;

// The name the dialog offers: the first of "Magazine", "Magazine1" .. "Magazine99" that names no
// folder in folder, else "Magazine100".
QString DefaultPublishName(const QString &folder);

// Asks "the output folder is not empty" for a publishing job: the job's thread waits while the
// user-interface thread shows the question over the progress dialog. Once Close() was called,
// every question is answered Cancel without being shown.
class TPublishQuestion : public QObject, public TPublishPrompt
{
    Q_OBJECT
public:
    explicit TPublishQuestion(QWidget *owner = nullptr) : m_owner(owner) {}
    TOutputAnswer AskReplaceOutput(const QString &outputRoot) override;
    void SetOwner(QWidget *owner) { m_owner = owner; }
    void Close() { m_closed = true; }

private:
    TOutputAnswer ask(const QString &outputRoot);

    QWidget *m_owner;
    std::atomic_bool m_closed{false};
};

// Title "Publish". Created for one opening. UI thread only.
class TPublishForm : public TBaseForm
{
    Q_OBJECT
public:
    // batch: the file panel with its list is shown and the merge switch is on; otherwise the
    // panel and the merge switch are hidden and the window is shorter by the panel's height. The
    // window is also shorter by the keyword panel's height while that panel is folded.
    explicit TPublishForm(bool batch, QWidget *owner = nullptr);
    // A job that still runs is stopped and waited for.
    ~TPublishForm() override;

    // Single mode: the open book and its settings (not owned). With partialImport set the book came
    // from a quick import that left pages out: publishing imports importSources again, each file
    // with its range, into one new book with the settings of project and book, and publishes that one.
    void SetSource(TFBProject *project, TMBook *book, bool partialImport, const QList<TBatchSource> &importSources);
    // Batch mode: the settings each new book starts from.
    void SetBatchSettings(const TPublishSettings &settings) { m_batchSettings = settings; }

    // Output name and folder of the last run.
    QString FileName;
    QString OutputDir;
    quint8 PublishType = PublishHtml;
    // The output is shown in the file manager (through Dialogs().openUrl) after publishing.
    bool OpenOutput = true;

    // True when the inputs allow publishing; shows the red labels of what is missing.
    bool Validate();
    // DefaultPublishName of the folder box.
    QString DefaultName() const;
    // One row per file, range "all", ID = the row count after adding it.
    void AddFiles(const QStringList &files);
    void RunSingle();
    void RunBatch();

    // Whether a publishing job is running.
    bool JobRunning() const { return m_job != nullptr; }

    // Controls, by their form names.
    QWidget *pnl_files = nullptr;
    QTreeWidget *rlv_display = nullptr;
    BitmapButton *rbt_add = nullptr;
    BitmapButton *rbt_del = nullptr;
    QLineEdit *rdt_range = nullptr;
    QLabel *lb_view = nullptr;
    QMenu *pm_files = nullptr;
    QGroupBox *rgp_type = nullptr;
    QRadioButton *rrb_html = nullptr;
    QRadioButton *rrb_zip = nullptr;
    QRadioButton *rrb_exe = nullptr;
    QRadioButton *rrb_app = nullptr;
    QRadioButton *rrb_swf = nullptr;
    QRadioButton *rrb_save = nullptr;
    QGroupBox *rgp_output = nullptr;
    QLineEdit *rdt_name = nullptr;
    QComboBox *rcbb_name = nullptr;
    QLabel *lb_type = nullptr;
    QLabel *lb_filename = nullptr;
    QLineEdit *rbdt_folder = nullptr;
    BitmapButton *rbt_folder = nullptr;
    QLabel *lb_filepath = nullptr;
    QGroupBox *rgp_options = nullptr;
    QLabel *lb_caption = nullptr;
    QLineEdit *rdt_caption = nullptr;
    QComboBox *rcbb_caption = nullptr;
    BitmapButton *rbt_more = nullptr;
    QWidget *pnl_html = nullptr;
    QLineEdit *rdt_key = nullptr;
    QLineEdit *rdt_desc = nullptr;
    QCheckBox *rcb_cd = nullptr;
    QCheckBox *rcb_merge = nullptr;
    QCheckBox *rcb_mobile = nullptr;
    QLabel *Label3 = nullptr;
    BitmapButton *rbt_publish = nullptr;
    BitmapButton *rbt_cancel = nullptr;

    // Event handlers.
    void rrb_htmlClick();
    void rbt_moreClick();
    void rbdt_folderButtonClick();
    void rbdt_folderChange();
    void rcb_mergeClick();
    void rbt_addClick();
    void rbt_delClick();
    void rlv_displayDblClick(const QPoint &position);
    void rdt_rangeExit();
    void rbt_publishClick();
    void rbt_cancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The windows of a batch run (RunBatchPublish): preparing notice, import dialogs, publishing.
    class BatchDialogs;
    // Places the Options group, the controls in it below the keyword panel and the buttons under
    // it, and sizes the window: shorter by the panel's height while the panel is folded.
    void layoutOptions();
    // The name the output gets when it is typed into the name box; empty when the names come from
    // the source files.
    bool nameFromBox() const;
    // Runs one job for project and book, whose files are in work, under a progress dialog; true
    // when it ended with OK.
    bool runJob(const TFBProject &project, const TMBook &book, const QString &name,
                const TWorkFolder &work = TWorkFolder());
    // Publishes sources as batch books (RunBatchPublish) and says what failed or was left out.
    // allOrNothing: one source that fails to import publishes nothing. Returns true when at least
    // one book was published.
    bool runSources(const QList<TBatchSource> &sources, bool merge, bool allOrNothing);
    void stopJob();

    TFBProject *m_project = nullptr;
    TMBook *m_book = nullptr;
    bool m_partialImport = false;
    QList<TBatchSource> m_importSources;
    TPublishSettings m_batchSettings;
    std::unique_ptr<TPublishThread> m_job;
    bool m_inJob = false; // runJob waits for m_job in the progress dialog
    TPublishQuestion m_question;
    bool m_batch;
};

// Single mode for the open book, modal over owner. Returns the dialog's modal result (mrOk after
// a publishing that succeeded).
int ShowPublishDialog(QWidget *owner, TFBProject *project, TMBook *book, bool partialImport,
                      const QList<TBatchSource> &importSources);
// Batch mode, modal over owner; every book starts from settings.
int ShowBatchPublishDialog(QWidget *owner, const TPublishSettings &settings);
