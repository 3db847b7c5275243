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
