/*
 * Runs functions on a worker thread or on the main thread and carries any exception back to the
 * caller as std::exception_ptr. TSimpleThread::run stores what its function throws.
 * RunInWaitThread waits on a local event loop and then rethrows that exception. RunOnMainThread
 * passes the call through a blocking queued call.
 */
#include "core/SynchedThreads.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <utility>

TSimpleThread::TSimpleThread(bool synchronize, std::function<void()> method, QObject* parent)
    : QThread(parent), synchronize_(synchronize), method_(std::move(method)) {}

void TSimpleThread::run() {
    try {
        if (synchronize_)
            RunOnMainThread(method_);
        else
            method_();
    } catch (...) {
        error_ = std::current_exception();
    }
}

bool RunInWaitThread(TSimpleThread*& slot, bool synchronize, std::function<void()> method) {
    auto* thread = new TSimpleThread(synchronize, std::move(method));
    slot = thread;
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start(QThread::LowPriority);
    // The loop is skipped when the thread has already finished. In every case, wait() below joins
    // the thread before it is deleted.
    if (!thread->isFinished()) loop.exec();
    thread->wait();
    const std::exception_ptr error = thread->Error();
    delete thread;
    slot = nullptr;
    if (error) std::rethrow_exception(error);
    return true;
}

void WaitHandlingEvents(const std::function<bool()>& done) {
    if (done()) return;
    QTimer wake;
    // The timer makes WaitForMoreEvents return at least every 50 ms, so a done() that turns true
    // without posting an event is still noticed.
    wake.start(50);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void RunOnMainThread(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no main loop to queue to, and on the main thread a blocking
    // queued call would deadlock, so f runs directly.
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    std::exception_ptr error;
    // BlockingQueuedConnection keeps this thread waiting until the lambda returns, which is what
    // keeps the references to f and error valid.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}
