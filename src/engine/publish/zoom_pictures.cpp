#include "engine/publish/zoom_pictures.h"

#include "common/error.h"
#include "common/log.h"
#include "engine/import/pdf_tools.h"
#include "engine/import/zoom_source.h"
#include "engine/publish/text_output.h"

#include <QDir>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

const QString ZoomDir = QStringLiteral("res/zoom/");

// Zoom tiles are seen at one picture pixel per screen pixel or more: a lower quality than the
// page picture's hides as well and keeps the many tiles small.
constexpr int TileQuality = 80;

} // namespace

int ZoomLargestSide(double zoomMaxScale)
{
    if (!(zoomMaxScale > 1))
        return 0;
    return int(std::min<double>(ZoomLargestLimit, std::ceil(zoomMaxScale * ZoomDeviceRatio * ZoomShownSide)));
}

TZoomPage ZoomPageOf(const QString &movie, int index, double zoomMaxScale)
{
    TZoomPage zoom;
    const TZoomSource source = ZoomSourceOf(movie);
    zoom.largest = ZoomLargestSide(zoomMaxScale);
    if (source.document.isEmpty() || zoom.largest == 0 || !QFileInfo(source.document).isFile())
        return zoom;
    zoom.document = source.document;
    zoom.page = source.page;
    zoom.folder = ZoomDir + QStringLiteral("page_%1/").arg(index, 4, 10, QLatin1Char('0'));
    return zoom;
}

void MakeZoomTiles(const QString &fd, TZoomPage &page, const std::atomic_bool *cancel)
{
    page.levels.clear();
    if (page.document.isEmpty())
        return;
    const QString folder = fd + page.folder;
    QDir(folder).removeRecursively();
    const QString converter = PdfToolPaths::Find().qorswf;
    try {
        if (converter.isEmpty())
            throw TovexError(QStringLiteral("the page converter is missing"));
        RunOptions options;
        options.cancel = cancel;
        const RunResult result = RunProcess(converter,
                                            {QStringLiteral("--zoom"), QString::number(page.largest), QStringLiteral("-j"),
                                             QString::number(TileQuality), QStringLiteral("-p"), QString::number(page.page),
                                             page.document, folder},
                                            true, options);
        if (!result.succeeded())
            throw TovexError(result.output.trimmed());
        for (const QString &line : result.output.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() == 2 && fields[0] == QLatin1String("tile"))
                page.tileSide = fields[1].toInt();
            else if (fields.size() == 3 && fields[0] == QLatin1String("level"))
                page.levels << QSize(fields[1].toInt(), fields[2].toInt());
        }
        if (page.tileSide <= 0)
            page.levels.clear();
    } catch (const RunCancelled &) {
        page.levels.clear();
    } catch (const std::exception &error) {
        // The page still shows its page picture when zoomed; the book is published without its tiles.
        AppLog().Write(QStringLiteral("zoom pictures failure: page %1 of %2: %3")
                           .arg(page.page)
                           .arg(page.document, QString::fromUtf8(error.what())));
        page.levels.clear();
    }
    if (page.levels.isEmpty())
        QDir(folder).removeRecursively();
}

QByteArray ZoomDescriptionJson(const std::vector<TZoomPage> &pages)
{
    nlohmann::ordered_json described = nlohmann::ordered_json::object();
    int tileSide = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const TZoomPage &page = pages[i];
        if (page.levels.isEmpty())
            continue;
        tileSide = page.tileSide;
        nlohmann::ordered_json levels = nlohmann::ordered_json::array();
        for (const QSize &size : page.levels)
            levels.push_back({size.width(), size.height()});
        described[std::to_string(i + 1)] = {{"path", page.folder.toStdString()}, {"levels", std::move(levels)}};
    }
    const nlohmann::ordered_json document = {{"tile", tileSide}, {"pages", std::move(described)}};
    return QByteArray::fromStdString(document.dump(-1, ' ', true));
}

void WriteZoomDescription(const QString &fd, const std::vector<TZoomPage> &pages)
{
    QDir().mkpath(fd + ZoomDir);
    SaveFileBytes(fd + ZoomDir + QStringLiteral("zoom.json"), ZoomDescriptionJson(pages));
}
