/*
 * Maps a page movie named base_n_token.swf to base_token.pdf in the same folder with page n, and
 * copies a document to that path. The copy goes to a ".part" file first and is then renamed, so a
 * half-written copy never has the kept name. Documents are keyed by the SHA-256 of their bytes.
 */
#include "engine/import/zoom_source.h"

#include "common/error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

TZoomSource ZoomSourceOf(const QString &movie)
{
    const QFileInfo info(movie);
    if (info.suffix().compare(QLatin1String("swf"), Qt::CaseInsensitive) != 0)
        return {};
    // base_n_token: the token has no underscore, the base may have any.
    const QString name = info.completeBaseName();
    // Example: "book_3_x.swf" puts tokenAt before "x" and numberAt before "3", so page is 3 and
    // the document is book_x.pdf; a name with fewer than two underscores, or whose base would be
    // empty, is rejected.
    const qsizetype tokenAt = name.lastIndexOf(QLatin1Char('_'));
    const qsizetype numberAt = tokenAt > 0 ? name.lastIndexOf(QLatin1Char('_'), tokenAt - 1) : -1;
    if (numberAt <= 0)
        return {};
    bool ok = false;
    const int page = name.mid(numberAt + 1, tokenAt - numberAt - 1).toInt(&ok);
    if (!ok || page < 1)
        return {};
    TZoomSource source;
    source.document = info.path() + QLatin1Char('/') + name.left(numberAt) + name.mid(tokenAt) + QStringLiteral(".pdf");
    source.page = page;
    return source;
}

QByteArray ZoomSourceKey(const QString &document)
{
    QFile file(document);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw TovexError(QStringLiteral("Cannot read %1: %2").arg(document, file.errorString()));
    return hash.result();
}

bool KeepZoomSource(const QString &document, const QString &firstMovie)
{
    const QString kept = ZoomSourceOf(firstMovie).document;
    if (kept.isEmpty() || !QFileInfo(document).isFile())
        return false;
    // A document already kept under that name counts as kept; its contents are not compared.
    if (QFileInfo::exists(kept))
        return true;
    const QString partial = kept + QStringLiteral(".part");
    // A ".part" left by an earlier failed copy is removed first, because QFile::copy will not
    // overwrite an existing file.
    QFile::remove(partial);
    if (!QFile::copy(document, partial))
        return false;
    if (!QFile::rename(partial, kept)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}
