// What kind of file a name or its first bytes denote: movies, videos, pictures, web addresses.
#pragma once

#include <QString>

// The lower-cased extension of a file name: the text from the last dot of its last component
// (".png"), empty when there is none.
QString LowerExtension(const QString &fileName);

bool IsSwfFile(const QString &fileName);      // ".swf"
bool IsVideoFileExt(const QString &fileName); // ".flv", ".mp4", ".f4v", ".mov"

// A picture by its extension (".jpeg", ".jpg", ".png", ".bmp", ".gif") when byExtension, else by
// its first two bytes (JPEG, PNG, GIF, BMP, TIFF, Photoshop, PCX, Sun raster, SGI). Names with no
// extension or a movie, video, sound or PDF extension are never pictures and are not read.
// Throws TovexError when the file has to be read and cannot be.
bool IsImageFile(const QString &fileName, bool byExtension);

// True when text begins with "http://" or "https://" (case-sensitive).
bool IsHttpUrl(const QString &text);
