// The pictures of the tool windows' buttons, drawn in code so that they stay sharp at any size.
#pragma once

#include <QIcon>

enum class TToolPicture {
    Select,
    Text,
    Image,
    Swf,
    Video,
    Sound,
    VideoService,
    HotSpot,
    Delete,
    ToFront,
    ToBehind,
};

// The picture at size x size pixels (drawn again for a disabled button in grey).
QIcon ToolPictureIcon(TToolPicture picture, int size);
