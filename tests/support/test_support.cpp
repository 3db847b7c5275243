/*
 * Implements the shared test helpers: file and fixture access, a per-process isolated folder that
 * the test mains make before Qt starts and that is removed at exit, dropping superuser file
 * capabilities, probes for python and the browser tools, and a CI-aware test runner.
 * isolateUserFolders and removeIsolatedFolder share the folder path and the creating process id
 * through two file-level globals. ScopedEnv and ScopedCurrentFolder restore what they changed when
 * they are destroyed.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

QString testDataPath(const QString &name)
{
    // TOVEX_TEST_DATA_DIR is a string literal joined at compile time, and name is appended as
    // given.
    return QStringLiteral(TOVEX_TEST_DATA_DIR "/") + name;
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file returns empty bytes, the same result as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a path in a new subfolder can be written. A short write
    // also counts as failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> result;
    // Hidden and System bring in dot files and special entries, so trees that differ only in those
    // still compare unequal. QMap keeps its keys sorted, so the walk order does not matter.
    // Example: a/b.txt gives the keys "a/" and "a/b.txt".
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir())
            result.insert(name + QLatin1Char('/'), {});
        else
            result.insert(name, readFileBytes(path));
    }
    return result;
}

namespace {

// The folder isolateUserFolders made, and the process that made it.
std::string isolatedRoot;
pid_t isolatedBy = 0;

// Removes the isolated folder with everything in it when the process that made it ends. A test of
// unreadable files may have left a folder closed to its owner: each is opened first.
void removeIsolatedFolder()
{
    // Only the process that made the folder removes it. A forked child that leaves through exit()
    // runs the same atexit handler and would otherwise delete its parent's folder.
    if (isolatedRoot.empty() || ::getpid() != isolatedBy)
        return;
    namespace fs = std::filesystem;
    // Every call uses the error_code overload, so a failure during exit ends the cleanup quietly
    // instead of throwing.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(isolatedRoot, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Owner rights are added before the iterator steps into a folder, so the folder can then
        // be listed. Links are skipped because setting permissions on one would change the folder
        // it points to.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(isolatedRoot, error);
}

} // namespace

void isolateUserFolders()
{
    // Under the temporary folder the caller chose (TMPDIR), removed when the tests end.
    const std::string pattern = QDir::tempPath().toStdString() + "/tovex-test-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, null-terminated copy. Example:
    // /tmp/tovex-test-XXXXXX becomes /tmp/tovex-test-a1B2c3.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const char *root = mkdtemp(name.data());
    // If no folder can be made, nothing is isolated and the environment stays as it was.
    if (!root)
        return;
    const std::string base(root);
    isolatedRoot = base;
    isolatedBy = ::getpid();
    // Registered only after both globals are set, so the handler always finds the path and the
    // owner.
    std::atexit(removeIsolatedFolder);
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string dir = base + "/" + name;
        QDir().mkpath(QString::fromStdString(dir));
        // Each folder gets owner-only rights (0700), which the XDG runtime folder requires.
        QFile::setPermissions(QString::fromStdString(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Overwrites any value the caller had, so XDG_CONFIG_HOME becomes <root>/XDG_CONFIG_HOME.
        setenv(name, dir.c_str(), 1);
    }
    // The system temporary folder too, so work folders of test binaries running side by side
    // never meet.
    const std::string temp = base + "/tmp";
    QDir().mkpath(QString::fromStdString(temp));
    // Set only after the pattern was built, so the root itself sits under the caller's temporary
    // folder while later temporary files go inside it.
    setenv("TMPDIR", temp.c_str(), 1);
}

void dropSuperuserFileRights()
{
    if (::geteuid() != 0)
        return;
    // Version 3 capabilities span 64 bits, split over two 32-bit data structs. Pid 0 in the header
    // means this process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    // Capability c sits in word c / 32 at bit c % 32, and all three here are below 32. The capset
    // result is not checked; permissionsApply tells whether the rights are gone.
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        // access() checks the superuser against the permitted set: drop them there too.
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    ::syscall(SYS_capset, &header, data);
}

bool permissionsApply()
{
    // Uses /tmp directly rather than TMPDIR, and returns false when no probe file can be made.
    char pattern[] = "/tmp/tovex-rights-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        return false;
    ::close(fd);
    ::chmod(pattern, 0);
    // With mode 0, opening for reading fails only when permissions bind. A process still holding
    // the override rights opens the file.
    const int probe = ::open(pattern, O_RDONLY);
    const bool denied = probe < 0;
    if (probe >= 0)
        ::close(probe);
    ::unlink(pattern);
    return denied;
}

QString systemPython()
{
    // /usr/bin is searched first, so a shim earlier on PATH is passed over. PATH is searched only
    // if /usr/bin has no python3.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

namespace {
QString browserScripts()
{
    // tests/browser sits beside the data folder, and the trailing slash lets script names be
    // appended directly.
    return QStringLiteral(TOVEX_TEST_DATA_DIR "/../browser/");
}
} // namespace

QString missingBrowserTools()
{
    // The checks run in order, and the first missing tool is the reason returned.
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return QStringLiteral("chromium or node is not installed");
    if (!QFileInfo::exists(browserScripts() + QStringLiteral("node_modules/playwright-core/package.json")))
        return QStringLiteral("playwright-core is not installed (scripts/install-deps.sh)");
    return QString();
}

BrowserScriptRun runBrowserScript(const QString &script, const QStringList &arguments)
{
    QProcess process;
    // Merged channels put stderr into the same output, in the order it was written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(QStringLiteral("node")),
                  QStringList{browserScripts() + script} + arguments);
    BrowserScriptRun run;
    // Longer than any script's own limit, Chromium's start on a busy machine included.
    run.finished = process.waitForFinished(15 * 60 * 1000);
    // On a timeout the script is killed, and output holds what it printed until then.
    if (!run.finished)
        process.kill();
    run.output = QString::fromUtf8(process.readAll());
    run.exitCode = process.exitCode();
    return run;
}

int runAllTests()
{
    const int result = RUN_ALL_TESTS();
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    // Only a passing run becomes a failure. For example, 2 skipped tests with CI set return 1,
    // while an already failing result is returned unchanged.
    if (result == 0 && skipped > 0 && qEnvironmentVariableIsSet("CI")) {
        std::fprintf(stderr, "%d test(s) skipped: in CI every test must run\n", skipped);
        return 1;
    }
    return result;
}

// The name pointer is stored, not copied, so it must outlive the object. m_wasSet tells an unset
// variable from one set to empty, which qgetenv alone cannot.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

// m_previous is declared before m_entered, so the current folder is read before setCurrent changes
// it. The destructor goes back even when entering failed.
ScopedCurrentFolder::ScopedCurrentFolder(const QString &folder)
    : m_previous(QDir::currentPath()), m_entered(QDir::setCurrent(folder))
{
}

ScopedCurrentFolder::~ScopedCurrentFolder()
{
    QDir::setCurrent(m_previous);
}
