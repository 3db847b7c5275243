// The PDF files the import tests work on, made in a temporary folder.
#pragma once

#include "pdf_maker.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// Two pages of different sizes with text, a web link and a page link on page 1, and an outline
// with a nested entry and a heading without destination. The title holds pdfinfo's own keys.
inline PdfMaker SamplePdf()
{
    PdfMaker pdf;
    pdf.title = "Pages: 99 Encrypted: no";
    PdfPage first;
    first.lines = {"Hello Tovex page one", "Second line"};
    first.links = {{72, 600, 272, 640, "https://example.com/a?b=1", 0}, {72, 500, 200, 520, "", 2}};
    PdfPage second;
    second.width = 842;
    second.height = 595.276;
    second.lines = {"Landscape page two"};
    pdf.pages = {first, second};
    pdf.outline = {{"Chapter One", 1, {{"Section 1.1", 2, {}}}}, {"Heading", 0, {}}, {"Chapter Two", 2, {}}};
    return pdf;
}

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
