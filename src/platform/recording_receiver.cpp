/*
 * Records window messages under a mutex so that any thread can read them, while waitForMessage
 * runs nested event loops on the receiver's thread. customEvent appends each message, calls
 * onMessage, then quits the loop that waitForMessage stored in m_loop, so the wait rechecks the
 * list.
 */
#include "platform/recording_receiver.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

RecordingReceiver::RecordingReceiver(QObject *parent) : QObject(parent) {}

QList<RecordedMessage> RecordingReceiver::messages() const
{
    const std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so the caller may iterate while more messages are recorded.
    return m_messages;
}

QList<unsigned> RecordingReceiver::messageNumbers() const
{
    QList<unsigned> numbers;
    for (const RecordedMessage &m : messages())
        numbers.append(m.message);
    return numbers;
}

bool RecordingReceiver::hasMessage(unsigned message) const
{
    return messageNumbers().contains(message);
}

bool RecordingReceiver::waitForMessage(unsigned message, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Checked before any wait, so a message already recorded returns true at once, even with a
    // timeout of 0.
    while (!hasMessage(message)) {
        if (deadline.hasExpired())
            return false;
        // Every message handled ends this loop, so the list is checked again after each.
        QEventLoop loop;
        // The single-shot timer ends the loop at the deadline; it is at least 1 ms, so a deadline
        // reached in the meantime never yields a negative interval.
        QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 1), &loop, &QEventLoop::quit);
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    return true;
}

void RecordingReceiver::customEvent(QEvent *event)
{
    const TWindowMessageEvent *m = TWindowMessageEvent::from(event);
    if (!m)
        return;
    const RecordedMessage recorded{m->message(), m->wParam(), m->lParam(), m->text(), QThread::currentThread()};
    {
        const std::lock_guard lock(m_mutex);
        m_messages.append(recorded);
    }
    if (onMessage)
        onMessage(recorded);
    if (m_loop)
        m_loop->quit();
}
