#pragma once
// TzvTaskThread: the base of the library maintainer's background tasks. Exceptions end the task
// and are shown (the silent abort kind is dropped); list changes are reported on the main thread.
//
// Thread: created on the main thread; Execute runs on the task's own thread.

#include <QThread>
#include <cstdint>

/// A list that a task can report a change on (a track list).
class IzvChangeReporter {
public:
    virtual ~IzvChangeReporter() = default;
    /// Reports a change of the given kind: begin update, set the kind, mark modified, end update.
    virtual void ReportChange(std::uint8_t kind) = 0;
};

class TzvTaskThread : public QThread {
    Q_OBJECT
public:
    explicit TzvTaskThread(IzvChangeReporter* list = nullptr, QObject* parent = nullptr);

    IzvChangeReporter* List() const { return list_; }
    void SetList(IzvChangeReporter* list) { list_ = list; }
    std::uint8_t ChangeKind() const { return changeKind_; }
    void SetChangeKind(std::uint8_t kind) { changeKind_ = kind; }

protected:
    /// The task's work. Runs on the task thread.
    virtual void Execute() = 0;
    /// Drops an abort; shows any other exception's text with ShowError on the main thread.
    virtual void HandleException(std::exception_ptr error);
    /// Shows text on the main thread.
    virtual void ShowException(const QString& text);
    /// Reports the stored change kind on the list (on the main thread), then resets the kind.
    virtual void NotifyListChanged();

    void run() final;

private:
    IzvChangeReporter* list_;
    std::uint8_t changeKind_ = 0;
};
