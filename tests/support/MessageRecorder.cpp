#include "MessageRecorder.h"

#include "core/Dispatcher_zv.h"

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
    for (size_t i = size_t(std::max(from, 0)); i < entries_.size(); ++i)
        if (entries_[i].msg == msg) return int(i);
    return -1;
}

void MessageRecorder::Clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

bool MessageRecorder::event(QEvent* event) {
    if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
    const auto& message = static_cast<TzvMessageEvent*>(event)->Message;
    std::lock_guard guard(lock_);
    entries_.push_back({message.Msg, message.wParam, clock_.elapsed()});
    return true;
}
