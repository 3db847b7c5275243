// Program entry: one instance per user; a later start hands its command line to the running one.
#include "app/flash/movie_scheme.h"
#include "app/main/single_instance.h"
#include "app/main/startup.h"
#include "common/log.h"
#include "common/paths.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // The runtime folder of the lock may lie in the per-user data folder, which is named for the program.
    QCoreApplication::setApplicationName(QStringLiteral("Tovex"));
    TSingleInstance instance;
    if (!instance.TryLock())
        return instance.HandOver(HandOverText(arguments)) ? 0 : 1;

    InitMovieHostBeforeApplication();
    TApplication app(argc, argv);
    TApplication::setApplicationVersion(QStringLiteral(TOVEX_VERSION));
    SetAppDir(TApplication::applicationDirPath());
    StartAppLog();
    const int exitCode = RunFirstInstance(instance);
    EndAppLog();
    return exitCode;
}
