#include "media/replace_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

namespace swfmovie {

bool ReplaceFile(const QString &fileName, const QByteArray &bytes)
{
    static std::atomic_int counter = 0;
    const QFileInfo target(fileName);
    // A new file (not QTemporaryFile's private 0600 one), so the page files get the usual rights.
    QFile file;
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        file.setFileName(QStringLiteral("%1/.%2.%3.%4")
                             .arg(target.absolutePath(), target.fileName())
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter++));
        // A name already taken is tried again with the next number; any other failure is final.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !file.exists())
            return false;
    }
    if (!file.isOpen())
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // rename(2) replaces an existing target in one step.
    if (!written || std::rename(QFile::encodeName(file.fileName()).constData(),
                                QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        file.remove();
        return false;
    }
    return true;
}

} // namespace swfmovie
