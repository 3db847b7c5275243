// Running an outside program as a process with an argument vector (never a shell), its output read
// while it runs, with a time limit and a cancel flag; and the system's text for a failed system call.
#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QProcess;

// How one tool runs. The default waits at most five minutes and cannot be cancelled.
struct RunOptions
{
    QString workingFolder;                    // empty: the process's current folder
    int timeLimitMs = 5 * 60 * 1000;          // <= 0: no limit
    const std::atomic_bool *cancel = nullptr; // polled while the tool runs; not owned
    QByteArray input;                         // written to the tool's standard input, then closed
    QStringList secretArguments;              // arguments masked whenever the command is logged
    qint64 memoryLimitBytes = 0;              // the tool's address space; <= 0: no limit
};

// Raised when a tool was stopped because it went past its time limit or ran out of the memory it
// may use: the document it worked on asks for more than any real one does.
class ToolLimitExceeded : public TovexError
{
public:
    using TovexError::TovexError;
};

// What a finished tool left behind.
struct RunResult
{
    QString output; // its lines, each ended by CR LF
    int exitCode = 0;
    bool crashed = false;

    bool succeeded() const { return !crashed && exitCode == 0; }
};

// Runs program with arguments (no shell), reading its output while it runs so that a tool writing
// more than a pipe holds never blocks. Error output is merged into the output when asked for,
// otherwise discarded. Standard input is empty unless options.input gives it. Raises TovexError
// when the tool cannot start or exceeds the time limit, RunCancelled when the cancel flag is set;
// in both cases the tool is killed first. A tool that goes past its time limit, or fails because
// it could not have more memory than options.memoryLimitBytes, raises ToolLimitExceeded. Blocks the
// calling thread; any thread may call.
RunResult RunProcess(const QString &program, const QStringList &arguments, bool withErrorOutput,
                     const RunOptions &options = {});
// The output of RunProcess alone.
QString RunAndCapture(const QString &program, const QStringList &arguments, bool withErrorOutput,
                      const RunOptions &options = {});

// Lets the child that process starts inherit only standard input, output and error: every other
// descriptor of this program (its sockets, pipes and files, whoever opened them) is closed when the
// child's program starts. inChild, when given, runs in the child just before, as a child process
// modifier does (async-signal-safe calls only). Every outside program is started this way.
void KeepOnlyStandardChannels(QProcess &process, std::function<void()> inChild = {});

// Bounds the address space of the calling process to bytes (<= 0: leaves it as it is), so that a
// tool fed a hostile file fails its allocations instead of taking the machine's memory. Meant for a
// child process modifier: async-signal-safe.
void LimitAddressSpace(qint64 bytes) noexcept;

// Whether a tool's error output says it failed for want of memory, as a tool does that hits its
// address-space bound: an uncaught std::bad_alloc, or the words of poppler's, GNU's and glib's
// allocators.
bool ReportsMemoryExhausted(const QByteArray &errorOutput);
// Appends more of a tool's error output to tail, keeping only its last few kilobytes: enough for the
// tool's last words, which ReportsMemoryExhausted reads.
void KeepErrorTail(QByteArray &tail, const QByteArray &more);

// The message of a tool that ran out of the memory it may use (bytes).
QString OutOfMemoryMessage(const QString &program, qint64 bytes);

// Starts program with arguments (no shell) as a program of its own, which nobody waits for and which
// outlives this one; it shares standard output and error with this program and nothing else.
// Returns false when it could not be started.
bool StartDetachedProgram(const QString &program, const QStringList &arguments);

// Raises TovexError with the system's text for the last system error (errno) when success is false.
void CheckOSResult(bool success);
