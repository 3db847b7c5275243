// The kinds of page element under every name they go by, in one table. The page editor's scripts
// keep the same table (web/src/editor/element_kinds.js); the shared-names test compares the two.
#pragma once

#include <array>

// What the properties panel and the layer list tell apart. An image whose source is a SWF movie is
// Swf, a video-service clip YouTube, an animated GIF Image; None is an element of the base class.
enum class TElementKind { None, Text, Image, Swf, Video, Sound, YouTube, HotSpot };

struct TElementKindNames
{
    const char *name; // the kind's own name, as the scripts call it
    TElementKind kind;
    const char *className; // the class that keeps the element
    const char *tag;       // the XML element it is written under
    const char *addCall;   // the page editor's call that adds one; empty when the program never adds one
    const char *tool;      // the object name of the palette tool that draws one; empty for none
    const char *drawing;   // how the page editor draws it
};

// One row per kind; the first row of a TElementKind is the one ElementKindNames gives. The image
// classes share the tag "img": the reader makes a TMImg of it, the first class row that has it.
inline constexpr std::array<TElementKindNames, 8> ElementKinds = {{
    {"text", TElementKind::Text, "TMTxt", "txt", "addTextElem", "rbt_text", "text"},
    {"image", TElementKind::Image, "TMImg", "img", "addImgElem", "rbt_image", "image"},
    {"gif", TElementKind::Image, "TMGif", "gif", "", "", "gif"},
    {"swf", TElementKind::Swf, "TMImg", "img", "addImgElem", "rbt_flash", "movie"},
    {"sound", TElementKind::Sound, "TMSnd", "snd", "addSndElem", "rbt_sound", "sound"},
    {"video", TElementKind::Video, "TMVid", "vid", "addVidElem", "rbt_video", "video"},
    {"youtube", TElementKind::YouTube, "TMImg", "img", "addImgElem", "rbt_y2b", "clip"},
    {"hotspot", TElementKind::HotSpot, "TMArea", "area", "addAreaElem", "rbt_HotSpot", "area"},
}};

// The first row of kind; null for None.
constexpr const TElementKindNames *ElementKindNames(TElementKind kind)
{
    for (const TElementKindNames &row : ElementKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}
