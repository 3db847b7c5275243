#include "engine/import/office_print.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <filesystem>

#include <signal.h>
#include <unistd.h>

namespace {

std::mutex g_converterMutex;
QString g_converterPath;

// How long the set-up's check that the converter answers may take.
constexpr int VersionCheckLimitMs = 60 * 1000;
// How often a waiting thread looks at its cancel requests.
constexpr int PollMs = 100;

// The profile LibreOffice keeps its settings in while it works for us: private to this user and
// separate from the user's own, so that a LibreOffice the user already runs never takes our request
// over (it would print into its own window and leave us without a PDF).
QString profileFolder()
{
    return GetTempDir() + QStringLiteral("OfficeProfile/");
}

// A PDF file as LibreOffice writes it when it finishes: the header at the start and the end marker
// near the end. A file cut short by an ended or crashed converter has no end marker.
bool isCompletePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    const qint64 tail = std::min<qint64>(file.size(), 1024);
    file.seek(file.size() - tail);
    return file.read(tail).contains("%%EOF");
}

// The converter's own words about a failure, without its start-up noise.
QString converterSays(const QString &output)
{
    QStringList lines;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !text.contains(QLatin1String("javaldx")))
            lines.append(text);
    }
    return lines.join(QLatin1Char(' '));
}

} // namespace

QString OfficeConverterPath()
{
    {
        std::lock_guard lock(g_converterMutex);
        if (!g_converterPath.isEmpty())
            return g_converterPath;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(
        QStringLiteral("soffice"),
        {QStringLiteral("/usr/lib/libreoffice/program"), QStringLiteral("/opt/libreoffice/program")});
}

void SetOfficeConverterPath(const QString &program)
{
    std::lock_guard lock(g_converterMutex);
    g_converterPath = program;
}

QString TempPdfFile()
{
    return GetTempDir() + QStringLiteral("temp.pdf");
}

// Marks the owner's converter work as running for the scope, so that KillPrinterProcesses from
// another thread reaches it; a kill request left from an earlier run is dropped.
class TOfficePrinter::RunningScope
{
public:
    explicit RunningScope(TOfficePrinter &printer) : m_printer(printer)
    {
        std::lock_guard lock(m_printer.m_runMutex);
        m_printer.m_killRequested = false;
        m_printer.m_running = true;
    }
    ~RunningScope()
    {
        std::lock_guard lock(m_printer.m_runMutex);
        m_printer.m_running = false;
    }

private:
    TOfficePrinter &m_printer;
};

struct TOfficePrinter::RunResult
{
    QString output;
    int exitCode = 0;
    bool crashed = false;
};

TOfficePrinter::TOfficePrinter(WindowHandle progress) : m_progress(std::move(progress))
{
}

TOfficePrinter::~TOfficePrinter() = default;

bool TOfficePrinter::PrintOfficeFile(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("doc") || extension == QLatin1String("docx"))
        return PrintWithWord(fileName);
    if (extension == QLatin1String("xls") || extension == QLatin1String("xlsx"))
        return PrintWithExcel(fileName);
    if (extension == QLatin1String("ppt") || extension == QLatin1String("pptx"))
        return PrintWithPowerPoint(fileName);
    clearFailure();
    fail(QStringLiteral("Only Word, Excel and PowerPoint documents (.doc, .docx, .xls, .xlsx, .ppt, "
                        ".pptx) can be printed: %1")
             .arg(QDir::toNativeSeparators(fileName)),
         {});
    return false;
}

bool TOfficePrinter::PrintWithWord(const QString &fileName)
{
    return printWith(Application::Word, fileName);
}

bool TOfficePrinter::PrintWithExcel(const QString &fileName)
{
    return printWith(Application::Excel, fileName);
}

bool TOfficePrinter::PrintWithPowerPoint(const QString &fileName)
{
    return printWith(Application::PowerPoint, fileName);
}

QString TOfficePrinter::applicationName(Application application)
{
    switch (application) {
    case Application::Word:
        return QStringLiteral("Word");
    case Application::Excel:
        return QStringLiteral("Excel");
    case Application::PowerPoint:
        return QStringLiteral("PowerPoint");
    }
    return {};
}

bool TOfficePrinter::printWith(Application application, const QString &fileName)
{
    clearFailure();
    if (fileName.isEmpty())
        return true;
    const QString program = OfficeConverterPath();
    if (!QFileInfo(program).isExecutable()) {
        const QString where = program.isEmpty()
            ? QStringLiteral("LibreOffice (soffice) is not installed")
            : QStringLiteral("LibreOffice (soffice) was not found at %1").arg(program);
        fail(where + QStringLiteral("; it is needed to print Word, Excel and PowerPoint documents."),
             {QStringLiteral("%1 application is needed").arg(applicationName(application)),
              QStringLiteral("print error occured")});
        return false;
    }
    try {
        RunningScope running(*this);
        convert(program, fileName);
        return true;
    } catch (const TovexError &error) {
        // A cancel is the user's wish, not an error to show.
        fail(error.message(), stopRequested() ? QStringList() : QStringList{QStringLiteral("print error occured")});
        return false;
    }
}

void TOfficePrinter::convert(const QString &program, const QString &fileName)
{
    const QFileInfo source(fileName);
    if (!source.isFile())
        throw TovexError(QStringLiteral("The document %1 does not exist.").arg(QDir::toNativeSeparators(fileName)));

    if (!QDir().mkpath(GetTempDir()))
        throw TovexError(QStringLiteral("The temporary folder %1 could not be made.").arg(QDir::toNativeSeparators(GetTempDir())));
    // One conversion at a time for this user: the profile and temp.pdf are shared by our instances.
    QLockFile lock(GetTempDir() + QStringLiteral("office-print.lock"));
    lock.setStaleLockTime(0); // only a lock whose owner has died is stale, however long a conversion takes
    const QDeadlineTimer lockDeadline(m_timeLimitMs);
    while (!lock.tryLock(PollMs)) {
        if (stopRequested())
            throw TovexError(QStringLiteral("The printing of %1 was cancelled.").arg(source.fileName()));
        if (lock.error() != QLockFile::LockFailedError)
            throw TovexError(QStringLiteral("The lock file in %1 could not be made; %2 was not printed.")
                                 .arg(QDir::toNativeSeparators(GetTempDir()), source.fileName()));
        if (lockDeadline.hasExpired())
            throw TovexError(QStringLiteral("Another document is being printed; %1 was not printed.")
                                 .arg(source.fileName()));
    }

    const QString target = TempPdfFile();
    if (QFile::exists(target) && !QFile::remove(target))
        throw TovexError(QStringLiteral("The old %1 could not be removed.").arg(QDir::toNativeSeparators(target)));

    QTemporaryDir outFolder(GetTempDir() + QStringLiteral("office-XXXXXX"));
    if (!outFolder.isValid() || !QDir().mkpath(profileFolder()))
        throw TovexError(QStringLiteral("No folder for the printed document could be made in %1.")
                             .arg(QDir::toNativeSeparators(GetTempDir())));

    AppLog().Write(QStringLiteral("Printing %1 with LibreOffice").arg(source.absoluteFilePath()));
    // The document goes by its absolute path, so no file name can pass for an option.
    const RunResult run = runConverter(
        program,
        {QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileFolder()).toString(QUrl::FullyEncoded),
         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outFolder.path(),
         source.absoluteFilePath()},
        m_timeLimitMs);

    // The exit code alone says little: LibreOffice ends with 0 when it could not load the document.
    const QStringList made = QDir(outFolder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    const QString pdf = made.isEmpty() ? QString() : outFolder.filePath(made.first());
    if (run.crashed || run.exitCode != 0 || pdf.isEmpty() || !isCompletePdf(pdf)) {
        QString reason = converterSays(run.output);
        if (reason.isEmpty()) {
            if (run.crashed)
                reason = QStringLiteral("LibreOffice stopped unexpectedly.");
            else if (run.exitCode != 0)
                reason = QStringLiteral("LibreOffice ended with code %1.").arg(run.exitCode);
            else
                reason = pdf.isEmpty() ? QStringLiteral("LibreOffice made no PDF.")
                                       : QStringLiteral("LibreOffice left an incomplete PDF.");
        }
        throw TovexError(QStringLiteral("%1 could not be printed: it may be damaged, protected by a password "
                                        "or not a Word, Excel or PowerPoint document. %2")
                             .arg(source.fileName(), reason));
    }

    std::error_code error;
    // The private folder lies beside temp.pdf, so this moves the file in one step, never half-copied.
    std::filesystem::rename(QFile::encodeName(pdf).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error)
        throw TovexError(QStringLiteral("The printed document could not be saved as %1: %2")
                             .arg(QDir::toNativeSeparators(target), QString::fromStdString(error.message())));
    AppLog().Write(QStringLiteral("Printed %1 into %2").arg(source.fileName(), target));
}

TOfficePrinter::RunResult TOfficePrinter::runConverter(const QString &program, const QStringList &arguments,
                                                       int timeLimitMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The converter starts helpers of its own (the real office program is a grandchild); in a
    // process group of their own they can all be ended together, and nothing else with them.
    process.setChildProcessModifier([] { ::setsid(); });
    process.setStandardInputFile(QProcess::nullDevice());

    if (stopRequested())
        throw TovexError(QStringLiteral("The printing was cancelled."));
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw TovexError(QStringLiteral("LibreOffice could not be started (%1): %2").arg(program, process.errorString()));

    const qint64 group = process.processId();
    const auto endGroup = [&] {
        // The leader is not yet reaped here, so the group number is still ours.
        ::kill(-pid_t(group), SIGKILL);
        process.waitForFinished(5000);
    };
    const QDeadlineTimer deadline = timeLimitMs > 0 ? QDeadlineTimer(timeLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    while (!process.waitForFinished(PollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (stopRequested()) {
            endGroup();
            throw TovexError(QStringLiteral("The printing was cancelled."));
        }
        if (deadline.hasExpired()) {
            endGroup();
            throw TovexError(QStringLiteral("LibreOffice did not finish within %1 seconds and was ended; the "
                                            "document may be damaged or ask for a password.")
                                 .arg(timeLimitMs / 1000));
        }
    }
    RunResult result;
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitCode();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    return result;
}

bool TOfficePrinter::stopRequested() const
{
    return m_killRequested || (m_cancel && *m_cancel);
}

void TOfficePrinter::clearFailure()
{
    m_messages.clear();
    m_errorText.clear();
}

void TOfficePrinter::fail(const QString &errorText, const QStringList &messages)
{
    m_errorText = errorText;
    m_messages = messages;
    AppLog().WriteError(errorText);
}

bool TOfficePrinter::PrintOffice(const QString &source)
{
    m_progress.post(CM_PRINT_PERCENT, 255, 0);
    if (!PrintOfficeFile(source)) {
        m_progress.post(CM_PROGRESS_CANCEL);
        return false;
    }
    m_progress.post(CM_PRINT_PERCENT, 0, 0);
    // The converter has finished and the PDF is in place: what the printer's converter announces.
    m_progress.post(CM_PRINT_DONE);
    return true;
}

bool TOfficePrinter::PrinterPresent() const
{
    const QString program = OfficeConverterPath();
    return !program.isEmpty() && QFileInfo(program).isExecutable();
}

bool TOfficePrinter::EnsurePrinter(const QString &source)
{
    if (QFileInfo(source).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 || PrinterPresent())
        return true;
    InstallPrinter();
    return PrinterPresent();
}

bool TOfficePrinter::InstallPrinter()
{
    constexpr int steps = 3;
    clearFailure();
    m_progress.post(CM_PROGRESS_START);
    KillPrinterProcesses();
    try {
        RunningScope running(*this);
        const QString program = OfficeConverterPath();
        if (!QFileInfo(program).isExecutable())
            throw TovexError(QStringLiteral("LibreOffice (soffice) is not installed; it is needed to print Word, "
                                            "Excel and PowerPoint documents."));
        m_progress.post(CM_PROGRESS_STEP, 1, steps);

        if (!QDir().mkpath(profileFolder()))
            throw TovexError(QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(profileFolder())));
        m_progress.post(CM_PROGRESS_STEP, 2, steps);

        const RunResult run = runConverter(program, {QStringLiteral("--version")}, VersionCheckLimitMs);
        if (run.crashed || run.exitCode != 0)
            throw TovexError(QStringLiteral("LibreOffice (%1) does not start: %2").arg(program, converterSays(run.output)));
        m_progress.post(CM_PROGRESS_STEP, 3, steps);
    } catch (const TovexError &error) {
        fail(error.message(), {});
        return false;
    }
    m_progress.post(CM_PUBLISH_FINISH);
    return true;
}

void TOfficePrinter::KillPrinterProcesses()
{
    std::lock_guard lock(m_runMutex);
    if (m_running)
        m_killRequested = true;
}
