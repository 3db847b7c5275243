/*
 * Classifies file names by their lower-cased extension and, for pictures, optionally by their
 * first two bytes. LowerExtension underlies every test; extensionIn matches it against a literal
 * list, and IsImageFile rules out excluded extensions before either reading the file or matching
 * picture extensions.
 */
#include "common/file_kinds.h"

#include "common/error.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>

namespace {

bool extensionIn(const QString &fileName, std::initializer_list<QLatin1String> extensions)
{
    // Matching is exact on the lowered extension, so ".JPG" matches ".jpg" but ".jpg2" matches
    // nothing.
    const QString extension = LowerExtension(fileName);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](QLatin1String candidate) { return extension == candidate; });
}

} // namespace

QString LowerExtension(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash lies in a folder name: "/a.b/c" has its dot at 2 and slash at 4,
    // so no extension. A leading-dot name such as "/x/.cfg" keeps ".cfg".
    if (dot < 0 || dot < slash)
        return QString();
    return fileName.mid(dot).toLower();
}

bool IsSwfFile(const QString &fileName)
{
    return LowerExtension(fileName) == QLatin1String(".swf");
}

bool IsVideoFileExt(const QString &fileName)
{
    return extensionIn(fileName,
                       {QLatin1String(".flv"), QLatin1String(".mp4"), QLatin1String(".f4v"), QLatin1String(".mov")});
}

bool IsImageFile(const QString &fileName, bool byExtension)
{
    // The exclusion runs first, so these names are rejected without the file being opened.
    if (LowerExtension(fileName).isEmpty() ||
        extensionIn(fileName, {QLatin1String(".flv"), QLatin1String(".swf"), QLatin1String(".pdf"),
                               QLatin1String(".mp4"), QLatin1String(".mp3"), QLatin1String(".f4v")}))
        return false;
    if (byExtension)
        return extensionIn(fileName, {QLatin1String(".jpeg"), QLatin1String(".jpg"), QLatin1String(".png"),
                                      QLatin1String(".bmp"), QLatin1String(".gif")});

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TovexError(
            QStringLiteral("Cannot read the file %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray head = file.read(2);
    // A file shorter than two bytes cannot match any pair and is no picture; only a file that
    // cannot be opened throws.
    if (head.size() < 2)
        return false;
    static constexpr std::array<std::array<unsigned char, 2>, 9> signatures{{
        {0xFF, 0xD8}, // JPEG
        {0x89, 0x50}, // PNG
        {0x47, 0x49}, // GIF
        {0x42, 0x4D}, // BMP
        {0x49, 0x49}, // TIFF, little-endian
        {0x38, 0x42}, // Photoshop
        {0x0A, 0x05}, // PCX, version 5
        {0x59, 0xA6}, // Sun raster
        {0x01, 0xDA}, // SGI
    }};
    const auto first = static_cast<unsigned char>(head.at(0));
    const auto second = static_cast<unsigned char>(head.at(1));
    return std::any_of(signatures.begin(), signatures.end(),
                       [&](const auto &signature) { return signature[0] == first && signature[1] == second; });
}

bool IsHttpUrl(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}
