#include "app/main/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaintReporter : public QObject
{
public:
    explicit FirstPaintReporter(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The window's children are painted and the picture flushed before the next turn of the loop.
            QTimer::singleShot(0, [] {
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }
};

} // namespace

void ReportFirstPaint(QWidget *window)
{
    if (qEnvironmentVariableIsSet("TOVEX_REPORT_FIRST_PAINT"))
        new FirstPaintReporter(window);
}
