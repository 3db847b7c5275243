#include "engine/import/office_print.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/xml_file.h"
#include "engine/import/tool_limits.h"
#include "platform/process.h"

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
#include <QUuid>

#include <pugixml.hpp>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <filesystem>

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

// The argument that points LibreOffice at a profile folder.
QString profileArgument(const QString &profile)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded);
}

// The settings a conversion needs in our profile: no document loads anything from outside (linked
// pictures, updates of links to other files), and no macro runs.
struct ProfileSetting
{
    const char *path;
    const char *name;
    const char *type;
    const char *value;
};
constexpr ProfileSetting ProfileSettings[] = {
    {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "xs:boolean", "true"},
    {"/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "xs:int", "3"},
    {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "xs:boolean", "true"},
    {"/org.openoffice.Office.Writer/Content/Update", "Link", "xs:int", "2"},
    {"/org.openoffice.Office.Calc/Content/Update", "Link", "xs:int", "2"},
};

// Writes ProfileSettings into the profile's user settings, keeping every other setting there.
void writeProfileSettings(const QString &profile)
{
    const QString file = profile + QStringLiteral("user/registrymodifications.xcu");
    if (!QDir().mkpath(profile + QStringLiteral("user")))
        throw TovexError(QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(profile)));
    pugi::xml_document doc;
    try {
        if (QFileInfo::exists(file))
            LoadXmlDocument(doc, file);
    } catch (const TovexError &) {
        doc.reset(); // a damaged settings file is written anew
    }
    pugi::xml_node items = doc.child("oor:items");
    if (!items) {
        ResetXmlDocument(doc);
        items = doc.append_child("oor:items");
        items.append_attribute("xmlns:oor") = "http://openoffice.org/2001/registry";
        items.append_attribute("xmlns:xs") = "http://www.w3.org/2001/XMLSchema";
        items.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    }
    for (const ProfileSetting &setting : ProfileSettings) {
        for (pugi::xml_node item = items.child("item"); item;) {
            const pugi::xml_node next = item.next_sibling("item");
            if (std::strcmp(item.attribute("oor:path").value(), setting.path) == 0 &&
                std::strcmp(item.child("prop").attribute("oor:name").value(), setting.name) == 0)
                items.remove_child(item);
            item = next;
        }
        pugi::xml_node item = items.append_child("item");
        item.append_attribute("oor:path") = setting.path;
        pugi::xml_node prop = item.append_child("prop");
        prop.append_attribute("oor:name") = setting.name;
        prop.append_attribute("oor:op") = "fuse";
        prop.append_attribute("oor:type") = setting.type;
        prop.append_child("value").text() = setting.value;
    }
    SaveXmlDocument(doc, file);
}

// The processes of this user, other than this one, whose command line holds argument.
QList<pid_t> processesWithArgument(const QString &argument)
{
    QList<pid_t> found;
    const QByteArray wanted = argument.toLocal8Bit();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        struct stat info;
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) != 0 ||
            info.st_uid != ::getuid())
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (!arguments.contains(wanted))
            continue;
        // A zombie has ended; it only waits for its parent.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            if (close >= 0 && text.mid(close + 2, 1) == "Z")
                continue;
        }
        found.append(pid);
    }
    return found;
}

// Ends every LibreOffice still working in profile: while the lock file is ours none of them can be
// another conversion, so each was left by a program that ended during its conversion and keeps the
// profile busy. Returns the profile to use: the same one, or a new one beside it when a process
// does not end.
QString freeProfile(const QString &profile)
{
    const QString argument = profileArgument(profile);
    QList<pid_t> stale = processesWithArgument(argument);
    if (stale.isEmpty())
        return profile;
    AppLog().Write(QStringLiteral("[Office]: ending %1 LibreOffice process(es) left from an earlier conversion in %2")
                       .arg(stale.size())
                       .arg(QDir::toNativeSeparators(profile)));
    for (const pid_t pid : stale)
        ::kill(pid, SIGKILL);
    const QDeadlineTimer deadline(5000);
    while (!(stale = processesWithArgument(argument)).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    if (stale.isEmpty()) {
        // LibreOffice's own lock of the profile names a process that is gone.
        QFile::remove(profile + QStringLiteral(".lock"));
        return profile;
    }
    const QString fresh =
        GetTempDir() + QStringLiteral("OfficeProfile-%1/").arg(QUuid::createUuid().toString(QUuid::Id128));
    AppLog().WriteError(
        QStringLiteral("[Office]: the LibreOffice profile %1 is held by process %2, which does not end; "
                       "this conversion uses the new profile %3")
            .arg(QDir::toNativeSeparators(profile))
            .arg(stale.first())
            .arg(QDir::toNativeSeparators(fresh)));
    return fresh;
}

// How the converter is kept off the network: a network namespace of its own, which needs the
// right to make one (root's, or an unprivileged user namespace), or else a system-call filter that
// refuses every socket but local ones. Decided in the parent, done in the child between fork and
// exec, where only system calls may run.
struct NetworkIsolation
{
    QByteArray uidMap; // "uid uid 1": the user's own id inside its user namespace
    QByteArray gidMap;
};

// The converter's exit code when neither way could be had; it then never ran.
constexpr int NotIsolatedExitCode = 121;

void writeWhole(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
    ::close(fd);
}

#if defined(__x86_64__)
constexpr __u32 NativeAudit = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 NativeAudit = AUDIT_ARCH_AARCH64;
#else
#error "no system-call filter for this processor"
#endif

constexpr sock_filter statement(__u16 code, __u32 k)
{
    return sock_filter{code, 0, 0, k};
}

constexpr sock_filter jumpIfEqual(__u32 k, __u8 whenEqual, __u8 otherwise)
{
    return sock_filter{BPF_JMP | BPF_JEQ | BPF_K, whenEqual, otherwise, k};
}

// The low word of the first argument (the socket's family).
constexpr __u32 FirstArgument = offsetof(seccomp_data, args)
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                                + 4
#endif
    ;

// Refuses sockets of every family but local (Unix) and kernel (netlink) ones, and io_uring, which
// could make them without the socket call; every system call of another calling convention is
// refused too. Everything else runs as before. The filter stays with every program started after it.
constexpr std::array<sock_filter, 12> SocketFilter = {
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    jumpIfEqual(NativeAudit, 1, 0),
    statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
    // x32 calls carry this bit and numbers of their own.
    sock_filter{BPF_JMP | BPF_JGE | BPF_K, 6, 0, 0x40000000},
#else
    jumpIfEqual(~0u, 6, 0),
#endif
    jumpIfEqual(__NR_io_uring_setup, 5, 0),
    jumpIfEqual(__NR_socket, 0, 3),
    statement(BPF_LD | BPF_W | BPF_ABS, FirstArgument),
    jumpIfEqual(AF_UNIX, 1, 0),
    jumpIfEqual(AF_NETLINK, 0, 1),
    statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
};

bool filterSockets()
{
    // The filter's program is written here, on the child's own stack: nothing is allocated.
    std::array<sock_filter, SocketFilter.size()> code = SocketFilter;
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// In the child: a network of its own (no interface but a loopback that is down), falling back to a
// user namespace with the same ids, and to the socket filter. False when none could be had.
bool isolateNetwork(const NetworkIsolation &isolation)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return true;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        writeWhole("/proc/self/setgroups", "deny");
        writeWhole("/proc/self/uid_map", isolation.uidMap);
        writeWhole("/proc/self/gid_map", isolation.gidMap);
        return true;
    }
    return filterSockets();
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
    return QStandardPaths::findExecutable(QStringLiteral("soffice"), {QStringLiteral("/usr/lib/libreoffice/program"),
                                                                      QStringLiteral("/opt/libreoffice/program")});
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

TOfficePrinter::TOfficePrinter(WindowHandle progress) : m_progress(std::move(progress)) {}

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
    } catch (const ToolLimitExceeded &error) {
        fail(QStringLiteral("%1 could not be printed: %2").arg(QFileInfo(fileName).fileName(), error.message()),
             {QStringLiteral("print error occured")});
        return false;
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
        throw TovexError(
            QStringLiteral("The temporary folder %1 could not be made.").arg(QDir::toNativeSeparators(GetTempDir())));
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
            throw TovexError(
                QStringLiteral("Another document is being printed; %1 was not printed.").arg(source.fileName()));
    }

    const QString target = TempPdfFile();
    if (QFile::exists(target) && !QFile::remove(target))
        throw TovexError(QStringLiteral("The old %1 could not be removed.").arg(QDir::toNativeSeparators(target)));

    QTemporaryDir outFolder(GetTempDir() + QStringLiteral("office-XXXXXX"));
    const QString profile = freeProfile(profileFolder());
    if (!outFolder.isValid() || !QDir().mkpath(profile))
        throw TovexError(QStringLiteral("No folder for the printed document could be made in %1.")
                             .arg(QDir::toNativeSeparators(GetTempDir())));
    writeProfileSettings(profile);

    AppLog().Write(QStringLiteral("Printing %1 with LibreOffice").arg(source.absoluteFilePath()));
    // The document goes by its absolute path, so no file name can pass for an option.
    const RunResult run = runConverter(program,
                                       {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                        profileArgument(profile), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                        QStringLiteral("--outdir"), outFolder.path(), source.absoluteFilePath()},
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
    // process group of their own they can all be ended together, and nothing else with them. It ends
    // with this thread (a converter left from a program that died is ended by the next conversion),
    // and it reaches no network: a document must not fetch anything while it is converted.
    NetworkIsolation isolation;
    isolation.uidMap = QByteArray::number(::getuid()) + ' ' + QByteArray::number(::getuid()) + " 1";
    isolation.gidMap = QByteArray::number(::getgid()) + ' ' + QByteArray::number(::getgid()) + " 1";
    // The bound passes to the helpers it starts; each of them has it for itself.
    const qint64 memoryBytes = OutsideToolLimit(OutsideTool::Office).memoryBytes;
    KeepOnlyStandardChannels(process, [&isolation, memoryBytes] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        LimitAddressSpace(memoryBytes);
        if (!isolateNetwork(isolation))
            ::_exit(NotIsolatedExitCode);
    });
    process.setStandardInputFile(QProcess::nullDevice());

    if (stopRequested())
        throw TovexError(QStringLiteral("The printing was cancelled."));
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw TovexError(
            QStringLiteral("LibreOffice could not be started (%1): %2").arg(program, process.errorString()));

    const qint64 group = process.processId();
    const auto endGroup = [&] {
        // The leader is not yet reaped here, so the group number is still ours.
        ::kill(-pid_t(group), SIGKILL);
        process.waitForFinished(5000);
    };
    const QDeadlineTimer deadline =
        timeLimitMs > 0 ? QDeadlineTimer(timeLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    while (!process.waitForFinished(PollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (stopRequested()) {
            endGroup();
            throw TovexError(QStringLiteral("The printing was cancelled."));
        }
        if (deadline.hasExpired()) {
            endGroup();
            throw ToolLimitExceeded(QStringLiteral("LibreOffice did not finish within %1 seconds and was ended; the "
                                                   "document may be damaged or ask for a password.")
                                        .arg(timeLimitMs / 1000));
        }
    }
    RunResult result;
    result.output = QString::fromLocal8Bit(process.readAll());
    result.exitCode = process.exitCode();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    if ((result.crashed || result.exitCode != 0) && ReportsMemoryExhausted(result.output.toLocal8Bit()))
        throw ToolLimitExceeded(OutOfMemoryMessage(QStringLiteral("LibreOffice"), memoryBytes));
    if (!result.crashed && result.exitCode == NotIsolatedExitCode && result.output.isEmpty())
        throw TovexError(QStringLiteral("LibreOffice was not started: this system lets it be kept off the network "
                                        "neither by a network of its own nor by a system-call filter, and a "
                                        "document could fetch from the Internet while it is converted."));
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
            throw TovexError(
                QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(profileFolder())));
        m_progress.post(CM_PROGRESS_STEP, 2, steps);

        const RunResult run = runConverter(program, {QStringLiteral("--version")}, VersionCheckLimitMs);
        if (run.crashed || run.exitCode != 0)
            throw TovexError(
                QStringLiteral("LibreOffice (%1) does not start: %2").arg(program, converterSays(run.output)));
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
