// libFuzzer target: book.xml on arbitrary bytes. A file the reader takes is written, read again and
// written again: the second reading takes what the first wrote, and both writings are the same
// bytes, so nothing of a book changes on its way through a save. A file it refuses is refused with
// TovexError and a message.
#include "common/error.h"
#include "model/book.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    const QString input = folder.filePath(QStringLiteral("input.xml"));
    const QString first = folder.filePath(QStringLiteral("first.xml"));
    const QString second = folder.filePath(QStringLiteral("second.xml"));
    {
        QFile out(input);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    TMBook loaded;
    try {
        loaded.LoadFromFile(input);
    } catch (const TovexError &e) {
        if (e.message().isEmpty())
            std::abort();
        return 0;
    }
    loaded.SaveToFile(first);
    TMBook again;
    try {
        again.LoadFromFile(first);
    } catch (const TovexError &) {
        std::abort(); // what was written cannot be read
    }
    again.SaveToFile(second);
    if (readAll(first) != readAll(second))
        std::abort();
    return 0;
}
