/*
 * Opens a live source from an address. For http and https, a NetStream downloads the bytes and an
 * FfmpegSource decodes them through a read callback; mms, mmst and mmsh go straight to
 * FfmpegSource with FFmpeg's own protocols. The constructor's order matters: the stream must
 * answer and fill its pre-buffer before the decoder probes it, the decoder's bit rate then sizes
 * the buffer, and only then does SetPlaying make empty reads wait for the pre-buffer.
 */
#include "engine/audio/NetSource_zv.h"

#include "engine/audio/AudioError_zv.h"
#include "engine/audio/AudioLib_zv.h"

namespace zv::audio {

NetSource::NetSource(const QString& url, const NetStream::Options& options)
    : stream_(std::make_unique<NetStream>(url, options)) {
    // Throws when there is no answer, an error status or no data, so no decoder is built for such
    // a stream.
    stream_->WaitUntilReady();
    // The lambda holds a raw pointer; this is sound because the destructor resets decoder_ before
    // stream_ goes.
    NetStream* stream = stream_.get();
    decoder_ = std::make_unique<FfmpegSource>(
        [stream](uint8_t* buffer, int size) { return stream->Read(buffer, size); }, url);
    stream_->SetBitrate(decoder_->Info().bitrate);
    // Before this, a read that finds nothing for the time-out ends the stream. After it, a dry
    // buffer is refilled first, and the loader's cancel flag no longer applies.
    stream_->SetPlaying();
    info_ = decoder_->Info();
    // The station's own figure is the nominal one; the decoder's may be that of a single frame.
    if (const uint32_t announced = stream_->AnnouncedBitrate()) info_.bitrate = announced;
}

NetSource::~NetSource() {
    // The decoder may wait inside a read of the stream: end that wait before it goes.
    stream_->Interrupt();
    decoder_.reset();
}

size_t NetSource::Read(float* out, size_t frames) noexcept {
    return decoder_->Read(out, frames);
}

bool NetSource::AtEnd() noexcept {
    return decoder_->AtEnd();
}

void NetSource::Seek(int64_t) {
    throw EAudioError(kErrorPosition, QStringLiteral("a live stream cannot seek"));
}

std::optional<int64_t> NetSource::FilePosition(uint32_t mode) const {
    switch (mode) {
    case kFilePosCurrent:
        return stream_->Consumed();
    case kFilePosDownload:
        return stream_->Downloaded();
    case kFilePosConnected:
        return stream_->Connected() ? 1 : 0;
    case kFilePosBuffer:
        return stream_->Buffered();
    default:
        return std::nullopt;
    }
}

bool NetSource::TakeMetadata(std::string& text) {
    // A title is handed out only once the decoder has consumed input up to the byte offset it was
    // queued with.
    return stream_->TakeMetadata(decoder_->InputBytesDecoded(), text);
}

void NetSource::Interrupt() noexcept {
    stream_->Interrupt();
    decoder_->Interrupt();
}

std::unique_ptr<Source> OpenUrlSource(const QString& url, const NetStream::Options& given) {
    NetStream::Options options = given;
    // Without a flag of its own, opening follows the calling thread's cancel scope.
    if (!options.cancel) options.cancel = CancelScope::Current();
    const QString scheme = url.section(QStringLiteral("://"), 0, 0).toLower();
    if (!url.contains(QStringLiteral("://"))) throw EAudioError(kErrorFileOpen, url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return std::make_unique<NetSource>(url, options);
    // FFmpeg speaks MMS over HTTP (mmsh) and over TCP (mmst); "mms" leaves the choice open.
    constexpr const char* kMmsProtocols = "mmsh,mmst,http,tcp";
    // rest keeps the "://" and all after it, so another scheme can be put in front.
    const QString rest = url.mid(scheme.size());
    if (scheme == QLatin1String("mmst") || scheme == QLatin1String("mmsh"))
        return std::make_unique<FfmpegSource>(scheme + rest, kMmsProtocols, options.timeoutMs);
    if (scheme == QLatin1String("mms")) {
        // If the mmsh open throws EAudioError it is tried once as mmst, and an error from that
        // second try propagates.
        try {
            return std::make_unique<FfmpegSource>(QStringLiteral("mmsh") + rest, kMmsProtocols,
                                                  options.timeoutMs);
        } catch (const EAudioError&) {
            return std::make_unique<FfmpegSource>(QStringLiteral("mmst") + rest, kMmsProtocols,
                                                  options.timeoutMs);
        }
    }
    throw EAudioError(kErrorFileOpen, QStringLiteral("not a stream address: ") + url);
}

} // namespace zv::audio
