#pragma once
// A recorder of the application messages every registered receiver gets, for tests that check
// what was announced and in which order.
//
// Thread-safe: messages may arrive on any thread that delivers to it.

#include "core/Messages_zv.h"

#include <QElapsedTimer>
#include <QObject>
#include <mutex>
#include <vector>

/// Receives every broadcast and records number, wParam and the time since creation.
class MessageRecorder : public QObject {
public:
    struct Entry {
        UINT msg;
        WPARAM wParam;
        qint64 ms;
    };
    MessageRecorder();
    ~MessageRecorder() override;
    std::vector<Entry> Entries() const;
    /// The number of messages msg received so far.
    int Count(UINT msg) const;
    /// Index of the first msg at or after from; -1 when none.
    int IndexOf(UINT msg, int from = 0) const;
    void Clear();

protected:
    bool event(QEvent* event) override;

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    QElapsedTimer clock_;
};
