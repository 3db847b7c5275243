// What the media import needs of a video file, read with the FFmpeg libraries: whether a file is a
// video, the size of its picture and a preview picture taken from one of its first frames.
#pragma once

#include <QSize>
#include <QString>

// True for the video extensions the import accepts (".flv", ".f4v", ".mp4", ".mov", any letter
// case); the same set as IsVideoFileExt, so every video that becomes a page is asked for a preview.
bool IsVideoFile(const QString &fileName);

// Writes frame n + 2 of the video's first video stream (n + 1 frames are skipped; the last frame
// when the stream is shorter) as a picture in the format target's extension names. True only when
// the picture was written; a file that is no video, cannot be opened, has no video stream or
// yields no frame gives false, with a log line for a file that cannot be opened. Never throws.
// Any thread may call.
bool CreateVideoPreview(const QString &video, const QString &target, int n);

// Picture size of the video's first video stream; 4 x 3 when the file cannot be opened, has no
// video stream or names no size. Never throws. Any thread may call.
void GetVideoSize(const QString &video, int &width, int &height);
// GetVideoSize as one value, in the shape the page-size rule measures videos with.
QSize VideoPictureSize(const QString &video);

// Why web browsers cannot play the video, in words ("its video codec mpeg2video"), or "" when they
// can: an MP4, WebM or Ogg file whose streams use codecs every current browser plays. A file that
// cannot be opened gives "it cannot be read". Never throws. Any thread may call.
QString VideoBrowserProblem(const QString &video);
