// Gives a skinned dialog its frame pictures, logo and button bitmaps from the skin folder.
#pragma once

#include "app/ui_paths.h"

#include <QString>

class QWidget;

// Loads the skin pictures into the controls of form found by their names: the nine frame
// pictures (img_topleft .. img_bottomright), the bitmaps of rbt_close, rbt_ok and rbt_cancel
// (with the captions "OK" and "Cancel"), and img_logo. A control or picture that is missing is
// skipped and the rest is still loaded; the result is false when anything was skipped.
bool LoadFormSkin(QWidget *form, const QString &skinDir = SkinDir());
