#include "engine/publish/zoom_pictures.h"

#include "common/error.h"
#include "common/log.h"
#include "common/paths.h"
#include "engine/import/pdf_tools.h"
#include "engine/import/tool_limits.h"
#include "engine/import/zoom_source.h"
#include "engine/publish/text_output.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>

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

// Writes the published form of shown to target: the kept copy as it is when the book shows all its
// pages in their own order (as the page subset tool answers), else the document of just the shown
// pages the tool writes. Sets shown.kept to the pages it holds. False when the tool cannot make it
// (a damaged document, a bound reached, a crash): logged, the document is left out.
bool writeShownPages(ShownDocument &shown, const QString &tool, const QString &target, const std::atomic_bool *cancel)
{
    RunOptions options;
    for (const int page : shown.pages)
        options.input += QByteArray::number(page) + '\n';
    ApplyToolLimit(options, OutsideTool::PageSubset, int(std::min<size_t>(shown.pages.size(), 1000000)));
    options.cancel = cancel;
    QString failure;
    QString answer;
    try {
        const RunResult result = RunProcess(tool, {shown.document, target}, true, options);
        answer = result.output.trimmed().split(QLatin1Char('\n')).last().trimmed();
        if (result.crashed)
            failure = QStringLiteral("the page subset crashed");
        else if (result.exitCode != 0)
            failure = answer;
    } catch (const TovexError &e) {
        failure = e.message();
    } catch (const RunCancelled &) {
        QFile::remove(target);
        throw;
    }
    std::vector<int> kept;
    if (failure.isEmpty() && answer != u"whole") {
        const QSet<int> asked(shown.pages.begin(), shown.pages.end());
        for (const QString &number : answer.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int page = number.toInt(&ok);
            if (!ok || !asked.contains(page)) {
                failure = QStringLiteral("the page subset answered '%1'").arg(answer);
                break;
            }
            kept.push_back(page);
        }
    }
    if (!failure.isEmpty()) {
        QFile::remove(target);
        // Its pages keep their pictures.
        AppLog().Write(QStringLiteral("zoom document left out: %1 cannot be read: %2").arg(shown.document, failure));
        return false;
    }
    if (answer == u"whole") {
        shown.kept = shown.pages;
        SaveFileBytes(target, readFile(shown.document));
    } else {
        shown.kept = std::move(kept);
    }
    return true;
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

void PublishZoomDocuments(const QString &fd, std::vector<TZoomPage> &pages, const std::atomic_bool *cancel)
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
    const QString tool = PdfToolPaths::Find().pdfsubset;
    if (tool.isEmpty()) {
        AppLog().Write(QStringLiteral("zoom documents left out: the page subset tool pdfsubset is missing"));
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
        const QString published = ZoomDir + QStringLiteral("doc_%1.pdf").arg(written + 1);
        if (!writeShownPages(document, tool, fd + published, cancel))
            continue;
        document.published = published;
        ++written;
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
