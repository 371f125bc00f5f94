/*
 * Downloads one network stream with libcurl on its own thread and hands the audio bytes to one
 * decoder through a ring buffer guarded by mutex_ and changed_. The header callback gathers
 * icy-metaint and icy-br. When the final answer's headers end, HeadersDone creates the IcyParser,
 * which sends audio to Push and queues titles with their offsets. Push waits while the ring is
 * full and Read waits while it is empty or refilling. The progress callback enforces the answer
 * time-out and the dead-server limit, and Interrupt sets abort_ and shuts the socket down to end
 * every wait.
 */
#include "engine/audio/NetStream_zv.h"

#include "core/HttpClient_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/IcyParser_zv.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::audio {

namespace {

constexpr uint32_t kAssumedKbps = 128; // until the server or the decoder tells the bit rate
constexpr size_t kMinCapacity = 16 * 1024;
constexpr size_t kMaxCapacity = 16 * 1024 * 1024;
constexpr size_t kMaxTitles = 32; // titles waiting for their audio to be decoded
constexpr auto kWaitStep = std::chrono::milliseconds(100);

int64_t NowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

/// The first number of a header such as "icy-br: 128" or "icy-br: 128,128"; 0 when none.
uint64_t HeaderNumber(const QByteArray& value) {
    bool ok = false;
    // "128,128" gives 128 and " 96 " gives 96; text that is not a number gives 0.
    const uint64_t number = value.trimmed().split(',').value(0).trimmed().toULongLong(&ok);
    return ok ? number : 0;
}

} // namespace

struct NetStream::Callbacks {
    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<NetStream*>(user);
        const size_t bytes = size * count;
        // Each call carries one header line with its CRLF; trimming makes the blank line that ends
        // the headers empty.
        const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
        if (line.startsWith("HTTP/") || line.startsWith("ICY ")) {
            // A new response (after a redirect): its headers replace the ones before.
            self->metaInt_ = 0;
            self->headerKbps_ = 0;
        } else if (line.isEmpty()) {
            // HeadersDone itself skips the blank line after a redirect or a 1xx answer.
            self->HeadersDone();
        } else if (const int colon = line.indexOf(':'); colon > 0) {
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1);
            if (name == "icy-metaint") self->metaInt_ = HeaderNumber(value);
            // Clamped to 100000 so the value fits uint32_t.
            if (name == "icy-br")
                self->headerKbps_ = uint32_t(std::min<uint64_t>(HeaderNumber(value), 100000));
        }
        // Returning fewer bytes than given makes curl end the transfer.
        return self->abort_ ? 0 : bytes;
    }

    static size_t Body(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<NetStream*>(user);
        const size_t bytes = size * count;
        if (self->abort_) return 0; // makes curl end the transfer
        // If no blank header line has called HeadersDone yet, the first body bytes do. For a
        // redirect or 1xx answer this still creates no parser.
        if (!self->parser_) self->HeadersDone();
        if (!self->parser_) return bytes; // the body of an answer that is not the stream
        // Counts the raw body, metadata blocks included, before the parser splits it.
        self->downloaded_ += int64_t(bytes);
        self->parser_->Feed(data, bytes);
        // Any data resets the dead-server watchdog in Progress.
        self->lastDataNs_ = NowNs();
        return self->abort_ ? 0 : bytes;
    }

    static curl_socket_t Open(void* user, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<NetStream*>(user);
        // Once abort_ is set no socket is opened, so Interrupt cannot miss one that appears after
        // it.
        std::lock_guard lock(self->socketMutex_);
        if (self->abort_) return CURL_SOCKET_BAD;
        // SOCK_CLOEXEC keeps the socket out of child processes.
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd >= 0) self->socket_ = fd;
        return fd >= 0 ? fd : CURL_SOCKET_BAD;
    }

    static int Close(void* user, curl_socket_t fd) {
        auto* self = static_cast<NetStream*>(user);
        std::lock_guard lock(self->socketMutex_);
        // Only the socket that is tracked is forgotten, so closing another one leaves socket_ as
        // it is.
        if (self->socket_ == fd) self->socket_ = -1;
        return ::close(fd);
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<NetStream*>(user);
        // A nonzero return makes curl end the transfer with a callback error.
        if (self->abort_) return 1;
        const int64_t now = NowNs();
        std::lock_guard lock(self->mutex_);
        // Before the answer the limit runs from the start (timeoutMs 5000 means 5e9 ns); after it,
        // kDeadAfterMs runs from the last data.
        if (!self->responded_) {
            if (now - self->startNs_ > int64_t(self->options_.timeoutMs) * 1000000) {
                self->timedOut_ = true;
                return 1;
            }
        } else if (now - self->lastDataNs_ > int64_t(kDeadAfterMs) * 1000000) {
            self->dead_ = true;
            return 1;
        }
        return 0;
    }
};

NetStream::NetStream(const QString& url, const Options& options) : options_(options) {
    // A time-out of 0 or less becomes 1 ms, and the pre-buffer percentage is kept within 0 to 100.
    options_.timeoutMs = std::max(options_.timeoutMs, 1);
    options_.prebufPercent = std::clamp(options_.prebufPercent, 0, 100);
    http::Options request;
    request.connectTimeoutMs = options_.timeoutMs;
    request.readTimeoutMs = 0; // our own watchdog (Callbacks::Progress)
    request.proxy = options_.proxy;
    // Asks the server to interleave titles into the body every icy-metaint bytes.
    request.headers = QStringList{QStringLiteral("Icy-MetaData: 1")};
    try {
        request_ = std::make_unique<http::EasyRequest>(url, request);
    } catch (const http::EHttpError& e) {
        throw EAudioError(kErrorFileOpen, e.Message());
    }
    CURL* curl = request_->Handle();
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Callbacks::Header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Callbacks::Body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Callbacks::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Callbacks::Open);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Callbacks::Close);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    // Audio is not compressed further; a server that would still do so only costs time.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
    // ms × kbit/s / 8 gives bytes: 5000 × 128 / 8 = 80000. Resize clamps the result to 16 KiB to
    // 16 MiB, and it needs no lock because the thread has not started yet.
    Resize(size_t(options_.bufferMs) * kAssumedKbps / 8);
    startNs_ = NowNs();
    lastDataNs_ = startNs_;
    // Started last, so every field the callbacks read is already set.
    thread_ = std::thread([this] { Run(); });
}

NetStream::~NetStream() {
    Interrupt();
    if (thread_.joinable()) thread_.join();
}

void NetStream::Run() {
    const CURLcode code = curl_easy_perform(request_->Handle());
    std::lock_guard lock(mutex_);
    ended_ = true;
    result_ = int(code);
    // An error caused by our own abort records no failure text.
    if (code != CURLE_OK && !abort_) failure_ = request_->ErrorText(code);
    connected_ = false;
    changed_.notify_all();
}

uint32_t NetStream::AnnouncedBitrate() const {
    std::lock_guard lock(mutex_);
    return announcedKbps_;
}

void NetStream::HeadersDone() {
    long status = 0;
    curl_easy_getinfo(request_->Handle(), CURLINFO_RESPONSE_CODE, &status);
    // Redirects are followed by curl; informational answers come before the real one.
    if ((status >= 300 && status < 400) || (status >= 100 && status < 200)) return;
    // Only the first final answer creates the parser; later calls from Body or from further blank
    // lines return here.
    if (parser_) return;
    parser_ = std::make_unique<IcyParser>(
        metaInt_, [this](const char* data, size_t size) { Push(data, size); },
        [this](uint64_t offset, std::string text) {
            std::lock_guard lock(mutex_);
            // At most kMaxTitles wait, and the oldest is dropped for a new one.
            if (titles_.size() >= kMaxTitles) titles_.pop_front();
            titles_.emplace_back(offset, std::move(text));
        });
    std::lock_guard lock(mutex_);
    responded_ = true;
    status_ = status;
    // Setting abort_ makes the callbacks return 0 so the transfer ends, and WaitUntilReady then
    // throws with the status.
    if (status >= 400) {
        abort_ = true; // an error page is no stream
    } else {
        connected_ = true;
        announcedKbps_ = headerKbps_;
        // Below 8 kbit/s the size from the assumed rate stays; Resize only grows the buffer.
        if (headerKbps_ >= 8) Resize(size_t(options_.bufferMs) * headerKbps_ / 8);
    }
    // The dead-server time starts from the answer, not from the request.
    lastDataNs_ = NowNs();
    changed_.notify_all();
}

void NetStream::Push(const char* data, size_t size) {
    std::unique_lock lock(mutex_);
    // On abort the rest of the data is dropped.
    while (size > 0 && !abort_) {
        const size_t room = ring_.size() - size_;
        if (room == 0) {
            // Full: the server waits (TCP holds it back) until the decoder has read.
            changed_.wait_for(lock, kWaitStep);
            continue;
        }
        const size_t take = std::min(size, room);
        // tail is the first free byte. With a ring of 16384, head 16000 and size 300, tail is
        // 16300, so 200 bytes are copied as 84 up to the end and 116 from index 0.
        size_t tail = (head_ + size_) % ring_.size();
        for (size_t done = 0; done < take;) {
            const size_t run = std::min(take - done, ring_.size() - tail);
            std::memcpy(ring_.data() + tail, data + done, run);
            done += run;
            tail = (tail + run) % ring_.size();
        }
        size_ += take;
        data += take;
        size -= take;
        changed_.notify_all();
    }
}

size_t NetStream::PrebufBytes() const {
    // At least one byte, so 0 % still waits for some data; 80000 × 75 / 100 gives 60000.
    return std::max<size_t>(ring_.size() * size_t(options_.prebufPercent) / 100, 1);
}

// Never shrinks. The bytes are copied in order, so the oldest lands at index 0 and head_ resets.
// Other callers hold mutex_.
void NetStream::Resize(size_t capacity) {
    capacity = std::clamp(capacity, kMinCapacity, kMaxCapacity);
    if (capacity <= ring_.size()) return;
    std::vector<uint8_t> bigger(capacity);
    for (size_t i = 0; i < size_; ++i)
        bigger[i] = ring_[(head_ + i) % ring_.size()];
    ring_ = std::move(bigger);
    head_ = 0;
}

void NetStream::SetBitrate(uint32_t kbps) {
    if (kbps < 8) return;
    std::lock_guard lock(mutex_);
    Resize(size_t(options_.bufferMs) * kbps / 8);
}

void NetStream::SetPlaying() {
    std::lock_guard lock(mutex_);
    playing_ = true;
    options_.cancel = nullptr; // the stream now belongs to its channel, not to the loader
}

bool NetStream::OpenAbandoned() {
    // After SetPlaying, cancel is null, so only abort_ counts.
    if (options_.cancel && options_.cancel->load()) abort_ = true;
    return abort_;
}

void NetStream::WaitUntilReady() {
    std::unique_lock lock(mutex_);
    const auto timeout = std::chrono::milliseconds(options_.timeoutMs);
    const auto answerBy = std::chrono::steady_clock::now() + timeout;
    while (!responded_ && !ended_ && !OpenAbandoned()) {
        if (std::chrono::steady_clock::now() >= answerBy) {
            timedOut_ = true;
            abort_ = true;
            break;
        }
        changed_.wait_for(lock, kWaitStep);
    }
    // Without an answer the cause is taken from the watchdog flag or from curl's result code.
    if (!responded_) {
        if (timedOut_ || result_ == CURLE_OPERATION_TIMEDOUT)
            throw EAudioError(kErrorTimeout,
                              QStringLiteral("no answer within %1 ms").arg(options_.timeoutMs));
        if (result_ == CURLE_COULDNT_CONNECT || result_ == CURLE_COULDNT_RESOLVE_HOST ||
            result_ == CURLE_COULDNT_RESOLVE_PROXY)
            throw EAudioError(kErrorNoInternet, failure_);
        throw EAudioError(kErrorFileOpen, failure_.isEmpty() ? QStringLiteral("interrupted") : failure_);
    }
    if (status_ >= 400) throw EAudioError(kErrorFileOpen, QStringLiteral("HTTP status %1").arg(status_));
    // The pre-buffer: as long as data keeps coming, however slowly.
    int64_t seen = -1;
    auto dataBy = std::chrono::steady_clock::now() + timeout;
    while (size_ < PrebufBytes() && !ended_ && !OpenAbandoned()) {
        if (int64_t(size_) != seen) {
            seen = int64_t(size_);
            dataBy = std::chrono::steady_clock::now() + timeout;
        } else if (std::chrono::steady_clock::now() >= dataBy) {
            abort_ = true;
            throw EAudioError(kErrorTimeout, QStringLiteral("no data within %1 ms").arg(options_.timeoutMs));
        }
        changed_.wait_for(lock, kWaitStep);
    }
    // An interrupt while the transfer still runs fails the open, but a transfer that already ended
    // leaves a short answer usable.
    if (abort_ && !ended_) throw EAudioError(kErrorFileOpen, QStringLiteral("interrupted"));
}

int NetStream::Read(uint8_t* buffer, int size) {
    if (size <= 0) return 0;
    std::unique_lock lock(mutex_);
    // While opening the decoder a read that sees nothing for the time-out ends the stream.
    auto dataBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
    for (;;) {
        if (!playing_ && OpenAbandoned()) return AVERROR_EXIT;
        // Once the transfer has ended, even after an abort or a dead server, the buffered rest is
        // still read before AVERROR_EOF.
        if (abort_ && !ended_) return AVERROR_EXIT;
        // Refilling ends at the pre-buffer level or at the end of the transfer.
        if (rebuffering_ && (size_ >= PrebufBytes() || ended_)) rebuffering_ = false;
        if (size_ > 0 && !rebuffering_) break;
        if (ended_) return AVERROR_EOF;
        if (playing_) {
            rebuffering_ = true; // ran dry: refill to the pre-buffer level first
        } else if (std::chrono::steady_clock::now() >= dataBy) {
            return AVERROR_EOF;
        }
        changed_.wait_for(lock, kWaitStep);
    }
    // Returns what is buffered, up to size, without waiting for the rest.
    const size_t take = std::min(size_, size_t(size));
    for (size_t done = 0; done < take;) {
        const size_t run = std::min(take - done, ring_.size() - head_);
        std::memcpy(buffer + done, ring_.data() + head_, run);
        done += run;
        head_ = (head_ + run) % ring_.size();
    }
    size_ -= take;
    consumed_ += int64_t(take);
    changed_.notify_all();
    return int(take);
}

bool NetStream::TakeMetadata(int64_t offset, std::string& text) {
    std::lock_guard lock(mutex_);
    // Offsets are compared as signed; a title whose offset lies past what was decoded waits.
    if (titles_.empty() || int64_t(titles_.front().first) > offset) return false;
    text = std::move(titles_.front().second);
    titles_.pop_front();
    return true;
}

void NetStream::Interrupt() noexcept {
    {
        std::lock_guard lock(mutex_);
        abort_ = true;
        changed_.notify_all();
    }
    // A transfer waiting for data wakes up now rather than at its next progress call.
    std::lock_guard lock(socketMutex_);
    // shutdown wakes a receive blocked on the socket, while closing it stays with curl through
    // Close.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

int64_t NetStream::Buffered() const {
    std::lock_guard lock(mutex_);
    return int64_t(size_);
}

} // namespace zv::audio
