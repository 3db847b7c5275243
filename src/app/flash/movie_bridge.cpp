/*
 * Queues host requests until the page calls ready, then delivers them in order. Page calls must be
 * well-formed XML before flashCall goes out, and both a syntax error and a handler exception
 * become callFailed.
 */
#include "app/flash/movie_bridge.h"

#include "common/error.h"

#include <QXmlStreamReader>

#include <exception>

TMovieBridge::TMovieBridge(QObject *parent) : QObject(parent) {}

void TMovieBridge::Send(const QString &request)
{
    if (m_ready)
        emit deliver(request);
    else
        m_waiting.append(request);
}

void TMovieBridge::ready()
{
    m_ready = true;
    // Taking the queue out first means a Send made from a deliver handler sees m_ready and goes
    // straight out.
    const QStringList waiting = std::exchange(m_waiting, {});
    for (const QString &request : waiting)
        emit deliver(request);
}

void TMovieBridge::call(const QString &request)
{
    if (const QString error = RequestSyntaxError(request); !error.isEmpty()) {
        emit callFailed(error);
        return;
    }
    // A handler's failure ends here, at the edge of the event it came with.
    try {
        emit flashCall(request);
    } catch (const std::exception &e) {
        emit callFailed(ExceptionText(e));
    }
}

QString RequestSyntaxError(const QString &text)
{
    QXmlStreamReader reader(text);
    // Errors such as an unclosed tag show only once the reader reaches the end.
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    return QStringLiteral("Malformed movie request (%1 at line %2, column %3): %4")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(text);
}
