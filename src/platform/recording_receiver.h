// A message receiver that only records what it gets, so that workers can be tested without windows.
#pragma once

#include "platform/messages.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <functional>
#include <mutex>

struct RecordedMessage
{
    unsigned message = 0;
    qint64 wParam = 0;
    qint64 lParam = 0;
    QString text;
    QThread *thread = nullptr; // the thread that handled the message

    bool operator==(const RecordedMessage &other) const
    {
        return message == other.message && wParam == other.wParam && lParam == other.lParam && text == other.text;
    }
};

// Records every window message it handles, in order. Lives on the thread that creates it; the
// recorded list may be read from any thread.
class RecordingReceiver : public QObject
{
public:
    explicit RecordingReceiver(QObject *parent = nullptr);

    WindowHandle handle() { return WindowHandle(this); }

    QList<RecordedMessage> messages() const;
    // Message numbers only, in the order handled.
    QList<unsigned> messageNumbers() const;
    bool hasMessage(unsigned message) const;

    // Runs this thread's event loop until message has been handled or timeoutMs has passed;
    // true when it was handled. Call on the receiver's thread.
    bool waitForMessage(unsigned message, int timeoutMs = 5000);

    // Called on the receiver's thread after each message has been recorded.
    std::function<void(const RecordedMessage &)> onMessage;

protected:
    void customEvent(QEvent *event) override;

private:
    mutable std::mutex m_mutex;
    QList<RecordedMessage> m_messages;
    class QEventLoop *m_loop = nullptr; // the loop of a running waitForMessage
};
