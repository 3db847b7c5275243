// The update check: fetches update.ini and whatsnew.xml from the update server, shows what is new
// and, when the server names a newer version, a link to the installer's page in the browser.
#pragma once

#include "app/base_form.h"
#include "platform/download.h"

#include <QStringList>

#include <memory>

class BitmapButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class TDownloadThread;
class TWindowMessageEvent;

// What a finished check shows, from the two files as the downloads left them.
struct TUpdateOutcome
{
    QString newestVersion;     // the version update.ini names; empty when none could be read
    bool newer = false;        // the server's version is newer: offer the download
    QString notice;            // the new-version text
    bool showWhatsNew = false; // whatsnew.xml can be shown
    QStringList whatsNew;      // its lines
    QStringList problems;      // what went wrong, one clear sentence each
    bool askUser = false;      // a download failed: tell it in a message box as well
};

// True when text is a version: numbers separated by single dots ("2", "2.0.10").
bool IsVersionText(const QString &text);

// The outcome for the running version once the downloads ended: iniFetched and whatsNewFetched say
// whether each download succeeded, the failures why one did not; the files are read where they are
// (a whatsnew.xml kept from an earlier check is still shown). Never throws.
TUpdateOutcome EvaluateUpdateCheck(const QString &runningVersion, bool iniFetched, bool whatsNewFetched,
                                   const QString &iniFile, const QString &whatsNewFile,
                                   const DownloadFailure &iniFailure = {}, const DownloadFailure &whatsNewFailure = {});

// Title "Update", client 443 x 273. The check starts when the dialog is shown; closing it stops the
// downloads and waits for them. UI thread only.
class TUpdateForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TUpdateForm(QWidget *owner = nullptr);
    ~TUpdateForm() override;

    // Scheme and host the three paths are appended to; UpdateServerUrl() unless changed.
    QString ServerAddress;
    // A download during which nothing arrives for this long fails.
    int TimeoutMs = 20000;
    // The whole check has this long, however slowly a server answers.
    int DeadlineMs = 30000;

    // The version shown as running (the program's own, set at creation).
    void SetRunningVersion(const QString &version);
    void StartCheck();
    // True once the last check has ended.
    bool CheckDone() const { return m_done; }
    const TUpdateOutcome &Outcome() const { return m_outcome; }

    void lblDownloadNowClick();

    QLabel *lbCurVersion = nullptr;
    QLabel *lblCurVerNum = nullptr;
    QLabel *lblNewVersion = nullptr;
    QLabel *lblDownloadNow = nullptr;
    QLabel *lblNowVerNum = nullptr;
    QLabel *lblProblem = nullptr;
    QStackedWidget *pc = nullptr;
    QWidget *tsConnecting = nullptr;
    QLabel *lblConnecting = nullptr;
    QProgressBar *pbDownload = nullptr;
    QWidget *tsVerInfo = nullptr;
    QPlainTextEdit *mmVerInfo = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void CMDownloadItemStart();
    void CMDownloadProgress(qint64 done, qint64 total);
    void CMDownloadItemDone(const QString &file, int result);
    void CMDownloadDone();
    void stopWorker();

    std::unique_ptr<TDownloadThread> m_worker;
    bool m_iniFetched = false;
    bool m_whatsNewFetched = false;
    DownloadFailure m_iniFailure;
    DownloadFailure m_whatsNewFailure;
    bool m_closing = false;
    bool m_done = false;
    TUpdateOutcome m_outcome;
};

// The dialog for one check, modal over owner.
void ShowUpdateDialog(QWidget *owner);
