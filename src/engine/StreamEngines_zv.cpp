/*
 * Holds the shared stream-engine base, its file and CD variants, and a table that maps each engine
 * kind to a constructor. The base LoadTrack calls the subclass's CreateChannel. LoadCommon then
 * keeps a copy of the track, reports failures, pre-buffers, reads info and, for playback, fills
 * the playing track and sets an end sync that posts ZM_CHANNELENDED. channel_, endSync_, started_
 * and lastError_ carry state between these steps, and FreeChannel resets the first three together.
 * RegisterStreamEngines fills gClasses, and CreateStreamEngine looks up a format key to build the
 * engine of its kind.
 */
#include "engine/StreamEngines_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/RadioEngine_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/CdLib_zv.h"
#include "library/Track_zv.h"

#include <QThread>
#include <array>
#include <cmath>

namespace audio = zv::audio;

namespace {

// Length of each fade, and also how long Stop and Pause sleep so the fade is heard.
constexpr uint32_t kFadeMs = 150;
constexpr float kReverseBlockSeconds = 2.0f;
const QString kModule = QStringLiteral("StreamEngine");

// Atomic entries let registration and lookup run without a lock; a null entry means the kind has
// no registered class.
std::array<std::atomic<TzvStreamEngineClass>, kEngineKindCount> gClasses{};

/// The table's factory for one kind: an unregistered stream engine for information.
template <TzvEngineKind kind> std::unique_ptr<IzvStreamEngine> InfoFactory() {
    // The table is read at call time, so a class registered later is used; engineClass(false)
    // builds an unregistered engine.
    const TzvStreamEngineClass engineClass = gClasses[int(kind)].load();
    if (!engineClass) return nullptr;
    return std::unique_ptr<IzvStreamEngine>(engineClass(false));
}

// One template instance per kind gives a plain function pointer bound to that kind; an unknown
// kind gives null.
TzvStreamEngineFactory FactoryOf(TzvEngineKind kind) {
    switch (kind) {
    case TzvEngineKind::File:
        return &InfoFactory<TzvEngineKind::File>;
    case TzvEngineKind::Radio:
        return &InfoFactory<TzvEngineKind::Radio>;
    case TzvEngineKind::CD:
        return &InfoFactory<TzvEngineKind::CD>;
    }
    return nullptr;
}

/// The engine's answer to "have the plug-ins just been loaded?"; false without an engine.
bool PluginsJustLoaded() {
    TzvEngine* engine = TzvEngine::Existing();
    // A true answer makes the callers retry a failed open once.
    return engine && engine->LoadPlugins();
}

uint32_t BufferLength() {
    TzvEngine* engine = TzvEngine::Existing();
    return engine ? engine->BufferLength() : 500;
}

} // namespace

// ---- TzvCustomStreamEngine.

TzvCustomStreamEngine::TzvCustomStreamEngine(bool registered) : TZevoObject(!registered) {}

// The channel is freed before the kept track is dropped.
TzvCustomStreamEngine::~TzvCustomStreamEngine() {
    FreeChannel();
    track_.reset();
}

QString TzvCustomStreamEngine::LibraryErrorText(int code) {
    return QStringLiteral("Library error: ") + audio::ErrorText(code);
}

// endSync_ and started_ are cleared with the channel, so they never refer to a freed one and the
// next channel's first Play does not restart.
void TzvCustomStreamEngine::FreeChannel() {
    if (channel_ == 0) return;
    audio::ChannelFree(channel_);
    channel_ = 0;
    endSync_ = 0;
    started_ = false;
}

void TzvCustomStreamEngine::ReadInfo() {
    audio::ChannelInfo channelInfo;
    if (audio::ChannelGetInfo(channel_, channelInfo)) {
        info_.SampleRate = int(channelInfo.freq);
        info_.ChannelCount = int(channelInfo.origChans ? channelInfo.origChans : channelInfo.chans);
    }
    // A negative library result is clamped to 0, like the length below.
    info_.FileSize = std::max<int64_t>(audio::StreamGetFilePosition(channel_, audio::kFilePosEnd), 0);
    info_.LengthBytes = std::max<int64_t>(audio::ChannelGetLength(channel_), 0);
    const double seconds = audio::ChannelBytes2Seconds(channel_, info_.LengthBytes);
    // Rounded to whole seconds: 2.5 s gives 3, since llround rounds halves away from zero.
    info_.LengthSeconds = seconds > 0 ? std::llround(seconds) : 0;
    info_.BitRate = 0;
    if (info_.LengthSeconds > 0)
        info_.BitRate = int(std::llround(double(info_.FileSize) / (125.0 * double(info_.LengthSeconds))));
    info_.SourceKind = TzvPlayingTrack::kSourceFile;
    info_.OverlapAllowed = true;
}

void TzvCustomStreamEngine::LoadTrack(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) {
    CreateChannel(track, purpose, reverse);
    // A cancelled load stops after CreateChannel; any channel it made stays in channel_.
    if (!cancelled_) LoadCommon(track, purpose, reverse);
}

void TzvCustomStreamEngine::LoadCommon(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) {
    // One retry after fresh plug-ins. The virtual LoadTrack is called again, so a subclass's full
    // load repeats.
    if (channel_ == 0 && !cancelled_ && PluginsJustLoaded()) {
        LoadTrack(track, purpose, reverse);
        return;
    }
    // The track is kept even when the open failed, so a later Play can reload it.
    auto copy = std::make_unique<TzvTrack>();
    copy->Assign(track);
    track_ = std::move(copy);
    if (channel_ == 0 && !cancelled_) {
        const QString error = LibraryErrorText(lastError_);
        // Radio keeps its own status text, and only playback loads show the error on screen.
        if (!IsRadio() && purpose == TzvLoadPurpose::Playback)
            if (TzvPlayingTrack* playing = TzvPlayingTrack::Existing()) playing->SetStatusText(error);
        WriteLog(QStringLiteral("Error! LoadTrack returned an error (%1), while loading file (%2)")
                     .arg(error, track.GetShortFileName()),
                 kModule);
        return;
    }
    if (!cancelled_) {
        // Uses the engine's buffer length, or 500 when no engine exists.
        audio::ChannelPreBuf(channel_, BufferLength());
        ReadInfo();
    }
    if (!cancelled_ && purpose == TzvLoadPurpose::Playback) {
        if (TzvPlayingTrack* playing = TzvPlayingTrack::Existing()) playing->Fill(track, info_);
        // Only playback loads get an end sync; encoding loads have none.
        endSync_ = audio::ChannelSetSync(channel_, audio::kSyncEnd, 0, &EndSyncCallback, kEndSyncUser);
    }
}

zv::audio::ChannelHandle TzvCustomStreamEngine::MakeReverse(audio::ChannelHandle source,
                                                            TzvLoadPurpose purpose, int& error) {
    // kFxFreeSource hands the source to the reverse channel; encoding gets a decode-only channel.
    const uint32_t flags =
        audio::kFxFreeSource | (purpose == TzvLoadPurpose::Encoding ? audio::kStreamDecode : 0);
    const audio::ChannelHandle reverse = audio::FxReverseCreate(source, kReverseBlockSeconds, flags);
    error = audio::ErrorGetCode();
    if (reverse == 0) audio::ChannelFree(source); // still ours when no reverse channel was made
    return reverse;
}

// The base offers no information load; TzvStreamEngine overrides this.
bool TzvCustomStreamEngine::LoadForInfo(const QString&) {
    return false;
}

void TzvCustomStreamEngine::Play() {
    if (channel_ == 0) return;
    // A channel that never played stands at its beginning with its pre-buffer filled; a
    // restart would throw that buffer away and delay the first sample.
    audio::ChannelPlay(channel_, started_);
    // Set after the first Play, so later calls restart the channel from its beginning.
    started_ = true;
    // The message carries the channel handle, so receivers can tell which channel started.
    SendToAll(ZM_CHANNELSTARTED, WPARAM(channel_));
}

void TzvCustomStreamEngine::Stop() {
    // IsPlaying counts a stalled channel as playing, so a stalled stream is faded and stopped too.
    if (!IsPlaying()) return;
    audio::ChannelSlideAttributes(channel_, -1, 0, -101, kFadeMs);
    QThread::msleep(kFadeMs); // the fade is heard before the channel stops
    audio::ChannelStop(channel_);
}

void TzvCustomStreamEngine::Pause() {
    if (channel_ == 0) return;
    audio::ChannelSlideAttributes(channel_, -1, 0, -101, kFadeMs);
    // Like Stop, Pause blocks the calling thread for kFadeMs.
    QThread::msleep(kFadeMs);
    audio::ChannelPause(channel_);
}

void TzvCustomStreamEngine::Resume() {
    if (channel_ == 0) return;
    // Play comes before the slide, so the fade-in is heard from its start.
    audio::ChannelPlay(channel_, false);
    audio::ChannelSlideAttributes(channel_, -1, 100, -101, kFadeMs);
}

void TzvCustomStreamEngine::Silence() {
    // Applies at once, with no slide.
    if (channel_ != 0) audio::ChannelSetAttributes(channel_, -1, 0, -101);
}

void TzvCustomStreamEngine::FadeOut() {
    if (channel_ != 0) audio::ChannelSlideAttributes(channel_, -1, 0, -101, kFadeMs);
}

void TzvCustomStreamEngine::FadeIn() {
    if (channel_ != 0) audio::ChannelSlideAttributes(channel_, -1, 100, -101, kFadeMs);
}

bool TzvCustomStreamEngine::IsPlaying() const {
    if (channel_ == 0) return false;
    // Stalled is playing while it waits for data.
    const uint32_t active = audio::ChannelIsActive(channel_);
    return active == audio::kActivePlaying || active == audio::kActiveStalled;
}

void TzvCustomStreamEngine::Shutdown() {
    if (IsShutDown()) return;
    if (channel_ != 0) {
        Stop();
        // In this base class Stop keeps the channel, so its end sync is removed here before the
        // base shutdown.
        if (endSync_ != 0) audio::ChannelRemoveSync(channel_, endSync_);
        endSync_ = 0;
    }
    TZevoObject::Shutdown();
}

void TzvCustomStreamEngine::WndProc(TzvMessage& msg) {
    // Only a freed-channel message naming this engine's own channel shuts it down; all other
    // messages go to the base handler.
    if (msg.Msg == ZM_CHANNELFREED && channel_ != 0 && msg.wParam == WPARAM(channel_)) {
        Shutdown();
        return;
    }
    TZevoObject::WndProc(msg);
}

void TzvCustomStreamEngine::EndSyncCallback(audio::SyncHandle, audio::ChannelHandle channel, uintptr_t,
                                            uintptr_t user) {
    // Syncs with any other user value are ignored.
    if (user == kEndSyncUser) PostToAll(ZM_CHANNELENDED, WPARAM(channel));
}

// ---- TzvStreamEngine.

void TzvStreamEngine::CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) {
    FreeChannel();
    const QString file = track.FileName();
    // For reverse, the source is opened decode-only with prescan and wrapped by MakeReverse, which
    // frees it if no reverse channel results.
    if (reverse) {
        const audio::ChannelHandle source = audio::StreamCreateFile(
            file, audio::kStreamDecode | audio::kSampleFloat | audio::kStreamPrescan | audio::kUnicode);
        lastError_ = audio::ErrorGetCode();
        // On failure lastError_ already holds the code for LoadCommon's message.
        if (source == 0) return;
        channel_ = MakeReverse(source, purpose, lastError_);
        return;
    }
    const uint32_t flags = audio::kSampleFloat | audio::kUnicode |
                           (purpose == TzvLoadPurpose::Encoding ? audio::kStreamDecode : 0);
    channel_ = audio::StreamCreateFile(file, flags);
    lastError_ = audio::ErrorGetCode();
}

bool TzvStreamEngine::LoadForInfo(const QString& fileName) {
    FreeChannel();
    channel_ = audio::StreamCreateFile(fileName, audio::kUnicode);
    // One retry after plug-ins were just loaded, as LoadCommon does for playback.
    if (channel_ == 0 && PluginsJustLoaded()) channel_ = audio::StreamCreateFile(fileName, audio::kUnicode);
    if (channel_ == 0) {
        WriteLog(QStringLiteral("Error! LoadFileForInfo returned an error (%1), while loading file (%2)")
                     .arg(LibraryErrorText(audio::ErrorGetCode()), fileName),
                 kModule);
        return false;
    }
    ReadInfo();
    FreeChannel(); // measured: the decoder is not needed any more
    return true;
}

// ---- TzvCDEngine.

void TzvCDEngine::CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) {
    FreeChannel();
    bool numeric = false;
    // TrackNo is text: " 3 " gives 3, which becomes library track index 2 below.
    const int trackNo = track.TrackNo().trimmed().toInt(&numeric);
    // The drive is checked first, so a track with no drive reports a device error even when its
    // number is also bad.
    if (track.CDDrive() < 0) {
        lastError_ = audio::kErrorDevice;
        return;
    }
    if (!numeric || trackNo <= 0) {
        lastError_ = audio::kErrorCDTrack;
        return;
    }
    if (reverse) {
        const audio::ChannelHandle source = audio::CDStreamCreate(
            track.CDDrive(), trackNo - 1, audio::kStreamDecode | audio::kSampleFloat | audio::kStreamPrescan);
        lastError_ = audio::ErrorGetCode();
        if (source == 0) return;
        channel_ = MakeReverse(source, purpose, lastError_);
        return;
    }
    const uint32_t flags =
        audio::kSampleFloat | (purpose == TzvLoadPurpose::Encoding ? audio::kStreamDecode : 0);
    channel_ = audio::CDStreamCreate(track.CDDrive(), trackNo - 1, flags);
    lastError_ = audio::ErrorGetCode();
}

void TzvCDEngine::ReadInfo() {
    TzvCustomStreamEngine::ReadInfo();
    info_.SourceKind = TzvPlayingTrack::kSourceCD;
    // Like radio, CD sources are marked as not allowing overlap.
    info_.OverlapAllowed = false;
}

// CD tracks give no information load.
bool TzvCDEngine::LoadForInfo(const QString&) {
    return false;
}

// ---- Registration.

namespace {
template <class T> TzvCustomStreamEngine* Make(bool registered) {
    // registered is passed on to ZevoCreate unchanged.
    return ZevoCreate<T>(registered);
}
} // namespace

void RegisterStreamEngineClass(TzvEngineKind kind, TzvStreamEngineClass engineClass) {
    // A null engineClass unregisters the kind: the table entry is cleared and the formats receive
    // no factory.
    gClasses[int(kind)].store(engineClass);
    TzvStreamFormats::Instance().RegisterEngine(kind, engineClass ? FactoryOf(kind) : nullptr);
}

void RegisterStreamEngines() {
    RegisterStreamEngineClass(TzvEngineKind::File, &Make<TzvStreamEngine>);
    RegisterStreamEngineClass(TzvEngineKind::CD, &Make<TzvCDEngine>);
    RegisterStreamEngineClass(TzvEngineKind::Radio, &Make<TzvRadioEngine>);
}

TzvCustomStreamEngine* CreateStreamEngine(const QString& key, bool registered) {
    // An unknown key, or a kind with no registered class, gives nullptr.
    const TzvStreamFormat* format = TzvStreamFormats::Instance().Lookup(key);
    if (!format) return nullptr;
    const TzvStreamEngineClass engineClass = gClasses[int(format->Engine)].load();
    return engineClass ? engineClass(registered) : nullptr;
}
