#include "core/zvThreadTimer.h"

#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>

// Shared with ticks queued to the main thread, so a tick that arrives after the timer is gone
// does nothing.
struct TzvThreadTimer::Alive {
    std::mutex mutex;
    TzvThreadTimer* timer;
};

TzvThreadTimer::TzvThreadTimer() : alive_(std::make_shared<Alive>()) {
    alive_->timer = this;
    thread_ = std::thread([this] { Loop(); });
}

TzvThreadTimer::~TzvThreadTimer() {
    {
        std::lock_guard lock(alive_->mutex);
        alive_->timer = nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        ++generation_;
    }
    wake_.notify_all();
    thread_.join();
}

void TzvThreadTimer::SetEnabled(bool enabled) {
    if (enabled_.exchange(enabled) == enabled) return;
    Restart();
}

void TzvThreadTimer::SetInterval(int interval) {
    if (interval_.exchange(interval) == interval) return;
    Restart();
}

void TzvThreadTimer::SetOnTimer(Handler handler) {
    {
        std::lock_guard lock(mutex_);
        onTimer_ = std::move(handler);
    }
    Restart();
}

void TzvThreadTimer::Restart() {
    {
        std::lock_guard lock(mutex_);
        // End a pending wait without firing, then run again only when everything is in place.
        ++generation_;
        running_ = interval_ > 0 && enabled_ && onTimer_;
    }
    wake_.notify_all();
}

void TzvThreadTimer::Loop() {
    std::unique_lock lock(mutex_);
    while (!terminated_) {
        if (!running_) {
            wake_.wait(lock);
            continue;
        }
        const unsigned generation = generation_;
        const auto interval = std::chrono::milliseconds(interval_.load());
        const bool woken = wake_.wait_for(lock, interval, [&] { return terminated_ || generation_ != generation; });
        if (woken) continue;
        lock.unlock();
        try {
            Fire(generation);
        } catch (...) {
            HandleException();
        }
        lock.lock();
    }
}

void TzvThreadTimer::Fire(unsigned generation) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!synchronize_ || !app || QThread::currentThread() == app->thread()) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            if (terminated_ || generation != generation_) return;
            handler = onTimer_;
        }
        if (handler) handler(this);
        return;
    }
    // Run the tick on the main thread and wait for it, but stop waiting when the timer is
    // restarted or destroyed (the main thread may be the one destroying it).
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto alive = alive_;
    QMetaObject::invokeMethod(
        app,
        [alive, done, generation] {
            std::unique_lock aliveLock(alive->mutex);
            TzvThreadTimer* timer = alive->timer;
            Handler handler;
            if (timer) {
                std::lock_guard lock(timer->mutex_);
                if (!timer->terminated_ && generation == timer->generation_ && timer->enabled_)
                    handler = timer->onTimer_;
            }
            aliveLock.unlock();
            try {
                if (handler) handler(timer);
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowError(ExceptionText(e));
            }
            // The handler may have freed its own timer: look it up again.
            std::lock_guard relock(alive->mutex);
            if (TzvThreadTimer* still = alive->timer) {
                {
                    std::lock_guard lock(still->mutex_);
                    done->store(true);
                }
                still->wake_.notify_all();
            }
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return done->load() || terminated_ || generation != generation_; });
}

void TzvThreadTimer::HandleException() {
    try {
        throw;
    } catch (const EAbort&) {
        // The silent kind.
    } catch (const std::exception& e) {
        const QString text = ExceptionText(e);
        QCoreApplication* app = QCoreApplication::instance();
        if (app)
            QMetaObject::invokeMethod(app, [text] { ShowError(text); }, Qt::QueuedConnection);
        else
            ShowError(text);
    }
}
