/*
 * Locates and unpacks the book stored at the end of the player's executable. FileReader gives
 * bounds-checked reads by offset. ReadBookTail uses takeBlock to peel size-suffixed blocks off the
 * file's end (movie, then icon, then title), then reads the archive's big-endian size from the
 * movie's last four bytes. UnpackStoredZip parses the stored ZIP's end record and central
 * directory through readDirectory, checks every entry's name, place and total size, and creates
 * the folders. Only then does it write each file, checking its CRC-32 with Crc32. Any
 * inconsistency throws PlayerError.
 */
#include "book_tail.h"

#include <algorithm>
#include <array>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads four bytes starting at at as a little-endian value. Each char is cast through uint8_t
// first, so bytes above 0x7F do not sign-extend into the upper bits.
std::uint32_t littleEndian32(const std::string &bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

std::uint16_t littleEndian16(const std::string &bytes, std::size_t at)
{
    return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
}

// Big-endian counterpart that reads only the first four bytes; used for the archive size at the
// end of the movie.
std::uint32_t bigEndian32(const std::string &bytes)
{
    return std::uint32_t(std::uint8_t(bytes[0])) << 24 | std::uint32_t(std::uint8_t(bytes[1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[2])) << 8 | std::uint32_t(std::uint8_t(bytes[3]));
}

const char *const damagedTail = "This program holds no book, or its book is damaged.";

// The block that ends at end and whose 4-byte size lies just before end; end becomes the block's
// start.
std::uint64_t takeBlock(FileReader &file, std::uint64_t &end, std::uint64_t &blockSize)
{
    if (end < 4)
        throw PlayerError(damagedTail);
    blockSize = littleEndian32(file.read(end - 4, 4), 0);
    // The size must fit in what lies before its own four bytes. Example: end 1000 and size 600
    // give a block at 396..996, and end becomes 396. A size of 997 throws.
    if (blockSize > end - 4)
        throw PlayerError(damagedTail);
    end = end - 4 - blockSize;
    return end;
}

// One central directory record as used for unpacking. localHeader is the offset of the entry's
// local header from the archive start, size is the stored length (equal to the unpacked one), and
// crc is the checksum the written data must match.
struct ZipEntry
{
    fs::path path;
    bool folder = false;
    std::uint64_t localHeader = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
};

// The entry name as a path below the target, or an empty path for the target itself. Throws for a
// name that could lead anywhere else.
fs::path checkedEntryPath(std::string name)
{
    // Backslashes count as separators too, so "a\..\x" is split and refused just as "a/../x" would
    // be.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string refused =
        "The book holds the file \"" + name + "\", which would lie outside its folder; nothing was unpacked.";
    // Empty, rooted, colon-bearing or NUL-bearing names are refused before splitting.
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw PlayerError(refused);
    fs::path path;
    std::size_t start = 0;
    // The <= makes the loop also take the text after the last slash. Example: "a//./b/" yields
    // a/b, since empty and "." parts are skipped. "./" yields an empty path, which means the
    // target itself.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        const std::string part = name.substr(start, slash - start);
        if (part == "..")
            throw PlayerError(refused);
        if (!part.empty() && part != ".")
            path /= fs::path(std::u8string(part.begin(), part.end()));
        start = slash + 1;
    }
    return path;
}

std::vector<ZipEntry> readDirectory(FileReader &file, std::uint64_t offset, std::uint64_t size)
{
    const char *const damaged = "The book's archive is damaged.";
    // The end record: 22 bytes, and a comment of at most 65535 bytes after it.
    const std::uint64_t searched = std::min<std::uint64_t>(size, 22 + 65535);
    if (searched < 22)
        throw PlayerError(damaged);
    const std::string tail = file.read(offset + size - searched, searched);
    // Starts one past the last place a full 22-byte record could start, so the first decrement
    // lands on tail.size() - 22. The backward scan makes the record nearest the end win. The loop
    // stops at 0, and the check below decides whether position 0 matched.
    std::size_t at = tail.size() - 22 + 1;
    do {
        --at;
    } while (at > 0 && tail.compare(at, 4, "PK\x05\x06", 4) != 0);
    if (tail.compare(at, 4, "PK\x05\x06", 4) != 0)
        throw PlayerError(damaged);
    // Offsets 12 and 16 of the end record hold the directory's size and its offset from the
    // archive start. Both are checked against size before anything is read.
    const std::uint64_t directorySize = littleEndian32(tail, at + 12);
    const std::uint64_t directoryOffset = littleEndian32(tail, at + 16);
    if (directoryOffset > size || directorySize > size - directoryOffset)
        throw PlayerError(damaged);

    const std::string directory = file.read(offset + directoryOffset, directorySize);
    std::vector<ZipEntry> entries;
    // Walked by its size, not by the entry count, which overflows in archives of many files.
    for (std::size_t pos = 0; pos < directory.size();) {
        // 46 bytes is the fixed part of a central directory record; the name, extra and comment
        // fields follow it.
        if (directory.size() - pos < 46 || directory.compare(pos, 4, "PK\x01\x02", 4) != 0)
            throw PlayerError(damaged);
        const std::uint16_t flags = littleEndian16(directory, pos + 8);
        const std::uint16_t method = littleEndian16(directory, pos + 10);
        ZipEntry entry;
        entry.crc = littleEndian32(directory, pos + 16);
        const std::uint32_t packed = littleEndian32(directory, pos + 20);
        entry.size = littleEndian32(directory, pos + 24);
        const std::size_t nameLength = littleEndian16(directory, pos + 28);
        const std::size_t extraLength = littleEndian16(directory, pos + 30);
        const std::size_t commentLength = littleEndian16(directory, pos + 32);
        entry.localHeader = littleEndian32(directory, pos + 42);
        // Checked before substr, so that both the name and the skip to the next record stay inside
        // the directory.
        if (directory.size() - pos - 46 < nameLength + extraLength + commentLength)
            throw PlayerError(damaged);
        const std::string name = directory.substr(pos + 46, nameLength);
        pos += 46 + nameLength + extraLength + commentLength;

        entry.path = checkedEntryPath(name);
        // name cannot be empty here, because checkedEntryPath throws for an empty name. A trailing
        // slash or backslash marks a folder.
        entry.folder = name.back() == '/' || name.back() == '\\';
        // Entries that resolve to the target itself, such as "./", are dropped.
        if (entry.path.empty())
            continue;
        // Only entries with flag bit 0 clear and method 0 (stored), whose packed and unpacked
        // sizes agree, are accepted. Their data can therefore be copied byte for byte.
        if ((flags & 1) != 0 || method != 0 || packed != entry.size)
            throw PlayerError("The book's archive holds the file \"" + name + "\" in a form this player cannot read.");
        if (entry.localHeader > size)
            throw PlayerError(damaged);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

// Opens the file in binary mode and measures it by seeking to its end. The size stays fixed for
// the reader's lifetime.
FileReader::FileReader(const fs::path &file) : m_in(file, std::ios::binary)
{
    if (!m_in)
        throw PlayerError("Cannot read the file " + file.string() + ".");
    m_in.seekg(0, std::ios::end);
    m_size = static_cast<std::uint64_t>(m_in.tellg());
}

std::string FileReader::read(std::uint64_t offset, std::uint64_t count)
{
    // Written as count > m_size - offset so that offset + count cannot overflow.
    if (offset > m_size || count > m_size - offset)
        throw PlayerError(damagedTail);
    std::string bytes(count, '\0');
    // clear resets the eof or fail state left by an earlier read, which would otherwise make seekg
    // fail.
    m_in.clear();
    m_in.seekg(static_cast<std::streamoff>(offset));
    if (count > 0 && !m_in.read(bytes.data(), static_cast<std::streamsize>(count)))
        throw PlayerError("Cannot read the player's own file.");
    return bytes;
}

BookTail ReadBookTail(FileReader &file)
{
    BookTail tail;
    std::uint64_t end = file.size();
    // The order matters: each takeBlock moves end to the start of the block it took, so the next
    // call finds the size of the block before it.
    tail.movieOffset = takeBlock(file, end, tail.movieSize);
    tail.iconOffset = takeBlock(file, end, tail.iconSize);
    std::uint64_t titleSize = 0;
    const std::uint64_t titleOffset = takeBlock(file, end, titleSize);
    tail.title = file.read(titleOffset, titleSize);

    if (tail.movieSize < 4)
        throw PlayerError(damagedTail);
    // The movie's last four bytes give the archive's size, and the archive ends just before them.
    // Example: a movie at 5000 of size 3000 that ends in the size 1000 puts the archive at 5000 +
    // 3000 - 4 - 1000 = 6996.
    tail.archiveSize = bigEndian32(file.read(tail.movieOffset + tail.movieSize - 4, 4));
    if (tail.archiveSize > tail.movieSize - 4)
        throw PlayerError(damagedTail);
    tail.archiveOffset = tail.movieOffset + tail.movieSize - 4 - tail.archiveSize;
    return tail;
}

void UnpackStoredZip(FileReader &file, std::uint64_t offset, std::uint64_t size, const fs::path &target)
{
    // Every name, place and size is checked before the first file is written.
    const std::vector<ZipEntry> entries = readDirectory(file, offset, size);
    // Where an entry's local header starts and where its data starts and ends, all relative to the
    // archive, together with the entry it belongs to.
    struct Span
    {
        std::uint64_t start, dataStart, end;
        const ZipEntry *entry;
    };
    std::vector<Span> spans;
    std::uint64_t total = 0;
    for (const ZipEntry &entry : entries) {
        if (entry.folder)
            continue;
        // The local header has 30 fixed bytes, followed by name and extra fields whose lengths at
        // offsets 26 and 28 may differ from the central directory's. The data start is therefore
        // taken from here.
        const std::string header = file.read(offset + entry.localHeader, 30);
        if (header.compare(0, 4, "PK\x03\x04", 4) != 0)
            throw PlayerError("The book's archive is damaged.");
        const std::uint64_t dataStart =
            entry.localHeader + 30 + littleEndian16(header, 26) + littleEndian16(header, 28);
        if (dataStart > size || entry.size > size - dataStart)
            throw PlayerError("The book's archive is damaged.");
        // The running total throws as soon as it passes the limit, before anything is written.
        total += entry.size;
        if (total > MaxUnpackedBookBytes)
            throw PlayerError("The book's archive would unpack to more than " +
                              std::to_string(MaxUnpackedBookBytes >> 20) + " MB; it is not shown.");
        spans.push_back({entry.localHeader, dataStart, dataStart + entry.size, &entry});
    }
    // Each file's data is its own: entries that share bytes would unpack to far more than the book.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // After sorting by header start, only neighbours need comparing: a span that starts before
        // the previous one's data end overlaps it.
        if (spans[i].start < spans[i - 1].end)
            throw PlayerError("The book's archive is damaged: the files " + spans[i - 1].entry->path.string() +
                              " and " + spans[i].entry->path.string() + " overlap.");
    }

    // All folders are created first, both for folder entries and for the parents of files, so an
    // empty folder entry exists even without files.
    for (const ZipEntry &entry : entries) {
        const fs::path path = target / entry.path;
        std::error_code error;
        fs::create_directories(entry.folder ? path : path.parent_path(), error);
        if (error)
            throw PlayerError("Cannot create the folder " + path.parent_path().string() + ": " + error.message());
    }
    for (const Span &span : spans) {
        const ZipEntry &entry = *span.entry;
        const fs::path path = target / entry.path;
        // trunc replaces any file already at that path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::uint32_t crc = 0;
        for (std::uint64_t done = 0; done < entry.size;) {
            // Copied in pieces of at most 1 MiB, with the CRC continued across pieces.
            const std::string chunk =
                file.read(offset + span.dataStart + done, std::min<std::uint64_t>(entry.size - done, 1 << 20));
            crc = Crc32(crc, chunk.data(), chunk.size());
            if (!out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())))
                throw PlayerError("Cannot write the file " + path.string() + ".");
            done += chunk.size();
        }
        if (!out.flush())
            throw PlayerError("Cannot write the file " + path.string() + ".");
        // The checksum is compared only after the file is written, so a mismatch throws with the
        // file already on disk.
        if (crc != entry.crc)
            throw PlayerError("The book's archive is damaged: " + entry.path.string() +
                              " does not match its checksum.");
    }
}

std::uint32_t Crc32(std::uint32_t crc, const char *data, std::size_t size)
{
    // Built once, on the first call, with one entry per byte value.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Inverting on entry and on exit lets a call continue from an earlier result: Crc32(Crc32(0,
    // a), b) gives the CRC of a followed by b. Crc32(0, data, 0) is 0.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ std::uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
