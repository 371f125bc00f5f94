#pragma once
// A recorder of the application messages every registered receiver gets, for tests that check
// what was announced and in which order.
//
// Thread-safe: messages may arrive on any thread that delivers to it.

#include "core/Messages_zv.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

/// Receives every broadcast and records number, wParam and the time since creation.
class MessageRecorder : public QObject {
public:
    struct Entry {
        UINT msg;
        WPARAM wParam;
        qint64 ms;
        QByteArray param; // what lParam pointed to at delivery, for messages set by CaptureParam
    };
    MessageRecorder();
    ~MessageRecorder() override;
    std::vector<Entry> Entries() const;
    /// The number of messages msg received so far.
    int Count(UINT msg) const;
    /// Index of the first msg at or after from; -1 when none.
    int IndexOf(UINT msg, int from = 0) const;
    void Clear();
    /// The messages msg received so far, after the posted ones have been delivered; they leave
    /// the record.
    std::vector<Entry> Take(UINT msg);
    /// Copies the bytes bytes that the lParam of msg points to into Entry::param at delivery
    /// (a record the sender reuses for its next message, such as a list's change record).
    void CaptureParam(UINT msg, size_t bytes);
    /// Entry::param as a T (trivially copyable, as captured).
    template <class T> static T ParamAs(const Entry& entry) {
        T value{};
        std::memcpy(&value, entry.param.constData(), std::min(sizeof value, size_t(entry.param.size())));
        return value;
    }

protected:
    bool event(QEvent* event) override;

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    QElapsedTimer clock_;
    std::map<UINT, size_t> captured_;
};
