#pragma once
// TSimpleThread runs one function on a worker thread; RunInWaitThread waits for such a run while
// the main loop keeps processing events.
//
// Thread: created and waited for on the main thread.

#include <QThread>
#include <exception>
#include <functional>

class TSimpleThread : public QThread {
    Q_OBJECT
public:
    /// synchronize: the function runs on the main thread (the worker waits for it).
    TSimpleThread(bool synchronize, std::function<void()> method, QObject* parent = nullptr);

    /// The exception the function ended with, if any.
    std::exception_ptr Error() const { return error_; }

protected:
    void run() override;

private:
    bool synchronize_;
    std::function<void()> method_;
    std::exception_ptr error_;
};

/// Runs method on a new thread and waits for its end while processing events, so the caller
/// must expect re-entrant event handling. slot points at the running thread meanwhile (callers
/// use it to refuse a second run) and is cleared afterwards. Rethrows the method's exception.
/// Returns true.
bool RunInWaitThread(TSimpleThread*& slot, bool synchronize, std::function<void()> method);

/// Handles events until done() holds, sleeping while there are none (a 50 ms timer wakes the
/// check). For waits on work that ends on another thread. Thread: the thread's event loop.
void WaitHandlingEvents(const std::function<bool()>& done);

/// Runs f on the main thread and waits for it; runs it at once when called on the main thread.
void RunOnMainThread(const std::function<void()>& f);
