// Page thumbnails made in this process: a page picture or page movie brought to a thumbnail's size.
#pragma once

#include <QSize>
#include <QString>

// What a thumbnail maker does first: nothing for a missing source or a size of 0, a picture that is
// no movie fitted into the box at once. Returns the box a movie's picture fills (the page's shape
// with size on the long side; without a page size the source's own shape inside a size x size box);
// empty when done.
QSize StartPageThumbnail(const QString &source, const QString &target, int pageWidth, int pageHeight, int size);
// True when the movie is one the program's own reader takes, within the same limits; logs why not.
bool ThumbnailMovieReadable(const QString &source);

// Writes the same picture as MakePageThumbnail (engine/import/pdf_tools.h) without an outside tool:
// a page movie's own page picture is decoded and scaled in this process. Safe to call from several
// threads at once.
void ScalePagePicture(const QString &source, const QString &target, int pageWidth, int pageHeight, int size);
