#include "app/flash/movie_scheme.h"
#include "test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    isolateUserFolders();
    dropSuperuserFileRights();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    InitMovieHostBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovex"));
    ::testing::InitGoogleTest(&argc, argv);
    return runAllTests();
}
