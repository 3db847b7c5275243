// The page converter's serve mode: one document converted page by page on request, so that an
// import pays for starting the tool and opening the document once, and its pages are converted on
// all cores.
//
// Requests and replies are single lines; the fields of a line are separated by one blank and each
// is percent-encoded (so that paths with blanks or line breaks travel unchanged). A request starts
// with a number of the client's choosing that its reply repeats:
//   <id> movie <page> <quality> <version> <movie.swf>      write the page movie
//   <id> picture <movie.swf> <picture.png> <width> <height> write the picture of a movie's first
//                                                          frame (0 for a side: the stage's)
//   quit                                                   (or the end of the input) ends the server
// Each request is answered "<id> ok" or "<id> error <text>". Requests are carried out as many at a
// time as the machine has cores, each on the document opened once per working thread, and answered
// as they finish. The server writes "ready <pages>" once the document is open.
#pragma once

#include <poppler-qt6.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <istream>
#include <memory>

namespace pageserver {

// Answers the requests read from input on output until the input ends or asks to quit. document is
// the opened file; the further working threads open file with password themselves.
void Serve(std::unique_ptr<Poppler::Document> document, const QString &file, const QByteArray &password,
           std::istream &input, std::FILE *output);

} // namespace pageserver
