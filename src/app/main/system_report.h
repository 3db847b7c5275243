// The system report written to the log at start: what the program runs on.
#pragma once

#include <QString>
#include <QStringList>

#include <thread>

// The report's values, gathered before any line is written.
struct TSystemReport
{
    QString systemVersion;
    qint64 memoryMB = 0;
    QString language;
    QString country;
    int screenWidth = 0;
    int screenHeight = 0;
    QString browser;        // the default browser's program name without folder and extension
    QString browserVersion; // its four-part version; empty when it has none
    QString flashPlayer;    // no movie player is installed apart from the program: always empty
    QString programVersion;
};

// This system's values. Needs the application object (for the screen); user-interface thread.
TSystemReport GatherSystemReport();
// The values of the machine, the locale, the browser and the program: any thread.
void GatherMachineValues(TSystemReport &report);

// The lines of the report: a rule of 69 "=", one line per value with its label padded with
// blanks to 17 characters, the rule again and an empty line.
QStringList SystemReportLines(const TSystemReport &report);

// Gathers the report and writes its lines to the log; never stops the start-up.
void LogSystemReport();

// The same on a worker thread, since asking the desktop for its browser takes a while: the screen
// is read at once, the other values on the worker, and the lines are written when all are in.
// The destructor waits for the worker. Created and destroyed on the user-interface thread.
class TSystemReportJob
{
public:
    TSystemReportJob();
    ~TSystemReportJob();
    TSystemReportJob(const TSystemReportJob &) = delete;
    TSystemReportJob &operator=(const TSystemReportJob &) = delete;

    // Returns once the lines are in the log.
    void Wait();

private:
    std::thread m_worker;
};
