// Finding the book appended to the player's own file and unpacking it: the tail of an executable
// (title, icon and movie, each followed by its size) and the stored ZIP archive at the end of the
// movie. Plain C++, so that the same source builds for every system the player runs on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A failure the player reports to the user and ends with.
class PlayerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads ranges of one file by offset.
class FileReader
{
public:
    explicit FileReader(const std::filesystem::path &file);
    std::uint64_t size() const { return m_size; }
    // count bytes from offset; throws PlayerError when they are not all there.
    std::string read(std::uint64_t offset, std::uint64_t count);

private:
    std::ifstream m_in;
    std::uint64_t m_size = 0;
};

// Where the blocks of an executable's tail lie (offsets from the start of the file).
struct BookTail
{
    std::string title; // bytes as written: the title in the builder's 8-bit encoding
    std::uint64_t iconOffset = 0, iconSize = 0;
    std::uint64_t movieOffset = 0, movieSize = 0;
    // The ZIP archive at the end of the movie.
    std::uint64_t archiveOffset = 0, archiveSize = 0;
};

// Walks the tail backwards from the end of the file: movie, icon, title; then the archive size
// (big-endian) at the end of the movie. Throws PlayerError when a size does not fit the file.
BookTail ReadBookTail(FileReader &file);

// The most a book may unpack to.
constexpr std::uint64_t MaxUnpackedBookBytes = std::uint64_t(4) << 30;

// Extracts every entry of the stored ZIP archive at [offset, offset + size) of file into target
// (which must exist), checking each entry's size and checksum. An entry whose name is absolute,
// names a drive or climbs out with ".." is refused, and then nothing at all is extracted; so is an
// archive whose entries share bytes or would unpack to more than MaxUnpackedBookBytes, and an entry
// that is compressed or encrypted. Throws PlayerError.
void UnpackStoredZip(FileReader &file, std::uint64_t offset, std::uint64_t size, const std::filesystem::path &target);

// The CRC-32 of the ZIP format, continued from crc.
std::uint32_t Crc32(std::uint32_t crc, const char *data, std::size_t size);
