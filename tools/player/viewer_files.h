// The book viewer built into the player (index.html and its scripts), generated from the program's
// shipped viewer when the player is built.
#pragma once

#include <cstddef>

struct ViewerFile
{
    const char *path; // relative to the program's viewer folder res/files/, "/" separators
    const unsigned char *data;
    std::size_t size;
};

extern const ViewerFile ViewerFiles[];
extern const std::size_t ViewerFileCount;
