/*
 * Sets up the application's error trap and the first instance's start. TApplication sends every
 * event through runReportingErrors, so an exception from a handler is logged and shown instead of
 * ending the program. RunFirstInstance runs the whole start under RunTrapped: it checks the
 * temporary folder, listens for later starts and starts the system report job. StartProgramWindow
 * then loads the language, builds the main form behind the splash and connects the single-instance
 * signals to it before the message loop runs.
 */
#include "app/main/startup.h"

#include "app/main/about_form.h"
#include "app/main/first_paint.h"
#include "app/main/main_form.h"
#include "app/main/single_instance.h"
#include "app/main/system_report.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "app/user_dialogs.h"
#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text_routines.h"

#include <exception>
#include <memory>

namespace {

// Runs step; an error it raises goes to report with its message. True when step ended normally.
template <class Step, class Report> bool runReportingErrors(Step &&step, Report &&report)
{
    // Only errors derived from std::exception are caught and reported; anything else passes
    // through.
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        report(ExceptionText(error));
    }
    return false;
}

void reportEventError(const QString &message)
{
    AppLog().WriteError(QStringLiteral("[Application]: Error:") + message);
    // The box has no parent, since the error may come from any window or from none.
    ShowError(nullptr, message);
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    // When the handler threw, result stays false: the event counts as not handled.
    runReportingErrors([&] { result = QApplication::notify(receiver, event); }, reportEventError);
    return result;
}

void ReportStartupError(const QString &message)
{
    AppLog().WriteError(QStringLiteral("[Application]: Error:") + message);
    Dialogs().messageBox(nullptr, QMessageBox::Critical, QStringLiteral("Error"),
                         QStringLiteral("Application Error:") + message, QMessageBox::Ok, QMessageBox::Ok);
}

bool RunTrapped(const std::function<void()> &step)
{
    return runReportingErrors(step, ReportStartupError);
}

void CreateUILanguage(const QString &configFile)
{
    // The language loads into a local object and is moved into the global only once LoadLanguage
    // has returned, so a throw leaves the global as it was.
    auto language = std::make_unique<TUILanguage>();
    language->LoadLanguage(configFile);
    UILanguage = std::move(language);
}

namespace {

// Loads the language, shows the splash while the main window is created, then shows the window.
void StartProgramWindow(TSingleInstance &instance, std::unique_ptr<TMainForm> &mainForm)
{
    CreateUILanguage(UILanguageConfigFile());

    auto splash = std::make_unique<TAboutForm>();
    splash->ShowAsSplash();
    QApplication::setApplicationDisplayName(QStringLiteral("Tovex"));
    mainForm = std::make_unique<TMainForm>();
    // The splash is destroyed right after the main form is built, so it shows only while the form
    // is being constructed.
    splash.reset();

    QObject::connect(&instance, &TSingleInstance::activationRequested, mainForm.get(), &TMainForm::BringToFront);
    // A later start's command line is written to the log only.
    QObject::connect(&instance, &TSingleInstance::commandLineReceived, mainForm.get(), [](const QString &text) {
        AppLog().Write(QStringLiteral("[Application]: Command line of a later start (not used): ") + OneLineText(text));
    });
    // Queued, so quit runs from the event loop after the closed signal's other handlers have
    // returned.
    QObject::connect(mainForm.get(), &TMainForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    ReportFirstPaint(mainForm.get());
    mainForm->ShowMainForm();
}

} // namespace

int RunFirstInstance(TSingleInstance &instance)
{
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TSystemReportJob> report;
    // Stays 1 unless the message loop returns.
    int exitCode = 1;
    const bool ended = RunTrapped([&] {
        try {
            // The work folders live in the private temporary folder: without one nothing can run.
            GetTempDir();
            if (!instance.Listen())
                AppLog().Write(QStringLiteral("[Application]: Later starts cannot reach this one: ") +
                               (instance.serverName().isEmpty() ? QStringLiteral("no private runtime folder")
                                                                : instance.serverName()));
            report = std::make_unique<TSystemReportJob>();
            StartProgramWindow(instance, mainForm);
            exitCode = QApplication::exec();
        } catch (...) {
            // The report stays ahead of the error in the log.
            report.reset();
            // Rethrown so that RunTrapped reports the error once the report's lines are in.
            throw;
        }
    });
    // The form goes first, then the report job, whose destructor waits for its worker; both happen
    // after a normal end and after an error.
    mainForm.reset();
    report.reset();
    return ended ? exitCode : 1;
}
