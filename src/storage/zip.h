// ZIP archives of folders and files: the project file, the published ZIP and the style archive.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <optional>

// Every routine returns true on success. On failure it returns false, logs the reason and, when
// error is given, stores the reason there as a text a user can read; none of them throws.
//
// Entry names are paths relative to the root with "/" separators, written as UTF-8; folders are entries
// of their own (name ending in "/"). An entry whose name is already in an archive is replaced, never
// added twice. Archives are written to a temporary file beside the target and renamed into place, so a
// failed write leaves an existing archive as it was.
//
// Reading accepts "\" separators and names without the UTF-8 flag (archives written on Windows). An
// archive that holds an absolute entry name, a ".." component or a symbolic link is refused as a whole
// before anything is written, so extracting never writes outside the target folder.

// Adds every file and folder under folder (hidden files included) to archiveFile, relative to folder.
// packLevel 0 stores the files, 1 to 9 deflates them at that level. Entries of an existing archive stay.
bool ZipFolder(const QString &folder, const QString &archiveFile, int packLevel, QString *error = nullptr);

// One way to learn the bytes free to this user on the disk that holds existingFolder; nothing when
// this way cannot tell (Qt's storage information finds no mount table in a chroot without /proc).
using FreeSpaceProbe = std::optional<qint64> (*)(const QString &existingFolder);
// Qt's storage information.
std::optional<qint64> StorageInfoFreeSpace(const QString &existingFolder);
// The file system itself (statvfs).
std::optional<qint64> FileSystemFreeSpace(const QString &existingFolder);

// What extracting one archive may take. An archive whose entries together, or one of them, would
// unpack to more than the limits, or to more than the free space of the target's disk, is refused
// before anything is written; an entry that unpacks to more than its header declares stops the
// extraction. The error text says which.
struct UnzipLimits
{
    qint64 totalBytes = qint64(16) << 30;
    qint64 entryBytes = qint64(4) << 30;
    const std::atomic_bool *cancel = nullptr; // polled while extracting; not owned
    // Asked in turn for the free space of the target's disk (an empty one is left out); when none of
    // them tells, the free space is not checked (and the log says so), the other limits still hold.
    std::array<FreeSpaceProbe, 2> freeSpaceProbes{StorageInfoFreeSpace, FileSystemFreeSpace};
};

// Extracts every entry of archiveFile below targetFolder, recreating its folders and overwriting
// existing files. When limits.cancel is set during the extraction it stops with the error
// UnzipCancelledText().
bool UnzipToFolder(const QString &archiveFile, const QString &targetFolder, QString *error = nullptr,
                   const UnzipLimits &limits = {});
// The error text of an extraction that was cancelled.
QString UnzipCancelledText();

// Adds files (full paths) to archiveFile, stored, named relative to rootFolder; creates the archive when
// it does not exist, otherwise its other entries stay. A file outside rootFolder is an error.
bool AddFilesToZip(const QString &archiveFile, const QStringList &files, const QString &rootFolder,
                   QString *error = nullptr);

// Extracts every file entry of archiveFile directly into targetFolder, without its stored folders,
// overwriting existing files.
bool ExtractZip(const QString &archiveFile, const QString &targetFolder, QString *error = nullptr);
