// libFuzzer target: the project-file opener on arbitrary bytes, mostly small ZIP archives. An
// archive is opened or refused with TovexError; either way nothing is written outside the
// temporary folder, a refused archive changes neither the work folder nor the book, and nothing
// but the work folder is left behind.
#include "common/error.h"
#include "common/folders.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/project_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Fixture
{
    Fixture()
    {
        if (!root.isValid())
            std::abort();
        SetTempDir(root.filePath(QStringLiteral("tmp")));
        QDir().mkpath(GetWorkRoot(true));
    }
    QTemporaryDir root;
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "project_file_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture fixture;

    const QString file = fixture.root.filePath(QStringLiteral("input.tovex"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const QString marker = GetWorkRoot(true) + QStringLiteral("marker");
    QFile(marker).open(QIODevice::WriteOnly);
    TMBook book;
    book.title = QStringLiteral("before");
    TFBProject project;
    bool opened = true;
    try {
        TProjectOpener(&project, &book).Open(file);
    } catch (const TovexError &e) {
        opened = false;
        if (e.message().isEmpty())
            std::abort();
    }
    if (!opened && (!QFile::exists(marker) || book.title != QLatin1String("before")))
        std::abort();
    // Only the input file and the temporary folder beside it; in that only the work folder.
    if (entries(fixture.root.path()) != QStringList({QStringLiteral("input.tovex"), QStringLiteral("tmp")}) ||
        entries(GetTempDir()) != QStringList{QStringLiteral("TovexTemp")})
        std::abort();
    DeleteFolder(GetWorkRoot(true));
    QDir().mkpath(GetWorkRoot(true));
    return 0;
}
