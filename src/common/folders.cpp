/*
 * Copies, deletes and inspects folder trees and splits '/'-separated path texts. copyTree checks
 * the source and hands a TreeCopy the canonical source root and cleaned target root; its recursive
 * copy sorts each entry into link, folder or file, and copyFile applies the overwrite rule.
 * DeleteFolder handles links and missing folders before the recursive deleteTree.
 */
#include "common/folders.h"

#include "common/error.h"
#include "common/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace {

// Hidden and system entries are included so copies and deletions reach dot-files; "." and ".." are
// left out so recursion never revisits a folder or its parent.
const QDir::Filters allEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isInside(const QString &path, const QString &root)
{
    // The appended slash keeps "/a/bc" from counting as inside "/a/b".
    return path == root || path.startsWith(WithTrailingSlash(root));
}

class TreeCopy
{
public:
    // The source root is canonical because copyLink compares it with canonical link targets; the
    // target root is only cleaned, like the paths copy compares it with.
    TreeCopy(const QString &source, const QString &target, bool overwrite)
        : m_sourceRoot(QFileInfo(source).canonicalFilePath()), m_targetRoot(QDir::cleanPath(target)),
          m_overwrite(overwrite)
    {
    }

    bool copy(const QString &source, const QString &target)
    {
        const QDir from(source);
        if (!from.isReadable())
            return false;
        // Listed before the target is made, so a target newly created directly in this folder is
        // not among the entries.
        const QFileInfoList entries = from.entryInfoList(allEntries, QDir::Name);
        if (!QDir().mkpath(target))
            return false;
        bool ok = true;
        for (const QFileInfo &entry : entries) {
            const QString to = QDir(target).filePath(entry.fileName());
            if (entry.isSymLink()) {
                // The copy runs before && ok, so an earlier failure never skips the remaining
                // entries.
                ok = copyLink(entry, to) && ok;
            } else if (entry.isDir()) {
                // A target inside the source would otherwise be copied into itself without end.
                if (QDir::cleanPath(entry.absoluteFilePath()) == m_targetRoot)
                    continue;
                ok = copy(entry.absoluteFilePath(), to) && ok;
            } else {
                ok = copyFile(entry.absoluteFilePath(), to) && ok;
            }
        }
        return ok;
    }

private:
    bool copyLink(const QFileInfo &link, const QString &to)
    {
        const QString resolved = link.canonicalFilePath();
        // Links that cannot be resolved, lead outside the source or name a folder are logged and
        // skipped; returning true keeps a skip from counting as a failure.
        if (resolved.isEmpty() || !isInside(resolved, m_sourceRoot) || !QFileInfo(resolved).isFile()) {
            AppLog().Write(QStringLiteral("Copy: skipped the link %1").arg(link.absoluteFilePath()));
            return true;
        }
        return copyFile(resolved, to);
    }

    bool copyFile(const QString &from, const QString &to)
    {
        const QFileInfo existing(to);
        if (existing.exists() || existing.isSymLink()) {
            // Without overwrite an existing file counts as copied, while a folder or a link to
            // nothing in its place counts as a failure.
            if (!m_overwrite)
                return existing.isFile();
            if (existing.isDir() && !existing.isSymLink())
                return false;
            // QFile::copy refuses an existing destination, so whatever is there, a file or a link
            // itself, is removed first.
            if (!QFile::remove(to))
                return false;
        }
        return QFile::copy(from, to);
    }

    QString m_sourceRoot;
    QString m_targetRoot;
    bool m_overwrite;
};

bool copyTree(const QString &source, const QString &target, bool overwrite)
{
    if (!QFileInfo(source).isDir())
        throw TovexError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(source)));
    return TreeCopy(source, target, overwrite).copy(source, target);
}

// Gives the owner write and search rights on a folder so its entries can be removed.
void makeWritable(const QString &folder)
{
    const QFile::Permissions rights = QFile::permissions(folder);
    const QFile::Permissions needed = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if ((rights & needed) != needed)
        QFile::setPermissions(folder, rights | needed);
}

bool deleteTree(const QString &folder)
{
    makeWritable(folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(allEntries);
    // Failures of single entries are not returned; success is judged only by whether the folder
    // itself is gone.
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            deleteTree(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(folder);
    return !QFileInfo::exists(folder);
}

} // namespace

QString WithTrailingSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool CopyFolder(const QString &source, const QString &target)
{
    return copyTree(source, target, false);
}

bool CopyFolderOverwrite(const QString &source, const QString &target)
{
    return copyTree(source, target, true);
}

bool CopyFileOverwrite(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.isFile())
        return false;
    const QFileInfo target(to);
    // Two paths naming the same file, also through links, share one canonical path, and the copy
    // is skipped as already done.
    if (target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return true;
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // One buffer for the whole copy: a new block for every chunk costs more than the copy itself
    // for the small files that are copied most.
    QByteArray buffer(qMin<qint64>(in.size(), 1 << 20) + 1, Qt::Uninitialized);
    qint64 count;
    while ((count = in.read(buffer.data(), buffer.size())) > 0) {
        // A short write abandons the temporary file, so the commit below returns false and the
        // target stays as it was.
        if (out.write(buffer.constData(), count) != count) {
            out.cancelWriting();
            break;
        }
    }
    // A read error ends the loop with count -1; cancelling turns it into a failed commit instead
    // of a truncated copy.
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    return out.commit();
}

bool DeleteFolder(const QString &folder)
{
    // One trailing slash is dropped so QFileInfo looks at a link itself rather than through it:
    // "/tmp/x/" becomes "/tmp/x", while "/" stays.
    const QFileInfo info(folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1) : folder);
    if (info.isSymLink())
        return QFile::remove(info.absoluteFilePath());
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    return deleteTree(info.absoluteFilePath());
}

bool IsFolderEmpty(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(allEntries);
    // Names starting with "." are ignored, and an unlistable folder yields no names, so both count
    // as empty.
    return std::all_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return name.startsWith(QLatin1Char('.')); });
}

void ListSubfolders(const QString &folder, QStringList &list)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    list = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    list.removeAll(QStringLiteral(".svn"));
}

QString GetParentFolder(const QString &path)
{
    QString rest = path;
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // Example: "/a/b/" becomes "/a/b" with its last slash at 2, giving "/a/"; a text with no slash
    // gives an empty text.
    return rest.left(rest.lastIndexOf(QLatin1Char('/')) + 1);
}

QString GetFolderName(const QString &path)
{
    QString rest = path;
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsInsideFolder(const QString &path, const QString &folder, bool followLinks)
{
    // A drive or share of a path written on Windows names no folder here.
    if (path.isEmpty() || folder.isEmpty() || (HasDrive(path) && !QDir::isAbsolutePath(path)))
        return false;
    // A relative path is taken from folder, an absolute one kept, and cleanPath resolves "." and
    // "..": folder "/w" with path "../w2/f" gives "/w2/f", which does not begin with "/w/".
    QString inner = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    QString outer = QDir::cleanPath(QDir(folder).absolutePath());
    if (followLinks && QFileInfo::exists(inner)) {
        inner = QFileInfo(inner).canonicalFilePath();
        const QString canonicalFolder = QFileInfo(outer).canonicalFilePath();
        if (!canonicalFolder.isEmpty())
            outer = canonicalFolder;
    }
    return !inner.isEmpty() && inner.startsWith(WithTrailingSlash(outer));
}

bool HasDrive(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")))
        return true;
    if (path.size() >= 2 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':'))
        return true;
    // A share: two separators, a server name, a separator and a share name.
    if (path.size() < 2)
        return false;
    const QChar sep = path.at(0);
    if ((sep != QLatin1Char('\\') && sep != QLatin1Char('/')) || path.at(1) != sep)
        return false;
    const qsizetype split = path.indexOf(sep, 2);
    // Example: "\\srv\share" has separators at 0 and 1, the next at 5 and 's' after it, so true;
    // "///x" fails because the separator found at 2 leaves no server name.
    return split > 2 && split + 1 < path.size() && path.at(split + 1) != sep;
}

QString RemovePrefix(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

bool WriteWorkFile(const QString &fileName, const QByteArray &bytes)
{
    QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // The rights a new file gets (QTemporaryFile makes it private); rename(2) replaces an existing
    // target in one step.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
        return false;
    // Auto-removal is turned off only after a successful rename; on any earlier return the
    // destructor deletes the temporary file.
    file.setAutoRemove(false);
    return true;
}
