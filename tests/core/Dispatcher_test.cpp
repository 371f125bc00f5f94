/*
 * Tests the message dispatcher: Register and Unregister keep an ordered list of receivers,
 * SendToAll delivers at once in registration order, PostToAll queues the delivery, and both cope
 * with receivers that unregister others during a broadcast or live on other threads. Receiver logs
 * each TzvMessageEvent it gets into a shared vector, so the order across receivers can be
 * compared. Registered ties a registration to a scope, so each test unregisters what it
 * registered.
 */
#include "core/Dispatcher_zv.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Records the message numbers it receives, in order, into a shared log.
class Receiver : public QObject {
public:
    // A null log leaves only the count, as in the hung-thread test where one receiver runs on
    // another thread.
    Receiver(std::vector<std::pair<Receiver*, UINT>>* log) : log_(log) {}
    bool event(QEvent* event) override {
        if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
        const auto& m = static_cast<TzvMessageEvent*>(event)->Message;
        if (log_) log_->emplace_back(this, m.Msg);
        // count is atomic because a receiver moved to another thread increments it there while the
        // test thread reads it.
        ++count;
        return true;
    }
    std::vector<std::pair<Receiver*, UINT>>* log_;
    std::atomic<int> count{0};
};

// Registers on construction and unregisters on destruction, so a failing assertion cannot leave a
// dead object registered.
struct Registered {
    explicit Registered(QObject* o) : object(o) { Register(o, QStringLiteral("Receiver")); }
    ~Registered() { Unregister(object); }
    QObject* object;
};
} // namespace

TEST(Dispatcher, RegisteringTwiceDeliversOnceAndUnregisterKeepsOrder) {
    std::vector<std::pair<Receiver*, UINT>> log;
    Receiver a(&log), b(&log), c(&log);
    Registered ra(&a), rb(&b), rc(&c);
    // A second Register of the same object under another name must not add it again: the send
    // below still reaches exactly three receivers, a only once.
    Register(&a, QStringLiteral("again"));
    // Taken after every registration, so removing b must lower the count by exactly one.
    const int before = TzvDispatcher::Instance().Count();

    SendToAll(ZM_CHANNELCREATED);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, &a);
    EXPECT_EQ(log[1].first, &b);
    EXPECT_EQ(log[2].first, &c);

    Unregister(&b);
    EXPECT_EQ(TzvDispatcher::Instance().Count(), before - 1);
    // Removing b must not reorder the rest: a still comes before c.
    EXPECT_LT(TzvDispatcher::Instance().IndexOf(&a), TzvDispatcher::Instance().IndexOf(&c));
    log.clear();
    PostToAll(ZM_POSITIONTICK, 5, 0);
    // PostToAll returns before delivery; WaitFor runs the event loop until both queued events have
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log[0].first, &a);
    EXPECT_EQ(log[1].first, &c);
    EXPECT_EQ(log[1].second, ZM_POSITIONTICK);
    Unregister(&b); // not registered any more: ignored
}

TEST(Dispatcher, ReceiverMayUnregisterOthersDuringSend) {
    std::vector<std::pair<Receiver*, UINT>> log;
    Receiver later(&log);
    struct Killer : QObject {
        QObject* victim;
        bool event(QEvent* e) override {
            if (e->type() == TzvMessageEvent::Type()) Unregister(victim);
            return true;
        }
    } killer;
    killer.victim = &later;
    // killer is registered first, so it runs before later within the same send; later must then be
    // skipped, which leaves the log empty.
    Registered rk(&killer), rl(&later);
    SendToAll(ZM_SHUTDOWN);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(TzvDispatcher::Instance().IndexOf(&later), -1);
}

TEST(Dispatcher, SendToHungThreadGivesUpAfterTimeoutAndReachesTheRest) {
    QThread hung;
    hung.start();
    Receiver onHung(nullptr), after(nullptr);
    onHung.moveToThread(&hung);
    std::atomic<bool> release{false};
    // Block the thread's event loop.
    QMetaObject::invokeMethod(&onHung, [&] { while (!release) QThread::msleep(5); });
    // Registered after the thread's loop is already blocked, so the first send finds onHung
    // unresponsive.
    Registered r1(&onHung), r2(&after);

    QElapsedTimer timer;
    timer.start();
    SendToAll(ZM_CHANNELSTARTED);
    const qint64 elapsed = timer.elapsed();
    // The bounds say the send waits about half a second for the hung receiver and then goes on to
    // after, instead of waiting forever.
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(after.count, 1);

    // A responsive receiver on another thread is waited for, not timed out.
    release = true;
    // The event from the timed-out send still arrives once the loop is free, so count reaches 1
    // before the second send.
    ASSERT_TRUE(WaitFor([&] { return onHung.count == 1; }));
    timer.restart();
    SendToAll(ZM_CHANNELSTARTED);
    // Delivered during the send itself: count is 2 as soon as SendToAll returns.
    EXPECT_EQ(onHung.count, 2);
    EXPECT_LT(timer.elapsed(), 450);
    Unregister(&onHung);
    QThread* mainThread = QThread::currentThread();
    // onHung lives on the main thread's stack and has to be moved back before its thread ends; Qt
    // lets only its current thread move it, hence the blocking call into that thread.
    QMetaObject::invokeMethod(&onHung, [&] { onHung.moveToThread(mainThread); }, Qt::BlockingQueuedConnection);
    hung.quit();
    hung.wait();
}

TEST(Dispatcher, EmptyBroadcastAndNamesOfMessages) {
    // Broadcasts with no receiver of this test must still return normally.
    PostToAll(ZM_PROGRESS, 1, 100);
    SendToAll(ZM_STATUSTEXT);
    EXPECT_EQ(MessageName(ZM_CHANNELENDED), QStringLiteral("ZM_CHANNELENDED"));
    EXPECT_EQ(ZM_CHANNELENDED, 1875u);
    EXPECT_EQ(ZM_PLAYERLAYOUT, 0x870u);
    // An unknown message number has an empty name.
    EXPECT_TRUE(MessageName(999).isEmpty());
}

// Two threads inside a send at the same time, each registering and unregistering an object
// from its receiver: neither may wait for the other's delivery to finish.
TEST(Dispatcher, ReceiversOnTwoThreadsRegisterDuringSendsWithoutDeadlock) {
    // Shared by both threads' meet calls; registered and inside count how many threads reached
    // each meeting point.
    std::mutex mutex;
    std::condition_variable changed;
    int registered = 0, inside = 0;
    // Both threads reach a point before either goes on (bounded, so a fault cannot hang here).
    auto meet = [&](int& count) {
        std::unique_lock lock(mutex);
        ++count;
        changed.notify_all();
        // Returns once both threads have counted in, or after 10 s, so a deadlock shows up as the
        // 60 s deadline below and not as a hang here.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= 2; });
    };
    class Registering : public QObject {
    public:
        std::function<void()> onMessage;
        bool event(QEvent* event) override {
            if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
            if (static_cast<TzvMessageEvent*>(event)->Message.Msg == ZM_APPSETTINGSCHANGED) onMessage();
            return true;
        }
    };
    auto body = [&] {
        Registering receiver;
        receiver.onMessage = [&] {
            // Both threads get here inside their own SendToAll before either registers other, so
            // the two sends are sure to overlap.
            meet(inside);
            QObject other;
            // Registering and unregistering during a delivery is the step that must not wait for
            // the other thread's send.
            Register(&other, QStringLiteral("Other"));
            Unregister(&other);
        };
        Register(&receiver, QStringLiteral("Registering"));
        meet(registered);
        SendToAll(ZM_APPSETTINGSCHANGED);
        Unregister(&receiver);
    };
    auto first = std::async(std::launch::async, body);
    auto second = std::async(std::launch::async, body);
    // One shared deadline, so both futures together get at most 60 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const bool finished = first.wait_until(deadline) == std::future_status::ready &&
                          second.wait_until(deadline) == std::future_status::ready;
    if (!finished) {
        ADD_FAILURE() << "the two sends deadlocked";
        std::fflush(stdout);
        std::_Exit(1); // the threads hold the dispatcher's lock: nothing can end them
    }
    EXPECT_EQ(inside, 2);
}
