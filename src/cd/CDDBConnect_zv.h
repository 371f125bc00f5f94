#pragma once
// TCDDBConnect: a small client of the CDDB protocol (level 4) carried over HTTP. It looks a
// disc up by its identification, lets the user choose when the server offers several entries,
// and reads the chosen entry's disc artist, disc title and track titles. It reports its own
// failures in message boxes. The server and the proxy come from TzvCDDBSettings; there is no
// built-in server.
//
// Thread: main (it shows message boxes and asks the chooser). One object serves one disc read.

#include "core/Classes_zv.h"

#include <QString>
#include <QStringList>
#include <optional>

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

class TCDDBConnect {
public:
    /// Takes the server and proxy from TzvCDDBSettings.
    TCDDBConnect();

    /// Stores the disc id (the first word of id) and the query argument (id with every blank
    /// replaced by "+"). id: the drive's CDDB identification.
    void SetIdentification(const QString& id);
    /// Queries the server and reads the matching entry; true when track titles were obtained.
    /// chooser picks among several entries (nullptr: none is chosen). Failures are shown.
    bool QueryAndRead(IzvCDDBMatchChooser* chooser);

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

private:
    /// One GET; false on a transport or HTTP error (its message is then the only line).
    bool Request(const QString& command);
    bool Read(const QString& category, const QString& discId);
};
