/*
 * Records application messages delivered to this object as Qt events, each with the milliseconds
 * since construction. The object registers itself on construction and unregisters on destruction.
 * Every read or write of the record and of the capture table holds lock_.
 */
#include "MessageRecorder.h"

#include "core/Dispatcher_zv.h"

#include <QCoreApplication>
#include <algorithm>

MessageRecorder::MessageRecorder() {
    clock_.start();
    Register(this, QStringLiteral("MessageRecorder"));
}

MessageRecorder::~MessageRecorder() {
    Unregister(this);
}

std::vector<MessageRecorder::Entry> MessageRecorder::Entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

int MessageRecorder::Count(UINT msg) const {
    std::lock_guard guard(lock_);
    return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.msg == msg; }));
}

int MessageRecorder::IndexOf(UINT msg, int from) const {
    std::lock_guard guard(lock_);
    // A negative from starts the search at 0.
    for (size_t i = size_t(std::max(from, 0)); i < entries_.size(); ++i)
        if (entries_[i].msg == msg) return int(i);
    return -1;
}

std::vector<MessageRecorder::Entry> MessageRecorder::Take(UINT msg) {
    // Posted events are delivered before lock_ is taken, because event() takes the same
    // non-recursive mutex on this thread.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    std::lock_guard guard(lock_);
    std::vector<Entry> taken;
    for (const Entry& e : entries_)
        if (e.msg == msg) taken.push_back(e);
    // Entries of other messages stay, in their order.
    std::erase_if(entries_, [msg](const Entry& e) { return e.msg == msg; });
    return taken;
}

void MessageRecorder::CaptureParam(UINT msg, size_t bytes) {
    std::lock_guard guard(lock_);
    captured_[msg] = bytes;
}

void MessageRecorder::Clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

bool MessageRecorder::event(QEvent* event) {
    if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
    const auto& message = static_cast<TzvMessageEvent*>(event)->Message;
    std::lock_guard guard(lock_);
    Entry entry{message.Msg, message.wParam, clock_.elapsed(), {}};
    // The bytes are copied at delivery because the sender may reuse the record. A null lParam
    // leaves param empty.
    if (auto it = captured_.find(message.Msg); it != captured_.end() && message.lParam != 0)
        entry.param = QByteArray(reinterpret_cast<const char*>(message.lParam), qsizetype(it->second));
    entries_.push_back(std::move(entry));
    return true;
}
