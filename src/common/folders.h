// Folder trees and path texts: copying, deleting and listing folders, parts of paths.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Copies the tree of source into target (created with missing parents), hidden entries included.
// Files already in the target stay as they are. Symbolic links are never followed out of the
// tree: a link to a file inside the source is copied as that file, any other link is skipped.
// Returns false when the source cannot be listed or anything that should have been copied was
// not (the rest is still copied). Throws TovexError when the source folder does not exist.
bool CopyFolder(const QString &source, const QString &target);

// Writes bytes to fileName under a temporary name and renames it into place, replacing the file in
// one step; false when that fails. Unlike QSaveFile it does not wait for the disk to confirm
// (fsync): for the files of the work folder, which a new import makes again, the wait cost more
// than making them.
bool WriteWorkFile(const QString &fileName, const QByteArray &bytes);
// The same, replacing files that already exist in the target.
bool CopyFolderOverwrite(const QString &source, const QString &target);

// Copies the file from onto to, replacing an existing file; the copy is written under a temporary
// name and renamed into place, so a failed copy leaves an existing target as it was. Copying a
// file onto itself changes nothing and succeeds. False when from is no file or the copy fails.
bool CopyFileOverwrite(const QString &from, const QString &to);

// Deletes the tree, read-only entries included (their folders are made writable first). A symbolic
// link is removed as a link, never followed. True when the folder is gone afterwards (also when it
// did not exist); a failing entry does not stop the others from being deleted. Never throws.
bool DeleteFolder(const QString &folder);

// True when the folder holds no entry whose name does not begin with "."; also true when it does
// not exist or cannot be listed.
bool IsFolderEmpty(const QString &folder);

// When folder exists: list := the names of its subfolders by name, without ".svn".
// When it does not exist, list keeps its content.
void ListSubfolders(const QString &folder, QStringList &list);

// folder with a "/" appended when it has none (an empty text stays empty).
QString WithTrailingSlash(QString folder);

// "/a/b/" -> "/a/": the folder part, with its trailing "/", after dropping one trailing "/".
QString GetParentFolder(const QString &path);
// "/a/b/" -> "b": the last component after dropping one trailing "/".
QString GetFolderName(const QString &path);

// True when the path is absolute: "/..." here, or a drive ("C:") or network share ("\\srv\share",
// "//srv/share") in paths written on Windows.
bool HasDrive(const QString &path);

// True when path lies inside folder (below it, not the folder itself) once "." and ".." are
// resolved. With followLinks, an existing path counts by where its links lead, and so does folder
// (their canonical paths); a path that does not exist counts by its text alone.
bool IsInsideFolder(const QString &path, const QString &folder, bool followLinks);

// text without prefix when text begins with prefix (case-sensitive); otherwise text unchanged.
QString RemovePrefix(const QString &text, const QString &prefix);
