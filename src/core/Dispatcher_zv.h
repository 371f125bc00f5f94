#pragma once
// The process-wide notification dispatcher: every registered receiver gets every broadcast,
// in registration order. A receiver reacts only to the message numbers it handles.
//
// Thread-safe: broadcasts may run on any thread; Register/Unregister on the receiver's thread.

#include "core/Messages_zv.h"
#include "core/RWLock_zv.h"

#include <QObject>
#include <QString>
#include <vector>

class TzvDispatcher {
public:
    /// The one dispatcher of the process, created on first use.
    static TzvDispatcher& Instance();

    /// Appends the receiver unless it is registered already.
    void Register(QObject* receiver, const QString& name);
    /// Removes the receiver, keeping the order of the others. Unknown receivers are ignored.
    void Unregister(QObject* receiver);
    /// Posts the message to every receiver. Never blocks on a receiver.
    void PostToAll(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    /// Delivers the message to every receiver before returning. Receivers on the calling thread
    /// run at once; a receiver on another thread gets at most kSendTimeoutMs, then the
    /// broadcast moves on.
    void SendToAll(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    int Count() const;
    QString NameAt(int index) const;
    int IndexOf(QObject* receiver) const;

    static constexpr int kSendTimeoutMs = 500;

private:
    TzvDispatcher() = default;

    mutable TzvRWLock lock_;
    std::vector<QObject*> handles_;
    std::vector<QString> names_;
};

// Free functions of the dispatcher, as every part calls them.
void Register(QObject* receiver, const QString& name);
void Unregister(QObject* receiver);
void PostToAll(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
void PostToAll(UINT msg, const void* wParam, const void* lParam);
void SendToAll(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
void SendToAll(UINT msg, const void* wParam, const void* lParam);

/// Posts a message to one receiver ("to self", "to one"). Safe from any thread.
void PostTo(QObject* receiver, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
/// Delivers a message to one receiver now (it must live on the calling thread); returns its result.
LRESULT SendTo(QObject* receiver, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

/// Internal: a cross-thread send waiting for its receiver.
struct SendWait;
void SignalSendDone(SendWait* wait);
