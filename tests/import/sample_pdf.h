// The PDF files the import tests work on, made in a temporary folder.
#pragma once

#include "encrypted_pdf.h"
#include "pdf_maker.h"
#include "test_support.h"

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

// A one-page PDF whose small content stream inflates to count "q" operators: each saves the
// graphics state, which a PDF reader keeps until the page ends, so the reader's memory grows with
// the inflated stream and not with the file.
inline QByteArray SavedStatesPdf(int count)
{
    // qCompress puts the length before the zlib stream that FlateDecode reads.
    const QByteArray content = qCompress(QByteArray("q ").repeated(count), 9).mid(4);
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                    "<< /Length " + QByteArray::number(content.size()) +
                                        " /Filter /FlateDecode >>\nstream\n" + content + "\nendstream"};
    QByteArray pdf = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + xref + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           start + "\n%%EOF\n";
}
