// Program start-up: the application object with its error trap, and the steps of a first start
// from the system report to the end of the message loop.
#pragma once

#include <QApplication>
#include <QString>

#include <functional>

class TSingleInstance;

// The application object. An error that escapes an event handler is logged and shown in an error
// box, and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The start-up error trap: writes "[Application]: Error:" followed by message to the log and shows
// "Application Error:" followed by message in an error box captioned "Error".
void ReportStartupError(const QString &message);

// Runs step; an error it raises is reported by ReportStartupError. True when step ended normally.
bool RunTrapped(const std::function<void()> &step);

// Loads the UI language from configFile into the global UILanguage; throws TovexError when it
// cannot, leaving the global as it was.
void CreateUILanguage(const QString &configFile);

// The first instance's start once the application object exists: listens for later starts,
// writes the system report, loads the UI language, shows the about box as splash while the main
// window is created, then shows the main window and runs the message loop until it has closed.
// Every error on the way ends the start with the start-up error box. Returns the exit code
// (0 after a normal end, 1 after a start-up error).
int RunFirstInstance(TSingleInstance &instance);
