#pragma once
// TCDDBConnect: a small client of the CDDB protocol (level 4) carried over HTTP. It looks a
// disc up by its identification, lets the user choose when the server offers several entries,
// and reads the chosen entry's disc artist, disc title and track titles. It reports its own
// failures in message boxes. The server and the proxy come from TzvCDDBSettings; there is no
// built-in server.
//
// The lookup never blocks the main loop: each HTTP request runs on a worker thread of its own,
// which also decodes and parses the answer (an entry may hold tens of thousands of lines), and
// the steps between them (the chooser, the message boxes, the result) run on the main thread
// when the parsed answer arrives. The worker only fills the object's answer; a dropped lookup
// (Cancel) cancels its request and ignores whatever comes back.
//
// Thread: main (it shows message boxes and asks the chooser). One object serves one disc read.

#include "core/Classes_zv.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class TSimpleThread;

/// One CDDB answer as the worker parsed it.
struct TzvCDDBAnswer {
    /// False for a transport or HTTP error; its message is then the only line.
    bool ok = false;
    /// The first three characters as a number; 0 when they are not one.
    int code = 0;
    /// The text from the fifth character on, one item per line (CR, LF or CR LF).
    QStringList lines;
    /// The value of the first "DTITLE=" line (name without regard to case), if any.
    std::optional<QString> discLine;
    /// The values of "TTITLE0", "TTITLE1", ... (the first line of each name, names without
    /// regard to case), up to the first name without a line or with an empty value.
    QStringList trackTitles;
};

/// Decodes and parses a response body, in one pass over its lines. Thread-safe.
TzvCDDBAnswer ParseCDDBAnswer(const QByteArray& body);

/// Picks one of several CDDB entries for a disc (the multiple-matches dialog, or a test).
class IzvCDDBMatchChooser {
public:
    virtual ~IzvCDDBMatchChooser() = default;
    /// titles: the entries' disc titles in the server's order. Returns the chosen index, or
    /// none when the user cancels.
    virtual std::optional<int> ChooseMatch(const QStringList& titles) = 0;
};

/// The CDDB settings (section "CDDB"): the server's base URL (the service answers at
/// "/~cddb/cddb.cgi" below it; empty = no lookups), and a proxy server and port (empty and 0
/// for a direct connection).
class TzvCDDBSettings : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(QString ServerURL READ ServerURL WRITE SetServerURL)
    Q_PROPERTY(QString ProxyServer READ ProxyServer WRITE SetProxyServer)
    Q_PROPERTY(int ProxyPort READ ProxyPort WRITE SetProxyPort)
public:
    TzvCDDBSettings();
    static TzvCDDBSettings& Instance();

    QString ServerURL() const { return serverUrl_; }
    void SetServerURL(const QString& value) { serverUrl_ = value; }
    QString ProxyServer() const { return proxyServer_; }
    void SetProxyServer(const QString& value) { proxyServer_ = value; }
    int ProxyPort() const { return proxyPort_; }
    void SetProxyPort(int value) { proxyPort_ = value; }

private:
    QString serverUrl_;
    QString proxyServer_;
    int proxyPort_ = 0;
};

class TCDDBConnect : public QObject {
    Q_OBJECT
public:
    /// Takes the server and proxy from TzvCDDBSettings.
    TCDDBConnect();
    /// Cancels a running request and waits for its worker, which notices the cancel within
    /// about a second (never the whole HTTP time-out).
    ~TCDDBConnect() override;

    /// Stores the disc id (the first word of id) and the query argument (id with every blank
    /// replaced by "+"). id: the drive's CDDB identification.
    void SetIdentification(const QString& id);
    /// Starts the lookup: the server is queried and the matching entry read, each request on a
    /// worker thread while the main loop runs on. chooser picks among several entries (nullptr:
    /// none is chosen); failures are shown. done(named) runs on the main thread at the end,
    /// named = track titles were obtained; it is not called after Cancel. Returns false, without
    /// calling done, when no server is set (a log line says so).
    bool QueryAndRead(IzvCDDBMatchChooser* chooser, std::function<void(bool named)> done);
    /// Drops the lookup: a running request is cancelled, nothing more is requested, asked or
    /// shown, and done is not called.
    void Cancel();
    /// From QueryAndRead until done has run or a dropped lookup has come to rest (its worker
    /// ended, its chooser or message box closed). Free the object only when it is not busy, or
    /// from its owner's destructor outside the chooser.
    bool Busy() const { return busy_; }

    /// The request URL of command (words joined by "+").
    QString RequestUrl(const QString& command) const;

    QString ServerURL;
    QString ProxyServer;
    int ProxyPort = 0;
    QString User = QStringLiteral("ZevoUser");
    QString Host = QStringLiteral("Unknown");
    QString ClientName = QStringLiteral("Zevo");
    QString ClientVersion = QStringLiteral("1.0");

    QString DiscId;
    QString QueryArgument;
    int ResponseCode = 0;
    QStringList Lines;

    QString Category;
    QString DiscArtist;
    QString DiscTitle;
    QStringList TrackTitles;

    /// The thread that parsed the last answer (for tests and measurements).
    std::thread::id ParsedOn;

private:
    using Step = void (TCDDBConnect::*)(bool ok);

    /// Starts one GET on a worker, which also parses the answer; answered(ok) follows on the main
    /// thread with the response code and lines kept (ok false: a transport or HTTP error, its
    /// message the only line).
    void Request(const QString& command, Step answered);
    /// The worker ended: keeps its answer and takes the next step, unless the lookup was dropped.
    void RequestEnded();
    void QueryAnswered(bool ok);
    void Read(const QString& category, const QString& discId);
    void ReadAnswered(bool ok);
    /// Ends the lookup; done runs unless it was dropped.
    void Finish(bool named);

    IzvCDDBMatchChooser* chooser_ = nullptr;
    std::function<void(bool)> done_;
    bool busy_ = false;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<TSimpleThread> worker_;
    Step answered_ = nullptr;
    /// Written by the worker, read on the main thread once it ended.
    TzvCDDBAnswer answer_;
    /// The entry fields of the last answer, until the read takes them.
    std::optional<QString> discLine_;
    QStringList trackTitles_;
};
