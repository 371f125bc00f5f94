#pragma once
// Splits an ICY stream into its audio bytes and its metadata. A server that was asked for
// metadata ("Icy-MetaData: 1") and answered with "icy-metaint: N" sends a metadata block after
// every N audio bytes: one length byte L, then L * 16 bytes of text padded with zero bytes
// (StreamTitle='...';). A block is therefore never larger than 4080 bytes.
//
// Thread: one parser is fed by one thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zv::audio {

class IcyParser {
public:
    /// Audio bytes in stream order.
    using AudioSink = std::function<void(const char* data, size_t size)>;
    /// A metadata text that differs from the one before, and the number of audio bytes that came
    /// before it (the position in the audio where it takes effect).
    using MetaSink = std::function<void(uint64_t audioOffset, std::string text)>;

    /// metaInt: audio bytes between two metadata blocks; 0 when the stream carries none.
    IcyParser(uint64_t metaInt, AudioSink audio, MetaSink meta);

    /// Feeds the next bytes as they came from the network, in pieces of any size.
    void Feed(const char* data, size_t size);
    /// Audio bytes delivered so far.
    uint64_t AudioBytes() const noexcept { return audioBytes_; }

    /// The largest metadata block (255 * 16 bytes).
    static constexpr size_t kMaxBlock = 255 * 16;

private:
    void EndBlock();

    const uint64_t metaInt_;
    AudioSink audio_;
    MetaSink meta_;
    uint64_t audioBytes_ = 0;
    uint64_t untilMeta_;   // audio bytes before the next length byte
    size_t blockLeft_ = 0; // text bytes of the current block still to come
    bool inBlock_ = false;
    std::string block_;
    std::string last_;
};

} // namespace zv::audio
