// The output containers around the published folder. Until their builders are part of the
// program, asking for one ends the job with a clear message instead of an empty output.
#include "engine/publish/publish_thread.h"

#include "storage/error.h"

namespace {

[[noreturn]] void containerMissing(const char *kind)
{
    throw TovexError(QStringLiteral("Publishing as %1 is not available in this version.").arg(QLatin1String(kind)));
}

} // namespace

void TPublishThread::ZipPublishFiles(const QString &)
{
    containerMissing("a ZIP archive");
}

void TPublishThread::EXEPublishFiles(const QString &, bool screenSaver)
{
    containerMissing(screenSaver ? "a screen saver" : "an executable");
}

void TPublishThread::APPPublishFiles(const QString &)
{
    containerMissing("a Mac application");
}

void TPublishThread::SWFPublishFiles(const QString &)
{
    containerMissing("a standalone SWF movie");
}
