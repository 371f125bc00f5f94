#include "engine/audio/FfmpegSource_zv.h"

#include "core/ReadBound_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/ffmpeg/Error.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace zv::audio {

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Opening and probing a local file never takes this long; a file that does is treated as
// undecodable rather than freezing its loader.
constexpr int64_t kOpenTimeoutMs = 20000;
// Bytes of a local file read to open and probe it. The header (even with a large picture in its
// tag) and the probe take far less; a file of nothing would make FFmpeg resynchronise through all
// of it, keeping what it read in memory.
constexpr int64_t kMaxProbeBytes = int64_t(64) << 20;
// Bytes of a live stream looked at to tell its format.
constexpr unsigned kStreamProbeBytes = 64 * 1024;
// Consecutive packets the decoder may refuse before the rest of the file counts as garbage.
constexpr int kMaxDecodeErrors = 500;

// Damaged files and streams are ordinary input: FFmpeg's own messages would only clutter
// standard error. ZEVO_FFMPEG_LOG=1 shows them for diagnosis.
void QuietFfmpeg() {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        if (qEnvironmentVariableIntValue("ZEVO_FFMPEG_LOG") == 0) av_log_set_level(AV_LOG_QUIET);
    });
}

} // namespace

const char* FfmpegSource::AllowedFormats() {
    return "aac,ac3,aiff,amr,ape,asf,au,avi,caf,dsf,dts,eac3,flac,flv,iff,loas,matroska,mlp,mov,mp3,mpc,mpc8,"
           "mpeg,mpegts,ogg,truehd,tta,voc,w64,wav,wv,xwma";
}

int FfmpegSource::InterruptCallback(void* opaque) {
    auto* self = static_cast<FfmpegSource*>(opaque);
    if (self->Interrupted()) return 1;
    if (self->probing_ && self->probing_->pb && self->probing_->pb->bytes_read > kMaxProbeBytes) return 1;
    return self->openDeadlineMs_ != 0 && NowMs() > self->openDeadlineMs_ ? 1 : 0;
}

FfmpegSource::FfmpegSource(const QString& path, bool prescan) {
    QuietFfmpeg();
    // Opening and the prescan may take long (slow media, long files): the worker that opens
    // the stream may cancel them. Afterwards the source belongs to the layer, not that worker.
    cancel_ = CancelScope::Current();
    Open(path);
    if (prescan || info_.lengthFrames < 0) Prescan();
    if (Interrupted()) throw EAudioError(kErrorFileFormat, QStringLiteral("interrupted"));
    cancel_ = nullptr;
}

FfmpegSource::FfmpegSource(ByteReader reader, const QString& name) : reader_(std::move(reader)) {
    QuietFfmpeg();
    cancel_ = CancelScope::Current();
    constexpr int kIoBufferSize = 4096; // small: stream positions of packets stay close to the truth
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) throw EAudioError(kErrorMemory);
    io_ = ffmpeg::IoContext(
        avio_alloc_context(buffer, kIoBufferSize, 0, this, &FfmpegSource::ReadPacket, nullptr, nullptr));
    if (!io_) {
        av_free(buffer);
        throw EAudioError(kErrorMemory);
    }
    io_.get()->seekable = 0;
    AVDictionary* extra = nullptr;
    av_dict_set(&extra, "probesize", "262144", 0);
    // Guessing the format of a stream must not read megabytes of it, and a guess must be sure:
    // at the last probe size FFmpeg takes any format with the faintest match, and random bytes
    // often look faintly like MP3.
    const QByteArray url = name.toUtf8();
    const AVInputFormat* format = nullptr;
    const int score =
        av_probe_input_buffer2(io_.get(), &format, url.constData(), nullptr, 0, kStreamProbeBytes);
    if (score < AVPROBE_SCORE_RETRY || !format) {
        av_dict_free(&extra);
        throw EAudioError(kErrorFileFormat,
                          score < 0 ? ffmpeg::ErrorString(score) : QStringLiteral("no audio stream"));
    }
    OpenInput(url, "", io_.get(), kOpenTimeoutMs, extra, format);
    MarkLive();
    cancel_ = nullptr;
}

FfmpegSource::FfmpegSource(const QString& address, const char* protocols, int timeoutMs) {
    QuietFfmpeg();
    cancel_ = CancelScope::Current();
    AVDictionary* extra = nullptr;
    const QByteArray microseconds = QByteArray::number(qint64(std::max(timeoutMs, 1)) * 1000);
    av_dict_set(&extra, "rw_timeout", microseconds.constData(), 0);
    av_dict_set(&extra, "timeout", microseconds.constData(), 0);
    OpenInput(address.toUtf8(), protocols, nullptr, std::max<int64_t>(timeoutMs, 1) * 4, extra, nullptr);
    MarkLive();
    cancel_ = nullptr;
}

int FfmpegSource::ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<FfmpegSource*>(opaque);
    if (self->Interrupted()) return AVERROR_EXIT;
    return self->reader_(buffer, size);
}

void FfmpegSource::MarkLive() {
    info_.lengthFrames = -1;
    info_.fileName.clear();
}

bool FfmpegSource::Interrupted() const noexcept {
    // A reader bounded in time (the folder scan reading a file for its length) gives up once
    // the bound runs out: a file of nothing makes FFmpeg resynchronise through all of it.
    return interrupted_ || (cancel_ && cancel_->load()) || TzvReadBound::Exceeded();
}

FfmpegSource::~FfmpegSource() {
    av_channel_layout_uninit(&swrLayout_);
}

void FfmpegSource::Open(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile()) throw EAudioError(kErrorFileOpen, path);
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) throw EAudioError(kErrorFileOpen, path);
    }
    info_.fileName = file.absoluteFilePath();
    // The "file:" prefix keeps a name such as "concat:x" or "http:..." a plain file name.
    OpenInput("file:" + info_.fileName.toUtf8(), "file", nullptr, kOpenTimeoutMs, nullptr, nullptr);
}

void FfmpegSource::OpenInput(const QByteArray& url, const char* protocols, AVIOContext* io, int64_t timeoutMs,
                             AVDictionary* extra, const AVInputFormat* format) {
    AVDictionary* options = extra;
    AVFormatContext* context = avformat_alloc_context();
    if (!context) {
        av_dict_free(&options);
        throw EAudioError(kErrorMemory);
    }
    context->interrupt_callback.callback = &FfmpegSource::InterruptCallback;
    context->interrupt_callback.opaque = this;
    if (io) {
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    av_dict_set(&options, "format_whitelist", AllowedFormats(), 0);
    if (*protocols) av_dict_set(&options, "protocol_whitelist", protocols, 0);
    openDeadlineMs_ = NowMs() + timeoutMs;
    if (std::strcmp(protocols, "file") == 0) probing_ = context;
    int result = avformat_open_input(&context, url.constData(), format, &options);
    av_dict_free(&options);
    if (result < 0) {
        openDeadlineMs_ = 0;
        probing_ = nullptr;
        // Over the network anything but undecodable data means the address could not be read.
        const bool network = !io && std::strcmp(protocols, "file") != 0;
        const bool unreadable = result == AVERROR(ENOENT) || result == AVERROR(EACCES) ||
                                result == AVERROR(EISDIR) || (network && result != AVERROR_INVALIDDATA);
        const int code = unreadable ? kErrorFileOpen : kErrorFileFormat;
        throw EAudioError(code, ffmpeg::ErrorString(result));
    }
    format_ = ffmpeg::FormatContext(context);
    // Failure here is not final: some files lack the information but still decode.
    avformat_find_stream_info(context, nullptr);
    openDeadlineMs_ = 0;
    probing_ = nullptr;
    if (Interrupted()) throw EAudioError(kErrorFileFormat, QStringLiteral("interrupted"));

    streamIndex_ = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0) throw EAudioError(kErrorFileFormat, QStringLiteral("no audio stream"));
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (int(i) != streamIndex_) context->streams[i]->discard = AVDISCARD_ALL;
    stream_ = context->streams[streamIndex_];
    OpenDecoder();

    startTime_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    info_.format = QString::fromUtf8(context->iformat->name).section(u',', 0, 0);
    if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
        info_.lengthFrames =
            av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, int(info_.rate)});
    } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
        info_.lengthFrames = av_rescale(context->duration, info_.rate, AV_TIME_BASE);
    }
    int64_t bitrate = stream_->codecpar->bit_rate > 0 ? stream_->codecpar->bit_rate : context->bit_rate;
    info_.bitrate = bitrate > 0 ? uint32_t((bitrate + 500) / 1000) : 0;
}

void FfmpegSource::OpenDecoder() {
    const AVCodecParameters* parameters = stream_->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) throw EAudioError(kErrorFileFormat, QStringLiteral("no decoder"));
    codec_ = ffmpeg::CodecContext(codec);
    if (!codec_) throw EAudioError(kErrorMemory);
    if (avcodec_parameters_to_context(codec_.get(), parameters) < 0) throw EAudioError(kErrorFileFormat);
    codec_->pkt_timebase = stream_->time_base;
    const int result = avcodec_open2(codec_.get(), codec, nullptr);
    if (result < 0) throw EAudioError(kErrorFileFormat, ffmpeg::ErrorString(result));
    const int rate = codec_->sample_rate;
    const int channels = codec_->ch_layout.nb_channels;
    // Rates outside this range only come from damaged headers.
    if (rate < 1000 || rate > 768000 || channels <= 0 || channels > 64)
        throw EAudioError(kErrorFileFormat, QStringLiteral("bad format"));
    info_.rate = uint32_t(rate);
    info_.origChans = uint32_t(channels);
    info_.origRes = parameters->bits_per_raw_sample > 0 ? uint32_t(parameters->bits_per_raw_sample) : 0;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
    codecLossless_ = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
    // Lossy codecs overlap their blocks: after a seek the first samples are only right when
    // the decoder has seen some data before them.
    prerollFrames_ = codecLossless_ ? 0 : rate / 10;
}

void FfmpegSource::Prescan() {
    // Sums the packet durations of the whole file without decoding: exact for the formats
    // whose containers give no length (raw MP3 without a Xing header, ADTS AAC).
    int64_t total = 0;
    int64_t trimmed = 0;
    AVPacket* packet = packet_.get();
    while (!Interrupted() && av_read_frame(format_.get(), packet) >= 0) {
        if (packet->stream_index == streamIndex_) {
            total += std::max<int64_t>(packet->duration, 0);
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip && size >= 8) trimmed += int64_t(AV_RL32(skip)) + int64_t(AV_RL32(skip + 4));
        }
        packet_.Unref();
    }
    if (total > 0) {
        const int64_t frames =
            av_rescale_q(total, stream_->time_base, AVRational{1, int(info_.rate)}) - trimmed;
        if (frames > 0) info_.lengthFrames = frames;
    }
    Seek(0);
}

int64_t FfmpegSource::FramePosition(int64_t timestamp) const {
    return av_rescale_q(timestamp - startTime_, stream_->time_base, AVRational{1, int(info_.rate)});
}

size_t FfmpegSource::Read(float* out, size_t frames) noexcept {
    size_t done = 0;
    while (done < frames) {
        const size_t available = pending_.size() / 2 - pendingPos_;
        if (available == 0) {
            if (ended_ || !DecodeMore()) break;
            continue;
        }
        const size_t count = std::min(available, frames - done);
        std::memcpy(out + 2 * done, pending_.data() + 2 * pendingPos_, count * 2 * sizeof(float));
        pendingPos_ += count;
        nextFrame_ += int64_t(count);
        done += count;
    }
    return done;
}

bool FfmpegSource::AtEnd() noexcept {
    if (pendingPos_ * 2 < pending_.size()) return false;
    return ended_ || !DecodeMore();
}

bool FfmpegSource::DecodeMore() noexcept {
    pending_.clear();
    pendingPos_ = 0;
    int errors = 0;
    try {
        while (!ended_) {
            if (interrupted_) {
                ended_ = true;
                break;
            }
            int result = avcodec_receive_frame(codec_.get(), frame_.get());
            if (result == 0) {
                const bool converted = ConvertFrame();
                frame_.Unref();
                if (converted && pendingPos_ * 2 < pending_.size()) return true;
                continue;
            }
            if (result == AVERROR_EOF) {
                // Flush what the converter still holds (only when it changes the rate).
                if (swr_) {
                    const int rest = swr_get_out_samples(swr_.get(), 0);
                    if (rest > 0) {
                        pending_.resize(size_t(rest) * 2);
                        auto* target = reinterpret_cast<uint8_t*>(pending_.data());
                        const int got = swr_convert(swr_.get(), &target, rest, nullptr, 0);
                        pending_.resize(size_t(std::max(got, 0)) * 2);
                    }
                }
                ended_ = true;
                return !pending_.empty();
            }
            if (result != AVERROR(EAGAIN)) {
                if (++errors > kMaxDecodeErrors) ended_ = true;
                continue;
            }
            if (inputEnded_) {
                ended_ = true;
                break;
            }
            result = av_read_frame(format_.get(), packet_.get());
            if (result < 0) {
                if (result == AVERROR(EAGAIN) && ++errors <= kMaxDecodeErrors) continue;
                // End of file or a read error: drain the decoder.
                inputEnded_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index != streamIndex_) {
                packet_.Unref();
                continue;
            }
            if (packet_->pos >= 0) inputDecoded_ = packet_->pos + packet_->size;
            result = avcodec_send_packet(codec_.get(), packet_.get());
            packet_.Unref();
            if (result < 0 && result != AVERROR(EAGAIN)) {
                // A damaged packet: skip it, but not forever.
                if (++errors > kMaxDecodeErrors) ended_ = true;
            } else {
                errors = 0;
            }
        }
    } catch (const std::exception&) {
        ended_ = true; // out of memory while converting: end the stream rather than the program
    }
    return false;
}

bool FfmpegSource::SetupConverter(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    if (channels <= 0 || frame->sample_rate <= 0 || frame->format < 0) return false;
    if (swr_ && frame->format == swrFormat_ && frame->sample_rate == swrRate_ &&
        av_channel_layout_compare(&frame->ch_layout, &swrLayout_) == 0)
        return true;

    av_channel_layout_uninit(&swrLayout_);
    if (av_channel_layout_copy(&swrLayout_, &frame->ch_layout) < 0) return false;
    AVChannelLayout input{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input, channels);
    else
        av_channel_layout_copy(&input, &frame->ch_layout);
    AVChannelLayout output = AV_CHANNEL_LAYOUT_STEREO;
    int result = swr_alloc_set_opts2(swr_.Out(), &output, AV_SAMPLE_FMT_FLT, int(info_.rate), &input,
                                     AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&input);
    if (result < 0 || !swr_) {
        swr_.Reset();
        return false;
    }
    if (channels == 1) {
        // A mono source plays at full level on both sides.
        const double matrix[2] = {1.0, 1.0};
        swr_set_matrix(swr_.get(), matrix, 1);
    } else if (channels > 2) {
        av_opt_set_double(swr_.get(), "rematrix_maxval", 1.0, 0);
    }
    if (swr_init(swr_.get()) < 0) {
        swr_.Reset();
        return false;
    }
    swrFormat_ = frame->format;
    swrRate_ = frame->sample_rate;
    return true;
}

bool FfmpegSource::ConvertFrame() {
    AVFrame* frame = frame_.get();
    if (frame->nb_samples <= 0 || !SetupConverter(frame)) return false;
    if (pendingPos_ * 2 >= pending_.size()) {
        pending_.clear(); // everything so far was dropped after a seek
        pendingPos_ = 0;
    }
    const int room = swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (room <= 0) return false;
    const size_t before = pending_.size();
    pending_.resize(before + size_t(room) * 2);
    auto* target = reinterpret_cast<uint8_t*>(pending_.data() + before);
    const int got = swr_convert(swr_.get(), &target, room, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    pending_.resize(before + size_t(std::max(got, 0)) * 2);
    if (got <= 0) return false;

    if (positionFromTimestamp_) {
        // The first frame after a seek tells where the decoder really is.
        positionFromTimestamp_ = false;
        const int64_t timestamp = frame->best_effort_timestamp;
        nextFrame_ = timestamp != AV_NOPTS_VALUE ? FramePosition(timestamp) : discardUntil_;
    }
    if (discardUntil_ >= 0) {
        const int64_t drop =
            std::min<int64_t>(discardUntil_ - nextFrame_, int64_t(pending_.size() / 2 - pendingPos_));
        if (drop > 0) {
            pendingPos_ += size_t(drop);
            nextFrame_ += drop;
        }
        if (nextFrame_ >= discardUntil_) {
            // Frames from here on belong to the target position, even when the decoder landed
            // a little after it.
            nextFrame_ = discardUntil_;
            discardUntil_ = -1;
        }
    }
    return true;
}

void FfmpegSource::Seek(int64_t frame) {
    if (frame < 0 || (info_.lengthFrames >= 0 && frame > info_.lengthFrames))
        throw EAudioError(kErrorPosition);
    const int64_t from = std::max<int64_t>(frame - prerollFrames_, 0);
    const int64_t timestamp =
        av_rescale_q(from, AVRational{1, int(info_.rate)}, stream_->time_base) + startTime_;
    int result = av_seek_frame(format_.get(), streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        result = avformat_seek_file(format_.get(), streamIndex_, INT64_MIN, timestamp, timestamp, 0);
    if (result < 0 && from == 0 && format_->pb) {
        // Back to the start of a file whose demuxer cannot seek: rewind and read it anew.
        result = avio_seek(format_->pb, 0, SEEK_SET) >= 0 ? avformat_flush(format_.get()) : -1;
    }
    if (result < 0) throw EAudioError(kErrorPosition, ffmpeg::ErrorString(result));
    avcodec_flush_buffers(codec_.get());
    swr_.Reset();
    swrFormat_ = -1;
    pending_.clear();
    pendingPos_ = 0;
    inputEnded_ = false;
    ended_ = false;
    discardUntil_ = frame;
    nextFrame_ = frame;
    positionFromTimestamp_ = true;
}

std::optional<int64_t> FfmpegSource::FilePosition(uint32_t mode) const {
    AVIOContext* io = format_->pb;
    if (!io) return std::nullopt;
    switch (mode) {
    case 0:
        return avio_tell(io);
    case 1:
    case 2: {
        const int64_t size = avio_size(io);
        return size >= 0 ? std::optional<int64_t>(size) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace zv::audio
