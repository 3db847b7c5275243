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
    QHash<QString, QString> published; // kept document -> its name in the book
    for (TZoomPage &page : pages) {
        if (page.document.isEmpty())
            continue;
        QString &name = published[page.document];
        if (name.isEmpty()) {
            name = ZoomDir + QStringLiteral("doc_%1.pdf").arg(published.size());
            SaveFileBytes(fd + name, readFile(page.document));
        }
        page.published = name;
    }
}

QByteArray ZoomDescriptionJson(const std::vector<TZoomPage> &pages)
{
    nlohmann::ordered_json described = nlohmann::ordered_json::object();
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].published.isEmpty())
            described[std::to_string(i + 1)] = {{"document", pages[i].published.toStdString()},
                                                {"page", pages[i].page}};
    const nlohmann::ordered_json document = {{"pages", std::move(described)}};
    return QByteArray::fromStdString(document.dump(-1, ' ', true));
}

void WriteZoomDescription(const QString &fd, const std::vector<TZoomPage> &pages)
{
    QDir().mkpath(fd + ZoomDir);
    SaveFileBytes(fd + ZoomDir + QStringLiteral("zoom.json"), ZoomDescriptionJson(pages));
}
