#pragma once
// Helpers shared by the tests: a private home for settings and data, captured message boxes,
// waiting on the event loop, and the internet radio test server.

#include "core/MessageBox_zv.h"

#include <QProcess>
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

/// The internet radio test server (tests/data/radio_server.py) on 127.0.0.1, serving the files of
/// folder, for the life of the object. Port() is 0 when it could not start (no python3).
class RadioServer {
public:
    explicit RadioServer(const QString& folder);
    ~RadioServer();
    int Port() const { return port_; }
    /// "http://127.0.0.1:<port>" + path.
    QString Url(const QString& path) const;
    /// Percent-encodes bytes for the server's query (titles are sent as these bytes).
    static QString Query(const QByteArray& bytes);

private:
    QProcess process_;
    int port_ = 0;
};
