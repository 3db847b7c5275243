// The page converter's serve mode: one opened document converted page by page on request, so that
// an import pays for starting the tool and opening the document once.
//
// Requests and replies are single lines; the fields of a line are separated by one blank and each
// is percent-encoded (so that paths with blanks or line breaks travel unchanged):
//   movie <page> <quality> <version> <movie.swf>      write the page movie
//   picture <movie.swf> <picture.png> <width> <height> write the picture of a movie's first frame
//                                                     (0 for a side: the stage's)
//   quit                                              (or the end of the input) ends the server
// Each request is answered "ok" or "error <text>". The server writes "ready <pages>" once the
// document is open.
#pragma once

#include <poppler-qt6.h>

#include <cstdio>
#include <istream>

namespace pageserver {

// Answers the requests read from input on output until the input ends or asks to quit.
void Serve(Poppler::Document &document, std::istream &input, std::FILE *output);

} // namespace pageserver
