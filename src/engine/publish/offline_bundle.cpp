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
    // Written file by file and each file piece by piece, so that a book's largest files (its
    // words' positions) are never held whole; the text is what the JSON library writes of the
    // object of base64 strings. Plain ASCII like every script the viewer ships.
    TFileOutput out(QDir(filesFolder).filePath(QStringLiteral("bookdata.js")));
    out.Write("window.TovexBookData = {");
    // A multiple of 3 bytes: the pieces' base64 texts joined are the whole file's.
    constexpr qint64 Piece = 3 << 18;
    bool first = true;
    for (const QString &relative : OfflineBundleFiles(filesFolder)) {
        QFile file(QDir(filesFolder).filePath(relative));
        if (!file.open(QIODevice::ReadOnly))
            throw TovexError(QStringLiteral("Cannot read %1 for the offline book data.").arg(file.fileName()));
        out.Write((first ? "" : ",") + nlohmann::json(relative.toStdString()).dump(-1, ' ', true) + ":\"");
        first = false;
        QByteArray piece;
        do {
            piece.clear();
            while (piece.size() < Piece) {
                const QByteArray more = file.read(Piece - piece.size());
                if (more.isEmpty())
                    break;
                piece += more;
            }
            const QByteArray text = piece.toBase64();
            out.Write(std::string_view(text.constData(), size_t(text.size())));
        } while (piece.size() == Piece);
        if (file.error() != QFileDevice::NoError)
            throw TovexError(QStringLiteral("Cannot read %1 for the offline book data.").arg(file.fileName()));
        out.Write("\"");
    }
    out.Write("};\n");
    out.Commit();
}
