#include "core/Dispatcher_zv.h"

#include <QCoreApplication>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A cross-thread send: the sender waits until the event is destroyed (delivered or dropped)
// or the time-out passes. Shared between sender and event, so either may finish first.
struct SendWait {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int refs = 2; // sender and event
};

namespace {
void ReleaseWait(SendWait* wait) {
    bool last;
    {
        std::lock_guard lock(wait->mutex);
        last = --wait->refs == 0;
    }
    if (last) delete wait;
}
} // namespace

void SignalSendDone(SendWait* wait) {
    {
        std::lock_guard lock(wait->mutex);
        wait->finished = true;
    }
    wait->done.notify_all();
    ReleaseWait(wait);
}

TzvDispatcher& TzvDispatcher::Instance() {
    static TzvDispatcher dispatcher;
    return dispatcher;
}

void TzvDispatcher::Register(QObject* receiver, const QString& name) {
    if (!receiver) return;
    TzvWriteGuard guard(lock_);
    if (std::find(handles_.begin(), handles_.end(), receiver) != handles_.end()) return;
    handles_.push_back(receiver);
    names_.push_back(name);
}

void TzvDispatcher::Unregister(QObject* receiver) {
    TzvWriteGuard guard(lock_);
    auto it = std::find(handles_.begin(), handles_.end(), receiver);
    if (it == handles_.end()) return;
    names_.erase(names_.begin() + (it - handles_.begin()));
    handles_.erase(it);
}

void TzvDispatcher::PostToAll(UINT msg, WPARAM wParam, LPARAM lParam) {
    TzvReadGuard guard(lock_);
    for (QObject* receiver : handles_)
        QCoreApplication::postEvent(receiver, new TzvMessageEvent(msg, wParam, lParam));
}

void TzvDispatcher::SendToAll(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Delivery runs from a copy and without the lock: receivers register and unregister objects
    // while they handle a message (on this thread or another one), which needs the lock for
    // writing, and the wait for a receiver on another thread must not keep anyone else out.
    QVarLengthArray<QObject*, 128> snapshot;
    {
        TzvReadGuard guard(lock_);
        snapshot.append(handles_.data(), qsizetype(handles_.size()));
    }
    for (QObject* receiver : snapshot) {
        SendWait* wait = nullptr;
        {
            // A receiver that has gone meanwhile is skipped. One on another thread gets its event
            // while the lock is held, so it cannot be unregistered and freed before that.
            TzvReadGuard guard(lock_);
            if (std::find(handles_.begin(), handles_.end(), receiver) == handles_.end()) continue;
            if (receiver->thread() != QThread::currentThread()) {
                wait = new SendWait;
                auto* event = new TzvMessageEvent(msg, wParam, lParam);
                event->Wait = wait;
                QCoreApplication::postEvent(receiver, event);
            }
        }
        if (!wait) {
            // Objects are freed on their own thread, so this one lives until it has handled it.
            TzvMessageEvent event(msg, wParam, lParam);
            QCoreApplication::sendEvent(receiver, &event);
            continue;
        }
        {
            std::unique_lock lock(wait->mutex);
            wait->done.wait_for(lock, std::chrono::milliseconds(kSendTimeoutMs),
                                [&] { return wait->finished; });
        }
        ReleaseWait(wait);
    }
}

int TzvDispatcher::Count() const {
    TzvReadGuard guard(lock_);
    return static_cast<int>(handles_.size());
}

QString TzvDispatcher::NameAt(int index) const {
    TzvReadGuard guard(lock_);
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index] : QString();
}

int TzvDispatcher::IndexOf(QObject* receiver) const {
    TzvReadGuard guard(lock_);
    auto it = std::find(handles_.begin(), handles_.end(), receiver);
    return it == handles_.end() ? -1 : static_cast<int>(it - handles_.begin());
}

void Register(QObject* receiver, const QString& name) { TzvDispatcher::Instance().Register(receiver, name); }
void Unregister(QObject* receiver) { TzvDispatcher::Instance().Unregister(receiver); }
void PostToAll(UINT msg, WPARAM wParam, LPARAM lParam) {
    TzvDispatcher::Instance().PostToAll(msg, wParam, lParam);
}
void PostToAll(UINT msg, const void* wParam, const void* lParam) {
    PostToAll(msg, reinterpret_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(lParam));
}
void SendToAll(UINT msg, WPARAM wParam, LPARAM lParam) {
    TzvDispatcher::Instance().SendToAll(msg, wParam, lParam);
}
void SendToAll(UINT msg, const void* wParam, const void* lParam) {
    SendToAll(msg, reinterpret_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(lParam));
}

void PostTo(QObject* receiver, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (receiver) QCoreApplication::postEvent(receiver, new TzvMessageEvent(msg, wParam, lParam));
}

LRESULT SendTo(QObject* receiver, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!receiver) return 0;
    TzvMessageEvent event(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.Message.Result;
}
