// The program log: one text file per run, rotated over ten files at start.
#pragma once

#include <QString>

// One log file. Immutable after creation; every method may be called from any thread.
class TQorLog
{
public:
    // Creates the file empty when it does not exist; a failure is ignored.
    explicit TQorLog(const QString &filePath);

    // Appends "stamp    message" (an ordinary line). Never fails towards the caller.
    void Write(const QString &message) const;
    // Appends "stamp  message" (an error line). Never fails towards the caller.
    void WriteError(const QString &message) const;
    // Trace messages are accepted and dropped.
    void WriteDebug(const QString &) const {}

    const QString &filePath() const { return m_filePath; }
    bool enabled() const { return m_enabled; }

private:
    void writeLine(const char *gap, const QString &message) const;

    QString m_filePath;
    bool m_enabled = true;
};

// The log of this run. When the log could not be started this is a disabled log that writes nothing.
const TQorLog &AppLog();

// Shifts log1.txt .. log9.txt in folder up by one, deleting log10.txt; failures are ignored.
void RotateLogFiles(const QString &folder);

// Program start: creates the log folder, rotates, and opens log1.txt as AppLog().
// With an empty folder the per-user log folder of the path layout is used.
void StartAppLog(const QString &logFolder = QString());
// Program end: closes AppLog(); later writes do nothing.
void EndAppLog();
