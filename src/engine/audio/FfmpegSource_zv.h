#pragma once
// A source that decodes an audio file with FFmpeg (libavformat, libavcodec, libswresample).
// Mono is spread to both sides at full level, more than two channels are down-mixed to stereo
// without clipping, and a change of format inside the file is followed. Seeks are sample
// accurate: FFmpeg seeks to a point before the target (with pre-roll for codecs that need it)
// and the frames before the target are decoded and dropped. Live streams are decoded too: from
// bytes handed over by a reader of ours (network sources), or from an address that one of
// FFmpeg's own network protocols opens; they have no length and cannot seek.
//
// Thread: as Source.

#include "engine/audio/Source_zv.h"
#include "engine/audio/ffmpeg/CodecContext.h"
#include "engine/audio/ffmpeg/FormatContext.h"
#include "engine/audio/ffmpeg/Frame.h"
#include "engine/audio/ffmpeg/IoContext.h"
#include "engine/audio/ffmpeg/SwrContext.h"

#include <atomic>
#include <functional>
#include <vector>

namespace zv::audio {

class FfmpegSource final : public Source {
public:
    /// Opens the file at path. prescan reads the whole file once (demuxing only) for an exact
    /// length. Throws EAudioError(kErrorFileOpen) when the file cannot be read,
    /// EAudioError(kErrorFileFormat) when it holds no audio that FFmpeg decodes.
    FfmpegSource(const QString& path, bool prescan);
    /// Reads up to size bytes of a live stream into buffer. Returns the count (> 0), or a
    /// negative AVERROR: AVERROR_EOF at the end, AVERROR_EXIT when interrupted. May wait for
    /// data; must return soon once the source is interrupted.
    using ByteReader = std::function<int(uint8_t* buffer, int size)>;
    /// Decodes the live stream that reader delivers (name: for messages). Throws
    /// EAudioError(kErrorFileFormat) when it holds no audio that FFmpeg decodes.
    FfmpegSource(ByteReader reader, const QString& name);
    /// Opens address with FFmpeg's own network protocols (protocols: their names, comma
    /// separated) as a live stream, each network operation limited to timeoutMs. Throws
    /// EAudioError(kErrorFileOpen) when it cannot be opened, kErrorFileFormat as above.
    FfmpegSource(const QString& address, const char* protocols, int timeoutMs);
    ~FfmpegSource() override;

    size_t Read(float* out, size_t frames) noexcept override;
    bool AtEnd() noexcept override;
    void Seek(int64_t frame) override;
    std::optional<int64_t> FilePosition(uint32_t mode) const override;
    void Interrupt() noexcept override { interrupted_ = true; }
    /// Bytes of the input up to the end of the last packet handed to the decoder: what Read
    /// returns next was decoded from input before this position (maps stream positions, such
    /// as where a title starts, to frames).
    int64_t InputBytesDecoded() const noexcept { return inputDecoded_; }

    /// The demuxers this source accepts. Playlist, image and text demuxers are left out, so a
    /// file can never make FFmpeg open other files or addresses.
    static const char* AllowedFormats();

private:
    static int InterruptCallback(void* opaque);
    bool Interrupted() const noexcept;
    void Open(const QString& path);
    /// Opens url (or the custom I/O io) allowing protocols, then the best audio stream.
    /// format: the demuxer, when already known (probed); extra: more options, consumed.
    void OpenInput(const QByteArray& url, const char* protocols, AVIOContext* io, int64_t timeoutMs,
                   AVDictionary* extra, const AVInputFormat* format);
    static int ReadPacket(void* opaque, uint8_t* buffer, int size);
    /// A live stream: no length, and whatever a container guessed is dropped.
    void MarkLive();
    void OpenDecoder();
    void Prescan();
    /// Decodes until pending_ holds frames or the stream ended; false at the end.
    bool DecodeMore() noexcept;
    /// Converts frame_ to stereo float into pending_; applies the seek discard.
    bool ConvertFrame();
    bool SetupConverter(const AVFrame* frame);
    int64_t FramePosition(int64_t timestamp) const;

    ByteReader reader_;
    ffmpeg::IoContext io_; // before format_: freed after the demuxer that reads through it
    ffmpeg::FormatContext format_;
    ffmpeg::CodecContext codec_;
    ffmpeg::Frame frame_;
    ffmpeg::Packet packet_;
    ffmpeg::Resampler swr_;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    int64_t startTime_ = 0;     // stream start in stream time base (encoder delay)
    int64_t prerollFrames_ = 0; // decoded before a seek target and dropped
    bool codecLossless_ = false;

    // The converter's input format, to notice format changes.
    int swrFormat_ = -1;
    int swrRate_ = 0;
    AVChannelLayout swrLayout_{};

    std::vector<float> pending_;         // converted frames not yet read
    size_t pendingPos_ = 0;              // in frames
    int64_t nextFrame_ = 0;              // play position of the next frame produced
    int64_t discardUntil_ = -1;          // after a seek: frames before this are dropped
    bool positionFromTimestamp_ = false; // the first frame after a seek sets nextFrame_
    bool inputEnded_ = false;            // demuxer reached the end, decoder was flushed
    bool ended_ = false;
    std::atomic<bool> interrupted_{false};
    // While the constructor runs: the flag of the constructing thread's cancel scope, if any.
    const std::atomic<bool>* cancel_ = nullptr;
    int64_t openDeadlineMs_ = 0; // while opening: give up after this monotonic time
    // While a local file is opened and probed: the context, whose bytes read are bounded.
    AVFormatContext* probing_ = nullptr;
    int64_t inputDecoded_ = 0; // see InputBytesDecoded
};

} // namespace zv::audio
