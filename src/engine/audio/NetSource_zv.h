#pragma once
// A channel's source for a network stream: the bytes of a NetStream decoded by FFmpeg through
// custom I/O, with the stream's titles handed out when the audio they belong to is decoded.
// OpenUrlSource picks the way in by the address: http and https over our HTTP client, mms,
// mmst and mmsh with FFmpeg's own protocols (without titles).
//
// Thread: as Source.

#include "engine/audio/FfmpegSource_zv.h"
#include "engine/audio/NetStream_zv.h"
#include "engine/audio/Source_zv.h"

#include <memory>

namespace zv::audio {

class NetSource final : public Source {
public:
    /// Connects, fills the pre-buffer and opens the decoder. Throws EAudioError:
    /// kErrorFileOpen, kErrorNoInternet, kErrorTimeout (NetStream::WaitUntilReady) and
    /// kErrorFileFormat (no audio FFmpeg decodes).
    NetSource(const QString& url, const NetStream::Options& options);
    ~NetSource() override;

    size_t Read(float* out, size_t frames) noexcept override;
    bool AtEnd() noexcept override;
    /// A live stream cannot seek: throws EAudioError(kErrorPosition).
    void Seek(int64_t frame) override;
    /// kFilePosCurrent (bytes decoded), kFilePosDownload, kFilePosConnected, kFilePosBuffer.
    std::optional<int64_t> FilePosition(uint32_t mode) const override;
    bool TakeMetadata(std::string& text) override;
    void Interrupt() noexcept override;

private:
    std::unique_ptr<NetStream> stream_; // first: the decoder reads from it
    std::unique_ptr<FfmpegSource> decoder_;
};

/// A live source for url by its scheme (case-insensitive): http, https; mms (tried as mmsh,
/// then mmst), mmst, mmsh. Throws EAudioError: kErrorFileOpen for other addresses, and the
/// errors of opening. Opening gives up when the calling thread's cancel scope is cancelled.
std::unique_ptr<Source> OpenUrlSource(const QString& url, const NetStream::Options& options);

} // namespace zv::audio
