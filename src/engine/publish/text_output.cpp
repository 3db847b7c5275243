/*
 * Text helpers, and the file writer they rely on: each failing open, write or commit ends in
 * fail(), so a file is either committed whole or left as it was.
 */
#include "engine/publish/text_output.h"

#include "common/error.h"
#include "common/xml_file.h"

#include <QDir>

QString EscapeHtml(const QString &text)
{
    // toHtmlEscaped covers &, <, > and the double quote; the apostrophe is added by hand.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

std::string JsonText(const QString &text)
{
    return XmlCharsOnly(text).toStdString();
}

QByteArray CrLfLines(QString text)
{
    // CR LF is made LF before a lone CR is, so CR LF does not become two line ends; every LF then
    // becomes CR LF. For example, "a\rb" gives "a\r\nb\r\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8();
}

void SaveFileBytes(const QString &path, const QByteArray &bytes)
{
    TFileOutput file(path);
    file.Write(std::string_view(bytes.constData(), size_t(bytes.size())));
    file.Commit();
}

TFileOutput::TFileOutput(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        fail();
}

void TFileOutput::Write(std::string_view bytes)
{
    if (m_file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        fail();
}

void TFileOutput::Commit()
{
    if (!m_file.commit())
        fail();
}

void TFileOutput::fail()
{
    throw TovexError(
        QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString()));
}
