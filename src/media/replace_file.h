// Writing the files of our page tools: under a temporary name in the target's folder, then renamed
// over the target, so that no reader ever sees half a file.
#pragma once

#include <QByteArray>
#include <QString>

namespace swfmovie {

// Writes bytes as fileName, replacing an existing file; false (and the target untouched) when it
// cannot. Unlike QSaveFile it does not wait for the disk to confirm (fsync): page files are made
// again by a new import, and the wait cost more than converting the page.
bool ReplaceFile(const QString &fileName, const QByteArray &bytes);

} // namespace swfmovie
