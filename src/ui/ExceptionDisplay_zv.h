#pragma once
// The application-wide exception display. Qt does not let exceptions cross its event loop, so
// every slot and event handler of the windows catches at its edge and hands the exception here;
// TzvApplication does the same for anything that reaches QApplication::notify.
//
// Only the program's own errors (EZevoError and its kinds) are shown, as an error box naming the
// class of the object that reported it; other exceptions go to the log only.
//
// Thread: main.

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class QObject;

/// "<sender class> raised exception: <message>\n\r<exception class>" for an EZevoError; an empty
/// text for anything else.
QString ExceptionDisplayText(const QObject* sender, const std::exception& e);

/// Shows an EZevoError as an error box (Part of the message boxes), logs every other exception.
void ShowException(const QObject* sender, const std::exception& e);

/// Runs work and shows what it throws on behalf of sender.
void RunGuarded(const QObject* sender, const std::function<void()>& work);

/// The program's application object: catches exceptions that escape an event handler.
class TzvApplication : public QApplication {
public:
    TzvApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
