// The program's error type: every failure raised to a caller carries a message a user can read.
#pragma once

#include <QString>

#include <stdexcept>

class TovexError : public std::runtime_error
{
public:
    explicit TovexError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
