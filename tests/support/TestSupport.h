#pragma once
// Helpers shared by the tests: a private home for settings and data, captured message boxes,
// and waiting on the event loop.

#include "core/MessageBox_zv.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

/// Points HOME and the XDG folders at a fresh temporary folder for the life of the object.
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray saved_[4];
};

/// Records message-box texts instead of showing them, for the life of the object.
class CapturedBoxes {
public:
    CapturedBoxes();
    ~CapturedBoxes();
    QStringList Texts() const;

private:
    TzvMessageSink previous_;
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

/// Processes events until condition holds or timeoutMs passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
