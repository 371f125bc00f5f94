/*
 * Wraps libcurl for the program's HTTP needs. EasyRequest validates the address, configures one
 * easy handle from Options and owns the curl lists that handle points at; Get builds one, adds
 * GetState-driven callbacks for body, headers and progress, runs curl_easy_perform, and turns the
 * flags those callbacks set into exceptions. The curl library is set up once per process, on the
 * first request, by GlobalInit.
 */
#include "core/HttpClient_zv.h"

#include <QElapsedTimer>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace zv::http {

namespace {

void GlobalInit() {
    static std::once_flag once;
    // call_once makes the global set-up happen exactly once even when first requests start on
    // several threads together, since curl_easy_init must not run before it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ProxyParts {
    QString host, user, password;
};

// Splits at the last '@', so a user or password may contain '@'; the first ':' of the credentials
// splits user from password. Example: "bob:pw@proxy:8080" gives host "proxy:8080", user "bob",
// password "pw"; without '@' the whole text is the host.
ProxyParts SplitProxy(const QString& proxy) {
    ProxyParts parts;
    const int at = proxy.lastIndexOf(QLatin1Char('@'));
    parts.host = proxy.mid(at + 1).trimmed();
    if (at > 0) {
        const QString credentials = proxy.left(at);
        const int colon = credentials.indexOf(QLatin1Char(':'));
        parts.user = colon < 0 ? credentials : credentials.left(colon);
        parts.password = colon < 0 ? QString() : credentials.mid(colon + 1);
    }
    return parts;
}

// What one blocking GET collects while curl runs.
struct GetState {
    const Options* options = nullptr;
    const std::function<bool()>* cancelled = nullptr;
    Response response;
    bool tooLarge = false;
    bool aborted = false;
    bool stalled = false;
    curl_off_t lastReceived = -1;
    QElapsedTimer sinceLastByte;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<GetState*>(user);
    const size_t bytes = size * count;
    // Example: maxBodyBytes 1048576 with 1048000 bytes held and a 1000-byte chunk gives 1049000,
    // over the limit, so the chunk is refused.
    if (state->response.body.size() + qint64(bytes) > state->options->maxBodyBytes) {
        state->tooLarge = true;
        return 0; // makes curl fail with a write error
    }
    state->response.body.append(data, qsizetype(bytes));
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<GetState*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    // A new status line starts the headers of the next response of a redirect chain.
    if (line.startsWith("HTTP/") || line.startsWith("ICY ")) {
        state->response.headers.clear();
    } else if (const int colon = line.indexOf(':'); colon > 0) {
        state->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* state = static_cast<GetState*>(user);
    // The first test is whether a cancel callback was given at all; an empty std::function is
    // never called.
    if (*state->cancelled && (*state->cancelled)()) {
        state->aborted = true;
        return 1;
    }
    // lastReceived starts at -1, so the first call always restarts the timer; from then on the
    // stall time counts from the last call that saw the received count change.
    if (received != state->lastReceived) {
        state->lastReceived = received;
        state->sinceLastByte.restart();
    } else if (state->options->readTimeoutMs > 0 &&
               state->sinceLastByte.elapsed() > state->options->readTimeoutMs) {
        state->stalled = true;
        // A non-zero return makes curl abort the transfer; the flag tells Get why it stopped.
        return 1;
    }
    return 0;
}

} // namespace

QByteArray Response::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QString ProxyHostForDisplay(const QString& proxy) {
    return SplitProxy(proxy).host;
}

EasyRequest::EasyRequest(const QString& url, const Options& options) : url_(url) {
    // StrictMode and the scheme check reject anything but a well-formed http or https address
    // before any curl handle exists.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EHttpError(QStringLiteral("%1: not an http or https address").arg(url));

    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_) throw EHttpError(QStringLiteral("%1: could not start a network request").arg(url));

    // curl copies string options, so the temporary UTF-8 buffers may end after each call; the
    // slists are not copied, which is why aliases_ and headers_ stay owned until the destructor.
    curl_easy_setopt(curl_, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, long(options.maxRedirects));
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    // Keeps curl from using signals for its time-outs, which is needed when requests run on
    // threads other than the main one.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, "Zevo/" ZEVO_VERSION);
    // An empty string lets curl offer and decode every content encoding it supports.
    curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
    // SHOUTcast servers answer "ICY 200 OK" instead of an HTTP status line.
    aliases_ = curl_slist_append(nullptr, "ICY 200 OK");
    curl_easy_setopt(curl_, CURLOPT_HTTP200ALIASES, aliases_);
    for (const QString& header : options.headers)
        headers_ = curl_slist_append(headers_, header.toUtf8().constData());
    if (headers_) curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);

    if (!options.proxy.trimmed().isEmpty()) {
        const ProxyParts proxy = SplitProxy(options.proxy.trimmed());
        curl_easy_setopt(curl_, CURLOPT_PROXY, proxy.host.toUtf8().constData());
        if (!proxy.user.isEmpty()) {
            curl_easy_setopt(curl_, CURLOPT_PROXYUSERNAME, proxy.user.toUtf8().constData());
            curl_easy_setopt(curl_, CURLOPT_PROXYPASSWORD, proxy.password.toUtf8().constData());
        }
    } else {
        // An empty string switches off proxies taken from the environment too: the proxy setting
        // is the one place that decides.
        curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    }
}

EasyRequest::~EasyRequest() {
    // The handle is cleaned up first because it still refers to both lists; curl_slist_free_all
    // does nothing for a null list.
    if (curl_) curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(aliases_);
}

QString EasyRequest::ErrorText(int curlCode) const {
    QString reason = QString::fromUtf8(errorBuffer_).trimmed();
    // curl's own message for the code is the fallback when the error buffer stayed empty.
    if (reason.isEmpty()) reason = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
    return QStringLiteral("%1: %2").arg(url_, reason);
}

Response Get(const QString& url, const Options& options, const std::function<bool()>& cancelled) {
    EasyRequest request(url, options);
    CURL* curl = request.Handle();
    GetState state;
    state.options = &options;
    state.cancelled = &cancelled;
    state.sinceLastByte.start();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Refuse a declared body that is too large before any of it arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));

    const CURLcode code = curl_easy_perform(curl);
    // A callback abort also makes perform return an error, so the callback flags are checked
    // before the code; a cancel wins over every other failure and throws the silent EAbort.
    if (state.aborted) throw EAbort();
    // Two routes to the same error: the declared size refused up front by curl, or OnBody stopping
    // a body that grew past the limit.
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw EHttpError(
            QStringLiteral("%1: the answer is larger than %2 bytes").arg(url).arg(options.maxBodyBytes));
    if (state.stalled)
        throw EHttpError(QStringLiteral("%1: no answer within %2 ms").arg(url).arg(options.readTimeoutMs));
    if (code == CURLE_TOO_MANY_REDIRECTS)
        throw EHttpError(QStringLiteral("%1: more than %2 redirects").arg(url).arg(options.maxRedirects));
    if (code != CURLE_OK) throw EHttpError(request.ErrorText(code));

    // Only reached on success; any status, including 404, is returned for the caller to judge.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &state.response.status);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    state.response.effectiveUrl = effective ? QString::fromUtf8(effective) : url;
    return std::move(state.response);
}

} // namespace zv::http
