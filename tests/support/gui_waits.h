// Waiting in window tests: for a condition while the event loop runs, and for a web page's answer.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>
#include <memory>

// Runs the event loop until done() holds or ms have passed. (QTest::qWaitFor sleeps between rounds,
// which starves the web engine's tasks on this thread.)
inline bool waitUntil(const std::function<bool()> &done, int ms = 20000)
{
    bool satisfied = done();
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        satisfied = done();
        if (satisfied || clock.elapsed() > ms)
            loop.quit();
    });
    poll.start(2);
    if (!satisfied)
        loop.exec();
    return satisfied;
}

// The value of a script run in page; an invalid value when it gives none within ms.
inline QVariant evaluateScript(QWebEnginePage *page, const QString &script, int ms = 10000)
{
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    waitUntil([&] { return answer->done; }, ms);
    return answer->value;
}

// Waits until page shows what it has drawn: its pictures decoded, its finite animations (a sliding
// book, a turn) over and two frames painted after that, so that a grab of the view shows the
// finished page rather than placeholders. False when that does not come within ms.
inline bool waitForPageSettled(QWebEnginePage *page, int ms = 20000)
{
    evaluateScript(
        page,
        QStringLiteral(
            "window.__settled = false;"
            "Promise.all(Array.from(document.images).map((i) => i.decode().catch(() => {}))"
            "  .concat(document.getAnimations().filter((a) => a.effect && a.effect.getTiming().iterations !== Infinity)"
            "  .map((a) => a.finished.catch(() => {}))))"
            "  .then(() => requestAnimationFrame(() => requestAnimationFrame(() => { window.__settled = true; })));"
            "true"));
    const bool settled =
        waitUntil([&] { return evaluateScript(page, QStringLiteral("window.__settled === true"), ms).toBool(); }, ms);
    // The view's widget takes the frame a moment after the page painted it.
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 100; }, 200);
    return settled;
}
