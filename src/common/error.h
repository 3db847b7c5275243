// The program's error type: every failure raised to a caller carries a message a user can read.
#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

class TovexError : public std::runtime_error
{
public:
    explicit TovexError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Raised when a cancel request stopped the work under way (a tool killed, a worker's next step not
// taken). A cancel is no failure: the type derives from neither TovexError nor std::exception, so
// the handlers that turn failures into messages let it pass on to the worker, which ends cancelled.
class RunCancelled
{
};

// The text of a caught exception for a message or a log line: a TovexError's own message,
// otherwise what() as the system wrote it.
inline QString ExceptionText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const TovexError *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}
