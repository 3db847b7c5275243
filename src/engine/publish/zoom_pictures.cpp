#include "engine/publish/zoom_pictures.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/import/zoom_source.h"
#include "engine/publish/text_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <nlohmann/json.hpp>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

const QString ZoomDir = QStringLiteral("res/zoom/");
// The library that draws the documents in the browser, copied from the program folder.
const QStringList LibraryFiles{QStringLiteral("pdf.min.js"), QStringLiteral("pdf.worker.min.js"),
                               QStringLiteral("LICENSE")};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TovexError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// A document the book shows pages of.
struct ShownDocument
{
    QString document;       // one kept copy
    std::vector<int> pages; // 1-based, each once, in the order the book first shows them
    std::vector<int> kept;  // the pages the published document holds, in its order
    QString published;      // relative to the files folder; empty: left out
};

// The published form of shown: the kept copy as it is when the book shows all its pages in their
// own order, else a document of just the shown pages (the others and what only they use left
// behind). Sets shown.kept to the pages it holds.
QByteArray pdfOfShownPages(ShownDocument &shown)
{
    QPDF source;
    source.setSuppressWarnings(true);
    source.processFile(QFile::encodeName(shown.document).constData());
    const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(source).getAllPages();
    shown.kept.clear();
    std::copy_if(shown.pages.begin(), shown.pages.end(), std::back_inserter(shown.kept),
                 [&all](int page) { return page >= 1 && page <= int(all.size()); });
    std::vector<int> whole(all.size());
    std::iota(whole.begin(), whole.end(), 1);
    if (shown.kept == whole)
        return readFile(shown.document);

    QPDF subset;
    subset.setSuppressWarnings(true);
    subset.emptyPDF();
    QPDFPageDocumentHelper pages(subset);
    for (const int page : shown.kept)
        pages.addPage(all[size_t(page - 1)], false);
    QPDFWriter writer(subset);
    writer.setOutputMemory();
    // Streams stay as they are compressed; the other objects are packed together.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
}

} // namespace

TZoomPage ZoomPageOf(const QString &movie, double zoomMaxScale)
{
    TZoomPage zoom;
    const TZoomSource source = ZoomSourceOf(movie);
    if (!(zoomMaxScale > 1) || source.document.isEmpty() || !QFileInfo(source.document).isFile())
        return zoom;
    zoom.document = source.document;
    zoom.page = source.page;
    return zoom;
}

void PublishZoomDocuments(const QString &fd, std::vector<TZoomPage> &pages)
{
    const bool wanted =
        std::any_of(pages.begin(), pages.end(), [](const TZoomPage &p) { return !p.document.isEmpty(); });
    if (!wanted)
        return;
    const QString library = GetAppPdfjsDir(true);
    for (const QString &name : LibraryFiles)
        if (!QFileInfo(library + name).isFile()) {
            AppLog().Write(QStringLiteral("zoom documents left out: %1 is missing").arg(library + name));
            return;
        }
    QDir().mkpath(fd + ZoomDir);
    for (const QString &name : LibraryFiles)
        SaveFileBytes(fd + ZoomDir + name, readFile(library + name));
    // The documents in the order the book first shows them; the kept copies of one file are one.
    std::vector<ShownDocument> shown;
    QHash<QString, size_t> byDocument;
    QHash<QByteArray, size_t> byContent;
    for (const TZoomPage &page : pages) {
        if (page.document.isEmpty())
            continue;
        if (!byDocument.contains(page.document)) {
            const QByteArray key = ZoomSourceKey(page.document);
            if (!byContent.contains(key)) {
                byContent.insert(key, shown.size());
                shown.push_back({page.document, {}, {}, {}});
            }
            byDocument.insert(page.document, byContent.value(key));
        }
        std::vector<int> &shownPages = shown[byDocument.value(page.document)].pages;
        if (std::find(shownPages.begin(), shownPages.end(), page.page) == shownPages.end())
            shownPages.push_back(page.page);
    }
    int written = 0;
    for (ShownDocument &document : shown) {
        QByteArray bytes;
        try {
            bytes = pdfOfShownPages(document);
        } catch (const std::exception &e) {
            // A document the PDF library cannot read: its pages keep their pictures.
            AppLog().Write(QStringLiteral("zoom document left out: %1 cannot be read: %2")
                               .arg(document.document, ExceptionText(e)));
            continue;
        }
        document.published = ZoomDir + QStringLiteral("doc_%1.pdf").arg(++written);
        SaveFileBytes(fd + document.published, bytes);
    }
    for (TZoomPage &page : pages) {
        if (page.document.isEmpty())
            continue;
        const ShownDocument &document = shown[byDocument.value(page.document)];
        const auto at = std::find(document.kept.begin(), document.kept.end(), page.page);
        if (document.published.isEmpty() || at == document.kept.end())
            continue;
        page.published = document.published;
        page.publishedPage = int(at - document.kept.begin()) + 1;
    }
}

QByteArray ZoomDescriptionJson(const std::vector<TZoomPage> &pages)
{
    nlohmann::ordered_json described = nlohmann::ordered_json::object();
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].published.isEmpty())
            described[std::to_string(i + 1)] = {{"document", pages[i].published.toStdString()},
                                                {"page", pages[i].publishedPage}};
    const nlohmann::ordered_json document = {{"pages", std::move(described)}};
    return QByteArray::fromStdString(document.dump(-1, ' ', true));
}

void WriteZoomDescription(const QString &fd, const std::vector<TZoomPage> &pages)
{
    QDir().mkpath(fd + ZoomDir);
    SaveFileBytes(fd + ZoomDir + QStringLiteral("zoom.json"), ZoomDescriptionJson(pages));
}
