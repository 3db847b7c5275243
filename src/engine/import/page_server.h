// A page converter running in serve mode for one PDF file: started once, then asked for one page
// movie or movie picture at a time over its standard input and output.
#pragma once

#include "engine/import/pdf_tools.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class PageServer
{
public:
    enum class Answer {
        Done,   // the request was carried out
        Failed, // the server refused it (error holds why); it still runs
        Lost,   // the server ended or could not start; the object is of no further use
    };

    // Starts program in serve mode for file and waits until it has opened the document. Returns
    // null with error set when it does not come up. Raises RunCancelled or TovexError as
    // RunProcess does (the process is killed first).
    static std::unique_ptr<PageServer> Start(const QString &program, const QString &file, const QString &password,
                                             const RunOptions &options, QString &error);
    // Ends the server (closing its input, killing it when it does not end at once).
    ~PageServer();

    // Sends one request; the fields are encoded here. Raises RunCancelled or TovexError as
    // RunProcess does, after killing the server.
    Answer Ask(const QStringList &fields, const RunOptions &options, QString &error);

    // The page count the server reported.
    int PageCount() const { return m_pageCount; }
    qint64 ProcessId() const { return m_process.processId(); }
    bool Running() const { return m_process.state() == QProcess::Running; }

private:
    PageServer() = default;
    // The next answer line without its line end; empty when the server ended.
    QByteArray readLine(const RunOptions &options);

    QProcess m_process;
    QString m_program;
    int m_pageCount = 0;
};
