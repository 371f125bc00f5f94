/*
 * Runs a task's Execute on its own thread. Exceptions and list-change reports are routed to the
 * main thread through RunOnMainThread.
 */
#include "core/TaskThread_zv.h"

#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"
#include "core/SynchedThreads.h"

TzvTaskThread::TzvTaskThread(IzvChangeReporter* list, QObject* parent) : QThread(parent), list_(list) {}

void TzvTaskThread::run() {
    try {
        Execute();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TzvTaskThread::HandleException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // The silent kind.
    } catch (const std::exception& e) {
        ShowException(ExceptionText(e));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error in a background task"));
    }
}

void TzvTaskThread::ShowException(const QString& text) {
    // Capturing text by reference holds because RunOnMainThread waits until ShowError returns.
    RunOnMainThread([&] { ShowError(text); });
}

void TzvTaskThread::NotifyListChanged() {
    RunOnMainThread([this] {
        if (list_) list_->ReportChange(changeKind_);
    });
    // The kind is reset on the task thread after the report has run, so the next change starts
    // from 0.
    changeKind_ = 0;
}
