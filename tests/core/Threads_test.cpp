/*
 * Tests the threading helpers: TzvThreadTimer ticks on a worker thread, or on the main thread when
 * synchronized, and stops as soon as it is disabled; TzvTaskThread keeps EAbort silent, shows
 * other errors in a box and reports list changes on the main thread; RunInWaitThread keeps the
 * main loop running while a function runs elsewhere; TzvRWLock is reentrant and lets a thread's
 * sole reader become writer. Errors are caught through CapturedBoxes, and waiting is done with
 * WaitFor.
 */
#include "core/Errors_zv.h"
#include "core/RWLock_zv.h"
#include "core/SynchedThreads.h"
#include "core/TaskThread_zv.h"
#include "core/zvThreadTimer.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

// Either a zero interval or a missing handler must keep an enabled timer silent.
TEST(ThreadTimer, NeverFiresWithoutIntervalOrHandler) {
    std::atomic<int> ticks{0};
    {
        TzvThreadTimer noInterval;
        noInterval.SetOnTimer([&](TzvThreadTimer*) { ++ticks; });
        noInterval.SetEnabled(true);
        TzvThreadTimer noHandler;
        noHandler.SetInterval(5);
        noHandler.SetEnabled(true);
        // A predicate that never holds makes WaitFor just wait 100 ms while events run.
        WaitFor([] { return false; }, 100);
    }
    EXPECT_EQ(ticks, 0);
}

TEST(ThreadTimer, TicksAtItsIntervalAndStopsAtOnceWhenDisabled) {
    for (bool synchronize : {true, false}) {
        std::atomic<int> ticks{0};
        TzvThreadTimer timer;
        timer.SetSynchronize(synchronize);
        timer.SetOnTimer([&](TzvThreadTimer* sender) {
            EXPECT_EQ(sender, &timer);
            if (synchronize) {
                // Synchronized ticks run on the main thread, so they only happen while WaitFor
                // runs the event loop.
                EXPECT_EQ(QThread::currentThread(), qApp->thread());
            }
            ++ticks;
        });
        timer.SetInterval(15);
        timer.SetEnabled(true);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(WaitFor([&] { return ticks >= 10; }, 5000));
        // 10 ticks at 15 ms take at least 150 ms; generous upper bound for a loaded machine.
        EXPECT_GE(clock.elapsed(), 140);

        timer.SetEnabled(false);
        // Any tick counted after SetEnabled(false) returns is a late one, in either mode.
        const int atDisable = ticks;
        WaitFor([] { return false; }, 100);
        EXPECT_EQ(ticks, atDisable) << "late tick, synchronize=" << synchronize;
    }
}

TEST(ThreadTimer, ErrorInHandlerIsShownAndTimerGoesOn) {
    CapturedBoxes boxes;
    std::atomic<int> ticks{0};
    TzvThreadTimer timer;
    timer.SetOnTimer([&](TzvThreadTimer*) {
        // Only the first tick throws; reaching three ticks shows the timer goes on after the
        // error.
        if (++ticks == 1) throw EZevoError(QStringLiteral("frame failed"));
    });
    timer.SetInterval(10);
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3 && !boxes.Texts().isEmpty(); }));
    timer.SetEnabled(false);
    EXPECT_EQ(boxes.Texts().front(), QStringLiteral("frame failed"));
}

namespace {
class ThrowingTask : public TzvTaskThread {
public:
    explicit ThrowingTask(bool abort) : abort_(abort) {}
    void Execute() override {
        if (abort_) throw EAbort();
        throw EZevoError(QStringLiteral("disk gone"));
    }
    bool abort_;
};

class ReportingList : public IzvChangeReporter {
public:
    void ReportChange(std::uint8_t kind) override {
        lastKind = kind;
        onMain = QThread::currentThread() == qApp->thread();
    }
    int lastKind = -1;
    bool onMain = false;
};

class NotifyingTask : public TzvTaskThread {
public:
    using TzvTaskThread::TzvTaskThread;
    void Execute() override {
        // kindAfter records the kind after the report, which the test expects to be reset to 0.
        SetChangeKind(2);
        NotifyListChanged();
        kindAfter = ChangeKind();
    }
    int kindAfter = -1;
};
} // namespace

TEST(TaskThread, AbortIsSilentOtherErrorsAreShown) {
    CapturedBoxes boxes;
    ThrowingTask silent(true), loud(false);
    silent.start();
    loud.start();
    // Waits for the box as well, since the error may be shown after the thread has finished.
    ASSERT_TRUE(WaitFor([&] { return silent.isFinished() && loud.isFinished() && !boxes.Texts().isEmpty(); }));
    // Only the EZevoError text appears; EAbort produces no box.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("disk gone")});
}

TEST(TaskThread, ListChangesAreReportedOnTheMainThread) {
    ReportingList list;
    NotifyingTask task(&list);
    task.start();
    ASSERT_TRUE(WaitFor([&] { return task.isFinished(); }));
    EXPECT_EQ(list.lastKind, 2);
    EXPECT_TRUE(list.onMain);
    EXPECT_EQ(task.kindAfter, 0);
}

TEST(WaitThread, MainLoopRunsWhileWaitingAndErrorsComeBack) {
    TSimpleThread* slot = nullptr;
    int loopTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++loopTicks; });
    ticker.start(5);
    bool sawSlot = false;
    // slot points at the running thread during the call and is back to nullptr afterwards; the 5
    // ms ticker must fire at least 5 times in the 200 ms, so the main loop kept running.
    EXPECT_TRUE(RunInWaitThread(slot, false, [&] {
        sawSlot = slot != nullptr;
        QThread::msleep(200);
    }));
    EXPECT_TRUE(sawSlot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_GE(loopTicks, 5);

    bool ranOnMain = false;
    // With true the function runs on the main thread itself.
    RunInWaitThread(slot, true, [&] { ranOnMain = QThread::currentThread() == qApp->thread(); });
    EXPECT_TRUE(ranOnMain);
    // An exception thrown by the function is thrown again to the caller.
    EXPECT_THROW(RunInWaitThread(slot, false, [] { throw EZevoError(QStringLiteral("x")); }), EZevoError);
}

TEST(RWLock, ReentrantReadersWritersAndUpgrade) {
    TzvRWLock lock;
    lock.BeginRead();
    lock.BeginRead();
    lock.BeginWrite(); // a reader of this thread alone may write
    EXPECT_TRUE(lock.IsWriter());
    lock.BeginWrite();
    // A writer may also read; every Begin needs a matching End, innermost first.
    lock.BeginRead();
    lock.EndRead();
    lock.EndWrite();
    lock.EndWrite();
    // Both writes are ended, but the two first BeginRead calls are still held.
    EXPECT_FALSE(lock.IsWriter());

    // Another thread's writer waits until this thread's reads have ended.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        TzvWriteGuard guard(lock);
        written = true;
    });
    // 50 ms for the writer thread to block; written must still be false.
    QThread::msleep(50);
    EXPECT_FALSE(written);
    lock.EndRead();
    lock.EndRead();
    writer.join();
    EXPECT_TRUE(written);
}
