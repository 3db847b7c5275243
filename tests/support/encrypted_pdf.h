// Encrypted copies of the test PDFs, made with qpdf.
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A password with blanks and both kinds of quotes.
inline const QString &SamplePassword()
{
    static const QString password = QStringLiteral("pa ss\"wo'rd");
    return password;
}

// Encrypts source with qpdf into target (user password SamplePassword()); false when qpdf is
// missing or fails.
inline bool EncryptPdf(const QString &source, const QString &target)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return false;
    QProcess process;
    process.start(qpdf, {QStringLiteral("--encrypt"), SamplePassword(), QStringLiteral("owner secret"),
                         QStringLiteral("256"), QStringLiteral("--"), source, target});
    return process.waitForFinished(60000) && process.exitCode() == 0 && QFile::exists(target);
}
