/*
 * Checks the messaging helpers used between worker threads and a receiver: MessagePercent's
 * rounding and range, the fixed message numbers, and WindowHandle's post and send delivery.
 * RecordingReceiver records each delivered message with the thread it ran on, so the tests can
 * check order, thread and text. Workers get copies of its WindowHandle and post or send through
 * them. A post only queues and needs the receiver's thread to process events. A send waits for the
 * handler, except on the receiver's own thread, where it is a direct call. Once the receiver is
 * deleted, its handles report not alive and drop messages without blocking.
 */
#include "platform/messages.h"
#include "platform/recording_receiver.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Runs body on a new thread and returns the started thread.
std::unique_ptr<QThread> startThread(std::function<void()> body)
{
    // QThread::create wraps the callable and the thread is returned already started. Every caller
    // here waits for it to finish before the pointer destroys it.
    std::unique_ptr<QThread> thread(QThread::create(std::move(body)));
    thread->start();
    return thread;
}

} // namespace

TEST(MessagePercent, NeverDividesByZeroAndStaysInRange)
{
    struct Case
    {
        qint64 done, total;
        int percent;
    };
    // Results round to the nearest percent, with exact halves going to the even neighbour: 1/8 is
    // 12.5 → 12, 3/8 is 37.5 → 38, 1/40 is 2.5 → 2, 1/200 is 0.5 → 0. A total of zero or below
    // gives 0, a negative done gives 0, and a done above total caps at 100. In the last case
    // done*100 would overflow qint64, yet 50 is expected.
    const Case cases[] = {
        {0, 0, 0},   {5, 0, 0},   {1, -4, 0}, {0, 7, 0},
        {1, 2, 50},  {1, 3, 33},  {2, 3, 67}, {3, 3, 100},
        {9, 3, 100}, {-1, 3, 0},  {3, 7, 43}, {1, 8, 12},
        {3, 8, 38},  {1, 200, 0}, {1, 40, 2}, {Q_INT64_C(0x7fffffffffffffff) / 2, Q_INT64_C(0x7fffffffffffffff), 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessagePercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(MessageNumbers, KeepTheirValues)
{
    // Each message number is pinned to its exact value, so any renumbering fails here.
    EXPECT_EQ(CM_PROGRESS_START, 0x8B0u);
    EXPECT_EQ(CM_PROGRESS_STEP, 0x8B1u);
    EXPECT_EQ(CM_PUBLISH_FINISH, 0x8B2u);
    EXPECT_EQ(CM_PROGRESS_CANCEL, 0x8B3u);
    EXPECT_EQ(CM_START_PDF_PRINTER, 0x8B4u);
    EXPECT_EQ(CM_PROGRESS_FILE, 0x8B5u);
    EXPECT_EQ(CM_ADD_PAGE_THUMB, 0x914u);
    EXPECT_EQ(CM_PAGES_LOADED, 0x915u);
    EXPECT_EQ(CM_PRINT_PERCENT, 0x84Cu);
    EXPECT_EQ(CM_PRINT_STEP, 0xBE4u);
    EXPECT_EQ(CM_PRINT_DONE, 0xBE5u);
    EXPECT_EQ(CM_DOWNLOAD_PROGRESS, 0x5F4u);
    EXPECT_EQ(CM_DOWNLOAD_DONE, 0x5F5u);
    EXPECT_EQ(CM_DOWNLOAD_ITEM_START, 0x5F6u);
    EXPECT_EQ(CM_DOWNLOAD_ITEM_DONE, 0x5F7u);
    EXPECT_EQ(CM_CONVERT_PROGRESS, 0xC38u);
}

TEST(WindowHandle, PostedMessagesFromWorkersArriveInOrderOnTheReceiversThread)
{
    RecordingReceiver receiver;
    const WindowHandle handle = receiver.handle();
    const int count = 50;
    auto first = startThread([handle] {
        for (int i = 0; i < count; ++i)
            handle.post(CM_PROGRESS_STEP, i, count);
    });
    auto second = startThread([handle] {
        for (int i = 0; i < count; ++i)
            handle.post(CM_PROGRESS_FILE, i, 0, QStringLiteral("file %1").arg(i));
    });
    ASSERT_TRUE(first->wait(5000));
    ASSERT_TRUE(second->wait(5000));
    // Both workers have finished, yet nothing is recorded until this thread processes events, so
    // post only queues.
    EXPECT_TRUE(receiver.messages().isEmpty()) << "posting must not deliver before the loop runs";
    QCoreApplication::processEvents();

    const QList<RecordedMessage> messages = receiver.messages();
    ASSERT_EQ(messages.size(), 2 * count);
    // Interleaving between the two kinds is not checked. Each kind must keep its own posting
    // order, 0 to 49.
    qint64 nextStep = 0, nextFile = 0;
    for (const RecordedMessage &m : messages) {
        // Every message runs on the test thread, where the receiver lives, not on the posting
        // worker.
        EXPECT_EQ(m.thread, QThread::currentThread());
        if (m.message == CM_PROGRESS_STEP) {
            EXPECT_EQ(m.wParam, nextStep++);
            EXPECT_EQ(m.lParam, count);
        } else {
            ASSERT_EQ(m.message, CM_PROGRESS_FILE);
            EXPECT_EQ(m.text, QStringLiteral("file %1").arg(nextFile));
            EXPECT_EQ(m.wParam, nextFile++);
        }
    }
}

TEST(WindowHandle, SendFromAWorkerReturnsOnlyAfterTheReceiverHandledIt)
{
    RecordingReceiver receiver;
    std::atomic<bool> handled{false};
    receiver.onMessage = [&](const RecordedMessage &) {
        QThread::msleep(50); // a slow handler: the sender must still wait for it
        handled = true;
    };
    std::atomic<bool> handledWhenSendReturned{false};
    auto worker = startThread([&, handle = receiver.handle()] {
        handle.send(CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("res/pages/page1.png"));
        // Read right after send returns; this is true only if send waited for the 50 ms handler.
        handledWhenSendReturned = handled.load();
    });
    // The sent message is handled on this thread while it waits here; only then can the worker's
    // send return.
    ASSERT_TRUE(receiver.waitForMessage(CM_ADD_PAGE_THUMB));
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(handledWhenSendReturned);
    ASSERT_EQ(receiver.messages().size(), 1);
    EXPECT_EQ(receiver.messages().first().text, QStringLiteral("res/pages/page1.png"));
    EXPECT_EQ(receiver.messages().first().thread, QThread::currentThread());
}

TEST(WindowHandle, SendOnTheReceiversThreadIsADirectCall)
{
    RecordingReceiver receiver;
    // No processEvents is needed, because the message is recorded before send returns.
    receiver.handle().send(CM_PAGES_LOADED);
    ASSERT_EQ(receiver.messageNumbers(), QList<unsigned>{CM_PAGES_LOADED});
}

TEST(WindowHandle, MessagesToAReceiverThatHasGoneAreDropped)
{
    auto receiver = std::make_unique<RecordingReceiver>();
    const WindowHandle handle = receiver->handle();
    handle.post(CM_PROGRESS_START); // still queued when the receiver goes
    EXPECT_TRUE(handle.isAlive());
    // Deleting the receiver makes the handle report not alive.
    receiver.reset();
    EXPECT_FALSE(handle.isAlive());

    // Post and send, here and on a worker, all return without a receiver.
    handle.post(CM_PROGRESS_STEP, 1, 2);
    handle.send(CM_PAGES_LOADED);
    auto worker = startThread([handle] {
        handle.post(CM_PUBLISH_FINISH);
        handle.send(CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("x.png"));
    });
    ASSERT_TRUE(worker->wait(5000)) << "a send to a receiver that has gone must not block";
    // Drains the queued CM_PROGRESS_START, which must now be dropped.
    QCoreApplication::processEvents();
}

TEST(WindowHandle, ASenderIsReleasedWhenItsReceiverGoesBeforeHandlingTheMessage)
{
    // The receiver lives on a thread that runs no event loop and deletes it after a while; the sender
    // on this thread has queued its message by then and must not wait for ever.
    auto *receiver = new RecordingReceiver;
    // The handle is built straight from the pointer, not through handle().
    const WindowHandle handle(receiver);
    std::atomic<bool> handledAny{false};
    receiver->onMessage = [&](const RecordedMessage &) { handledAny = true; };
    std::unique_ptr<QThread> owner(QThread::create([receiver] {
        QThread::msleep(200);
        delete receiver;
    }));
    // Moved before the thread starts, so the deletion on that thread matches the object's thread
    // affinity.
    receiver->moveToThread(owner.get());
    owner->start();

    // Blocks until the owner thread deletes the receiver about 200 ms later, since that thread
    // runs no event loop to handle the message.
    handle.send(CM_ADD_PAGE_THUMB, 0, 0, QStringLiteral("page.png"));
    ASSERT_TRUE(owner->wait(5000));
    EXPECT_FALSE(handledAny);
    EXPECT_FALSE(handle.isAlive());
}

TEST(WindowHandle, TextPayloadIsTheReceiversOwnCopy)
{
    RecordingReceiver receiver;
    // Non-ASCII text checks that the copy keeps every character.
    const QString expected = QStringLiteral("Seite ü 1.png");
    auto worker = startThread([handle = receiver.handle(), expected] {
        // The worker's text is changed and freed before the receiver handles the message.
        auto name = std::make_unique<QString>(expected);
        handle.post(CM_PROGRESS_FILE, 0, 0, *name);
        name->fill(QLatin1Char('x'));
        name.reset();
    });
    ASSERT_TRUE(worker->wait(5000));
    // The worker thread is destroyed before the message is handled, so nothing it owned can back
    // the text.
    worker.reset();
    ASSERT_TRUE(receiver.waitForMessage(CM_PROGRESS_FILE));
    EXPECT_EQ(receiver.messages().first().text, expected);
}

TEST(WindowHandle, NullHandleDropsEverything)
{
    // A default handle and one built from nullptr are never alive, and post and send on them
    // return without effect.
    const WindowHandle handle;
    EXPECT_FALSE(handle.isAlive());
    handle.post(CM_PROGRESS_START);
    handle.send(CM_PAGES_LOADED);
    EXPECT_FALSE(WindowHandle(nullptr).isAlive());
}

TEST(TWindowMessageEvent, IsRecognisedAmongOtherEvents)
{
    const TWindowMessageEvent message(CM_PROGRESS_STEP, 3, 4);
    const QEvent other(QEvent::User);
    // from() gives the message event for a TWindowMessageEvent, and null for any other event or
    // for null.
    ASSERT_NE(TWindowMessageEvent::from(&message), nullptr);
    EXPECT_EQ(TWindowMessageEvent::from(&message)->lParam(), 4);
    EXPECT_EQ(TWindowMessageEvent::from(&other), nullptr);
    EXPECT_EQ(TWindowMessageEvent::from(nullptr), nullptr);
}
