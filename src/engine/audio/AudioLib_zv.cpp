/*
 * Implements the public calls of the audio layer as thin wrappers over the AudioSystem singleton
 * and its channels. Each call runs its body through CallAudio, which records the thread's error
 * code and returns a failure value on any exception. Calls that change a channel take its
 * Control() lock first. Positions and lengths cross the interface in bytes and are converted to
 * frames at 8 bytes per frame. Sync, DSP and effect handles come from the system's shared
 * numbering and are registered with their owning channel, so Owner() can find the channel later.
 * CancelScope publishes a per-thread cancel flag that CancelScope::Current() returns.
 */
#include "engine/audio/AudioLib_zv.h"

#include "engine/audio/ApiCall_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/AudioSystem_zv.h"
#include "engine/audio/FfmpegSource_zv.h"
#include "engine/audio/NetSource_zv.h"
#include "engine/audio/ReverseSource_zv.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace zv::audio {

namespace {
// Per thread, so a flag set by one loader is seen only by code running on that loader's thread;
// nullptr outside any scope.
thread_local const std::atomic<bool>* tCancelFlag = nullptr;
} // namespace

// One slot per thread: a nested scope replaces the outer flag, and its destructor sets nullptr
// rather than restoring the outer one. The flag must outlive the scope.
CancelScope::CancelScope(const std::atomic<bool>& flag) noexcept {
    tCancelFlag = &flag;
}

CancelScope::~CancelScope() {
    tCancelFlag = nullptr;
}

const std::atomic<bool>* CancelScope::Current() noexcept {
    return tCancelFlag;
}

namespace {

// thread_local, so each thread reads the code of its own last call through ErrorGetCode.
thread_local int tError = kOk;
// Two 4-byte float samples per stereo frame: 4096 bytes are 512 frames.
constexpr int kBytesPerFrame = 8;
// Passed for an attribute the caller asked to keep (freq -1, volume -1, pan -101).
constexpr float kKeep = std::numeric_limits<float>::quiet_NaN();

template <class Result, class Body> Result Call(Result failure, Body&& body) {
    return CallAudio(failure, std::forward<Body>(body));
}

AudioSystem& System() {
    return AudioSystem::Instance();
}

// Accepted values: freq -1, 0 or 100 to 1000000; volume -1 or 0 to 100; pan -101 or -100 to 100. A
// pan of 101 throws kErrorIllegalParam.
void CheckAttributes(int freq, int volume, int pan) {
    const bool freqOk = freq == -1 || freq == 0 || (freq >= 100 && freq <= 1000000);
    const bool volumeOk = volume == -1 || (volume >= 0 && volume <= 100);
    const bool panOk = pan == -101 || (pan >= -100 && pan <= 100);
    if (!freqOk || !volumeOk || !panOk) throw EAudioError(kErrorIllegalParam);
}

bool SetAttributes(ChannelHandle handle, int freq, int volume, int pan, uint32_t timeMs) {
    CheckAttributes(freq, volume, pan);
    auto channel = System().Get(handle);
    std::lock_guard lock(channel->Control());
    // Volume and pan become fractions: volume 50 gives 0.5, and pan -100 gives -1.0.
    channel->SetAttributes(freq == -1 ? kKeep : float(freq), volume == -1 ? kKeep : float(volume) / 100.0f,
                           pan == -101 ? kKeep : float(pan) / 100.0f, timeMs);
    return true;
}

// Finds the channel through the handle's owner, checks that the effect still exists, and checks
// that its type matches the struct: FxParamEq needs kFxParamEq, and the other struct needs
// kFxCompressor.
template <class Parameters> bool SetFx(FxHandle fx, const Parameters& parameters) {
    auto channel = System().Owner(fx);
    std::lock_guard lock(channel->Control());
    Effect* effect = channel->FindFx(fx);
    if (!effect) throw EAudioError(kErrorHandle);
    if (effect->Type() != (std::is_same_v<Parameters, FxParamEq> ? kFxParamEq : kFxCompressor))
        throw EAudioError(kErrorIllegalType);
    if (!effect->SetParameters(&parameters, sizeof parameters)) throw EAudioError(kErrorIllegalParam);
    return true;
}

template <class Parameters> bool GetFx(FxHandle fx, Parameters& parameters) {
    auto channel = System().Owner(fx);
    std::lock_guard lock(channel->Control());
    Effect* effect = channel->FindFx(fx);
    if (!effect) throw EAudioError(kErrorHandle);
    // No type check comes first here, so a struct of the wrong kind shows up as a GetParameters
    // failure and is reported as kErrorIllegalType.
    if (!effect->GetParameters(&parameters, sizeof parameters)) throw EAudioError(kErrorIllegalType);
    return true;
}

} // namespace

void SetErrorCode(int code) {
    tError = code;
}

int ErrorGetCode() {
    return tError;
}

bool Init(int device, uint32_t freq) {
    return Call(false, [&] {
        System().Init(device, freq);
        return true;
    });
}

bool Free() {
    return Call(false, [&] {
        System().Free();
        return true;
    });
}

bool GetInfo(Info& info) {
    return Call(false, [&] {
        info = System().GetInfo();
        return true;
    });
}

// An unknown device gives an empty optional and kErrorDevice.
std::optional<QString> GetDeviceDescription(int device) {
    return Call(std::optional<QString>(), [&] {
        std::optional<QString> description = System().DeviceDescription(device);
        if (!description) throw EAudioError(kErrorDevice);
        return description;
    });
}

bool SetConfig(uint32_t option, uint32_t value) {
    return Call(false, [&] {
        System().SetConfig(option, value);
        return true;
    });
}

uint32_t GetConfig(uint32_t option) {
    // A failure returns 0, which only ErrorGetCode can tell apart from a stored 0.
    return Call(uint32_t(0), [&] { return System().GetConfig(option); });
}

bool SetConfigText(uint32_t option, const QString& value) {
    return Call(false, [&] {
        System().SetConfigText(option, value);
        return true;
    });
}

QString GetConfigText(uint32_t option) {
    return Call(QString(), [&] { return System().GetConfigText(option); });
}

// Plugin loading always fails with kErrorNotAvailable and returns 0, so PluginFree accepts only
// handle 0.
Handle PluginLoad(const QString&, uint32_t) {
    return Call(Handle(0), []() -> Handle { throw EAudioError(kErrorNotAvailable); });
}

bool PluginFree(Handle handle) {
    return Call(false, [&] {
        if (handle != 0) throw EAudioError(kErrorHandle);
        return true;
    });
}

ChannelHandle StreamCreateFile(const QString& file, uint32_t flags) {
    return Call(ChannelHandle(0), [&] {
        // Only kStreamPrescan is read here; the full flags go to AddChannel.
        auto source = std::make_unique<FfmpegSource>(file, (flags & kStreamPrescan) != 0);
        return System().AddChannel(std::move(source), flags);
    });
}

ChannelHandle StreamCreateURL(const QString& url, uint32_t flags) {
    return Call(ChannelHandle(0), [&] {
        NetStream::Options options;
        // Stored options are clamped before they are narrowed to int: the timeout to one hour, the
        // buffer to ten minutes, and prebuffering to 100 percent.
        options.timeoutMs = int(std::min<uint32_t>(System().GetConfig(kConfigNetTimeout), 3600000));
        options.bufferMs = int(std::min<uint32_t>(System().GetConfig(kConfigNetBuffer), 600000));
        options.prebufPercent = int(std::min<uint32_t>(System().GetConfig(kConfigNetPrebuf), 100));
        options.proxy = System().GetConfigText(kConfigNetProxy);
        return System().AddChannel(OpenUrlSource(url, options), flags);
    });
}

ChannelHandle FxReverseCreate(ChannelHandle source, float blockSeconds, uint32_t flags) {
    return Call(ChannelHandle(0), [&] {
        // The negated comparison also rejects NaN.
        if (!(blockSeconds > 0)) throw EAudioError(kErrorIllegalParam);
        auto channel = System().Get(source);
        if (!channel->IsDecode()) throw EAudioError(kErrorNotDecode);
        // A negative Length means the length is unknown, and a reverse channel needs a known end
        // to start from.
        if (channel->Length() < 0) throw EAudioError(kErrorPosition, QStringLiteral("length unknown"));
        // The source channel's decoder is moved into the ReverseSource through TakeSource, and the
        // reverse channel gets a new handle.
        auto reverse = std::make_unique<ReverseSource>(System().TakeSource(source), blockSeconds);
        return System().AddChannel(std::move(reverse), flags);
    });
}

bool ChannelFree(ChannelHandle channel) {
    return Call(false, [&] {
        System().FreeChannel(channel);
        return true;
    });
}

bool StreamFree(ChannelHandle channel) {
    return ChannelFree(channel);
}

bool ChannelPlay(ChannelHandle handle, bool restart) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        // Decoding channels are only read through ChannelGetData and are refused here. The channel
        // is attached to the mixer before Play, and the mixer is woken after it.
        if (channel->IsDecode()) throw EAudioError(kErrorDecode);
        System().AttachToMixer(*channel);
        channel->Play(restart);
        System().WakeMixer();
        return true;
    });
}

bool ChannelPause(ChannelHandle handle) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        channel->Pause();
        return true;
    });
}

bool ChannelStop(ChannelHandle handle) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        channel->Stop();
        return true;
    });
}

uint32_t ChannelIsActive(ChannelHandle handle) {
    // The failure value kActiveStopped makes an unknown handle read as stopped.
    return Call(kActiveStopped, [&] { return System().Get(handle)->Activity(); });
}

bool ChannelSetAttributes(ChannelHandle channel, int freq, int volume, int pan) {
    return Call(false, [&] { return SetAttributes(channel, freq, volume, pan, 0); });
}

bool ChannelSlideAttributes(ChannelHandle channel, int freq, int volume, int pan, uint32_t timeMs) {
    return Call(false, [&] { return SetAttributes(channel, freq, volume, pan, timeMs); });
}

bool ChannelGetAttributes(ChannelHandle handle, uint32_t* freq, uint32_t* volume, int* pan) {
    return Call(false, [&] {
        float f = 0, v = 0, p = 0;
        System().Get(handle)->GetAttributes(f, v, p);
        // Every output pointer is optional, and each value is rounded: volume 0.5 gives 50.
        if (freq) *freq = uint32_t(std::lround(f));
        if (volume) *volume = uint32_t(std::lround(v * 100));
        if (pan) *pan = int(std::lround(p * 100));
        return true;
    });
}

bool ChannelIsSliding(ChannelHandle handle) {
    return Call(false, [&] { return System().Get(handle)->Sliding(); });
}

int64_t ChannelGetLength(ChannelHandle handle) {
    return Call(int64_t(-1), [&] {
        const int64_t frames = System().Get(handle)->Length();
        if (frames < 0) throw EAudioError(kErrorNotAvailable);
        // For example, 44100 frames give 352800 bytes. An unknown length returns -1 with
        // kErrorNotAvailable.
        return frames * kBytesPerFrame;
    });
}

int64_t ChannelGetPosition(ChannelHandle handle) {
    return Call(int64_t(-1), [&] { return System().Get(handle)->Position() * kBytesPerFrame; });
}

bool ChannelSetPosition(ChannelHandle handle, int64_t bytes) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        // Bytes that are not a multiple of 8 round down to a whole frame: 12 bytes give frame 1.
        channel->SetPosition(bytes / kBytesPerFrame);
        return true;
    });
}

double ChannelBytes2Seconds(ChannelHandle handle, int64_t bytes) {
    return Call(-1.0, [&] {
        const double rate = System().Get(handle)->Info().rate;
        // Integer division drops a partial frame before dividing by the channel's rate: 352800
        // bytes at 44100 Hz give 1.0 s.
        return double(bytes / kBytesPerFrame) / rate;
    });
}

int64_t ChannelSeconds2Bytes(ChannelHandle handle, double seconds) {
    return Call(int64_t(-1), [&] {
        const double rate = System().Get(handle)->Info().rate;
        if (!std::isfinite(seconds)) throw EAudioError(kErrorIllegalParam);
        // Rounds to the nearest frame: 0.5 s at 44100 Hz gives 22050 frames, which is 176400
        // bytes.
        return int64_t(std::llround(seconds * rate)) * kBytesPerFrame;
    });
}

bool ChannelGetInfo(ChannelHandle handle, ChannelInfo& info) {
    return Call(false, [&] {
        info = System().Get(handle)->GetInfo();
        return true;
    });
}

int64_t StreamGetFilePosition(ChannelHandle handle, uint32_t mode) {
    return Call(int64_t(-1), [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        const std::optional<int64_t> position = channel->FilePosition(mode);
        if (!position) throw EAudioError(kErrorNotAvailable);
        return *position;
    });
}

bool ChannelPreBuf(ChannelHandle handle, uint32_t ms) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        channel->PreBuffer(ms);
        return true;
    });
}

SyncHandle ChannelSetSync(ChannelHandle handle, uint32_t type, int64_t param, SyncProc proc, uintptr_t user) {
    return Call(SyncHandle(0), [&] {
        // Only the low 16 bits choose the type. The flag bits (kSyncOneTime, kSyncMixTime) stay in
        // type and are passed to AddSync, and param is converted from bytes to frames.
        const uint32_t base = type & 0xFFFF;
        if (base != kSyncPos && base != kSyncEnd && base != kSyncMeta && base != kSyncStall)
            throw EAudioError(kErrorIllegalType);
        if (!proc) throw EAudioError(kErrorIllegalParam);
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        const SyncHandle sync = System().NewHandle();
        channel->AddSync(sync, type, param / kBytesPerFrame, proc, user);
        System().SetOwner(sync, handle);
        return sync;
    });
}

bool ChannelRemoveSync(ChannelHandle handle, SyncHandle sync) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        {
            // The Control lock is scoped so that it is released before Syncs().Remove waits. A
            // running callback that needs the lock could otherwise never finish.
            std::lock_guard lock(channel->Control());
            if (!channel->RemoveSync(sync)) throw EAudioError(kErrorHandle);
        }
        // Waits for a running callback of this sync, which may itself call into the channel.
        System().Syncs().Remove(sync);
        System().ForgetOwner(sync);
        return true;
    });
}

DspHandle ChannelSetDSP(ChannelHandle handle, DspProc proc, uintptr_t user, int priority) {
    return Call(DspHandle(0), [&] {
        if (!proc) throw EAudioError(kErrorIllegalParam);
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        const DspHandle dsp = System().NewHandle();
        channel->AddDsp(dsp, proc, user, priority);
        System().SetOwner(dsp, handle);
        return dsp;
    });
}

bool ChannelRemoveDSP(ChannelHandle handle, DspHandle dsp) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        // Effects are stages too. Refusing an effect handle here keeps effects removable only
        // through ChannelRemoveFX, which in turn refuses plain DSPs.
        if (channel->FindFx(dsp) || !channel->RemoveStage(dsp)) throw EAudioError(kErrorHandle);
        System().ForgetOwner(dsp);
        return true;
    });
}

FxHandle ChannelSetFX(ChannelHandle handle, uint32_t type, int priority) {
    return Call(FxHandle(0), [&] {
        auto channel = System().Get(handle);
        // The effect is built for the channel's rate before the lock is taken. An unknown type
        // number gives null and kErrorIllegalType.
        std::unique_ptr<Effect> effect = CreateEffect(type, channel->Info().rate);
        if (!effect) throw EAudioError(kErrorIllegalType);
        std::lock_guard lock(channel->Control());
        const FxHandle fx = System().NewHandle();
        channel->AddFx(fx, std::move(effect), priority);
        System().SetOwner(fx, handle);
        return fx;
    });
}

bool ChannelRemoveFX(ChannelHandle handle, FxHandle fx) {
    return Call(false, [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        if (!channel->FindFx(fx) || !channel->RemoveStage(fx)) throw EAudioError(kErrorHandle);
        System().ForgetOwner(fx);
        return true;
    });
}

bool FXSetParameters(FxHandle fx, const FxParamEq& parameters) {
    return Call(false, [&] { return SetFx(fx, parameters); });
}

bool FXSetParameters(FxHandle fx, const FxCompressor& parameters) {
    return Call(false, [&] { return SetFx(fx, parameters); });
}

bool FXGetParameters(FxHandle fx, FxParamEq& parameters) {
    return Call(false, [&] { return GetFx(fx, parameters); });
}

bool FXGetParameters(FxHandle fx, FxCompressor& parameters) {
    return Call(false, [&] { return GetFx(fx, parameters); });
}

int32_t ChannelGetData(ChannelHandle handle, void* buffer, uint32_t length) {
    return Call(int32_t(-1), [&] {
        if (!buffer) throw EAudioError(kErrorIllegalParam);
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        // length is either kDataFft512 or a byte count of float samples; the channel interprets
        // it.
        return channel->GetData(buffer, length);
    });
}

uint32_t ChannelGetLevel(ChannelHandle handle) {
    // The failure value 0xFFFFFFFF cannot equal a PeakLevel result, whose two halves are each at
    // most 32768.
    return Call(uint32_t(0xFFFFFFFF), [&] {
        auto channel = System().Get(handle);
        std::lock_guard lock(channel->Control());
        return channel->GetLevel();
    });
}

} // namespace zv::audio
