#include "app/process_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "common/worker.h"
#include "storage/project_file.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <memory>

TProcessForm::TProcessForm(QWidget *owner) : TBaseForm(owner)
{
    // The name under which outside programs (the printer converter) find the dialog.
    setWindowTitle(QStringLiteral("Convert2PDF"));
    resize(356, 130);
    QWidget *pnl_body = CreateSkinFrame(QStringLiteral("Progress"));

    lb_display = new QLabel(QStringLiteral("processing,please wait..."), pnl_body);
    lb_display->setObjectName(QStringLiteral("lb_display"));
    lb_display->move(16, 6);
    SetDisplayText(lb_display->text());

    rpb_process = new QProgressBar(pnl_body);
    rpb_process->setObjectName(QStringLiteral("rpb_process"));
    rpb_process->setGeometry(16, 33, 318, 18);
    rpb_process->setRange(0, 100);
    rpb_process->setValue(1);
    rpb_process->setAlignment(Qt::AlignCenter);

    rbt_cancel = new BitmapButton(pnl_body);
    rbt_cancel->setObjectName(QStringLiteral("rbt_cancel"));
    rbt_cancel->setGeometry(287, 69, 61, 22);
    connect(rbt_cancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });

    LoadFormSkin(this);
}

void TProcessForm::SetDisplayText(const QString &text)
{
    lb_display->setText(text);
    // The label grows with its text, as far as the body lets it.
    lb_display->adjustSize();
    lb_display->resize(qMin(lb_display->width(), width() - 2 * lb_display->x()), 13);
}

int TProcessForm::Percent() const
{
    return m_percent;
}

void TProcessForm::SetPercent(int percent, bool known)
{
    m_percent = percent;
    if (known)
        SetBusy(false);
    if (!m_busy)
        rpb_process->setValue(percent);
}

void TProcessForm::SetCancellable(bool cancellable)
{
    rbt_cancel->setEnabled(cancellable);
}

void TProcessForm::reject()
{
    if (rbt_cancel->isEnabled())
        TBaseForm::reject();
}

void TProcessForm::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy) {
        rpb_process->setRange(0, 0);
    } else {
        rpb_process->setRange(0, 100);
        rpb_process->setValue(m_percent);
    }
}

void TProcessForm::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    if (event->spontaneous())
        return;
    SetBusy(true);
    const QWidget *owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner == this)
        owner = nullptr;
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TProcessForm::customEvent(QEvent *event)
{
    if (const TWindowMessageEvent *message = TWindowMessageEvent::from(event))
        HandleMessage(*message);
    else
        TBaseForm::customEvent(event);
}

void TProcessForm::HandleMessage(const TWindowMessageEvent &message)
{
    switch (message.message()) {
    case CM_PROGRESS_START:
        rpb_process->show();
        SetPercent(0);
        break;
    case CM_PROGRESS_STEP:
        SetPercent(MessagePercent(message.wParam(), message.lParam()));
        break;
    case CM_PUBLISH_FINISH:
        SetPercent(100);
        SetModalResult(mrOk);
        break;
    case CM_PROGRESS_CANCEL:
        SetPercent(0);
        SetModalResult(mrCancel);
        break;
    case CM_PROGRESS_FILE:
        SetDisplayText(QStringLiteral("Processing file: ") + message.text());
        break;
    case CM_PRINT_PERCENT: {
        // The converter passes a 32-bit signed value: anything up to 10 shows the first tenth.
        int percent = static_cast<qint32>(message.lParam());
        if (percent <= 10)
            percent = 10;
        if (percent > 100)
            percent = 0;
        SetPercent(percent);
        if (percent == 100)
            SetModalResult(mrOk);
        break;
    }
    case CM_PRINT_STEP:
        // The converter cannot tell how far it is: the bar creeps on but never claims the end.
        if (Percent() + 1 < 100)
            SetPercent(Percent() + 1, false);
        break;
    case CM_PRINT_DONE:
        SetModalResult(mrOk);
        return;
    default:
        return;
    }
    // Workers report between long steps; the dialog shows each report at once.
    repaint();
}

int TProcessForm::ShowModalForWorker(Worker *worker)
{
    const QPointer<Worker> guarded(worker);
    bool ended = false;
    QEventLoop *waitLoop = nullptr;

    // Watched by polling rather than by QThread::finished, which a worker may have emitted before
    // this point, and which the worker's deleteLater may race.
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (guarded && !guarded->isFinished())
            return;
        watch.stop();
        // Queued behind everything the worker posted before it ended, so that its closing message is
        // handled first and keeps its result.
        QMetaObject::invokeMethod(
            this,
            [&] {
                ended = true;
                if (isVisible())
                    SetModalResult(mrCancel);
                if (waitLoop)
                    waitLoop->quit();
            },
            Qt::QueuedConnection);
    });
    watch.start();

    // The worker is asked to stop the moment the dialog closes with Cancel, before any event queued
    // behind the click (a worker's next step waiting on this thread) is handled.
    bool cancelAsked = false;
    const auto askToCancel = [&] {
        if (!cancelAsked && guarded && !guarded->isFinished()) {
            cancelAsked = true;
            guarded->cancel();
        }
    };
    const QMetaObject::Connection cancelOnClose = connect(this, &QDialog::finished, this, [&](int closedWith) {
        if (closedWith == mrCancel)
            askToCancel();
    });
    const int result = ShowModal();
    disconnect(cancelOnClose);
    if (result == mrCancel)
        askToCancel();

    if (!ended) {
        QEventLoop loop;
        waitLoop = &loop;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QGuiApplication::restoreOverrideCursor();
        waitLoop = nullptr;
    }
    return result;
}

int RunLoadProjectWithProgress(const WindowHandle &mainWindow, const QString &fileName, TFBProject *project,
                               TMBook *book, QString *errorMessage, const std::function<void()> &committed)
{
    TProcessForm dialog;

    // Written on the worker's thread before it ends; read here once it has.
    struct Outcome
    {
        bool ok = false;
        QString message;
    };
    const auto outcome = std::make_shared<Outcome>();

    const QPointer<TLoadProjectThread> worker =
        TLoadProjectThread::Start(fileName, project, book, dialog.Handle(), mainWindow);
    // The worker cannot report before this thread runs its events (it opens the project here).
    QObject::connect(
        worker, &TLoadProjectThread::done, worker,
        [outcome](bool ok, const QString &message) {
            outcome->ok = ok;
            outcome->message = message;
        },
        Qt::DirectConnection);
    // The open project is gone once the opened one is in place: from there on nothing can be cancelled.
    QObject::connect(
        worker, &TLoadProjectThread::committed, worker, [&dialog] { dialog.SetCancellable(false); },
        Qt::DirectConnection);
    if (committed)
        QObject::connect(worker, &TLoadProjectThread::committed, worker, committed, Qt::DirectConnection);

    const int result = dialog.ShowModalForWorker(worker);
    if (errorMessage)
        *errorMessage = outcome->ok ? QString() : outcome->message;
    return result;
}
