// The book's page size taken from its first imported page, and the page editor movie resized to it;
// shared by the document import and the media import.
#pragma once

#include "common/paths.h"
#include <QSize>
#include <QString>

#include <functional>

class TFBProject;
class TMBook;

// Measures a video file (the media import reads it through its decoder); may be empty.
using VideoSizeReader = std::function<QSize(const QString &fileName)>;

// The size of a page's print file: the stage of a ".swf" movie, the pixels of a picture (by its
// content), a video's picture through videoSize, otherwise (also for a missing file) 464 x 600.
// Throws TovexError when a movie or picture cannot be read.
QSize PrintFileSize(const QString &fileName, const VideoSizeReader &videoSize = {});

// The page size for a first page of fileSize: the longer side scaled to 800 (integer arithmetic,
// truncating); bookSizeType 2 (a double-page spread) halves the width; any type other than 1 and 2
// keeps current. A size without area keeps current.
QSize BookPageSize(QSize fileSize, int bookSizeType, QSize current);

// Sets the book's pagewidth and pageheight from the print file of its first page (nothing when the
// first chapter has no page). Throws TovexError as PrintFileSize does.
void ApplyPageSize(TMBook &book, const TFBProject &project, const VideoSizeReader &videoSize = {});

// Writes the page editor movie of the work folder work from the program's copy with the book's page
// size as its stage. Throws TovexError when the program's movie is missing or the copy cannot be
// written.
void ResizeEditorMovie(const TMBook &book, const TWorkFolder &work = TWorkFolder());
