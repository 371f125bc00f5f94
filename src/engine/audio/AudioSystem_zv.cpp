/*
 * Implements the process-wide audio state. One mutex guards the channel and owner tables, the
 * options, the device list and the mixer pointer. Init opens an output from a list of candidates
 * and starts a mixer over it. AddChannel registers channels, AttachToMixer hooks them into the
 * mixer on first play, and FreeChannel or Free tear them down: each channel is detached under its
 * Control() lock, then its syncs are dropped. Teardown swaps the tables and the mixer out under
 * the lock, so the detach, which waits for the mixer's block, runs without it.
 */
#include "engine/audio/AudioSystem_zv.h"

#include "core/Util_zv.h"
#include "engine/audio/AudioError_zv.h"

#include <algorithm>

namespace zv::audio {

namespace {

// SetConfig clamps kConfigBuffer into kMinBufferMs..kMaxBufferMs. The environment also starts with
// the default.
constexpr uint32_t kDefaultBufferMs = 500;
constexpr uint32_t kMinBufferMs = 50;
constexpr uint32_t kMaxBufferMs = 5000;

// The defaults of the options that have an effect.
const std::map<uint32_t, uint32_t> kDefaults = {
    {kConfigBuffer, kDefaultBufferMs},
    {kConfigUpdatePeriod, 10},
    {kConfigGVolStream, 100},
    {kConfigFloatDsp, 1},
    {kConfigNetTimeout, 5000},
    {kConfigNetBuffer, 5000},
    {kConfigNetPrebuf, 75},
    {kConfigWavPaced, 1},
};

// Ignores case and surrounding whitespace, so a name typed in another case or with stray spaces
// still matches.
bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

AudioSystem& AudioSystem::Instance() {
    static AudioSystem instance;
    return instance;
}

// The environment points at this object's dispatcher, so channels and the mixer built over it can
// reach the syncs.
AudioSystem::AudioSystem() {
    config_ = kDefaults;
    environment_.syncs = &syncs_;
    environment_.bufferMs = kDefaultBufferMs;
}

// Both the channels and the mixer are taken out under the lock, then detached and stopped without
// it.
AudioSystem::~AudioSystem() {
    // Channels and the mixer go first: their threads use the dispatcher and the environment.
    std::unordered_map<ChannelHandle, std::shared_ptr<Channel>> channels;
    std::shared_ptr<Mixer> mixer;
    {
        std::lock_guard lock(mutex_);
        channels.swap(channels_);
        mixer.swap(mixer_);
    }
    for (auto& [handle, channel] : channels)
        if (mixer && channel->Attached()) mixer->Detach(channel.get());
    channels.clear();
    if (mixer) mixer->Stop();
}

// Handles count up from 0x10000. When the counter wraps to 0 it restarts at 0x10000, and any value
// still held by a channel or an owner entry is skipped. For example, after 0xFFFFFFFF is handed
// out the next handle is 0x10000, or the first free value after it.
Handle AudioSystem::NewHandle() {
    std::lock_guard lock(mutex_);
    while (true) {
        const Handle handle = nextHandle_++;
        if (nextHandle_ == 0) nextHandle_ = 0x10000;
        if (handle != 0 && !channels_.count(handle) && !owners_.count(handle)) return handle;
    }
}

// Callers already hold mutex_. The fresh enumeration replaces devices_ as a whole.
void AudioSystem::RefreshDevices() {
    std::vector<OutputDevice> devices;
    EnumerateOutputs(devices);
    devices_ = std::move(devices);
    devicesListed_ = true;
}

// The list is enumerated anew only for n == 0 or on first use, so a caller walking 0, 1, 2, ...
// reads one snapshot. A negative n or one past the end gives nullopt.
std::optional<QString> AudioSystem::DeviceDescription(int n) {
    std::lock_guard lock(mutex_);
    if (n == 0 || !devicesListed_) RefreshDevices();
    if (n < 0 || size_t(n) >= devices_.size()) return std::nullopt;
    return devices_[size_t(n)].description;
}

std::vector<OutputDevice> AudioSystem::Devices() {
    std::lock_guard lock(mutex_);
    RefreshDevices();
    return devices_;
}

// An empty option text counts as unset and falls through to the environment variable.
QString AudioSystem::WavFile() const {
    std::lock_guard lock(mutex_);
    auto it = configText_.find(kConfigWavFile);
    if (it != configText_.end() && !it->second.isEmpty()) return it->second;
    const QString fromEnvironment = qEnvironmentVariable("ZEVO_WAV_OUTPUT");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return DataFolder() + QStringLiteral("output.wav");
}

// GetConfig and WavFile lock mutex_ themselves, so the settings are read before this function
// takes the non-recursive lock.
void AudioSystem::Init(int device, uint32_t freq) {
    if (freq == 0) freq = 44100;
    if (freq < 8000 || freq > 384000) throw EAudioError(kErrorFrequency);
    OutputSettings settings;
    settings.rate = freq;
    settings.bufferMs = GetConfig(kConfigBuffer);
    settings.wavPaced = GetConfig(kConfigWavPaced) != 0;
    settings.wavFile = WavFile();

    std::unique_lock lock(mutex_);
    if (mixer_) throw EAudioError(kErrorAlready);
    if (!devicesListed_) RefreshDevices();
    // ZEVO_OUTPUT_DEVICE chooses the device for this run, whatever the caller asked for.
    const QString chosen = qEnvironmentVariable("ZEVO_OUTPUT_DEVICE");
    // A set, non-blank ZEVO_OUTPUT_DEVICE overrides the device argument, even a valid one.
    if (!chosen.trimmed().isEmpty()) {
        if (SameName(chosen, QStringLiteral("Default device"))) {
            device = -1;
        } else {
            auto it = std::find_if(devices_.begin(), devices_.end(),
                                   [&](const OutputDevice& d) { return SameName(d.description, chosen); });
            if (it == devices_.end()) {
                RefreshDevices(); // a sink may have appeared since the list was made
                it = std::find_if(devices_.begin(), devices_.end(),
                                  [&](const OutputDevice& d) { return SameName(d.description, chosen); });
            }
            if (it == devices_.end()) throw EAudioError(kErrorDevice, chosen);
            device = int(it - devices_.begin());
        }
    }

    // The default device (-1) tries several candidates in order. An explicit index tries only that
    // device.
    std::vector<OutputDevice> candidates;
    if (device == -1)
        candidates = DefaultOutputCandidates();
    else if (device >= 0 && size_t(device) < devices_.size())
        candidates.push_back(devices_[size_t(device)]);
    else
        throw EAudioError(kErrorDevice);

    std::unique_ptr<Output> output;
    int failure = kErrorDriver;
    QString used;
    // Candidates are tried in turn; a null CreateOutput result is skipped and the first one that
    // opens is used. failure keeps the last Open error, but only an explicit device reports it.
    // For example, a chosen device whose Open throws kErrorCreate yields kErrorCreate, while the
    // default path always yields kErrorDriver.
    for (const OutputDevice& candidate : candidates) {
        std::unique_ptr<Output> attempt = CreateOutput(candidate);
        if (!attempt) continue;
        try {
            attempt->Open(settings);
            output = std::move(attempt);
            used = candidate.description;
            break;
        } catch (const EAudioError& e) {
            failure = e.Code();
        }
    }
    if (!output) throw EAudioError(device == -1 ? kErrorDriver : failure);

    // The environment takes the rate the output actually opened with, and is filled in before the
    // mixer that reads it is built.
    environment_.outputRate = output->Rate();
    environment_.paced = output->Paced();
    environment_.outputDelayNs = 0;
    environment_.bufferMs = settings.bufferMs;
    mixer_ = std::make_shared<Mixer>(std::move(output), environment_);
    // Options store percent, the mixer takes a factor: 75 gives 0.75.
    mixer_->SetGlobalVolume(float(config_[kConfigGVolStream]) / 100.0f);
    mixer_->Start();
    device_ = device;
    // The default device records which candidate opened, as "Default device (" + its description +
    // ")".
    deviceName_ = device == -1 ? QStringLiteral("Default device") + QStringLiteral(" (") + used + u')' : used;
}

// Owner entries are cleared with the table, so every sync, DSP and effect handle then fails with
// kErrorHandle. The mixer is stopped only after every channel has been detached.
void AudioSystem::Free() {
    std::unordered_map<ChannelHandle, std::shared_ptr<Channel>> channels;
    std::shared_ptr<Mixer> mixer;
    {
        std::lock_guard lock(mutex_);
        if (!mixer_) throw EAudioError(kErrorInit);
        channels.swap(channels_);
        owners_.clear();
        mixer.swap(mixer_);
    }
    for (auto& [handle, channel] : channels) {
        std::lock_guard control(channel->Control());
        if (channel->Attached()) {
            mixer->Detach(channel.get());
            channel->SetAttached(false);
        }
        syncs_.RemoveChannel(handle);
    }
    channels.clear();
    mixer->Stop();
}

bool AudioSystem::Initialized() const {
    std::lock_guard lock(mutex_);
    return mixer_ != nullptr;
}

Info AudioSystem::GetInfo() const {
    std::lock_guard lock(mutex_);
    if (!mixer_) throw EAudioError(kErrorInit);
    Info info;
    info.freq = environment_.outputRate;
    // Nanoseconds are truncated to whole milliseconds: 23,999,999 ns gives 23.
    info.latency = uint32_t(environment_.CurrentOutputDelayNs() / 1000000);
    info.minbuf = kMinBufferMs;
    info.device = device_;
    info.name = deviceName_;
    return info;
}

void AudioSystem::SetConfig(uint32_t option, uint32_t value) {
    std::lock_guard lock(mutex_);
    switch (option) {
    case kConfigBuffer:
        // For example, 20 becomes 50 and 9000 becomes 5000. The clamped value is what gets stored
        // and read back.
        value = std::clamp(value, kMinBufferMs, kMaxBufferMs);
        environment_.bufferMs = value;
        break;
    case kConfigGVolStream:
        // The throw comes before config_ is written, so a refused volume leaves the old value in
        // place.
        if (value > 100) throw EAudioError(kErrorIllegalParam);
        if (mixer_) mixer_->SetGlobalVolume(float(value) / 100.0f);
        break;
    default:
        break; // every other option is kept and read back
    }
    config_[option] = value;
}

uint32_t AudioSystem::GetConfig(uint32_t option) const {
    std::lock_guard lock(mutex_);
    auto it = config_.find(option);
    return it != config_.end() ? it->second : 0;
}

void AudioSystem::SetConfigText(uint32_t option, const QString& value) {
    std::lock_guard lock(mutex_);
    configText_[option] = value;
}

QString AudioSystem::GetConfigText(uint32_t option) const {
    // WavFile takes the lock itself, so it is called before this function locks.
    if (option == kConfigWavFile) return WavFile(); // the file in use, wherever it was chosen
    std::lock_guard lock(mutex_);
    auto it = configText_.find(option);
    return it != configText_.end() ? it->second : QString();
}

// NewHandle locks on its own, and the channel is built outside the lock. Only the table insert is
// guarded.
ChannelHandle AudioSystem::AddChannel(std::unique_ptr<Source> source, uint32_t flags) {
    const ChannelHandle handle = NewHandle();
    auto channel = std::make_shared<Channel>(handle, std::move(source), flags, environment_);
    std::lock_guard lock(mutex_);
    channels_[handle] = std::move(channel);
    return handle;
}

std::shared_ptr<Channel> AudioSystem::Find(ChannelHandle handle) const {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(handle);
    return it != channels_.end() ? it->second : nullptr;
}

std::shared_ptr<Channel> AudioSystem::Get(ChannelHandle handle) const {
    std::shared_ptr<Channel> channel = Find(handle);
    if (!channel) throw EAudioError(kErrorHandle);
    return channel;
}

// Owner entries that point at this channel are dropped with it, so their handles then fail with
// kErrorHandle.
void AudioSystem::FreeChannel(ChannelHandle handle) {
    std::shared_ptr<Channel> channel;
    {
        std::lock_guard lock(mutex_);
        auto it = channels_.find(handle);
        if (it == channels_.end()) throw EAudioError(kErrorHandle);
        channel = std::move(it->second);
        channels_.erase(it);
        for (auto o = owners_.begin(); o != owners_.end();)
            o = o->second == handle ? owners_.erase(o) : std::next(o);
    }
    {
        // Lock order everywhere: a channel's Control(), then the system's lock. The detach
        // waits for the mixer's block, so it runs without the system's lock.
        std::lock_guard control(channel->Control());
        std::shared_ptr<Mixer> mixer;
        {
            std::lock_guard lock(mutex_);
            mixer = mixer_;
        }
        if (channel->Attached() && mixer) mixer->Detach(channel.get());
        channel->SetAttached(false);
        channel->Stop();
    }
    syncs_.RemoveChannel(handle);
}

// The local shared_ptr keeps the Channel alive after FreeChannel removes it, so its source can
// still be released. The old handle is invalid from that point.
std::unique_ptr<Source> AudioSystem::TakeSource(ChannelHandle handle) {
    std::shared_ptr<Channel> channel = Get(handle);
    if (!channel->IsDecode()) throw EAudioError(kErrorNotDecode);
    FreeChannel(handle);
    std::lock_guard control(channel->Control());
    return channel->ReleaseSource();
}

// An attached channel returns before any locking. If Attach refuses, kErrorNoChannel is thrown and
// the channel stays unattached, so a later play tries again.
void AudioSystem::AttachToMixer(Channel& channel) {
    if (channel.Attached()) return;
    std::lock_guard lock(mutex_);
    if (!mixer_) throw EAudioError(kErrorInit);
    channel.PrepareForPlayback();
    if (!mixer_->Attach(&channel)) throw EAudioError(kErrorNoChannel);
    channel.SetAttached(true);
}

void AudioSystem::WakeMixer() {
    std::lock_guard lock(mutex_);
    if (mixer_) mixer_->Wake();
}

void AudioSystem::SetOwner(Handle handle, ChannelHandle channel) {
    std::lock_guard lock(mutex_);
    owners_[handle] = channel;
}

void AudioSystem::ForgetOwner(Handle handle) {
    std::lock_guard lock(mutex_);
    owners_.erase(handle);
}

// The lock is released before Get, because Get locks mutex_ again through Find. A channel freed in
// between makes Get throw kErrorHandle.
std::shared_ptr<Channel> AudioSystem::Owner(Handle handle) const {
    ChannelHandle channel = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = owners_.find(handle);
        if (it == owners_.end()) throw EAudioError(kErrorHandle);
        channel = it->second;
    }
    return Get(channel);
}

} // namespace zv::audio
