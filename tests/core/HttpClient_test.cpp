// The HTTP client against a small server on 127.0.0.1 that answers with canned bytes.

#include "core/HttpClient_zv.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace zv::http;

namespace {

// Accepts connections one at a time; for each, reads the request head and writes what the
// answer function returns for it. An answer of "HANG" keeps the connection open silently.
class CannedServer {
public:
    explicit CannedServer(std::function<std::string(const std::string& request)> answer)
        : answer_(std::move(answer)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The serving thread starts only after listen, so a Get right after construction finds the
        // port open.
        listen(fd_, 8);
        thread_ = std::thread([this] { Run(); });
    }
    // shutdown makes the accept blocked in Run fail, so Run returns and the thread can be joined;
    // stop_ also ends a HANG wait within 20 ms.
    ~CannedServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    QString Url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

private:
    // Serves one connection at a time in the order accepted, so a hanging answer holds up the next
    // client.
    void Run() {
        while (!stop_) {
            const int client = accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            // Reads until the blank line that ends the request head; a body is never read, and a
            // peer that closes early leaves a partial request for answer_.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, size_t(n));
            }
            const std::string reply = answer_(request);
            if (reply == "HANG") {
                // HANG holds the connection open for at most 100 × 20 ms = 2 s, or until the
                // destructor sets stop_, and then closes it.
                for (int i = 0; i < 100 && !stop_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                // MSG_NOSIGNAL: a client that already left yields an error instead of a SIGPIPE
                // that would end the test process.
                send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(client);
        }
    }

    std::function<std::string(const std::string&)> answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Builds a response with a correct Content-Length from a complete status line; Reply("HTTP/1.1 404
// Not Found", "no") gives the status, "Content-Length: 2", a blank line and "no". Each extra
// header must end in \r\n.
std::string Reply(const std::string& status, const std::string& body, const std::string& extraHeaders = {}) {
    return status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" +
           body;
}

} // namespace

TEST(HttpClientTest, ReturnsStatusHeadersAndBody) {
    CannedServer server([](const std::string& request) {
        // find(...) == 0 matches only at the start, so the route depends on the request line
        // alone.
        if (request.find("GET /missing") == 0) return Reply("HTTP/1.1 404 Not Found", "no");
        if (request.find("GET /moved") == 0)
            return Reply("HTTP/1.1 302 Found", "", "Location: /list.pls\r\n");
        // A server that answers with an ICY status line instead of HTTP/1.1 must still yield its
        // body.
        if (request.find("GET /icy") == 0) return Reply("ICY 200 OK", "station");
        return Reply("HTTP/1.1 200 OK", "[playlist]\nFile1=x\n", "Content-Type: audio/x-scpls\r\n");
    });

    const Response ok = Get(server.Url(QStringLiteral("/list.pls")));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, QByteArray("[playlist]\nFile1=x\n"));
    // The header lookup ignores case: the server sent Content-Type.
    EXPECT_EQ(ok.Header("content-type"), QByteArray("audio/x-scpls"));

    EXPECT_EQ(Get(server.Url(QStringLiteral("/missing"))).status, 404);

    const Response moved = Get(server.Url(QStringLiteral("/moved")));
    // The 302 is followed: status and headers come from /list.pls, and effectiveUrl names it.
    EXPECT_EQ(moved.status, 200);
    EXPECT_TRUE(moved.effectiveUrl.endsWith(QStringLiteral("/list.pls")));
    EXPECT_EQ(moved.Header("Content-Type"), QByteArray("audio/x-scpls"));

    EXPECT_EQ(Get(server.Url(QStringLiteral("/icy"))).body, QByteArray("station"));
}

// Each hostile or broken answer fails with a message naming the address and the cause.
TEST(HttpClientTest, BoundedAgainstHostileServers) {
    struct Case {
        const char* name;
        std::string answer;
        const char* expected; // part of the error text
    };
    // 300 × 1024 bytes, more than the 256 × 1024 limit set below, with no Content-Length to give
    // it away in advance.
    const std::string big(300 * 1024, 'x');
    const Case cases[] = {
        {"redirect loop", Reply("HTTP/1.1 302 Found", "", "Location: /again\r\n"), "more than 3 redirects"},
        {"never answers", "HANG", "no answer within 400 ms"},
        {"5 GB declared", "HTTP/1.1 200 OK\r\nContent-Length: 5368709120\r\n\r\nxxxx",
         "larger than 262144 bytes"},
        {"body over the limit", "HTTP/1.1 200 OK\r\n\r\n" + big, "larger than 262144 bytes"},
        {"redirect to a local file", Reply("HTTP/1.1 302 Found", "", "Location: file:///etc/passwd\r\n"),
         "127.0.0.1"},
    };
    Options options;
    // With 3 allowed, the endless redirect to /again must fail once a fourth would be needed.
    options.maxRedirects = 3;
    // 400 ms is well under the 2 s a HANG answer lasts, so the read timeout fires first.
    options.readTimeoutMs = 400;
    // 256 × 1024 = 262144, the limit named in the expected error texts.
    options.maxBodyBytes = 256 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so a connection one case left hanging cannot hold up the
        // next.
        CannedServer server([&](const std::string&) { return c.answer; });
        try {
            Get(server.Url(), options);
            ADD_FAILURE() << "no error";
        } catch (const EHttpError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.expected))) << e.Message().toStdString();
            // Whatever the cause, the message must also name the server's address, including for
            // the refused redirect to a file.
            EXPECT_TRUE(e.Message().contains(QLatin1String("127.0.0.1"))) << e.Message().toStdString();
        }
    }
}

TEST(HttpClientTest, RefusesOtherSchemesAndReportsRefusedConnections) {
    // Other schemes and text that is no URL at all must throw before any connection is made.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url", "mms://a/b"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(Get(QString::fromLatin1(url)), EHttpError);
    }
    int port = 0;
    {
        // The server is gone at the end of this block, so its port has no listener and the
        // connection below is refused.
        CannedServer closed([](const std::string&) { return std::string(); });
        port = closed.Url().section(QLatin1Char(':'), 2).section(QLatin1Char('/'), 0, 0).toInt();
    }
    try {
        Get(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        ADD_FAILURE() << "no error";
    } catch (const EHttpError& e) {
        // The error text begins with the requested URL.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    }
}

TEST(HttpClientTest, CancelEndsTheRequest) {
    CannedServer server([](const std::string&) { return std::string("HANG"); });
    const auto start = std::chrono::steady_clock::now();
    // The third argument is polled as a cancel check; it turns true after 200 ms while the server
    // hangs, and the request must then end with EAbort instead of EHttpError.
    EXPECT_THROW(
        Get(server.Url(), {},
            [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200); }),
        EAbort);
}

TEST(HttpClientTest, ProxyCredentialsNeverShown) {
    // The user and password before '@' are dropped, leaving host and port; a value without them
    // comes back unchanged.
    EXPECT_EQ(ProxyHostForDisplay(QStringLiteral("user:secret@proxy.lan:3128")),
              QStringLiteral("proxy.lan:3128"));
    EXPECT_EQ(ProxyHostForDisplay(QStringLiteral("proxy.lan:3128")), QStringLiteral("proxy.lan:3128"));
}
