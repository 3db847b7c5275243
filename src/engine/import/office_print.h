// Word, Excel and PowerPoint documents turned into "temp.pdf" by LibreOffice run headless, and the
// checks that the converter is there.
#pragma once

#include "engine/import/tool_limits.h"
#include "platform/messages.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// The converter program: the one set by SetOfficeConverterPath, otherwise "soffice" on the search
// path or in LibreOffice's usual install folders; empty when none is found. Any thread may call.
QString OfficeConverterPath();
// Replaces the converter program (a full path); empty returns to the search. Any thread may call.
void SetOfficeConverterPath(const QString &program);

// GetTempDir() + "temp.pdf": where every conversion leaves its PDF for the document import.
QString TempPdfFile();

// The converter of one import. Prints (converts) on the calling thread and blocks it for the time of
// the conversion; KillPrinterProcesses may be called from any other thread to stop it. Only the
// processes this object started are ever ended, and none is left running when a method returns.
//
// One conversion runs at a time for this user: the private LibreOffice profile and "temp.pdf" are
// guarded by a lock file, so a second instance of the program waits for the first.
class TOfficePrinter
{
public:
    // progress receives the message protocol of PrintOffice and InstallPrinter; the null handle
    // drops it.
    explicit TOfficePrinter(WindowHandle progress = WindowHandle());
    ~TOfficePrinter();
    TOfficePrinter(const TOfficePrinter &) = delete;
    TOfficePrinter &operator=(const TOfficePrinter &) = delete;

    // How long one conversion may take before the converter is ended and the print fails.
    int TimeLimitMs() const { return m_timeLimitMs; }
    void SetTimeLimitMs(int ms) { m_timeLimitMs = ms; }
    // A cancel request the caller owns (not owned here): while it is set, prints fail at once and a
    // running converter is ended.
    void SetCancelFlag(const std::atomic_bool *cancel) { m_cancel = cancel; }

    // Converts the document into TempPdfFile() with the application its lower-cased extension
    // names: ".doc"/".docx" Word, ".xls"/".xlsx" Excel, ".ppt"/".pptx" PowerPoint; any other
    // extension converts nothing and gives false. An old "temp.pdf" is removed first, so after a
    // failure none is left to be taken for the result. True when "temp.pdf" holds the new PDF.
    bool PrintOfficeFile(const QString &fileName);
    // One application each; every sheet of a workbook and every slide of a presentation is printed.
    bool PrintWithWord(const QString &fileName);
    bool PrintWithExcel(const QString &fileName);
    bool PrintWithPowerPoint(const QString &fileName);

    // The texts the user is shown about the last failed print, in order ("Word application is
    // needed" when the converter is missing, then "print error occured"); empty after a success.
    const QStringList &Messages() const { return m_messages; }
    // Why the last print or set-up failed, readable by a user; empty after a success.
    const QString &ErrorText() const { return m_errorText; }

    // The import's print step: posts CM_PRINT_PERCENT (wParam 255, lParam 0), converts; on success
    // posts CM_PRINT_PERCENT (0, 0) and, as the PDF is then complete, CM_PRINT_DONE, and returns
    // true; on failure posts CM_PROGRESS_CANCEL and returns false.
    bool PrintOffice(const QString &source);

    // True when the converter program is found and can be run.
    bool PrinterPresent() const;
    // True at once for a PDF source or when the converter is present; otherwise InstallPrinter and
    // then PrinterPresent again.
    bool EnsurePrinter(const QString &source);
    // Makes the converter ready: ends a conversion of ours still running, prepares the private
    // profile folder and checks that the program starts and answers. Posts CM_PROGRESS_START,
    // CM_PROGRESS_STEP (steps done, steps in all) after each step and CM_PUBLISH_FINISH. False,
    // with ErrorText, when a step fails (the remaining ones are skipped).
    bool InstallPrinter();
    // Ends the converter this object is running, if any; the print then fails as cancelled. Any
    // thread may call.
    void KillPrinterProcesses();

private:
    enum class Application { Word, Excel, PowerPoint };
    class RunningScope;
    struct RunResult;

    static QString applicationName(Application application);
    bool printWith(Application application, const QString &fileName);
    void convert(const QString &program, const QString &fileName);
    RunResult runConverter(const QString &program, const QStringList &arguments, int timeLimitMs);
    bool stopRequested() const;
    void clearFailure();
    void fail(const QString &errorText, const QStringList &messages);

    WindowHandle m_progress;
    int m_timeLimitMs = OutsideToolLimit(OutsideTool::Office).timeLimitMs;
    const std::atomic_bool *m_cancel = nullptr;
    QStringList m_messages;
    QString m_errorText;

    // Set by KillPrinterProcesses while a print or set-up runs; the running thread ends its converter.
    std::mutex m_runMutex;
    bool m_running = false;
    std::atomic_bool m_killRequested = false;
};
