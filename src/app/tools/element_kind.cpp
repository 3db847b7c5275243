/*
 * Decides an element's kind by trying dynamic_casts in a fixed order, the first match winning, and
 * extracts the last component of a source path.
 */
#include "app/tools/element_kind.h"

#include "model/page_elements.h"

TElementKind ElementKindOf(const TBasicVisualPageElement *element)
{
    if (dynamic_cast<const TMTxt *>(element))
        return TElementKind::Text;
    if (dynamic_cast<const TMVid *>(element))
        return TElementKind::Video;
    if (dynamic_cast<const TMSnd *>(element))
        return TElementKind::Sound;
    if (dynamic_cast<const TMArea *>(element))
        return TElementKind::HotSpot;
    // This test comes before the TMImg case, so an element that is both a TMGif and a TMImg is
    // Image, never Swf or YouTube.
    if (dynamic_cast<const TMGif *>(element))
        return TElementKind::Image;
    if (const auto *image = dynamic_cast<const TMImg *>(element)) {
        if (image->IsSwf() || SourceFileName(image->src()).endsWith(QStringLiteral(".swf"), Qt::CaseInsensitive))
            return TElementKind::Swf;
        return image->yt ? TElementKind::YouTube : TElementKind::Image;
    }
    return TElementKind::None;
}

QString SourceFileName(const QString &path)
{
    // "a/b\c.swf" has its last "/" at 1 and its last "\" at 3; the larger, 3, gives "c.swf". With
    // no separator both are -1 and mid(0) returns the whole path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}
