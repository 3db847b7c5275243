/*
 * Loads a dialog's skin pictures from the skin folder into its labels and bitmap buttons, found by
 * object name. A missing frame label or any picture that cannot be read makes the result false,
 * while the rest still loads. A missing button or logo label is passed over and does not change
 * the result.
 */
#include "app/form_skin.h"

#include "app/bitmap_button.h"
#include "common/log.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace {

// A picture file, relative to the skin folder, and the object name of the label that shows it.
struct FramePicture
{
    const char *file;
    const char *control;
};

// In this order: a dialog gets them top row first, left to right.
const FramePicture FramePictures[] = {
    {"common/top_left.jpg", "img_topleft"},         {"common/top_middle.jpg", "img_topmiddle"},
    {"common/top_right.jpg", "img_topright"},       {"common/body_left.jpg", "img_left"},
    {"common/body_middle.jpg", "img_middle"},       {"common/body_right.jpg", "img_right"},
    {"common/bottom_left.jpg", "img_bottomleft"},   {"common/bottom_middle.jpg", "img_bottommiddle"},
    {"common/bottom_right.jpg", "img_bottomright"},
};

// Reads a skin picture as the type its extension names; a null pixmap when it cannot.
QPixmap loadPicture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    // The format comes only from the extension, so a file whose content is of another type fails
    // to load.
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        AppLog().Write(QStringLiteral("Skin picture %1 not loaded: %2").arg(path, reader.errorString()));
        return {};
    }
    return QPixmap::fromImage(image);
}

bool loadButton(QWidget *form, const char *name, const QString &skinDir, const char *up, const char *down,
                const char *hot, const QString &caption)
{
    auto *button = form->findChild<BitmapButton *>(QString::fromLatin1(name));
    // An absent button counts as complete, unlike an absent frame label.
    if (!button)
        return true;
    const QPixmap upBitmap = loadPicture(skinDir + QString::fromLatin1(up));
    const QPixmap downBitmap = loadPicture(skinDir + QString::fromLatin1(down));
    const QPixmap hotBitmap = loadPicture(skinDir + QString::fromLatin1(hot));
    // All three bitmaps are set even when some of them are null.
    button->setBitmaps(upBitmap, downBitmap, hotBitmap);
    if (!caption.isEmpty())
        button->setText(caption);
    return !upBitmap.isNull() && !downBitmap.isNull() && !hotBitmap.isNull();
}

} // namespace

bool LoadFormSkin(QWidget *form, const QString &skinDir)
{
    bool complete = true;
    for (const FramePicture &frame : FramePictures) {
        auto *picture = form->findChild<QLabel *>(QString::fromLatin1(frame.control));
        // An absent frame label counts as incomplete, like a picture that cannot be read.
        const QPixmap pixmap = picture ? loadPicture(skinDir + QString::fromLatin1(frame.file)) : QPixmap();
        if (pixmap.isNull()) {
            complete = false;
            continue;
        }
        picture->setPixmap(pixmap);
    }

    // Using &= rather than && means every button is loaded even after one has failed.
    complete &= loadButton(form, "rbt_close", skinDir, "common/close_up.bmp", "common/close_down.bmp",
                           "common/close_hot.bmp", QString());
    complete &=
        loadButton(form, "rbt_ok", skinDir, "common/up.bmp", "common/down.bmp", "common/hot.bmp", QStringLiteral("OK"));
    complete &= loadButton(form, "rbt_cancel", skinDir, "common/up.bmp", "common/down.bmp", "common/hot.bmp",
                           QStringLiteral("Cancel"));

    // An absent logo label is not counted; only a logo picture that cannot be read is.
    if (auto *logo = form->findChild<QLabel *>(QStringLiteral("img_logo"))) {
        const QPixmap pixmap = loadPicture(skinDir + QStringLiteral("ico/logo.ico"));
        if (pixmap.isNull())
            complete = false;
        else
            logo->setPixmap(pixmap);
    }
    return complete;
}
