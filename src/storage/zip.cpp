/*
 * Packs folders and file lists into ZIP archives and unpacks them with libzip, reporting each
 * public call's failure as a false result, a log line and optional text. Unpacking runs in two
 * passes. First planExtraction checks every entry name and refuses links, and checkSizes weighs
 * declared sizes against the limits and the free disk space. Only then are folders made and
 * entries streamed out, each capped at its declared size and watching the cancel flag. Packing
 * gathers names first, then ArchiveWriter adds or replaces entries in memory, and commit writes
 * the archive once.
 */
#include "storage/zip.h"

#include "common/error.h"
#include "common/folders.h"
#include "common/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStorageInfo>

#include <zip.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

// zip_discard closes without writing pending changes, so an exception before ArchiveWriter::commit
// leaves the archive on disk as it was.
struct ZipDiscarder
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscarder>;

// Closes an entry's read handle on every way out of extractEntry, thrown errors included.
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// zip_open fails with no archive to ask, so its error code is turned into text here; the init/fini
// pair releases the message buffer.
QString libzipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// flags is ZIP_RDONLY for reading or ZIP_CREATE for writing, which also opens an existing archive.
ZipHandle openArchive(const QString &path, int flags)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!archive)
        throw TovexError(QStringLiteral("Cannot open the ZIP archive %1: %2").arg(path, libzipErrorText(code)));
    return ZipHandle(archive);
}

QString archiveErrorText(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// An entry name as stored, made relative with "/" separators and without "." components. Throws when
// the name is absolute or climbs out of the folder it is extracted to. Empty for an entry that names
// the folder itself ("./").
QString safeEntryPath(const QString &storedName, const QString &archivePath)
{
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Any leading "/" counts, also one that is no complete network share.
    const bool absolute = name.startsWith(QLatin1Char('/')) || HasDrive(name);
    QStringList parts;
    bool climbs = false;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            climbs = true;
        else if (part != QLatin1String("."))
            parts.append(part);
    }
    // Any ".." component refuses the whole archive, even one that stays inside, such as "a/../b";
    // "./docs/" passes as "docs/" and "./" as empty text.
    if (absolute || climbs)
        throw TovexError(QStringLiteral("The ZIP archive %1 holds the entry \"%2\", which points outside the folder "
                                        "it is extracted to; the archive is refused and nothing was extracted.")
                             .arg(archivePath, storedName));
    QString path = parts.join(QLatin1Char('/'));
    if (!path.isEmpty() && name.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isSymbolicLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // Unix hosts keep the file mode in the upper 16 bits of the external attributes; if the
    // attributes cannot be read, the entry counts as no link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

struct PlannedEntry
{
    // Position in the archive, passed to zip_fopen_index when extracting.
    zip_uint64_t index;
    QString path;    // relative, "/"-separated; ends with "/" for a folder
    qint64 size = 0; // the unpacked size its header declares
};

QString byteCount(qint64 bytes)
{
    // The C locale keeps messages the same whatever the user's language; 1048576 bytes reads "1.0
    // MB".
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// The declared size of one entry; throws when the header gives none.
qint64 declaredSize(zip_t *archive, zip_uint64_t index, const QString &name, const QString &archivePath)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Sizes above the qint64 range are refused, so the signed sums in checkSizes and extractEntry
    // stay meaningful.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > zip_uint64_t(std::numeric_limits<qint64>::max()))
        throw TovexError(QStringLiteral("The ZIP archive %1 is damaged: the size of the entry \"%2\" cannot be read.")
                             .arg(archivePath, name));
    return qint64(stat.size);
}

// The free space of the disk that holds folder (or its nearest existing parent), from the first probe
// that tells; nothing when none does.
std::optional<qint64> freeSpaceFor(const QString &folder, const std::array<FreeSpaceProbe, 2> &probes)
{
    QString existing = folder;
    // Walks up to the nearest existing folder, stopping where path() no longer changes: a missing
    // "/data/new/sub" is probed as "/data" when only that exists.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    for (const FreeSpaceProbe probe : probes) {
        // An empty probe is skipped; the first probe that answers wins, even if a later one would
        // answer differently.
        if (const std::optional<qint64> free = probe ? probe(existing) : std::nullopt)
            return free;
    }
    return std::nullopt;
}

// Throws when the planned entries pass the limits or the free space.
void checkSizes(const std::vector<PlannedEntry> &plan, const UnzipLimits &limits, const QString &archivePath,
                const QString &targetFolder)
{
    qint64 total = 0;
    for (const PlannedEntry &entry : plan) {
        if (entry.size > limits.entryBytes)
            throw TovexError(QStringLiteral("The ZIP archive %1 is refused: its entry \"%2\" would unpack to %3, more "
                                            "than the %4 one entry may take. Nothing was extracted.")
                                 .arg(archivePath, entry.path, byteCount(entry.size), byteCount(limits.entryBytes)));
        total += entry.size;
        // Checked after each addition: with totalBytes 250, entries of 100, 100 and 60 bytes fail
        // at the third (260).
        if (total > limits.totalBytes)
            throw TovexError(QStringLiteral("The ZIP archive %1 is refused: its entries would unpack to more than the "
                                            "%2 an archive may take. Nothing was extracted.")
                                 .arg(archivePath, byteCount(limits.totalBytes)));
    }
    const std::optional<qint64> free = freeSpaceFor(targetFolder, limits.freeSpaceProbes);
    // Not knowing the free space is no reason to refuse: the size limits alone decide, and a log
    // line records that.
    if (!free) {
        AppLog().Write(QStringLiteral("The free space on the disk of %1 cannot be learned; the ZIP archive %2 is "
                                      "unpacked within its size limits only")
                           .arg(targetFolder, archivePath));
        return;
    }
    // Folders count 0; space that files being overwritten already take is not subtracted.
    if (total > *free)
        throw TovexError(
            QStringLiteral("The ZIP archive %1 would unpack to %2, but only %3 are free on the disk of %4. "
                           "Nothing was extracted.")
                .arg(archivePath, byteCount(total), byteCount(*free), targetFolder));
}

void checkCancel(const UnzipLimits &limits)
{
    // A null cancel pointer means the extraction cannot be cancelled. Files already written stay
    // on disk after a cancel.
    if (limits.cancel && limits.cancel->load())
        throw TovexError(UnzipCancelledText());
}

// Every entry of the archive with its checked path, in archive order; throws before anything is written
// when one entry is unsafe.
std::vector<PlannedEntry> planExtraction(zip_t *archive, const QString &archivePath)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<PlannedEntry> plan;
    // zip_get_num_entries gives -1 on error, which would wrap to a huge size without the max with
    // 0.
    plan.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The default (guessed) encoding reads names without the UTF-8 flag as code page 437.
        const char *rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            throw TovexError(
                QStringLiteral("Cannot read the ZIP archive %1: %2").arg(archivePath, archiveErrorText(archive)));
        const QString storedName = QString::fromUtf8(rawName);
        // A link entry refuses the archive before any file is written.
        if (isSymbolicLink(archive, index))
            throw TovexError(QStringLiteral("The ZIP archive %1 holds the entry \"%2\", which is a symbolic link; the "
                                            "archive is refused and nothing was extracted.")
                                 .arg(archivePath, storedName));
        QString path = safeEntryPath(storedName, archivePath);
        // Only an entry naming the target folder itself ("./") is left out of the plan.
        if (!path.isEmpty()) {
            const qint64 size =
                path.endsWith(QLatin1Char('/')) ? 0 : declaredSize(archive, index, storedName, archivePath);
            plan.push_back({index, std::move(path), size});
        }
    }
    return plan;
}

// Makes folder (below root) and checks that it really lies below root: a symbolic link already in the
// target could otherwise lead a write elsewhere.
void makeFolderBelow(const QString &folder, const QString &canonicalRoot)
{
    // mkpath follows links that already lie on the path, hence the canonical check afterwards.
    // Appending "/" keeps a root of "/t" from accepting "/t2".
    if (!QDir().mkpath(folder))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(folder));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical != canonicalRoot && !canonical.startsWith(canonicalRoot + QLatin1Char('/')))
        throw TovexError(
            QStringLiteral("The folder %1 leads outside %2; nothing is extracted into it.").arg(folder, canonicalRoot));
}

// The words for a file that cannot be written: the system's reason, or the likely one when the
// system gives none.
QString writeFailure(const QString &targetPath, const QFile &out)
{
    // Qt reports "Unknown error" when the system gave no reason, so it is treated like no error at
    // all.
    const QString reason = out.error() == QFileDevice::NoError || out.errorString() == QLatin1String("Unknown error")
                               ? QStringLiteral("the disk may be full or the folder may not be writable")
                               : out.errorString();
    return QStringLiteral("Cannot write the file %1: %2.").arg(targetPath, reason);
}

void extractEntry(zip_t *archive, const PlannedEntry &planned, const QString &targetPath, const QString &archivePath,
                  std::vector<char> &buffer, const UnzipLimits &limits)
{
    const zip_uint64_t index = planned.index;
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throw TovexError(QStringLiteral("Cannot read the entry %1 of the ZIP archive %2: %3")
                             .arg(targetPath, archivePath, archiveErrorText(archive)));
    // Replace a link rather than write through it.
    if (QFileInfo(targetPath).isSymLink())
        QFile::remove(targetPath);
    QFile out(targetPath);
    // An existing file of the same name is overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TovexError(writeFailure(targetPath, out));
    qint64 written = 0;
    for (;;) {
        // Checked before every read, so a cancel takes effect within one buffer of data.
        checkCancel(limits);
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0)
            throw TovexError(QStringLiteral("The ZIP archive %1 is damaged: %2")
                                 .arg(archivePath, QString::fromUtf8(zip_file_strerror(entry.get()))));
        if (read == 0)
            break;
        written += read;
        // Stops a stream that outgrows its header, which keeps the sizes checkSizes accepted
        // binding. A file cut off this way stays as far as it was written.
        if (written > planned.size)
            throw TovexError(QStringLiteral("The ZIP archive %1 is damaged: its entry \"%2\" unpacks to more than the "
                                            "%3 its header declares; the extraction was stopped.")
                                 .arg(archivePath, planned.path, byteCount(planned.size)));
        if (out.write(buffer.data(), read) != read)
            throw TovexError(writeFailure(targetPath, out));
    }
    if (!out.flush())
        throw TovexError(writeFailure(targetPath, out));
}

void extractArchive(const QString &archivePath, const QString &targetFolder, bool keepFolders,
                    const UnzipLimits &limits = {})
{
    const ZipHandle archive = openArchive(archivePath, ZIP_RDONLY);
    // Planning and size checks come before the first mkpath, so a refused archive leaves no trace
    // in the target.
    const std::vector<PlannedEntry> plan = planExtraction(archive.get(), archivePath);
    const QString root = QDir::cleanPath(QDir(targetFolder).absolutePath());
    checkSizes(plan, limits, archivePath, root);

    if (!QDir().mkpath(root))
        throw TovexError(QStringLiteral("Cannot create the folder %1.").arg(root));
    // Taken after mkpath because canonicalFilePath is empty for a path that does not exist.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // One 256 KiB buffer serves every entry.
    std::vector<char> buffer(1 << 18);
    QString lastFolder; // entries come folder by folder: check each folder once
    for (const PlannedEntry &entry : plan) {
        checkCancel(limits);
        const bool isFolder = entry.path.endsWith(QLatin1Char('/'));
        // When flattening, folder entries make no folders at all.
        if (!keepFolders && isFolder)
            continue;
        // The last name component alone, so "a/x.txt" and "b/x.txt" both land at root/x.txt, the
        // later one in archive order replacing the earlier.
        const QString relative = keepFolders ? entry.path : entry.path.section(QLatin1Char('/'), -1);
        const QString target = root + QLatin1Char('/') + relative;
        const QString folder = isFolder ? target : QFileInfo(target).path();
        // Entries out of folder order only repeat the mkpath and link check; the result stays the
        // same.
        if (folder != lastFolder) {
            makeFolderBelow(folder, canonicalRoot);
            lastFolder = folder;
        }
        if (!isFolder)
            extractEntry(archive.get(), entry, target, archivePath, buffer, limits);
    }
}

// Writes entries into a new or existing archive; an entry whose name is already there is replaced.
class ArchiveWriter
{
public:
    explicit ArchiveWriter(const QString &path) : m_path(path), m_archive(openArchive(path, ZIP_CREATE))
    {
        const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            // Names are keyed with "/" so a later addFile of the same name replaces the entry
            // instead of adding a duplicate. Names that cannot be read are left out of the index.
            if (const char *name = zip_get_name(m_archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
                m_existing.insert(QString::fromUtf8(name).replace(QLatin1Char('\\'), QLatin1Char('/')), i);
        }
    }

    void addFolder(const QString &name)
    {
        const QString entryName = name.endsWith(QLatin1Char('/')) ? name : name + QLatin1Char('/');
        // A folder already in the archive is not added twice.
        if (m_existing.contains(entryName))
            return;
        const zip_int64_t index = zip_dir_add(m_archive.get(), entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        if (index < 0)
            fail(entryName);
        m_existing.insert(entryName, index);
    }

    void addFile(const QString &name, const QString &filePath, int packLevel)
    {
        // libzip reads the file only when commit writes the archive, so it must still exist then.
        zip_source_t *source = zip_source_file(m_archive.get(), QFile::encodeName(filePath).constData(), 0, 0);
        if (!source)
            throw TovexError(QStringLiteral("Cannot add the file %1 to the ZIP archive %2: %3")
                                 .arg(filePath, m_path, archiveErrorText(m_archive.get())));
        zip_int64_t index = m_existing.value(name, -1);
        if (index >= 0) {
            if (zip_file_replace(m_archive.get(), static_cast<zip_uint64_t>(index), source, 0) != 0) {
                // libzip takes the source only on success, so it is freed here on failure.
                zip_source_free(source);
                fail(name);
            }
        } else {
            index = zip_file_add(m_archive.get(), name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                zip_source_free(source);
                fail(name);
            }
            m_existing.insert(name, index);
        }
        // packLevel 12 becomes 9 with deflate, and -3 becomes 0, which stores the file
        // uncompressed.
        const int level = std::clamp(packLevel, 0, 9);
        if (zip_set_file_compression(m_archive.get(), static_cast<zip_uint64_t>(index),
                                     level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level)) != 0)
            fail(name);
    }

    // Writes the archive (libzip writes a temporary file beside it and renames it into place).
    void commit()
    {
        // Captured before zip_close, after which the archive may no longer be asked anything.
        const bool empty = m_existing.isEmpty();
        if (zip_close(m_archive.get()) != 0)
            throw TovexError(
                QStringLiteral("Cannot write the ZIP archive %1: %2").arg(m_path, archiveErrorText(m_archive.get())));
        // zip_close freed the archive: the holder only lets go of it.
        static_cast<void>(m_archive.release());
        // libzip writes no file for an archive without entries; an empty folder still gives an archive.
        if (empty && !QFileInfo::exists(m_path)) {
            QFile file(m_path);
            // Four signature bytes plus 18 zero bytes, 22 in all, make up the whole file of an
            // archive with no entries.
            const QByteArray endRecord = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
            if (!file.open(QIODevice::WriteOnly) || file.write(endRecord) != endRecord.size())
                throw TovexError(QStringLiteral("Cannot write the ZIP archive %1: %2").arg(m_path, file.errorString()));
        }
    }

private:
    [[noreturn]] void fail(const QString &name)
    {
        throw TovexError(QStringLiteral("Cannot add %1 to the ZIP archive %2: %3")
                             .arg(name, m_path, archiveErrorText(m_archive.get())));
    }

    QString m_path;
    ZipHandle m_archive;
    QHash<QString, zip_int64_t> m_existing; // entry name with "/" separators -> index
};

void zipFolder(const QString &folder, const QString &archivePath, int packLevel)
{
    const QDir root(folder);
    if (!root.exists())
        throw TovexError(QStringLiteral("The folder %1 does not exist.").arg(folder));
    // Empty while the archive does not exist yet. When it exists inside folder, it is skipped so
    // it is not packed into itself.
    const QString archiveCanonical = QFileInfo(archivePath).canonicalFilePath();

    struct Item
    {
        QString name;
        QString path;
    };
    std::vector<Item> items;
    // Hidden and system entries are packed too; "." and ".." are not.
    QDirIterator it(root.absolutePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QString name = root.relativeFilePath(path);
        if (info.isDir()) {
            name += QLatin1Char('/');
        } else if (!info.isFile()) {
            // Sockets, devices and similar items cannot be stored as entries.
            AppLog().Write(QStringLiteral("[Zip]: skipped %1: neither a file nor a folder").arg(path));
            continue;
        } else if (!archiveCanonical.isEmpty() && info.canonicalFilePath() == archiveCanonical) {
            continue;
        }
        items.push_back({std::move(name), path});
    }
    // Sorted, a folder comes before what it holds, and the archive is the same from run to run.
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.name < b.name; });

    ArchiveWriter writer(archivePath);
    for (const Item &item : items) {
        if (item.name.endsWith(QLatin1Char('/')))
            writer.addFolder(item.name);
        else
            writer.addFile(item.name, item.path, packLevel);
    }
    writer.commit();
}

void addFilesToZip(const QString &archivePath, const QStringList &files, const QString &rootFolder)
{
    // Relative paths are taken from the current folder; QDir names a relative file relative to
    // nothing, so both sides are made absolute first.
    const QDir root(QFileInfo(rootFolder).absoluteFilePath());
    ArchiveWriter writer(archivePath);
    for (const QString &file : files) {
        // With rootFolder "/p": "/p/a/b.txt" gives "a/b.txt", "/q/c" gives "../q/c", and "/p"
        // itself gives ".", and the latter two are refused.
        const QString name = root.relativeFilePath(QFileInfo(file).absoluteFilePath());
        if (name.isEmpty() || name == QLatin1String(".") || name.startsWith(QLatin1String("../")) ||
            QDir::isAbsolutePath(name))
            throw TovexError(QStringLiteral("The file %1 is not inside the folder %2.").arg(file, rootFolder));
        // A folder is added as an empty folder entry; what it holds goes in only if listed in
        // files.
        if (QFileInfo(file).isDir())
            writer.addFolder(name);
        else
            writer.addFile(name, file, 0);
    }
    writer.commit();
}

// Runs one routine, turning its error into the result, the log line and the caller's text.
template <typename Work> bool reportResult(const char *routine, QString *error, Work &&work)
{
    // Any std::exception, not only TovexError, becomes a false result; on success a stale error
    // text from an earlier call is cleared.
    try {
        work();
        if (error)
            error->clear();
        return true;
    } catch (const std::exception &e) {
        const QString message = ExceptionText(e);
        AppLog().WriteError(QStringLiteral("[%1]: %2").arg(QLatin1String(routine), message));
        if (error)
            *error = message;
    }
    return false;
}

} // namespace

std::optional<qint64> StorageInfoFreeSpace(const QString &existingFolder)
{
    const QStorageInfo storage(existingFolder);
    // A negative bytesAvailable means Qt could not tell, which is reported as unknown rather than
    // as a number.
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return storage.bytesAvailable();
}

std::optional<qint64> FileSystemFreeSpace(const QString &existingFolder)
{
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(existingFolder).constData(), &disk) != 0)
        return std::nullopt;
    // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

bool ZipFolder(const QString &folder, const QString &archiveFile, int packLevel, QString *error)
{
    return reportResult("ZipFolder", error, [&] { zipFolder(folder, archiveFile, packLevel); });
}

bool UnzipToFolder(const QString &archiveFile, const QString &targetFolder, QString *error, const UnzipLimits &limits)
{
    // Keeps the archive's folder layout and applies the caller's limits and cancel flag.
    return reportResult("UnzipToFolder", error, [&] { extractArchive(archiveFile, targetFolder, true, limits); });
}

QString UnzipCancelledText()
{
    return QStringLiteral("The extraction was cancelled.");
}

bool AddFilesToZip(const QString &archiveFile, const QStringList &files, const QString &rootFolder, QString *error)
{
    return reportResult("AddFilesToZip", error, [&] { addFilesToZip(archiveFile, files, rootFolder); });
}

bool ExtractZip(const QString &archiveFile, const QString &targetFolder, QString *error)
{
    // Flattens every file into targetFolder and uses default UnzipLimits, with no cancel flag.
    return reportResult("ExtractZip", error, [&] { extractArchive(archiveFile, targetFolder, false); });
}
