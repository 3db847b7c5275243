#include "app/flash/movie_scheme.h"
#include "test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

namespace {

// A crash of a window test says which test was running and where it stopped before the program
// ends as it would have.
void reportCrash(int signal)
{
    const char *name = "(between tests)";
    if (const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = test->name();
    const char *heading = "\n*** crashed in test ";
    (void)!write(STDERR_FILENO, heading, std::strlen(heading));
    (void)!write(STDERR_FILENO, name, std::strlen(name));
    (void)!write(STDERR_FILENO, "\n", 1);
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int main(int argc, char **argv)
{
    isolateUserFolders();
    dropSuperuserFileRights();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        std::signal(signal, reportCrash);
#ifdef TOVEX_SOFTWARE_GL_DRIVER
    // Mesa unloads its GL driver when the last context goes. The leak check at exit would then count
    // what the driver keeps in its own globals as leaked from a module it can no longer name; loaded
    // for good, the driver's memory stays reachable and only real leaks are reported.
    dlopen(TOVEX_SOFTWARE_GL_DRIVER, RTLD_NOW | RTLD_NODELETE);
#endif
    InitMovieHostBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovex"));
    ::testing::InitGoogleTest(&argc, argv);
    return runAllTests();
}
