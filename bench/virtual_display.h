// The benchmarks of windows run on an X server, as users see them: offscreen, Qt draws every window
// into memory of its own, and a web view's surface costs nothing to show, which makes the design
// view and the viewer look alike and flatters both.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Unless QT_QPA_PLATFORM names a platform, starts this program again in place of this process on a
// virtual X server of its own (xvfb-run, 1920x1080 at 24 bits) with the xcb platform, and returns
// only when the platform is chosen. A program that cannot be started again stops with the reason.
inline void RunOnVirtualDisplay(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
    // This program by its file, not by the name it was started with (which may have been looked up
    // in PATH).
    std::vector<char> self(4096, '\0');
    if (readlink("/proc/self/exe", self.data(), self.size() - 1) <= 0) {
        std::fprintf(stderr, "cannot find this program's file (%s)\n", std::strerror(errno));
        std::exit(2);
    }
    char xvfb[] = "xvfb-run", any[] = "-a", server[] = "-s", screen[] = "-screen 0 1920x1080x24";
    std::vector<char *> arguments{xvfb, any, server, screen, self.data()};
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execvp(xvfb, arguments.data());
    std::fprintf(stderr, "cannot start xvfb-run (%s): install xvfb, or name a platform in QT_QPA_PLATFORM\n",
                 std::strerror(errno));
    std::exit(2);
}
