/*
 * A minimal HTTP server on a loopback port the kernel picks. The constructor binds the socket and
 * starts Serve on a thread, and Serve hands each accepted connection to Respond on a thread of its
 * own. Respond answers from the table filled by Answer, taking the longest matching command
 * prefix. requests_ and answers_ are shared between the test and the server threads under mutex_.
 * The destructor sets stopping_, which ends the accept loop and cuts delays short, then waits for
 * every thread.
 */
#include "FakeCddbServer.h"

#include <QUrlQuery>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FakeCddbServer::FakeCddbServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back.
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { Serve(); });
}

FakeCddbServer::~FakeCddbServer() {
    stopping_ = true;
    thread_.join();
    close(listener_);
}

QString FakeCddbServer::BaseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void FakeCddbServer::Answer(const QString& commandPrefix, const QByteArray& body, int delayMs) {
    std::lock_guard lock(mutex_);
    answers_[commandPrefix] = {body, delayMs};
}

QStringList FakeCddbServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeCddbServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms timeout means stopping_ is checked at least that often, even with no
        // connections.
        if (poll(&waiting, 1, 50) <= 0) continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        // Each request on its own thread: a slow answer does not hold up the next request.
        clients_.emplace_back([this, client] { Respond(client); });
    }
    for (std::thread& thread : clients_)
        thread.join();
}

void FakeCddbServer::Respond(int client) {
    QByteArray request;
    char buffer[4096];
    // Reads only up to the end of the headers; a request body is not read.
    while (!request.contains("\r\n\r\n")) {
        const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        request.append(buffer, n);
    }
    // The request line is "GET <target> HTTP/1.1", so the second word is the target.
    const QByteArray target = request.split(' ').value(1);
    const QString command = QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)))
                                .queryItemValue(QStringLiteral("cmd"), QUrl::FullyEncoded);
    QByteArray body;
    int delayMs = 0;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        requests_ << QString::fromLatin1(target);
        size_t best = 0;
        for (const auto& [prefix, answer] : answers_) {
            if (target.startsWith("/~cddb/cddb.cgi?") && command.startsWith(prefix) &&
                size_t(prefix.size()) >= best) {
                best = size_t(prefix.size());
                body = answer.body;
                delayMs = answer.delayMs;
                found = true;
            }
        }
    }
    // A slow answer, cut short when the server stops.
    for (int waited = 0; waited < delayMs && !stopping_; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // With no matching prefix the answer is a 404 with an empty body.
    const QByteArray status = found ? "200 OK" : "404 Not Found";
    const QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // MSG_NOSIGNAL means a client that has already closed gives an error, not SIGPIPE. Each
    // connection serves one response and is then closed, as "Connection: close" says.
    send(client, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
    close(client);
}
