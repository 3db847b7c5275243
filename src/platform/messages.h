// Window messages between workers and windows: the program's message numbers, a handle to a receiver
// that any thread may post or send to, and the event that carries a message to the receiver.
#pragma once

#include <QEvent>
#include <QObject>
#include <QString>

#include <memory>

// Private message numbers are offsets from WM_USER; the numbers are part of the program's interface
// (outside programs drive some dialogs with them), so they never change.
constexpr unsigned WM_USER = 0x400;

// Downloader to the update dialog.
constexpr unsigned CM_DOWNLOAD_PROGRESS = WM_USER + 500; // wParam bytes done, lParam bytes in all
constexpr unsigned CM_DOWNLOAD_DONE = WM_USER + 501;     // wParam 0 failed, 1 done, 2 done while reporting
constexpr unsigned CM_DOWNLOAD_ITEM_START = WM_USER + 502;
constexpr unsigned CM_DOWNLOAD_ITEM_DONE = WM_USER + 503; // text: the target file's name
// Document import worker to the progress dialog.
constexpr unsigned CM_PRINT_PERCENT = WM_USER + 1100; // lParam percent
// Workers to the progress dialog.
constexpr unsigned CM_PROGRESS_START = WM_USER + 1200;
constexpr unsigned CM_PROGRESS_STEP = WM_USER + 1201; // wParam steps done, lParam steps in all
constexpr unsigned CM_PUBLISH_FINISH = WM_USER + 1202;
constexpr unsigned CM_PROGRESS_CANCEL = WM_USER + 1203;
constexpr unsigned CM_START_PDF_PRINTER = WM_USER + 1204; // to the document import dialog
constexpr unsigned CM_PROGRESS_FILE = WM_USER + 1205;     // text: the file's name without folder
// Workers to the main window. WM_USER + 1302 and + 1303 have no sender; the main window ignores them.
constexpr unsigned CM_ADD_PAGE_THUMB = WM_USER + 1300; // text: the page's thumbnail path
constexpr unsigned CM_PAGES_LOADED = WM_USER + 1301;
// The printer converter program to the progress dialog.
constexpr unsigned CM_PRINT_STEP = WM_USER + 2020;
constexpr unsigned CM_PRINT_DONE = WM_USER + 2021;
// The audio library to the background-music dialog.
constexpr unsigned CM_CONVERT_PROGRESS = WM_USER + 2104; // wParam below 0: all converted; else the file's number

// round(done x 100 / total), halves to even, clamped to 0..100; 0 when total is not positive (no
// division by zero).
int MessagePercent(qint64 done, qint64 total);

// One message as the receiver sees it. A text that the message passes (a file name, a path) travels
// as an owned copy in text, so it stays valid however late the receiver handles it.
class TWindowMessageEvent : public QEvent
{
public:
    TWindowMessageEvent(unsigned message, qint64 wParam, qint64 lParam, const QString &text = QString());
    ~TWindowMessageEvent() override;

    // The registered event type of every window message.
    static QEvent::Type eventType();
    // e as a window message, or nullptr when it is another event.
    static const TWindowMessageEvent *from(const QEvent *e);

    unsigned message() const { return m_message; }
    qint64 wParam() const { return m_wParam; }
    qint64 lParam() const { return m_lParam; }
    const QString &text() const { return m_text; }

private:
    friend class WindowHandle;
    unsigned m_message;
    qint64 m_wParam;
    qint64 m_lParam;
    QString m_text;
    // Set for a sent message: released when the event is destroyed, handled or not, so that the
    // sender never waits for a receiver that has gone away.
    std::shared_ptr<class MessageReply> m_reply;
};

// The handle by which a worker reaches a receiver (a window or any QObject that handles
// TWindowMessageEvent in event() or customEvent()). Copyable; every method may be called from any
// thread. Once the receiver is destroyed, messages to it are dropped, as messages to a closed window
// are. Create it while the receiver is known to be alive (on the receiver's thread, or by its owner
// before the worker starts).
class WindowHandle
{
public:
    WindowHandle() = default; // the null handle: every message is dropped
    explicit WindowHandle(QObject *receiver);

    // False for the null handle and once the receiver is gone.
    bool isAlive() const;

    // Queues the message for the receiver's thread and returns at once.
    void post(unsigned message, qint64 wParam = 0, qint64 lParam = 0, const QString &text = QString()) const;
    // Delivers the message and returns when the receiver has handled it: directly on the receiver's
    // own thread, otherwise through the receiver's event loop, which must be running (a modal dialog
    // or the main loop) — a sender whose receiver's thread waits for the sender would deadlock.
    // Returns at once when the receiver is gone, or goes away before handling the message.
    void send(unsigned message, qint64 wParam = 0, qint64 lParam = 0, const QString &text = QString()) const;

private:
    std::shared_ptr<class MessageEndpoint> m_endpoint;
};
