// Which kind of page element an element is, for the panel that edits it and the row that lists it.
#pragma once

#include "model/element_kinds.h"

#include <QString>

class TBasicVisualPageElement;

// Decided by the element's class and its source alone, so an element read back from a project
// file is the same kind as when it was made: an image whose source is a SWF movie (or that the
// bridge marked as one) is Swf, a video-service clip YouTube, an animated GIF Image; an element of
// the plain base class is None.
TElementKind ElementKindOf(const TBasicVisualPageElement *element);

// The last component of a source path whose separators may be "/" or "\".
QString SourceFileName(const QString &path);
