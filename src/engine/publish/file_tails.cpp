/*
 * Builds file tails in memory and saves them. The target's bytes are loaded whole, and each
 * appended file or text is followed by its 4-byte size. The result is then written through a save
 * file. When the output is the target itself, the bytes go to a "_tmp" sibling that is renamed
 * over the target, so a failure before the rename leaves the target untouched.
 */
#include "engine/publish/file_tails.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <filesystem>
#include <limits>
#include <system_error>

namespace {

void appendSize(QByteArray &stream, std::uint32_t size, bool bigEndian)
{
    // Always exactly four bytes: 258 (0x102) gives 02 01 00 00 little-endian and 00 00 01 02
    // big-endian.
    char bytes[4];
    if (bigEndian)
        qToBigEndian(size, bytes);
    else
        qToLittleEndian(size, bytes);
    stream.append(bytes, sizeof bytes);
}

std::uint32_t checkedSize(qint64 size, const QString &what)
{
    // Only sizes up to 4294967295 fit in four bytes. A 5,000,000,000-byte file throws here, before
    // any of it is appended to stream.
    if (size < 0 || size > std::numeric_limits<std::uint32_t>::max())
        throw TovexError(QStringLiteral("%1 is too large to be appended to a file (at most 4 GB).").arg(what));
    return static_cast<std::uint32_t>(size);
}

QByteArray readWholeFile(const QString &file)
{
    QFile in(file);
    // Checked before open so that a missing file gets the MissingFileText message rather than the
    // open error.
    if (!in.exists())
        throw TovexError(MissingFileText(file));
    if (!in.open(QIODevice::ReadOnly))
        throw TovexError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
    QByteArray bytes = in.readAll();
    // A read that stops early returns fewer bytes than the file's size; that throws instead of
    // appending a truncated block.
    if (bytes.size() != in.size())
        throw TovexError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(file), in.errorString()));
    return bytes;
}

void writeWholeFile(const QString &file, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    // Taken before QSaveFile runs, since commit creates the file. Only a file that this call
    // creates gets the given permissions.
    const bool isNew = !QFileInfo::exists(file);
    QSaveFile out(file);
    // The bytes go to a temporary that only commit puts in place, so a failed write leaves an
    // existing file as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw TovexError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), out.errorString()));
    if (isNew)
        QFile::setPermissions(file, permissions);
}

// Saves the stream that was loaded from target as outFile.
void saveTail(const QString &target, const QString &outFile, const QByteArray &stream)
{
    // Read before anything is written, while target is still the original.
    const QFileDevice::Permissions permissions = QFileInfo(target).permissions();
    if (outFile != target) {
        writeWholeFile(outFile, stream, permissions);
        return;
    }
    const QString temporary = TailTempFileName(outFile);
    // On any failure, writing or renaming, the temporary is removed and the same error is passed
    // on.
    try {
        writeWholeFile(temporary, stream, permissions);
        MoveFileReplacing(temporary, outFile);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

} // namespace

void MoveFileReplacing(const QString &from, const QString &to)
{
    std::error_code error;
    // rename replaces the target in one step: there is never a moment without it.
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (error)
        throw TovexError(QStringLiteral("Cannot replace %1 by %2: %3")
                             .arg(QDir::toNativeSeparators(to), QDir::toNativeSeparators(from),
                                  QString::fromLocal8Bit(error.message())));
}

std::uint32_t SwapBytes32(std::uint32_t value)
{
    return qbswap(value);
}

QString MissingFileText(const QString &file)
{
    return QStringLiteral("File do not exist, please check:") + QDir::toNativeSeparators(file);
}

QString TailTempFileName(const QString &file)
{
    // Only "/" counts as a separator. A dot before the file name, as in dir.v/book, is no
    // extension: insertAt becomes the end, giving dir.v/book_tmp.
    const int nameStart = static_cast<int>(file.lastIndexOf(QLatin1Char('/'))) + 1;
    const int dot = static_cast<int>(file.lastIndexOf(QLatin1Char('.')));
    const int insertAt = dot >= nameStart ? dot : static_cast<int>(file.size());
    return file.left(insertAt) + QStringLiteral("_tmp") + file.mid(insertAt);
}

void AppendFileWithSize(QByteArray &stream, const QString &file, bool bigEndian)
{
    const QByteArray bytes = readWholeFile(file);
    if (bytes.isEmpty())
        return;
    const std::uint32_t size = checkedSize(bytes.size(), QDir::toNativeSeparators(file));
    stream.append(bytes);
    appendSize(stream, size, bigEndian);
}

void AppendStringWithSize(QByteArray &stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    stream.append(bytes);
    appendSize(stream, static_cast<std::uint32_t>(bytes.size()), false);
}

void AddFile2FileTail(const QString &target, const QStringList &files, const QString &outFile, bool bigEndian)
{
    // Every file is read and appended in memory before saveTail writes, so a missing or oversized
    // file throws with nothing written.
    QByteArray stream = readWholeFile(target);
    for (const QString &file : files)
        AppendFileWithSize(stream, file, bigEndian);
    saveTail(target, outFile, stream);
}

void AppendStringToFile(const QString &target, const QString &text, const QString &outFile)
{
    QByteArray stream = readWholeFile(target);
    AppendStringWithSize(stream, text);
    saveTail(target, outFile, stream);
}
