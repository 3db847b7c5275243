// What the import and publishing benchmarks start from: a PDF with real text, a web link and a page
// link on every page and an outline, and its import into a book as the program runs it.
#pragma once

#include "common/error.h"
#include "common/paths.h"
#include "engine/import/document_import.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "pdf_maker.h"
#include "platform/recording_receiver.h"
#include "storage/toc_file.h"

#include <QDir>
#include <QFileInfo>

inline void MakeBenchPdf(const QString &path, int pageCount)
{
    PdfMaker pdf;
    for (int p = 1; p <= pageCount; ++p) {
        PdfPage page;
        for (int line = 1; line <= 36; ++line)
            page.lines << "Page " + QByteArray::number(p) + ", line " + QByteArray::number(line) +
                              ": the quick brown fox jumps over the lazy dog 0123456789";
        page.links = {{72, 72, 300, 96, "https://example.com/", 0}, {320, 72, 540, 96, {}, pageCount + 1 - p}};
        pdf.pages << page;
    }
    pdf.outline = {{"First", 1, {{"Second", std::min(2, pageCount), {}}}},
                   {"Middle", (pageCount + 1) / 2, {}},
                   {"Last", pageCount, {}}};
    pdf.save(path);
}

// Imports every page of document into book, in the work folder of the temporary folder set;
// throws TovexError when a page is left out.
inline void ImportBenchPdf(TFBProject &project, TMBook &book, const QString &document, int pageCount)
{
    RecordingReceiver progress;
    RecordingReceiver mainWindow;
    QDir().mkpath(QFileInfo(GetTocFile(true)).absolutePath());
    TTocXml toc(GetTocFile(true));
    DocumentImportEnvironment environment;
    environment.toc = &toc;
    {
        TImportFileThread worker(mainWindow.handle(), progress.handle(), &project, &book, document,
                                 QStringLiteral("{B}"), environment);
        progress.waitForMessage(CM_PUBLISH_FINISH, 60000);
        if (!worker.OpenSource())
            throw TovexError(QStringLiteral("cannot open the document"));
        worker.BuildPageList(QString());
        worker.Release();
        worker.waitForEnd();
    }
    if (book.Chapters.Count() == 0 || book.Chapters[0]->Pages.Count() != pageCount)
        throw TovexError(QStringLiteral("the import left pages out"));
}
