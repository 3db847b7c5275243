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
