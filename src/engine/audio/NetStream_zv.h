#pragma once
// The download side of a network stream: one transfer over our HTTP client (libcurl) on its own
// thread, asking for ICY metadata, into a bounded buffer of about NetBuffer ms of audio. The
// decoder reads from the buffer; playback starts, and after running dry restarts, only when
// NetPreBuf % of the buffer is filled. Titles are kept with the audio position they belong to.
//
// Our own watchdog, not curl's slow low-speed abort, guards the transfer: no answer within the
// time-out fails the open, and a server that sends nothing for kDeadAfterMs while playing is
// given up (the stream then ends).
//
// Thread-safe: the transfer thread writes, one decoder thread reads, any thread may ask for the
// levels or interrupt.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::http {
class EasyRequest;
}

namespace zv::audio {

class IcyParser;

class NetStream {
public:
    struct Options {
        int timeoutMs = 5000;   ///< connect and first answer
        int bufferMs = 5000;    ///< download buffer, in ms of audio
        int prebufPercent = 75; ///< fill level of the buffer at which playback (re)starts
        QString proxy;          ///< "user:password@server:port"; empty: direct
        /// While opening (until SetPlaying): a flag that, once set, gives the open up (the
        /// loader's cancel scope); nullptr for none.
        const std::atomic<bool>* cancel = nullptr;
    };

    /// Silence from a playing server after which the stream is given up.
    static constexpr int kDeadAfterMs = 60000;

    /// Starts the transfer of url (http or https). Throws EAudioError(kErrorFileOpen) for an
    /// address that is not one.
    NetStream(const QString& url, const Options& options);
    /// Ends the transfer and waits for its thread.
    ~NetStream();
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    /// Waits for the server's answer, then for the pre-buffer (or the end of a short answer).
    /// Throws EAudioError: kErrorTimeout (no answer or no data within the time-out),
    /// kErrorNoInternet (no connection), kErrorFileOpen (an error status or a failed transfer).
    void WaitUntilReady();
    /// The decoder's read (FfmpegSource::ByteReader): waits for data; AVERROR_EOF at the end,
    /// AVERROR_EXIT once interrupted. After SetPlaying, a buffer that ran dry is refilled to the
    /// pre-buffer level before data flows again.
    int Read(uint8_t* buffer, int size);
    /// From now on reads wait for the pre-buffer after running dry (the decoder is open).
    void SetPlaying();
    /// Sizes the buffer for the stream's bit rate once the decoder knows it.
    void SetBitrate(uint32_t kbps);
    /// The oldest title that takes effect at or before audio byte offset; false when none.
    bool TakeMetadata(int64_t offset, std::string& text);
    /// Ends the transfer and every wait soon. Any thread.
    void Interrupt() noexcept;

    /// The bit rate the server announced ("icy-br"), kbit/s; 0 when it named none. Valid once
    /// WaitUntilReady returned.
    uint32_t AnnouncedBitrate() const;
    int64_t Downloaded() const noexcept { return downloaded_.load(); }
    int64_t Consumed() const noexcept { return consumed_.load(); }
    int64_t Buffered() const;
    bool Connected() const noexcept { return connected_.load(); }

private:
    struct Callbacks; // curl's callbacks
    friend struct Callbacks;
    void Run();
    void HeadersDone();
    /// Transfer thread: appends audio bytes, waiting while the buffer is full.
    void Push(const char* data, size_t size);
    size_t PrebufBytes() const;
    /// Under mutex_: the open was given up (interrupted, or its loader cancelled).
    bool OpenAbandoned();
    void Resize(size_t capacity);

    Options options_;
    std::unique_ptr<http::EasyRequest> request_;
    std::unique_ptr<IcyParser> parser_; // transfer thread only
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t> ring_;
    size_t head_ = 0; // oldest byte
    size_t size_ = 0; // bytes buffered
    bool responded_ = false;
    bool ended_ = false;
    bool playing_ = false;
    bool rebuffering_ = false;
    long status_ = 0;
    int result_ = 0;        // curl's result once ended
    bool timedOut_ = false; // no answer within the time-out
    bool dead_ = false;     // the playing server went silent
    QString failure_;       // curl's words for a failed transfer
    uint32_t announcedKbps_ = 0;
    std::deque<std::pair<uint64_t, std::string>> titles_;

    // Transfer thread only.
    uint64_t metaInt_ = 0;
    uint32_t headerKbps_ = 0;
    int64_t startNs_ = 0;

    // The transfer's socket, so an interrupt can wake a transfer that waits for data at once
    // (curl itself looks at its progress callback only about once a second). Under socketMutex_.
    std::mutex socketMutex_;
    int socket_ = -1;

    std::atomic<bool> abort_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int64_t> downloaded_{0};
    std::atomic<int64_t> consumed_{0};
    std::atomic<int64_t> lastDataNs_{0};
};

} // namespace zv::audio
