// A page converter running in serve mode for one PDF file: started once, then asked for page movies
// and movie pictures over its standard input and output. Any number of threads may ask at once;
// the server works on their requests together.
#pragma once

#include "platform/process.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QProcess;
class QThread;

class PageServer
{
public:
    enum class Answer {
        Done,   // the request was carried out
        Failed, // the server refused it (error holds why); it still runs
        Lost,   // the server ended or could not start; the object is of no further use
    };

    // Starts program in serve mode for file, within options.memoryLimitBytes, and waits until it
    // has opened the document. Returns null with error set when it does not come up. Raises
    // RunCancelled or TovexError as RunProcess does (the process is killed first), and
    // ToolLimitExceeded when the server ended for want of memory.
    static std::unique_ptr<PageServer> Start(const QString &program, const QString &file, const QString &password,
                                             const RunOptions &options, QString &error);
    // Ends the server (closing its input, killing it when it does not end at once).
    ~PageServer();
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    // Sends one request and waits for its answer; the fields are encoded here. Raises RunCancelled
    // or TovexError as RunProcess does, after killing the server, and ToolLimitExceeded when the
    // server ended for want of memory. Safe to call from several threads.
    Answer Ask(const QStringList &fields, const RunOptions &options, QString &error);

    // The page count the server reported.
    int PageCount() const { return m_pageCount; }
    // The server's process id; 0 once it has ended.
    qint64 ProcessId() const { return Running() ? m_processId.load() : 0; }
    bool Running() const;

private:
    PageServer();
    // The answer to request id (0: the banner) once it came; nothing when the server ended first.
    std::optional<QByteArray> wait(quint64 id, const RunOptions &options);
    // Takes the answer lines the server has written (on the thread of the process).
    void readAnswers();
    // Keeps the end of the server's error output (on the thread of the process).
    void readErrors();
    // Raises ToolLimitExceeded when the server has ended and said it could not have more memory.
    void throwIfOutOfMemory() const;
    // Kills the server and waits for its end.
    void kill();

    QString m_program;
    qint64 m_memoryLimitBytes = 0;
    int m_pageCount = 0;
    std::unique_ptr<QThread> m_thread; // runs the events of m_process
    QProcess *m_process = nullptr;     // lives on m_thread
    std::atomic<qint64> m_processId = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    std::map<quint64, QByteArray> m_answers; // answers not yet taken, by request number (0: the banner)
    QByteArray m_errorTail;                  // the end of the server's error output
    quint64 m_lastId = 0;
    bool m_bannerRead = false;
    bool m_ended = false;
};
