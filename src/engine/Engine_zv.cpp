/*
 * Runs the single audio engine: it hands buffer, network and proxy settings to the audio layer,
 * opens the default output, starts a loader thread for each requested track, and on the main
 * thread installs each finished load's stream engine into the channel pair and starts it. Play,
 * pause, stop, close, seek and mute act on the current stream and rewrite the 16-bit state word,
 * which notifies listeners only when bits really change. A 1 s timer posts the position, a 500 ms
 * timer gives up loads older than LoadTimeOut, and a 15 ms timer captures display data. The loader
 * list, shared with loader threads, is read or changed only under loadingLock_.
 */
#include "engine/Engine_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/Channels_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/RadioEngine_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/TrackLoader_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/StreamFormats_zv.h"
#include "library/Track_zv.h"

#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace audio = zv::audio;

namespace {

const QString kModule = QStringLiteral("Engine");
// Minimum gap in ms between display captures; with the 15 ms timer, a tick that comes 14 ms or
// less after the last capture is skipped, so bunched timer events do not capture twice.
constexpr int kCaptureGateMs = 14;

// Format plug-ins to load when a file first fails to open. FFmpeg carries every codec this
// program plays, so there are none; the just-in-time loading keeps its place for future ones.
const QStringList kPlugins = {};

// A function-local static exists on first use whatever the order of static initialisation; both
// members stay empty until SetEncoderLink fills them.
TzvEncoderLink& EncoderLink() {
    static TzvEncoderLink link;
    return link;
}

} // namespace

void TzvEngine::SetEncoderLink(TzvEncoderLink link) {
    EncoderLink() = std::move(link);
}

void TzvEngine::StopEncoder() {
    // Stop is empty while no encoder has installed a link, so it is tested before the call.
    if (EncoderLink().Stop) EncoderLink().Stop();
}

TzvEngine::TzvEngine() : channels_(std::make_unique<TzvChannels>()) {
    SetSection(QStringLiteral("Engine"));
    SetStoresSettings(true);
    // Loader threads fill the playing track: it must come into being here, on this thread.
    TzvPlayingTrack::Instance();
    BuildDeviceList();
    audio::SetConfig(audio::kConfigBuffer, bufferLength_);
    audio::SetConfig(audio::kConfigNetBuffer, netBuffer_);
    audio::SetConfig(audio::kConfigNetPrebuf, netPreBuf_);
    audio::SetConfig(audio::kConfigNetTimeout, netTimeOut_);
    ApplyProxy();
    // Opened only after the buffer, network and proxy values are in the audio layer; -1 selects
    // the default device.
    InitOutput(-1);
    tickTimer_ = startTimer(1000);
    watchdogTimer_ = startTimer(500);
    displayTimer_ = startTimer(15, Qt::PreciseTimer);
}

TzvEngine::~TzvEngine() {
    killTimer(tickTimer_);
    killTimer(watchdogTimer_);
    killTimer(displayTimer_);
    // Cancelling first lets each wait below return soon instead of running to the end of its load.
    CancelAllLoads();
    // A cancelled loader ends soon (its stream's I/O is interrupted). Every one is joined: a
    // loader fills the playing track and uses the audio layer, which are freed after this.
    std::vector<TzvTrackLoader*> loaders;
    {
        std::lock_guard guard(loadingLock_);
        // The list is swapped out under the lock and waited on outside it, because loader threads
        // take loadingLock_ themselves and waiting while holding it could block them.
        loaders.swap(loading_);
    }
    for (TzvTrackLoader* loader : loaders) {
        loader->wait();
        delete loader;
    }
    // The channel pair and the plug-ins go before the audio layer itself is freed.
    channels_.reset();
    deviceList_.clear();
    audio::PluginFree(0);
    audio::Free();
}

TzvEngine& TzvEngine::Instance() {
    return TzvSingleton<TzvEngine>::Instance();
}

TzvEngine* TzvEngine::Existing() {
    return TzvSingleton<TzvEngine>::Existing();
}

QString TzvEngine::ErrorText(int code) {
    return TzvCustomStreamEngine::LibraryErrorText(code);
}

// ---- State word.

void TzvEngine::SetState(quint16 state) {
    // exchange returns the previous word, so writing an unchanged word neither posts nor emits.
    const quint16 old = state_.exchange(state);
    if (old == state) return;
    PostToAll(ZM_ENGINESTATECHANGED, state);
    emit StateWordChanged(state);
}

void TzvEngine::IncludeBits(quint16 bits) {
    const quint16 old = state_.fetch_or(bits);
    // Emits only when a bit was newly set: old 0x0021 with bits 0x0020 stays 0x0021, so no signal;
    // ZM_ENGINESTATECHANGED is not posted here.
    if ((old | bits) != old) emit StateWordChanged(state_);
}

void TzvEngine::ExcludeBits(quint16 bits) {
    const quint16 old = state_.fetch_and(quint16(~bits));
    // Old 0x0060 without esPaused (0x0040) leaves 0x0020, which differs, so the signal fires;
    // clearing an unset bit stays silent.
    if ((old & ~bits) != old) emit StateWordChanged(state_);
}

TzvCustomStreamEngine* TzvEngine::Current() const {
    return channels_->Current();
}

// ---- Loading.

void TzvEngine::LoadTrack(const TzvTrack& track, int startSeconds, bool overlap) {
    // Nothing loads before the output is ready; every load past this point clears a pending
    // stop-after-current.
    if (!HasState(esReady)) return;
    ExcludeBits(esStopAfterCurrent);
    if (track.FileName().isEmpty()) {
        Stop();
        // A named record without an address is a radio station whose URL was never entered:
        // the player says so instead of keeping the last track and its texts on show.
        if (!track.Artist().isEmpty()) {
            Close();
            TzvRadioEngine::ReportNoAddress(track);
        }
        return;
    }
    // A .cda track is refused while the encoder reports ripping from the same drive, as the error
    // text says the device is in use.
    if (track.FileExt() == u".cda" && EncoderLink().EncodesDrive &&
        EncoderLink().EncodesDrive(track.CDDrive())) {
        ShowError(
            QStringLiteral(
                "Unable to load file (%1)\r\n\r\nThe selected CD-device is currently in use by the encoder")
                .arg(track.GetShortFileName()));
        return;
    }
    TzvStreamFormats::Instance().CheckSupported(track);
    TzvCustomStreamEngine* stream = CreateStreamEngine(track.FileExt(), /*registered=*/true);
    if (!stream) {
        // A known format whose kind of stream engine has not been registered.
        WriteLog(QStringLiteral("Error! No stream engine for: ") + track.FileExt(), kModule);
        throw EInvalidStreamEngine(QStringLiteral("Unable to load file for playback or encoding (%1)\n\n"
                                                  "The extension is not (yet) supported (%2)")
                                       .arg(track.GetShortFileName(), track.FileExt()));
    }
    // Only the newest load may win: older loaders are cancelled here, and LoaderFinished drops the
    // result of a cancelled one.
    CancelAllLoads();
    IncludeBits(esLoading);
    auto* loader = new TzvTrackLoader(track, stream, backWards_, startSeconds, overlap);
    // Queued, so LoaderFinished runs on the engine's thread, not on the loader thread that emits
    // finished.
    connect(
        loader, &QThread::finished, this, [this, loader] { LoaderFinished(loader); }, Qt::QueuedConnection);
    {
        std::lock_guard guard(loadingLock_);
        loading_.push_back(loader);
    }
    loader->start(QThread::LowPriority);
}

void TzvEngine::LoadOverlapped(const TzvTrack& track) {
    // Only while a channel plays; an empty file name would otherwise make LoadTrack stop playback.
    if (HasState(kReadyPlaying) && !track.FileName().isEmpty()) LoadTrack(track, 0, true);
}

void TzvEngine::CancelAllLoads() {
    {
        std::lock_guard guard(loadingLock_);
        for (TzvTrackLoader* loader : loading_)
            loader->Cancel();
    }
    // The bit is cleared although cancelled loaders stay in the list until their finished signal
    // arrives, so RunningLoads can be above zero while esLoading is off.
    ExcludeBits(esLoading);
}

void TzvEngine::LoaderFinished(TzvTrackLoader* loader) {
    if (!loader->ErrorText().isEmpty()) {
        WriteLog(QStringLiteral("Error! Trackloader failed with error: ") + loader->ErrorText(),
                 QStringLiteral("TrackLoader"));
        ShowError(loader->ErrorText());
    }
    {
        std::lock_guard guard(loadingLock_);
        auto it = std::find(loading_.begin(), loading_.end(), loader);
        if (it != loading_.end()) {
            // esLoading is cleared only when the finished loader is the newest in the list; an
            // older, cancelled loader finishing leaves a newer load's bit in place.
            if (it + 1 == loading_.end()) ExcludeBits(esLoading);
            loading_.erase(it);
        }
    }
    // The loader (and a stream engine it still holds) goes when this function ends.
    struct Free {
        void operator()(TzvTrackLoader* l) const {
            l->wait();
            delete l;
        }
    };
    // Every return below passes through this owner, which joins the thread before deleting, so the
    // loader and any stream engine it still holds are freed on each path.
    std::unique_ptr<TzvTrackLoader, Free> owned(loader);
    if (loader->Cancelled() || HasState(esShuttingDown)) return; // the loader frees its stream engine

    TzvCustomStreamEngine* stream = loader->Engine();
    // A nonzero channel handle means the stream opened; TakeEngine moves the stream engine out of
    // the loader, so deleting the loader does not free it.
    if (stream->Channel() != 0) {
        loader->TakeEngine();
        channels_->Install(stream);
        ApplySpeed(stream);
        // A stream that is to start further on stays silent until the seek fades it in, so the
        // audio from its beginning that the output takes meanwhile is not heard.
        if (HasState(esMuted) || loader->StartSeconds() != 0) stream->Silence();
        SendToAll(ZM_CHANNELCREATED, WPARAM(stream->Channel()), LPARAM(channels_->CurrentIndex()));
        IncludeBits(esHasChannel);
        // The overlap flag decides whether Play keeps the other channel sounding or frees it.
        if (loader->Overlap())
            IncludeBits(esOverlap);
        else
            ExcludeBits(esOverlap);
        Play();
        // Seek fades the silenced stream in again, unless the engine is muted.
        if (loader->StartSeconds() != 0) Seek(loader->StartSeconds());
        return;
    }
    // Failure path: the status text is saved before Close, which resets the playing track, and
    // written back afterwards so the reason stays on show.
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    const QString status = playing.StatusText();
    WriteLog(QStringLiteral("Error! Loading stream failed for file: ") + loader->Track().FileName(), kModule);
    WriteLog(QStringLiteral("       Reported error: ") + status, kModule);
    ZevoFree(loader->TakeEngine());
    Close();
    playing.SetStatusText(status);
    // The library's status text wins; the loader's own error text is used only when the status is
    // empty.
    emit LoadFailed(loader->Track(), status.isEmpty() ? loader->ErrorText() : status);
}

void TzvEngine::CheckLoads() {
    TzvTrack timedOut; // the last load, when it is the one given up
    {
        std::lock_guard guard(loadingLock_);
        const qint64 now = TzvTrackLoader::Tick();
        for (TzvTrackLoader* loader : loading_) {
            // loadTimeOut_ is in seconds and the ticks in ms: with the default 30, a load older
            // than 30000 ms is cancelled; loaders already cancelled are left to finish.
            if (loader->Cancelled() || now - loader->StartTick() <= qint64(loadTimeOut_) * 1000) continue;
            loader->Cancel();
            // Only a timed-out newest load is reported; an older one is just cancelled, since a
            // newer load has replaced it.
            if (loader == loading_.back()) timedOut.Assign(loader->Track());
        }
    }
    // timedOut keeps its empty file name when no newest load timed out, and then nothing is closed
    // or reported.
    if (timedOut.FileName().isEmpty()) return;
    const QString reason = QStringLiteral("Timeout while loading");
    Close();
    TzvPlayingTrack::Instance().SetStatusText(reason);
    emit LoadFailed(timedOut, reason);
}

int TzvEngine::RunningLoads() const {
    std::lock_guard guard(loadingLock_);
    return int(loading_.size());
}

bool TzvEngine::LoadPlugins() {
    // exchange lets exactly one caller across threads make the attempt; every later call returns
    // false at once.
    if (pluginsTried_.exchange(true)) return false;
    WriteLog(QStringLiteral("Debug: JIT-load plugins"), QStringLiteral("TzvEngine"));
    bool failed = false;
    for (const QString& plugin : kPlugins) {
        if (audio::PluginLoad(ProgramFolder() + plugin, 0) == 0) {
            failed = true;
            break;
        }
    }
    if (failed)
        WriteLog(QStringLiteral("Debug: Failed to load one or more plugins!"), QStringLiteral("TzvEngine"));
    // True even when a plug-in failed; the result tells only that this call made the attempt.
    return true;
}

// ---- Transport.

void TzvEngine::Play() {
    if (!HasState(kReadyWithChannel)) return;
    // A paused stream is resumed through PauseToggle instead of being restarted.
    if (HasState(esPaused)) {
        PauseToggle();
        return;
    }
    // Without overlap the previous channel is freed before the current one starts, so only one is
    // heard.
    if (!HasState(esOverlap)) channels_->FreeOther();
    TzvCustomStreamEngine* stream = Current();
    if (!stream) return;
    stream->Play();
    // esPlaying follows what the stream reports after Play, so a stream that did not start leaves
    // the bit clear.
    quint16 state = quint16(state_ & ~esPaused);
    if (stream->IsPlaying())
        state |= esPlaying;
    else
        state &= quint16(~esPlaying);
    SetState(state);
}

void TzvEngine::PauseToggle() {
    if (!HasState(kReadyPlaying)) return;
    TzvCustomStreamEngine* stream = Current();
    if (!stream) return;
    if (HasState(esPaused)) {
        stream->Resume();
        SetState(quint16(state_ & ~esPaused));
    } else {
        // Pausing frees the other channel, so an overlapped track does not keep sounding under the
        // pause.
        channels_->FreeOther();
        stream->Pause();
        SetState(quint16(state_ | esPaused));
    }
}

void TzvEngine::Stop() {
    // Cancelling comes before the state check, so pending loads stop even when nothing plays yet.
    CancelAllLoads();
    if (!HasState(kReadyPlaying)) return;
    channels_->FreeOther();
    if (TzvCustomStreamEngine* stream = Current()) stream->Stop();
    SetState(quint16(state_ & ~(esStopAfterCurrent | esPlaying | esPaused | esOverlap)));
}

void TzvEngine::Close() {
    if (!HasState(esReady)) return;
    Stop();
    // Unlike Stop, the current channel is freed and esHasChannel cleared, so Play does nothing
    // until a new load installs a channel.
    channels_->FreeCurrent();
    SetState(quint16(state_ & ~(esHasChannel | esPlaying | esPaused)));
    TzvPlayingTrack::Instance().Reset();
}

void TzvEngine::Seek(int seconds) {
    if (!HasState(kReadyWithChannel)) return;
    TzvCustomStreamEngine* stream = Current();
    if (!stream) return;
    channels_->FreeOther();
    // Silenced before the jump and faded in after it, so the cut is not heard; a muted engine
    // stays silent.
    stream->Silence();
    // The position is set in bytes, converted from seconds by the channel's own format.
    audio::ChannelSetPosition(stream->Channel(), audio::ChannelSeconds2Bytes(stream->Channel(), seconds));
    if (!HasState(esMuted)) stream->FadeIn();
}

int TzvEngine::Position() const {
    if (!HasState(kReadyPlaying)) return 0;
    TzvCustomStreamEngine* stream = Current();
    if (!stream) return 0;
    const int64_t bytes = audio::ChannelGetPosition(stream->Channel());
    // A negative byte position reads 0; seconds round half away from zero, so 12.5 s reads 13.
    if (bytes < 0) return 0;
    const double seconds = audio::ChannelBytes2Seconds(stream->Channel(), bytes);
    return seconds > 0 ? int(std::lround(seconds)) : 0;
}

void TzvEngine::ToggleStopAfterCurrent() {
    if (!HasState(kReadyPlaying)) return;
    SetState(quint16(state_ ^ esStopAfterCurrent));
}

void TzvEngine::ToggleMute() {
    TzvCustomStreamEngine* stream = Current();
    // With no playing stream only the bit flips; LoaderFinished then silences a newly installed
    // stream while esMuted is set.
    if (!HasState(kReadyPlaying) || !stream) {
        SetState(quint16(state_ ^ esMuted));
        return;
    }
    if (HasState(esMuted)) {
        stream->FadeIn();
        SetState(quint16(state_ & ~esMuted));
    } else {
        channels_->FreeOther();
        stream->FadeOut();
        SetState(quint16(state_ | esMuted));
    }
}

TzvCustomStreamEngine* TzvEngine::FindChannel(audio::ChannelHandle handle) const {
    // Handle 0 never matches; current is searched before other.
    if (!HasState(esReady) || handle == 0) return nullptr;
    for (TzvCustomStreamEngine* stream : {channels_->Current(), channels_->Other()})
        if (stream && stream->Channel() == handle) return stream;
    return nullptr;
}

bool TzvEngine::IsCDChannel() const {
    return dynamic_cast<TzvCDEngine*>(Current()) != nullptr;
}

void TzvEngine::ApplySpeed(TzvCustomStreamEngine* stream) {
    if (!stream || stream->Channel() == 0 || stream->Info().SampleRate <= 0) return;
    // The rate becomes the stream's own rate scaled by speed_ percent: 44100 Hz at 150 gives 66150
    // Hz.
    audio::ChannelSetAttributes(stream->Channel(), stream->Info().SampleRate * speed_ / 100, -1, -101);
}

// ---- Messages and timers.

void TzvEngine::WndProc(TzvMessage& msg) {
    if (msg.Msg == ZM_CHANNELENDED) {
        // At a channel's end the overlapped other channel goes; while a load runs the current one
        // goes as well and esHasChannel is cleared, since the load installs a new channel.
        channels_->FreeOther();
        if (HasState(esLoading)) {
            channels_->FreeCurrent();
            ExcludeBits(esHasChannel);
        }
        return;
    }
    TZevoObject::WndProc(msg);
}

void TzvEngine::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == tickTimer_) {
        PostToAll(ZM_POSITIONTICK, WPARAM(Position()));
    } else if (id == watchdogTimer_) {
        CheckLoads();
    } else if (id == displayTimer_) {
        const qint64 now = TzvTrackLoader::Tick();
        if (now - lastCapture_ <= kCaptureGateMs) return;
        lastCapture_ = now;
        if (HasState(esShuttingDown)) return;
        TzvCustomStreamEngine* stream = HasState(kReadyWithChannel) ? Current() : nullptr;
        // Without a channel the displays fall silent instead of keeping the last picture.
        display_.Capture(stream ? stream->Channel() : 0, stream && stream->IsPlaying());
    } else {
        TZevoObject::timerEvent(event);
    }
}
