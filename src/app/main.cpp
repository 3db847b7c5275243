// Program entry.
#include "app/flash/movie_scheme.h"
#include "common/log.h"
#include "common/paths.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    InitMovieHostBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovex"));
    QApplication::setApplicationVersion(QStringLiteral(TOVEX_VERSION));
    SetAppDir(QApplication::applicationDirPath());
    StartAppLog();
    AppLog().Write(QStringLiteral("Tovex %1 started").arg(QStringLiteral(TOVEX_VERSION)));
    AppLog().Write(QStringLiteral("Tovex closed"));
    EndAppLog();
    return 0;
}
