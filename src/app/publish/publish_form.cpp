/*
 * Runs the publish dialog in one of two modes. Single mode publishes the project and book passed
 * to SetSource; batch mode adds a file list whose rows are imported and published one by one, or
 * merged into one book. Publish checks the name and folder, makes the output folder, then either
 * runs one TPublishThread under a TProcessForm (runJob) or hands the sources to RunBatchPublish
 * with BatchDialogs as its host, which imports each source and publishes through runJob again.
 * TPublishQuestion asks whether to replace an existing output, from the job's thread or the
 * form's, and stopJob closes it before stopping the job.
 */
#include "app/publish/publish_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "app/generate_form.h"
#include "app/import_files.h"
#include "app/process_form.h"
#include "app/ui_language.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/folders.h"
#include "model/project_settings.h"
#include "model/text_limits.h"
#include "storage/config.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

namespace {

// In the program's "description|patterns" form; the first pair lists every type the publisher
// takes, and rbt_addClick turns the pairs into Qt name filters joined with ";;".
const char *const PublishFileFilter =
    "Support file(*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx)|"
    "*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Portable Document Format(*.pdf)|*.pdf|Office Files|*.doc;*.docx;*.ppt;*.pptx;*.xls;*.xlsx|"
    "Video file(*.flv;*.f4v;*.mp4)|*.flv;*.f4v;*.mp4|SWF file(*.swf)|*.swf|"
    "Image file(*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.gif;*.bmp";

// Height of the file panel, by which single mode is shorter.
constexpr int FilePanelHeight = 200;
// Height of the keyword panel, by which the Options group and the window are shorter while the
// panel is folded.
constexpr int KeywordPanelHeight = 50;
// The window's full size, in batch mode with the keyword panel open; layoutOptions takes
// FilePanelHeight off in single mode and KeywordPanelHeight while folded, so single and folded
// gives 594 x 341.
constexpr int ClientWidth = 594;
constexpr int ClientHeight = 591;

// Columns of rlv_display; only ColumnRange can be edited, by a double-click.
constexpr int ColumnId = 0;
constexpr int ColumnFile = 1;
constexpr int ColumnRange = 2;

// A warning label with red text, a paler red while disabled, as Label3 is for every type but HTML
// and ZIP.
QLabel *redLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("QLabel { color: #d00000; } QLabel:disabled { color: #d89090; }"));
    return label;
}

// An unnamed label at a fixed place; nothing looks it up again.
QLabel *plainLabel(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

} // namespace

// Returns the first of "Magazine", "Magazine1", "Magazine2" and so on that is not a folder under
// folder: with Magazine and Magazine1 present the name is Magazine2. After 100 tries the loop
// stops and returns "Magazine100" whether or not that folder exists.
QString DefaultPublishName(const QString &folder)
{
    const QString base = WithTrailingSlash(folder);
    QString name = QStringLiteral("Magazine");
    for (int n = 0; QFileInfo(base + name).isDir() && n < 100;) {
        ++n;
        name = QStringLiteral("Magazine") + QString::number(n);
    }
    return name;
}

// The host through which RunBatchPublish reaches the dialog: a notice while it prepares, the
// import of each source, and the publishing of each book.
class TPublishForm::BatchDialogs : public TBatchPublishHost
{
public:
    explicit BatchDialogs(TPublishForm &form) : m_form(form) {}

    // true shows a non-modal progress dialog and lets pending non-input events run so that it
    // paints before the work begins; false frees it. A second true replaces the first notice,
    // freeing it.
    void Preparing(bool preparing) override
    {
        if (!preparing) {
            m_notice.reset();
            return;
        }
        m_notice = std::make_unique<TProcessForm>(&m_form);
        m_notice->SetDisplayText(QStringLiteral("Prepare to publish..."));
        m_notice->show();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // A source counts as imported only when ImportFiles finished and added at least one page; a
    // finished import of zero pages is Failed unless the user cancelled.
    TBatchImport ImportSource(const TBatchSource &source, TFBProject &project, TMBook &book, TTocXml &toc,
                              const TWorkFolder &work) override
    {
        TImportFilesReport report;
        const int result = ImportFiles({source.file}, project, book, &toc, &m_form, source.range, &report, work);
        if (result == ImportDone && report.pagesAdded > 0)
            return TBatchImport::Imported;
        return report.userCancelled ? TBatchImport::Cancelled : TBatchImport::Failed;
    }

    // FileName is set before the job so the form reflects the book being published; the job itself
    // takes name and work as given.
    bool PublishBook(const TFBProject &project, const TMBook &book, const QString &name,
                     const TWorkFolder &work) override
    {
        m_form.FileName = name;
        return m_form.runJob(project, book, name, work);
    }

private:
    // The host lives only inside runSources, so the form always outlives it.
    TPublishForm &m_form;
    std::unique_ptr<TProcessForm> m_notice;
};

// The job calls this from its own thread; there the call blocks it until the form's thread has
// shown the question, which needs that thread's events to keep running, as ShowModalForWorker lets
// them.
TOutputAnswer TPublishQuestion::AskReplaceOutput(const QString &outputRoot)
{
    if (m_closed)
        return TOutputAnswer::Cancel;
    if (QThread::currentThread() == thread())
        return ask(outputRoot);
    TOutputAnswer answer = TOutputAnswer::Cancel;
    QMetaObject::invokeMethod(
        this, [&] { answer = ask(outputRoot); }, Qt::BlockingQueuedConnection);
    return answer;
}

// m_closed is checked again because stopJob may close the question between the queued call and its
// running. Yes gives Replace, No gives Keep, and Cancel or closing the box gives Cancel; Yes is
// the default.
TOutputAnswer TPublishQuestion::ask(const QString &outputRoot)
{
    if (m_closed)
        return TOutputAnswer::Cancel;
    const int button = Dialogs().messageBox(m_owner, QMessageBox::Question, GetLangText(QStringLiteral("LANG_INFO")),
                                            FormatLangText(QStringLiteral("LANG_PUBLISH_EXIST"), outputRoot),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (button == QMessageBox::Yes)
        return TOutputAnswer::Replace;
    if (button == QMessageBox::No)
        return TOutputAnswer::Keep;
    return TOutputAnswer::Cancel;
}

// The question's owner starts as the form; runJob lends it to the progress dialog for the length
// of each job.
TPublishForm::TPublishForm(bool batch, QWidget *owner) : TBaseForm(owner), m_question(this), m_batch(batch)
{
    setWindowTitle(QStringLiteral("Publish"));
    resize(ClientWidth, ClientHeight);
    QWidget *body = CreateSkinFrame(QStringLiteral("Publish"));

    AddCloseButton();

    // The file panel (batch mode).
    pnl_files = new QWidget(body);
    pnl_files->setObjectName(QStringLiteral("pnl_files"));
    pnl_files->setGeometry(10, 4, 574, FilePanelHeight);
    rlv_display = new QTreeWidget(pnl_files);
    rlv_display->setObjectName(QStringLiteral("rlv_display"));
    rlv_display->setGeometry(0, 0, 574, 166);
    rlv_display->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("File Name"), QStringLiteral("Page Range")});
    rlv_display->setRootIsDecorated(false);
    rlv_display->setUniformRowHeights(true);
    rlv_display->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rlv_display->setSelectionBehavior(QAbstractItemView::SelectRows);
    rlv_display->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rlv_display->setContextMenuPolicy(Qt::CustomContextMenu);
    rlv_display->header()->setStretchLastSection(false);
    rlv_display->setColumnWidth(ColumnId, 40);
    rlv_display->setColumnWidth(ColumnFile, 300);
    rlv_display->setColumnWidth(ColumnRange, 187);
    rlv_display->viewport()->installEventFilter(this);
    rdt_range = new QLineEdit(rlv_display->viewport());
    rdt_range->setObjectName(QStringLiteral("rdt_range"));
    rdt_range->hide();
    rdt_range->installEventFilter(this);
    lb_view = redLabel(QStringLiteral("Please add one file at least"), pnl_files, "lb_view");
    lb_view->setGeometry(0, 174, 300, 18);
    lb_view->hide();
    rbt_add = new BitmapButton(pnl_files);
    rbt_add->setObjectName(QStringLiteral("rbt_add"));
    rbt_add->setText(QStringLiteral("Add"));
    rbt_add->setGeometry(444, 172, 61, 22);
    rbt_del = new BitmapButton(pnl_files);
    rbt_del->setObjectName(QStringLiteral("rbt_del"));
    rbt_del->setText(QStringLiteral("Delete"));
    rbt_del->setGeometry(513, 172, 61, 22);
    pm_files = new QMenu(this);
    pm_files->setObjectName(QStringLiteral("pm_files"));
    pm_files->addAction(QStringLiteral("Add"), this, &TPublishForm::rbt_addClick);
    pm_files->addAction(QStringLiteral("Delete"), this, &TPublishForm::rbt_delClick);

    // In batch mode every group below the file panel moves down by the panel's height plus 2;
    // single mode hides the panel and starts at 0.
    const int top = batch ? FilePanelHeight + 2 : 0;

    // Publish as.
    rgp_type = new QGroupBox(QStringLiteral("Publish as"), body);
    rgp_type->setObjectName(QStringLiteral("rgp_type"));
    rgp_type->setGeometry(10, top + 6, 574, 50);
    // All six buttons call rrb_htmlClick, which reads which one is checked.
    const auto radio = [this](const char *name, const QString &text, int x, int width) {
        auto *button = new QRadioButton(text, rgp_type);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, 20, width, 20);
        connect(button, &QAbstractButton::clicked, this, &TPublishForm::rrb_htmlClick);
        return button;
    };
    rrb_html = radio("rrb_html", QStringLiteral("HTML"), 14, 80);
    rrb_zip = radio("rrb_zip", QStringLiteral("ZIP"), 100, 80);
    rrb_exe = radio("rrb_exe", QStringLiteral("EXE"), 186, 80);
    rrb_app = radio("rrb_app", QStringLiteral("APP"), 272, 80);
    rrb_swf = radio("rrb_swf", QStringLiteral("Standalone SWF"), 358, 116);
    rrb_save = radio("rrb_save", QStringLiteral("Screen Saver"), 478, 92);
    rrb_html->setChecked(true);

    // Output.
    rgp_output = new QGroupBox(QStringLiteral("Output"), body);
    rgp_output->setObjectName(QStringLiteral("rgp_output"));
    rgp_output->setGeometry(10, top + 62, 574, 98);
    plainLabel(QStringLiteral("Output File"), rgp_output, QRect(14, 20, 84, 21));
    rdt_name = new QLineEdit(rgp_output);
    rdt_name->setObjectName(QStringLiteral("rdt_name"));
    rdt_name->setGeometry(100, 20, 380, 21);
    // The combo box sits exactly over rdt_name; rcb_mergeClick shows one of the two, the edit box
    // for one merged book and the "{Filename}" box when each source keeps its own name.
    rcbb_name = new QComboBox(rgp_output);
    rcbb_name->setObjectName(QStringLiteral("rcbb_name"));
    rcbb_name->addItem(QStringLiteral("{Filename}"));
    rcbb_name->setGeometry(100, 20, 380, 21);
    rcbb_name->hide();
    lb_type = new QLabel(QStringLiteral(".html"), rgp_output);
    lb_type->setObjectName(QStringLiteral("lb_type"));
    lb_type->setGeometry(486, 20, 70, 21);
    lb_filename = redLabel(QStringLiteral("Please input a correct file name"), rgp_output, "lb_filename");
    lb_filename->setGeometry(100, 42, 380, 15);
    lb_filename->hide();
    plainLabel(QStringLiteral("Output Folder"), rgp_output, QRect(14, 58, 84, 21));
    // Read-only: only the folder dialog and showEvent change the folder.
    rbdt_folder = new QLineEdit(rgp_output);
    rbdt_folder->setObjectName(QStringLiteral("rbdt_folder"));
    rbdt_folder->setReadOnly(true);
    rbdt_folder->setGeometry(100, 58, 380, 21);
    rbt_folder = new BitmapButton(rgp_output);
    rbt_folder->setObjectName(QStringLiteral("rbt_folder"));
    rbt_folder->setText(QStringLiteral("..."));
    rbt_folder->setGeometry(486, 58, 30, 21);
    lb_filepath = redLabel(QStringLiteral("Path is illegal"), rgp_output, "lb_filepath");
    lb_filepath->setGeometry(100, 80, 380, 15);
    lb_filepath->hide();

    // Options.
    rgp_options = new QGroupBox(QStringLiteral("Options"), body);
    rgp_options->setObjectName(QStringLiteral("rgp_options"));
    lb_caption = new QLabel(QStringLiteral("Html Title"), rgp_options);
    lb_caption->setObjectName(QStringLiteral("lb_caption"));
    lb_caption->setGeometry(14, 20, 84, 21);
    rdt_caption = new QLineEdit(QStringLiteral("Tovex"), rgp_options);
    rdt_caption->setObjectName(QStringLiteral("rdt_caption"));
    rdt_caption->setGeometry(100, 20, 380, 21);
    rdt_caption->setMaxLength(MaxCaptionLength);
    rcbb_caption = new QComboBox(rgp_options);
    rcbb_caption->setObjectName(QStringLiteral("rcbb_caption"));
    rcbb_caption->addItem(QStringLiteral("{Filename}"));
    rcbb_caption->setGeometry(100, 20, 380, 21);
    rcbb_caption->hide();
    rbt_more = new BitmapButton(rgp_options);
    rbt_more->setObjectName(QStringLiteral("rbt_more"));
    rbt_more->setCheckable(true);
    rbt_more->setText(QStringLiteral("More <<"));
    rbt_more->setGeometry(486, 20, 70, 22);
    pnl_html = new QWidget(rgp_options);
    pnl_html->setObjectName(QStringLiteral("pnl_html"));
    pnl_html->setGeometry(0, 46, 574, KeywordPanelHeight);
    plainLabel(QStringLiteral("Keywords"), pnl_html, QRect(14, 0, 84, 21));
    rdt_key = new QLineEdit(pnl_html);
    rdt_key->setObjectName(QStringLiteral("rdt_key"));
    rdt_key->setGeometry(100, 0, 456, 21);
    rdt_key->setMaxLength(MaxOtherTextLength);
    plainLabel(QStringLiteral("Description"), pnl_html, QRect(14, 26, 84, 21));
    rdt_desc = new QLineEdit(pnl_html);
    rdt_desc->setObjectName(QStringLiteral("rdt_desc"));
    rdt_desc->setGeometry(100, 26, 456, 21);
    rdt_desc->setMaxLength(MaxOtherTextLength);
    // Starts folded; layoutOptions reads this hidden state to place everything below.
    pnl_html->hide();
    rcb_mobile = new QCheckBox(QStringLiteral("Also create mobile version."), rgp_options);
    rcb_mobile->setObjectName(QStringLiteral("rcb_mobile"));
    rcb_mobile->resize(270, 20);
    rcb_mobile->setChecked(true);
    Label3 = redLabel(QStringLiteral("Make output flipbook work on IPad, Iphone and android mobile devices."),
                      rgp_options, "Label3");
    Label3->resize(530, 15);
    rcb_cd = new QCheckBox(QStringLiteral("Generate auto-run file for CD"), rgp_options);
    rcb_cd->setObjectName(QStringLiteral("rcb_cd"));
    rcb_cd->resize(270, 20);
    rcb_cd->setChecked(true);
    // Checked but disabled; only the EXE type enables it.
    rcb_cd->setEnabled(false);
    rcb_merge = new QCheckBox(QStringLiteral("Merger all file to one"), rgp_options);
    rcb_merge->setObjectName(QStringLiteral("rcb_merge"));
    rcb_merge->resize(270, 20);
    rcb_merge->setChecked(true);

    rbt_publish = new BitmapButton(body);
    rbt_publish->setObjectName(QStringLiteral("rbt_publish"));
    rbt_publish->setText(QStringLiteral("Publish"));
    rbt_publish->resize(61, 22);
    rbt_cancel = new BitmapButton(body);
    rbt_cancel->setObjectName(QStringLiteral("rbt_cancel"));
    rbt_cancel->resize(61, 22);

    connect(rbt_more, &QAbstractButton::clicked, this, &TPublishForm::rbt_moreClick);
    connect(rbt_folder, &QAbstractButton::clicked, this, &TPublishForm::rbdt_folderButtonClick);
    connect(rbdt_folder, &QLineEdit::textChanged, this, &TPublishForm::rbdt_folderChange);
    connect(rcb_merge, &QAbstractButton::clicked, this, &TPublishForm::rcb_mergeClick);
    connect(rbt_add, &QAbstractButton::clicked, this, &TPublishForm::rbt_addClick);
    connect(rbt_del, &QAbstractButton::clicked, this, &TPublishForm::rbt_delClick);
    // The menu opens at the click with Add and Delete, the same handlers as the buttons.
    connect(rlv_display, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { pm_files->popup(rlv_display->viewport()->mapToGlobal(position)); });
    connect(rbt_publish, &QAbstractButton::clicked, this, &TPublishForm::rbt_publishClick);
    connect(rbt_cancel, &QAbstractButton::clicked, this, &TPublishForm::rbt_cancelClick);
    // The window's close button cancels like the Cancel button.
    connect(rbt_close, &QAbstractButton::clicked, this, &TPublishForm::rbt_cancelClick);
    // Return commits the range; losing focus commits it too, through eventFilter.
    connect(rdt_range, &QLineEdit::returnPressed, this, &TPublishForm::rdt_rangeExit);

    LoadFormSkin(this);
    // The dialog's own buttons look like its Cancel button.
    for (BitmapButton *button : {rbt_publish, rbt_add, rbt_del, rbt_more})
        button->setBitmaps(rbt_cancel->upBitmap(), rbt_cancel->downBitmap(), rbt_cancel->hotBitmap());

    // Single mode hides the merge box and file panel; layoutOptions then takes FilePanelHeight off
    // the window.
    if (!batch) {
        rcb_merge->hide();
        pnl_files->hide();
    }
    layoutOptions();
}

// stopJob closes the question and stops a job that still runs before the form goes.
TPublishForm::~TPublishForm()
{
    stopJob();
}

void TPublishForm::SetSource(TFBProject *project, TMBook *book, bool partialImport,
                             const QList<TBatchSource> &importSources)
{
    m_project = project;
    m_book = book;
    m_partialImport = partialImport;
    m_importSources = importSources;
}

QString TPublishForm::DefaultName() const
{
    return DefaultPublishName(rbdt_folder->text());
}

// Batch and folded: top 202, the Options group at y 368 with height 112, Publish at y 484 and a
// window of 594 x 541. Single and unfolded: top 0, height 162, Publish at y 332 and a window of
// 594 x 391.
void TPublishForm::layoutOptions()
{
    const int top = m_batch ? FilePanelHeight + 2 : 0;
    // Folded, the keyword panel leaves no gap: what lies below it moves up into its place.
    const int folded = pnl_html->isHidden() ? KeywordPanelHeight : 0;
    rgp_options->setGeometry(10, top + 166, 574, 162 - folded);
    rcb_mobile->move(14, 100 - folded);
    Label3->move(32, 120 - folded);
    rcb_cd->move(14, 138 - folded);
    rcb_merge->move(290, 138 - folded);
    rbt_publish->move(454, top + 332 - folded);
    rbt_cancel->move(523, top + 332 - folded);
    resize(ClientWidth, ClientHeight - (m_batch ? 0 : FilePanelHeight) - folded);
}

// The typed name is used in single mode and for a merged batch; an unmerged batch names each book
// after its source.
bool TPublishForm::nameFromBox() const
{
    return !m_batch || rcb_merge->isChecked();
}

// Spontaneous shows, such as a restore from minimised, keep what the user entered. Each
// shown-by-code showing reloads the folder from the config, updates its warning directly (setText
// emits nothing when the text does not change), proposes a fresh default name and returns to HTML.
void TPublishForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    if (event->spontaneous())
        return;
    rbdt_folder->setText(Config().OutputPath);
    rbdt_folderChange();
    rdt_name->setText(DefaultName());
    rrb_html->setChecked(true);
    rrb_htmlClick();
}

// Closing while a job runs stops it first.
void TPublishForm::closeEvent(QCloseEvent *event)
{
    stopJob();
    TBaseForm::closeEvent(event);
}

// Both cases return false so the list and the editor still get the event themselves.
bool TPublishForm::eventFilter(QObject *watched, QEvent *event)
{
    if (rlv_display && watched == rlv_display->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        rlv_displayDblClick(static_cast<QMouseEvent *>(event)->position().toPoint());
        return false;
    }
    if (rdt_range && watched == rdt_range && event->type() == QEvent::FocusOut) {
        rdt_rangeExit();
        return false;
    }
    return TBaseForm::eventFilter(watched, event);
}

// Every type-dependent control is first reset to folded and disabled, then the checked type
// enables its own: HTML and ZIP the "Html Title" caption, the mobile option and More; EXE the "EXE
// Caption" caption and the CD option; APP, SWF and screen saver no caption. Changing the type thus
// always folds the keyword panel.
void TPublishForm::rrb_htmlClick()
{
    pnl_html->hide();
    layoutOptions();
    rbt_more->setChecked(false);
    rbt_more->setText(QStringLiteral("More <<"));
    rbt_more->hide();
    rcb_mobile->setEnabled(false);
    rcb_cd->setEnabled(false);
    Label3->setEnabled(false);
    lb_caption->setEnabled(false);
    rdt_caption->setEnabled(false);
    rcbb_caption->setEnabled(false);

    const auto enableCaption = [this](const QString &caption) {
        lb_caption->setText(caption);
        lb_caption->setEnabled(true);
        rdt_caption->setEnabled(true);
        rcbb_caption->setEnabled(true);
    };
    if (rrb_html->isChecked() || rrb_zip->isChecked()) {
        const bool html = rrb_html->isChecked();
        PublishType = html ? PublishHtml : PublishZip;
        lb_type->setText(html ? QStringLiteral(".html") : QStringLiteral(".zip"));
        enableCaption(QStringLiteral("Html Title"));
        rcb_mobile->setEnabled(true);
        Label3->setEnabled(true);
        rbt_more->show();
    } else if (rrb_exe->isChecked()) {
        PublishType = PublishExe;
        lb_type->setText(QStringLiteral(".exe"));
        enableCaption(QStringLiteral("EXE Caption"));
        rcb_cd->setEnabled(true);
    } else if (rrb_app->isChecked()) {
        PublishType = PublishApp;
        lb_type->setText(QStringLiteral(".app"));
    } else if (rrb_swf->isChecked()) {
        PublishType = PublishSwf;
        lb_type->setText(QStringLiteral(".swf"));
    } else if (rrb_save->isChecked()) {
        PublishType = PublishScreenSaver;
        lb_type->setText(QStringLiteral(".scr"));
    }
}

// The button's checked state decides whether the keyword panel shows; the layout follows.
void TPublishForm::rbt_moreClick()
{
    const bool pressed = rbt_more->isChecked();
    rbt_more->setText(pressed ? QStringLiteral("More >>") : QStringLiteral("More <<"));
    pnl_html->setVisible(pressed);
    layoutOptions();
}

void TPublishForm::rbdt_folderButtonClick()
{
    const QString folder =
        Dialogs().folderName(this, QStringLiteral("Select Directory"), DialogStartFolder(rbdt_folder->text()));
    // An empty answer (the dialog cancelled) keeps the folder; a chosen one is stored with '/'
    // separators.
    if (!folder.isEmpty())
        rbdt_folder->setText(QDir::fromNativeSeparators(folder));
}

void TPublishForm::rbdt_folderChange()
{
    // An empty folder shows "Path is illegal". While the dialog is visible each change is saved as
    // OutputPath, so the next showing starts there.
    lb_filepath->setVisible(rbdt_folder->text().isEmpty());
    if (isVisible() && Config().OutputPath != rbdt_folder->text())
        SetConfigValue(QStringLiteral("OutputPath"), rbdt_folder->text());
}

void TPublishForm::rcb_mergeClick()
{
    const bool merge = rcb_merge->isChecked();
    rdt_name->setVisible(merge);
    rdt_caption->setVisible(merge);
    rcbb_name->setVisible(!merge);
    rcbb_caption->setVisible(!merge);
    // The name warning is hidden because the box it belongs to may have just been hidden.
    lb_filename->hide();
}

void TPublishForm::AddFiles(const QStringList &files)
{
    for (const QString &file : files) {
        auto *item = new QTreeWidgetItem(rlv_display);
        // The ID is the row count after adding, so with two rows present the next file gets "3".
        item->setText(ColumnId, QString::number(rlv_display->topLevelItemCount()));
        item->setText(ColumnFile, QDir::toNativeSeparators(file));
        // Paths show with native separators and each range starts as "all"; RunBatch turns the
        // separators back.
        item->setText(ColumnRange, QStringLiteral("all"));
    }
    if (rlv_display->topLevelItemCount())
        lb_view->hide();
}

void TPublishForm::rbt_addClick()
{
    const QStringList files = Dialogs().openFileNames(
        this, QStringLiteral("Add"), DialogStartFolder(Config().OpenPath),
        FileFilterToNameFilters(QString::fromLatin1(PublishFileFilter)).join(QStringLiteral(";;")));
    // No selection adds nothing.
    AddFiles(files);
}

void TPublishForm::rbt_delClick()
{
    // Deleting an item removes it from the tree, so every selected row goes at once.
    qDeleteAll(rlv_display->selectedItems());
}

void TPublishForm::rlv_displayDblClick(const QPoint &position)
{
    QTreeWidgetItem *item = rlv_display->currentItem();
    // The editor opens only over the Range cell of the current row, and only while that row is
    // selected.
    if (!item || !item->isSelected() || rlv_display->columnAt(position.x()) != ColumnRange)
        return;
    const QRect row = rlv_display->visualItemRect(item);
    QHeaderView *header = rlv_display->header();
    // Placed over that cell, at least as tall as the editor needs.
    rdt_range->setGeometry(header->sectionViewportPosition(ColumnRange), row.top(), header->sectionSize(ColumnRange),
                           std::max(row.height(), rdt_range->sizeHint().height()));
    rdt_range->setText(item->text(ColumnRange));
    rdt_range->show();
    rdt_range->setFocus();
    rdt_range->selectAll();
}

void TPublishForm::rdt_rangeExit()
{
    // Return and the focus loss that hiding causes both arrive here; the visibility check makes
    // the second call return at once.
    if (!rdt_range->isVisible())
        return;
    rdt_range->hide();
    const QString range = rdt_range->text().trimmed();
    QTreeWidgetItem *item = rlv_display->currentItem();
    // A blank range keeps the row's old one, as does a row no longer current and selected.
    if (!range.isEmpty() && item && item->isSelected())
        item->setText(ColumnRange, range);
}

// Shows the warnings and passes only when a batch has rows, the folder is set and, where the name
// comes from the box, the name is not blank. An unmerged batch with a blank name passes.
bool TPublishForm::Validate()
{
    lb_filename->setVisible(nameFromBox() && rdt_name->text().trimmed().isEmpty());
    lb_view->setVisible(m_batch && rlv_display->topLevelItemCount() == 0);
    return (!m_batch || rlv_display->topLevelItemCount() > 0) && !rbdt_folder->text().isEmpty() &&
           (!nameFromBox() || !rdt_name->text().trimmed().isEmpty());
}

void TPublishForm::rbt_publishClick()
{
    // A range still being edited is committed first so that the job sees it.
    rdt_rangeExit();
    // The name names a folder that publishing may empty: refuse what is not one plain name before
    // anything is touched.
    if (nameFromBox()) {
        try {
            // Throws with the message shown to the user; nothing has been created yet at this
            // point.
            CheckPublishBookName(rdt_name->text());
        } catch (const TovexError &error) {
            Validate();
            lb_filename->show();
            ShowMessageBox(this, error.message());
            return;
        }
    }
    if (!Validate()) {
        ShowMessageBox(this, QStringLiteral("Can not perform publishing,please check the value you input."));
        return;
    }
    OutputDir = rbdt_folder->text();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(OutputDir)) {
        ShowMessageBox(this, QStringLiteral("Output Folder can not be created."));
        return;
    }
    FileName = rdt_name->text();

    // A partial import re-imports its sources merged into one book, all or nothing, with the
    // dialog's project and book as settings.
    if (m_partialImport) {
        if (runSources(m_importSources, true, true))
            SetModalResult(mrOk);
    } else if (m_batch) {
        RunBatch();
    } else {
        // Single mode without a project or book does nothing.
        if (!m_project || !m_book)
            return;
        m_project->tag_title = rdt_caption->text();
        m_project->tag_description = rdt_desc->text();
        m_project->tag_keywords = rdt_key->text();
        // The caption is both the HTML title and the EXE caption.
        m_project->exetitle = rdt_caption->text();
        RunSingle();
    }
}

void TPublishForm::rbt_cancelClick()
{
    SetModalResult(mrCancel);
}

void TPublishForm::RunSingle()
{
    if (m_project && m_book && runJob(*m_project, *m_book, FileName))
        SetModalResult(mrOk);
}

void TPublishForm::RunBatch()
{
    QList<TBatchSource> sources;
    // Rows go in list order, each with its range text as typed.
    for (int i = 0; i < rlv_display->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = rlv_display->topLevelItem(i);
        sources.append({QDir::fromNativeSeparators(item->text(ColumnFile)), item->text(ColumnRange)});
    }
    if (runSources(sources, rcb_merge->isChecked(), false))
        SetModalResult(mrOk);
}

bool TPublishForm::runJob(const TFBProject &project, const TMBook &book, const QString &name, const TWorkFolder &work)
{
    // A previous job is stopped and freed before a new one is made.
    stopJob();
    TProcessForm progress(this);
    // The replace question shows over the progress dialog while the job runs.
    m_question.SetOwner(&progress);
    TPublishOptions options;
    options.publishType = PublishType;
    options.mobileVersion = rcb_mobile->isChecked();
    options.cdAutorun = rcb_cd->isChecked();
    // The job never opens the output itself; the form does that below, once the dialog is closed,
    // when OpenOutput is set.
    options.openOutput = false;
    options.work = work;
    m_job = std::make_unique<TPublishThread>(progress.Handle(), project, book, OutputDir, name, options, &m_question);
    progress.SetDisplayText(QStringLiteral("Publishing file: ") + QFileInfo(name).fileName());
    m_job->start();
    // While set, stopJob (from closeEvent during the modal loop) leaves the job for this function
    // to free once ShowModalForWorker returns.
    m_inJob = true;
    const int result = progress.ShowModalForWorker(m_job.get());
    m_inJob = false;
    // The error text is taken before the job is freed; a failure with no text shows nothing.
    const QString error = m_job->errorText();
    m_job.reset();
    m_question.SetOwner(this);
    if (result == mrOk) {
        if (OpenOutput)
            Dialogs().openUrl(QUrl::fromLocalFile(PublishOutputRoot(OutputDir, name)).toString());
        return true;
    }
    if (!error.isEmpty())
        ShowError(this, FormatLangText(QStringLiteral("LANG_PUBLISH_FAILED"), error));
    return false;
}

bool TPublishForm::runSources(const QList<TBatchSource> &sources, bool merge, bool allOrNothing)
{
    TBatchOptions options;
    options.merge = merge;
    options.mergedName = FileName;
    options.allOrNothing = allOrNothing;
    options.caption = rdt_caption->text();
    options.description = rdt_desc->text();
    options.keywords = rdt_key->text();
    BatchDialogs host(*this);
    // A partial import publishes with the project and book of SetSource; otherwise with the
    // settings of SetBatchSettings.
    const TBatchResult result = RunBatchPublish(
        sources, m_partialImport ? TPublishSettings{m_project, m_book} : m_batchSettings, options, host);
    if (!result.error.isEmpty())
        ShowError(this, FormatLangText(QStringLiteral("LANG_PUBLISH_FAILED"), result.error));
    if (!result.leftOut.isEmpty()) {
        QStringList names;
        for (const QString &file : result.leftOut)
            names.append(QDir::toNativeSeparators(file));
        // The files left out are listed one per line; the message differs for an all-or-nothing
        // re-import.
        ShowMessageBox(this, FormatLangText(allOrNothing ? QStringLiteral("LANG_PUBLISH_REIMPORT_FAILED")
                                                         : QStringLiteral("LANG_PUBLISH_LEFT_OUT"),
                                            names.join(QLatin1Char('\n'))));
    }
    return result.published;
}

void TPublishForm::stopJob()
{
    // Without a job there is nothing to close or stop.
    if (!m_job)
        return;
    m_question.Close();
    // The job may be waiting for its question on this thread, which now answers Cancel at once.
    m_job->stop();
    // When runJob is still inside its modal loop it frees the job itself afterwards.
    if (!m_inJob)
        m_job.reset();
}

int ShowPublishDialog(QWidget *owner, TFBProject *project, TMBook *book, bool partialImport,
                      const QList<TBatchSource> &importSources)
{
    // A single-mode form on the stack, freed when the modal loop returns.
    TPublishForm form(false, owner);
    form.SetSource(project, book, partialImport, importSources);
    return form.ShowModal();
}

int ShowBatchPublishDialog(QWidget *owner, const TPublishSettings &settings)
{
    TPublishForm form(true, owner);
    form.SetBatchSettings(settings);
    // The merge box starts checked, so the name box is the one shown.
    form.rcb_merge->setChecked(true);
    return form.ShowModal();
}
