// The host's end of the transport to one loaded movie page: request texts in both directions, unchanged.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Published to the page over a web channel. Calls into the movie wait until the page says it is ready
// and then go in the order they were made; the page's calls come out as flashCall. User-interface
// thread only.
class TMovieBridge : public QObject
{
    Q_OBJECT
public:
    explicit TMovieBridge(QObject *parent = nullptr);

    // Delivers request to the page now, or once the page is ready.
    void Send(const QString &request);
    bool IsReady() const { return m_ready; }

    // Called by the page.
    Q_INVOKABLE void call(const QString &request);
    Q_INVOKABLE void ready();

signals:
    // To the page.
    void deliver(const QString &request);
    // A well-formed request of the page.
    void flashCall(const QString &request);
    // A request that could not be taken: not well-formed, or its handler failed.
    void callFailed(const QString &message);

private:
    bool m_ready = false;
    QStringList m_waiting;
};

// Empty when text is one well-formed XML element; otherwise what is wrong with it.
QString RequestSyntaxError(const QString &text);
