// Writes and reads the page movies of our page tools: a SWF movie whose first frame shows one
// JPEG picture on a shape that fills the stage.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace swfmovie {

constexpr int TwipsPerPixel = 20;

// What a page movie is made of.
struct PageMovie
{
    QSize stageTwips;  // stage width and height in twips
    QByteArray jpeg;   // the picture, a complete JPEG file
    QSize pictureSize; // its size in pixels
    int version = 9;   // SWF version (8 at least: the movie starts with FileAttributes)
    double frameRate = 24.0;
};

// The bytes of an uncompressed movie: header, FileAttributes, DefineBitsJPEG2, DefineShape with a
// clipped bitmap fill scaled to the stage, PlaceObject2, ShowFrame, End.
QByteArray WritePageMovie(const PageMovie &movie);

// What the first frame of a movie shows, as far as it can be read.
struct FirstFrame
{
    int version = 0;
    QSize stageTwips;
    int frameCount = 0;
    // The image bytes of the first bitmap defined before the first ShowFrame (JPEG, or the PNG or
    // GIF that later versions allow), with any leading empty JPEG marker pair removed; empty when
    // the frame holds none or nothing is placed on the stage.
    QByteArray picture;
};

// Reads an uncompressed ("FWS") or zlib-compressed ("CWS") movie. Returns nothing and sets error
// when the data is not a SWF movie or its header cannot be read; a movie whose tags break off
// still gives its header.
std::optional<FirstFrame> ReadFirstFrame(const QByteArray &data, QString *error = nullptr);

} // namespace swfmovie
