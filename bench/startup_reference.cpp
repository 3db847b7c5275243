// The reference program of the start-up benchmark: a bare Qt Widgets program that shows one empty
// QMainWindow of the size our main window starts at (1025 x 629) and reports its first paint the way
// the program does. Built twice: startup_reference links Qt Widgets alone, as a program written
// without us would; startup_reference_linked loads every library the program loads.
#include "app/main/first_paint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1025, 629);
    ReportFirstPaint(&window);
    window.show();
    return app.exec();
}
