/*
 * Collects the values of the start-up system report and formats them as fixed-width log lines.
 * GatherSystemReport reads the primary screen, then calls GatherMachineValues on the calling
 * thread. TSystemReportJob splits the same work: the constructor reads the screen, and a worker
 * thread gathers the other values and writes the lines. Wait or the destructor joins that worker.
 */
#include "app/main/system_report.h"

#include "common/log.h"
#include "common/program_files.h"
#include "platform/shell.h"
#include "storage/system_info.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

// A locale text that does not fit the 19-character buffer of the locale query counts as none.
QString localeText(const QString &text)
{
    // Keeps at most 18 characters: "English" stays as it is, and a text of 19 characters or more
    // becomes empty.
    return text.size() < 19 ? text : QString();
}

QString line(const char *label, const QString &value)
{
    // leftJustified pads without cutting: "Memory:" gets 10 blanks and "Program Version:" gets
    // one.
    return QString::fromLatin1(label).leftJustified(17, QLatin1Char(' ')) + value;
}

} // namespace

TSystemReport GatherSystemReport()
{
    TSystemReport report;
    // Without a primary screen both sizes stay 0 and the report shows "0 X 0".
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        report.screenWidth = screen->size().width();
        report.screenHeight = screen->size().height();
    }
    GatherMachineValues(report);
    return report;
}

void GatherMachineValues(TSystemReport &report)
{
    report.systemVersion = GetSystemVersionText();
    report.memoryMB = GetTotalMemoryMB();
    report.language = localeText(GetSystemLanguageName());
    report.country = localeText(GetSystemCountryName());
    const QString browser = GetDefaultBrowserPath();
    // Without a default browser both browser fields stay empty, and the line shows only the two
    // separating blanks.
    if (!browser.isEmpty()) {
        report.browser = QFileInfo(browser).completeBaseName();
        report.browserVersion = GetFileVersionText(browser, false);
    }
    report.programVersion = GetFileVersionText(QCoreApplication::applicationFilePath(), false);
}

QStringList SystemReportLines(const TSystemReport &report)
{
    const QString rule(69, QLatin1Char('='));
    return {rule,
            line("System Version:", report.systemVersion),
            line("Memory:", QStringLiteral("%1 MB").arg(report.memoryMB)),
            line("Language:", report.language),
            line("Country:", report.country),
            line("Metrics:", QStringLiteral("%1 X %2").arg(report.screenWidth).arg(report.screenHeight)),
            line("Browser:", report.browser + QStringLiteral("  ") + report.browserVersion),
            line("Flash Player:", report.flashPlayer),
            line("Program Version:", report.programVersion),
            rule,
            QString()};
}

void LogSystemReport()
{
    for (const QString &text : SystemReportLines(GatherSystemReport()))
        AppLog().Write(text);
}

TSystemReportJob::TSystemReportJob()
{
    TSystemReport report;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        report.screenWidth = screen->size().width();
        report.screenHeight = screen->size().height();
    }
    // The report is copied into the lambda, so the worker changes its own copy and shares nothing
    // with the constructor's local.
    m_worker = std::thread([report]() mutable {
        GatherMachineValues(report);
        for (const QString &text : SystemReportLines(report))
            AppLog().Write(text);
    });
}

TSystemReportJob::~TSystemReportJob()
{
    // A std::thread destroyed while still joinable ends the program, so the destructor always
    // joins.
    Wait();
}

void TSystemReportJob::Wait()
{
    // The joinable check makes a second Wait return at once.
    if (m_worker.joinable())
        m_worker.join();
}
