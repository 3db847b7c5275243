/*
 * Runs the update check dialog. A non-spontaneous show calls StartCheck, which queues update.ini
 * and whatsnew.xml on a TDownloadThread that reports back through window messages. customEvent
 * hands these to the CM handlers: those record each file's result and failure and drive the
 * progress bar. When the queue ends, EvaluateUpdateCheck turns the results and the files on disk
 * into a TUpdateOutcome, which CMDownloadDone shows on the stacked pages, the labels and, for
 * failed downloads, a message box. m_closing, set by stopWorker and cleared by StartCheck, keeps
 * late messages from reaching a closing dialog.
 */
#include "app/update/update_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "app/ui_language.h"
#include "app/update/download_thread.h"
#include "app/user_dialogs.h"
#include "common/paths.h"
#include "common/program_files.h"
#include "common/text_routines.h"
#include "model/home_page.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <pugixml.hpp>

namespace {

constexpr int ClientWidth = 443;
constexpr int ClientHeight = 273;

const char *const UpdateIniPathOnServer = "/download/update.ini";
const char *const WhatsNewPathOnServer = "/download/whatsnew.xml";
const char *const InstallerPathOnServer = "/download/tovex-std.exe";

QString lang(const char *key)
{
    return GetLangText(QString::fromLatin1(key));
}

// What a failed download says after the sentence naming what failed: what happened and, when the
// connection may be at fault, the advice to check it.
QString failureDetails(const DownloadFailure &failure)
{
    // For example, message "timed out" with connection false gives " timed out."; an empty message
    // gives a space plus the connection advice. The result always starts with a space.
    QString details = failure.message.trimmed();
    if (!details.isEmpty() && !details.endsWith(QLatin1Char('.')))
        details += QLatin1Char('.');
    if (failure.connection || details.isEmpty())
        details += (details.isEmpty() ? QString() : QStringLiteral(" ")) + lang("LANG_CHECK_CONNECTION");
    return QLatin1Char(' ') + details;
}

} // namespace

bool IsVersionText(const QString &text)
{
    // Dot-separated groups of 1 to 9 digits: "2.10.0" matches, while "", "2..1" and "2.1-beta" do
    // not.
    static const QRegularExpression version(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})*$"));
    return version.match(text).hasMatch();
}

TUpdateOutcome EvaluateUpdateCheck(const QString &runningVersion, bool iniFetched, bool whatsNewFetched,
                                   const QString &iniFile, const QString &whatsNewFile,
                                   const DownloadFailure &iniFailure, const DownloadFailure &whatsNewFailure)
{
    TUpdateOutcome out;
    // When both downloads failed, only the update.ini failure's details are given.
    if (!iniFetched && !whatsNewFetched) {
        out.problems << lang("LANG_DOWNLOAD_FAILED") + failureDetails(iniFailure);
        out.askUser = true;
    } else if (!iniFetched || !whatsNewFetched) {
        // When one failed, the message names that file by its file name and adds that file's
        // failure details.
        out.problems << FormatLangText(QStringLiteral("LANG_DOWNLOAD_FILE_FAILED"),
                                       QFileInfo(iniFetched ? whatsNewFile : iniFile).fileName()) +
                            failureDetails(iniFetched ? whatsNewFailure : iniFailure);
        out.askUser = true;
    }

    // A copy kept from an earlier check is shown when this one could not fetch a new one.
    QFile whatsNew(whatsNewFile);
    // A whats-new file that cannot be opened shows nothing and adds no problem.
    if (whatsNew.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = whatsNew.readAll();
        pugi::xml_document document;
        // The parse only checks the file; what is shown is the raw text, split on any line ending
        // and stripped of trailing empty lines.
        if (document.load_buffer(bytes.constData(), std::size_t(bytes.size()))) {
            out.showWhatsNew = true;
            out.whatsNew = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            while (!out.whatsNew.isEmpty() && out.whatsNew.last().isEmpty())
                out.whatsNew.removeLast();
        } else {
            out.problems << lang("LANG_WHATSNEW_DAMAGED");
        }
    }

    // An update.ini kept from an earlier check would name an old version: only a fresh one counts.
    if (iniFetched) {
        QString version;
        // A missing Version key reads as empty, fails IsVersionText and becomes a problem.
        ReadIniString(iniFile, QStringLiteral("Tovex"), QStringLiteral("Version"), version, QString());
        version = version.trimmed();
        if (IsVersionText(version)) {
            out.newestVersion = version;
            out.notice = FormatLangText(QStringLiteral("LANG_VERSION_VALID"), version);
            // A running version that is not a version text (for example empty) never counts as
            // older.
            out.newer = IsVersionText(runningVersion) && CompareVersions(runningVersion, version) == 2;
        } else {
            out.problems << lang("LANG_UPDATE_NO_VERSION");
        }
    }
    return out;
}

// ServerAddress may be empty; StartCheck then reports that there is no server instead of
// downloading.
TUpdateForm::TUpdateForm(QWidget *owner) : TBaseForm(owner), ServerAddress(UpdateServerUrl())
{
    setWindowTitle(QStringLiteral("Update"));
    resize(ClientWidth, ClientHeight);
    QWidget *body = CreateSkinFrame(QStringLiteral("Update"));

    AddCloseButton();

    pc = new QStackedWidget(body);
    pc->setObjectName(QStringLiteral("pc"));
    // 423 pixels wide at x 10 inside the 443-pixel client leaves 10 pixels on each side.
    pc->setGeometry(10, 6, 423, 166);

    tsConnecting = new QWidget;
    tsConnecting->setObjectName(QStringLiteral("tsConnecting"));
    auto *connecting = new QVBoxLayout(tsConnecting);
    connecting->setContentsMargins(24, 30, 24, 30);
    lblConnecting = new QLabel(QStringLiteral("Downloading updated information, please wait..."));
    lblConnecting->setObjectName(QStringLiteral("lblConnecting"));
    lblConnecting->setAlignment(Qt::AlignCenter);
    lblConnecting->setWordWrap(true);
    pbDownload = new QProgressBar;
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    pbDownload->setTextVisible(false);
    pbDownload->setFixedHeight(16);
    connecting->addWidget(lblConnecting, 1);
    connecting->addWidget(pbDownload);
    pc->addWidget(tsConnecting);
    AddTitleDragControl(tsConnecting);

    tsVerInfo = new QWidget;
    tsVerInfo->setObjectName(QStringLiteral("tsVerInfo"));
    auto *info = new QVBoxLayout(tsVerInfo);
    info->setContentsMargins(0, 0, 0, 0);
    mmVerInfo = new QPlainTextEdit;
    mmVerInfo->setObjectName(QStringLiteral("mmVerInfo"));
    mmVerInfo->setReadOnly(true);
    mmVerInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmVerInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmVerInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    info->addWidget(mmVerInfo);
    pc->addWidget(tsVerInfo);
    // Starts on the connecting page; CMDownloadDone turns to the info page only when there is
    // whats-new text to show.
    pc->setCurrentWidget(tsConnecting);

    lblProblem = new QLabel(body);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setGeometry(10, 174, 423, 30);
    lblProblem->setWordWrap(true);
    lblProblem->setStyleSheet(QStringLiteral("QLabel { color: #d00000; }"));
    lblProblem->hide();

    lbCurVersion = new QLabel(QStringLiteral("Current version:"), body);
    lbCurVersion->setObjectName(QStringLiteral("lbCurVersion"));
    lbCurVersion->setGeometry(10, 208, 96, 16);
    lblCurVerNum = new QLabel(body);
    lblCurVerNum->setObjectName(QStringLiteral("lblCurVerNum"));
    lblCurVerNum->setGeometry(106, 208, 90, 16);
    lblNewVersion = new QLabel(QStringLiteral("A new version is valid."), body);
    lblNewVersion->setObjectName(QStringLiteral("lblNewVersion"));
    lblNewVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNewVersion->setGeometry(196, 208, 237, 16);
    lblNewVersion->hide();
    // The href value is not read; any activation of the link opens the installer address.
    lblDownloadNow = new QLabel(QStringLiteral("<a href=\"installer\">Download Now</a>"), body);
    lblDownloadNow->setObjectName(QStringLiteral("lblDownloadNow"));
    lblDownloadNow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDownloadNow->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblDownloadNow->setGeometry(296, 224, 137, 16);
    lblDownloadNow->hide();
    lblNowVerNum = new QLabel(body);
    lblNowVerNum->setObjectName(QStringLiteral("lblNowVerNum"));
    lblNowVerNum->hide();

    // reject goes through done, which stops the worker before the dialog closes.
    connect(rbt_close, &QAbstractButton::clicked, this, &TUpdateForm::reject);
    connect(lblDownloadNow, &QLabel::linkActivated, this, &TUpdateForm::lblDownloadNowClick);

    LoadFormSkin(this);
    // The version shown is read from the running executable's file.
    SetRunningVersion(GetFileVersionText(QCoreApplication::applicationFilePath(), true));
}

TUpdateForm::~TUpdateForm()
{
    stopWorker();
}

void TUpdateForm::SetRunningVersion(const QString &version)
{
    lblCurVerNum->setText(version);
}

void TUpdateForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Only shows made by the program itself start a check; a show that comes from the window
    // system does not start the downloads again.
    if (!event->spontaneous())
        StartCheck();
}

void TUpdateForm::StartCheck()
{
    // stopWorker sets m_closing, so it must run before m_closing is cleared here; otherwise the
    // new worker's messages would be ignored.
    stopWorker();
    m_closing = false;
    m_done = false;
    m_iniFetched = m_whatsNewFetched = false;
    m_iniFailure = m_whatsNewFailure = DownloadFailure();
    if (ServerAddress.isEmpty()) {
        // A build that names no maker's address has nowhere to ask.
        lblConnecting->setText(lang("LANG_UPDATE_NO_SERVER"));
        pbDownload->hide();
        m_done = true;
        return;
    }
    // The worker's messages come back to this dialog as custom events.
    m_worker = std::make_unique<TDownloadThread>(WindowHandle(this));
    // Successes are reported as 2; the handlers only test for a result other than 0.
    m_worker->ReportOkAs2 = true;
    m_worker->TimeoutMs = TimeoutMs;
    m_worker->DeadlineMs = DeadlineMs;
    // Both files are queued, update.ini first; CMDownloadItemDone tells them apart by their local
    // paths.
    m_worker->AddDownload(ServerAddress + QLatin1String(UpdateIniPathOnServer), UpdateIniPath());
    m_worker->AddDownload(ServerAddress + QLatin1String(WhatsNewPathOnServer), WhatsNewPath());
    m_worker->start();
}

void TUpdateForm::done(int result)
{
    stopWorker();
    TBaseForm::done(result);
}

void TUpdateForm::stopWorker()
{
    // m_closing is set before stop() so that messages handled while the worker is stopping are
    // dropped.
    if (!m_worker)
        return;
    // Whatever the worker still reports is of no use to a closing dialog.
    m_closing = true;
    m_worker->stop();
    m_worker.reset();
}

void TUpdateForm::customEvent(QEvent *event)
{
    const TWindowMessageEvent *message = TWindowMessageEvent::from(event);
    // Non-message events, and every message after stopWorker, are ignored until the next
    // StartCheck.
    if (!message || m_closing)
        return;
    switch (message->message()) {
    case CM_DOWNLOAD_ITEM_START:
        CMDownloadItemStart();
        break;
    case CM_DOWNLOAD_PROGRESS:
        CMDownloadProgress(message->wParam(), message->lParam());
        break;
    case CM_DOWNLOAD_ITEM_DONE:
        CMDownloadItemDone(message->text(), int(message->wParam()));
        break;
    case CM_DOWNLOAD_DONE:
        CMDownloadDone();
        break;
    default:
        break;
    }
}

void TUpdateForm::CMDownloadItemStart()
{
    pbDownload->setValue(0);
    pbDownload->show();
}

void TUpdateForm::CMDownloadProgress(qint64 done, qint64 total)
{
    pbDownload->setValue(MessagePercent(done, total));
    pbDownload->repaint();
}

void TUpdateForm::CMDownloadItemDone(const QString &file, int result)
{
    pbDownload->hide();
    // The worker waits while this message is handled, so what it says of the download stands still.
    const DownloadFailure failure = m_worker && result == 0 ? m_worker->LastFailure() : DownloadFailure();
    // A path that matches neither file changes nothing.
    if (file == UpdateIniPath()) {
        m_iniFetched = result != 0;
        m_iniFailure = failure;
    } else if (file == WhatsNewPath()) {
        m_whatsNewFetched = result != 0;
        m_whatsNewFailure = failure;
    }
}

void TUpdateForm::CMDownloadDone()
{
    m_outcome = EvaluateUpdateCheck(lblCurVerNum->text(), m_iniFetched, m_whatsNewFetched, UpdateIniPath(),
                                    WhatsNewPath(), m_iniFailure, m_whatsNewFailure);
    if (m_worker) {
        // The worker has posted its final message; this waits for its thread to end before freeing
        // it.
        m_worker->waitForEnd();
        m_worker.reset();
    }
    if (m_outcome.showWhatsNew) {
        mmVerInfo->setPlainText(m_outcome.whatsNew.join(QLatin1Char('\n')));
        pc->setCurrentWidget(tsVerInfo);
    }
    lblNowVerNum->setText(m_outcome.newestVersion);
    lblNewVersion->setText(m_outcome.notice);
    lblNewVersion->setVisible(m_outcome.newer);
    lblDownloadNow->setVisible(m_outcome.newer);
    const QString problems = m_outcome.problems.join(QLatin1Char(' '));
    // While the connecting page stays up, problems replace its text, and with no problems the old
    // text stays. Once the info page is shown they go to the red label below it.
    if (pc->currentWidget() == tsConnecting) {
        if (!problems.isEmpty())
            lblConnecting->setText(problems);
        pbDownload->hide();
    } else {
        lblProblem->setText(problems);
        lblProblem->setVisible(!problems.isEmpty());
    }
    m_done = true;
    // askUser is set only when a download failed, and that failure is always added first, so the
    // first problem is the failure message.
    if (m_outcome.askUser)
        Dialogs().messageBox(this, QMessageBox::Information, lang("LANG_INFO"), m_outcome.problems.constFirst(),
                             QMessageBox::Ok, QMessageBox::Ok);
}

void TUpdateForm::lblDownloadNowClick()
{
    Dialogs().openUrl(ServerAddress + QLatin1String(InstallerPathOnServer));
}

void ShowUpdateDialog(QWidget *owner)
{
    // A modal dialog on the stack; its destructor stops any worker still running.
    TUpdateForm form(owner);
    form.ShowModal();
}
