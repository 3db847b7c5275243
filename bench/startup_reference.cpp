// The reference programs of the start-up benchmark: a bare Qt window, empty ("empty") or holding
// one web view ("webview"), that reports its first paint the way the program does.
#include "app/main/first_paint.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1025, 629);
    if (app.arguments().value(1) == QLatin1String("webview")) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QWebEngineView(&window));
    }
    ReportFirstPaint(&window);
    window.show();
    return app.exec();
}
