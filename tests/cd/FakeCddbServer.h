#pragma once
// A CDDB-over-HTTP server on 127.0.0.1 for the tests: it answers GET requests for
// "/~cddb/cddb.cgi" with the body set for the request's command ("cddb query" or "cddb read"),
// and records the request targets it received.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class FakeCddbServer {
public:
    FakeCddbServer();
    ~FakeCddbServer();
    /// "http://127.0.0.1:<port>"
    QString BaseUrl() const;
    /// The body answered for requests whose cmd starts with commandPrefix ("cddb+query",
    /// "cddb+read+rock"); the longest matching prefix wins. Requests without a match get 404.
    /// delayMs: the answer is sent that long after the request came (a slow server); other
    /// requests are answered meanwhile.
    void Answer(const QString& commandPrefix, const QByteArray& body, int delayMs = 0);
    /// The request targets (path and query) received so far.
    QStringList Requests() const;

private:
    void Serve();
    void Respond(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    struct Reply {
        QByteArray body;
        int delayMs = 0;
    };
    std::map<QString, Reply> answers_;
    QStringList requests_;
    std::vector<std::thread> clients_; // used by the serving thread only
    std::thread thread_;
};
