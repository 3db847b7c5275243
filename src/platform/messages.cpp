#include "platform/messages.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <mutex>

// What a sender of a message waits on: released when the event that carries the message is destroyed,
// which Qt does after handling it and also when it drops the event because its receiver went away.
class MessageReply
{
public:
    void release() { m_done.release(); }
    void wait() { m_done.acquire(); }

private:
    QSemaphore m_done;
};

// The shared state behind copies of one WindowHandle. The receiver pointer is cleared, under the lock,
// by the receiver's destroyed() signal; Qt emits it before it discards the events still queued for the
// receiver, so an event posted while the pointer is set is either handled or discarded, never delivered
// to freed memory.
class MessageEndpoint
{
public:
    std::mutex mutex;
    QObject *receiver = nullptr;
};

int MessagePercent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    // Halves go to the even neighbour (12.5 gives 12), as the progress bars have always shown them.
    const double percent = std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

TWindowMessageEvent::TWindowMessageEvent(unsigned message, qint64 wParam, qint64 lParam, const QString &text)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam), m_text(text)
{
}

TWindowMessageEvent::~TWindowMessageEvent()
{
    if (m_reply)
        m_reply->release();
}

QEvent::Type TWindowMessageEvent::eventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

const TWindowMessageEvent *TWindowMessageEvent::from(const QEvent *e)
{
    return e && e->type() == eventType() ? static_cast<const TWindowMessageEvent *>(e) : nullptr;
}

WindowHandle::WindowHandle(QObject *receiver)
{
    if (!receiver)
        return;
    m_endpoint = std::make_shared<MessageEndpoint>();
    m_endpoint->receiver = receiver;
    // The connection lives as long as the receiver; it holds the endpoint weakly so that the endpoint
    // goes with the last handle.
    QObject::connect(receiver, &QObject::destroyed, [weak = std::weak_ptr<MessageEndpoint>(m_endpoint)] {
        if (const auto endpoint = weak.lock()) {
            const std::lock_guard lock(endpoint->mutex);
            endpoint->receiver = nullptr;
        }
    });
}

bool WindowHandle::isAlive() const
{
    if (!m_endpoint)
        return false;
    const std::lock_guard lock(m_endpoint->mutex);
    return m_endpoint->receiver != nullptr;
}

void WindowHandle::post(unsigned message, qint64 wParam, qint64 lParam, const QString &text) const
{
    if (!m_endpoint)
        return;
    const std::lock_guard lock(m_endpoint->mutex);
    if (m_endpoint->receiver)
        QCoreApplication::postEvent(m_endpoint->receiver, new TWindowMessageEvent(message, wParam, lParam, text));
}

void WindowHandle::send(unsigned message, qint64 wParam, qint64 lParam, const QString &text) const
{
    if (!m_endpoint)
        return;
    QObject *sameThreadReceiver = nullptr;
    std::shared_ptr<MessageReply> reply;
    {
        const std::lock_guard lock(m_endpoint->mutex);
        QObject *receiver = m_endpoint->receiver;
        if (!receiver)
            return;
        if (receiver->thread() == QThread::currentThread()) {
            // Only this thread may destroy the receiver, so it stays alive until the call below.
            sameThreadReceiver = receiver;
        } else {
            reply = std::make_shared<MessageReply>();
            auto *event = new TWindowMessageEvent(message, wParam, lParam, text);
            event->m_reply = reply;
            QCoreApplication::postEvent(receiver, event);
        }
    }
    if (sameThreadReceiver) {
        TWindowMessageEvent event(message, wParam, lParam, text);
        QCoreApplication::sendEvent(sameThreadReceiver, &event);
    } else {
        reply->wait();
    }
}
