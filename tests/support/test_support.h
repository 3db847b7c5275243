// Helpers shared by the tests: files, fixture data and an isolated environment.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <ostream>

// Path of a file under tests/data/.
QString testDataPath(const QString &name);
QByteArray readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);
// Every entry below folder (hidden ones included) by its relative path: a file with its bytes, a
// folder with a trailing "/" and no bytes. For comparing whole trees.
QMap<QString, QByteArray> folderContents(const QString &folder);
// Points the per-user folders (XDG data, config, cache, runtime) and TMPDIR at a fresh folder under
// the temporary folder (TMPDIR), so tests never touch the real user's files; the folder goes when
// the process ends. Called by the test mains before Qt starts.
void isolateUserFolders();
// Run as the superuser (as CI is), the process gives up the rights that ignore file permissions,
// so that tests of unreadable and unwritable files mean the same as for a user. Programs the
// tests start get their full rights back. Called by the test mains.
void dropSuperuserFileRights();
// Whether file permissions hold for this process (false only when rights could not be dropped).
bool permissionsApply();
// The system's python3, else the first on the path; empty when there is none. A version manager's
// shim on the path runs through other programs before python itself, which may take seconds.
QString systemPython();
// Why the scripts of tests/browser (node, playwright-core and the system's Chromium) cannot run
// here, or nothing when they can.
QString missingBrowserTools();
// A run of a tests/browser script: whether it ended, its exit code and everything it printed.
struct BrowserScriptRun
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};
// Runs tests/browser/<script> with node on arguments and waits for its end; the scripts limit their
// own runs, the wait only guards against a hang.
BrowserScriptRun runBrowserScript(const QString &script, const QStringList &arguments);
// Runs every test. In CI (the CI variable set) a skipped test fails the run: there every test must run.
int runAllTests();

// Sets an environment variable for the lifetime of the object, then restores it (or unsets it).
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

// Makes folder the process's current folder for the lifetime of the object, then goes back.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const QString &folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder &) = delete;
    ScopedCurrentFolder &operator=(const ScopedCurrentFolder &) = delete;
    // False when the folder could not be entered.
    bool entered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered;
};

// Ends the test binary when a modal loop hangs, instead of leaving CTest waiting. Only a hang may
// trip it: the limit is far beyond what any test takes on a machine busy many times over, and a test
// program's CTest limit leaves room for it.
class Watchdog
{
public:
    explicit Watchdog(int ms = 5 * 60 * 1000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] { qFatal("A modal loop did not end"); });
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

// Readable values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height() << ")";
}
