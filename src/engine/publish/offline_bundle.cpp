#include "engine/publish/offline_bundle.h"

#include "common/error.h"
#include "engine/publish/text_output.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <nlohmann/json.hpp>

namespace {

bool isBundled(const QString &relative)
{
    static const QStringList fixed{
        QStringLiteral("res/other/style.swf"),       QStringLiteral("res/other/toolbardata.xml"),
        QStringLiteral("res/other/toc.xml"),         QStringLiteral("res/other/search.txt"),
        QStringLiteral("res/other/links.json"),      QStringLiteral("res/other/words.json"),
        QStringLiteral("res/mobile/properties.json")};
    if (fixed.contains(relative))
        return true;
    const QStringList parts = relative.split(QLatin1Char('/'));
    return parts.size() == 4 && parts[0] == QLatin1String("res") && parts[1] == QLatin1String("languages") &&
           parts[3] == QLatin1String("viewer.json");
}

} // namespace

QStringList OfflineBundleFiles(const QString &filesFolder)
{
    const QDir root(filesFolder);
    QStringList files;
    QDirIterator it(root.filePath(QStringLiteral("res")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        if (isBundled(relative))
            files << relative;
    }
    files.sort();
    return files;
}

void WriteOfflineBundle(const QString &filesFolder)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    for (const QString &relative : OfflineBundleFiles(filesFolder)) {
        QFile file(QDir(filesFolder).filePath(relative));
        if (!file.open(QIODevice::ReadOnly))
            throw TovexError(QStringLiteral("Cannot read %1 for the offline book data.").arg(file.fileName()));
        data[relative.toStdString()] = file.readAll().toBase64().toStdString();
    }
    // Plain ASCII like every script the viewer ships.
    const std::string text = "window.TovexBookData = " + data.dump(-1, ' ', true) + ";\n";
    SaveFileBytes(QDir(filesFolder).filePath(QStringLiteral("bookdata.js")), QByteArray::fromStdString(text));
}
