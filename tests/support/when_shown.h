// Working a window a command opens, modal ones included: the test names the window's type and what
// to do with it before it runs the command.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs action once on the first window of type T that shows. The action runs from the event loop
// that is current then, so a modal dialog is worked while it is open.
template <class T> class WhenShown : public QObject
{
public:
    explicit WhenShown(std::function<void(T &)> action) : m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || m_seen)
            return false;
        if (auto *window = qobject_cast<T *>(watched)) {
            m_seen = true;
            QTimer::singleShot(0, window, [this, window] {
                m_action(*window);
                m_done = true;
            });
        }
        return false;
    }

private:
    std::function<void(T &)> m_action;
    bool m_seen = false;
    bool m_done = false;
};
