#pragma once
// The program's small HTTP client over libcurl: plain blocking GET requests (remote play lists,
// CDDB, covers, update files) and configured handles for streaming transfers (radio).
//
// Only http and https are spoken, also after redirects; a redirect chain and a response body are
// bounded, so a hostile server cannot loop us or exhaust memory. Proxy credentials are handed to
// curl, never logged.
//
// Thread: every function may be called from any thread; one EasyRequest is used by one thread
// at a time.

#include "core/Errors_zv.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

typedef void CURL;
struct curl_slist;

namespace zv::http {

/// A failed request: connection refused, time-out, too large, not http(s), ... The message names
/// the address and says what went wrong.
class EHttpError : public EZevoError {
public:
    using EZevoError::EZevoError;
};

struct Options {
    /// Time allowed to connect (name look-up, TCP and TLS), in ms.
    int connectTimeoutMs = 5000;
    /// Longest time without receiving a byte before the request fails, in ms (0 = no limit).
    int readTimeoutMs = 10000;
    /// Proxy as "[user[:password]@]server:port"; empty for a direct connection.
    QString proxy;
    /// Largest response body accepted; a larger one fails the request.
    qint64 maxBodyBytes = 1 << 20;
    /// How many redirects are followed (0: none).
    int maxRedirects = 5;
    /// Extra request headers, each "Name: value".
    QStringList headers;
};

struct Response {
    long status = 0;
    QByteArray body;
    /// Headers of the final response in arrival order; names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    /// The address the body came from, after redirects.
    QString effectiveUrl;

    /// The first header of that name (case-insensitive); empty when absent.
    QByteArray Header(const QByteArray& name) const;
};

/// Fetches url into memory. Any status is returned (the caller judges 404 and the like);
/// transport failures, time-outs, an oversized body and `cancelled()` becoming true throw
/// EHttpError (EAbort for a cancel). Throws EHttpError for an address that is not http(s).
Response Get(const QString& url, const Options& options = {}, const std::function<bool()>& cancelled = {});

/// The "server:port" part of a proxy text, without credentials (for messages and logs).
QString ProxyHostForDisplay(const QString& proxy);

/// A curl easy handle configured with Options (address, protocols, time-outs, proxy, headers,
/// redirects, "ICY 200 OK" accepted as a status line) that the caller completes with its own
/// callbacks and runs with curl_easy_perform. Owns the header lists the handle points at.
class EasyRequest {
public:
    EasyRequest(const QString& url, const Options& options);
    ~EasyRequest();
    EasyRequest(const EasyRequest&) = delete;
    EasyRequest& operator=(const EasyRequest&) = delete;

    CURL* Handle() const noexcept { return curl_; }
    const QString& Url() const noexcept { return url_; }
    /// The words of a failed curl_easy_perform for the user, naming the address.
    QString ErrorText(int curlCode) const;

private:
    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    curl_slist* aliases_ = nullptr;
    QString url_;
    char errorBuffer_[256] = {};
};

} // namespace zv::http
