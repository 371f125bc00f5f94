#pragma once
// The audio layer's one process-wide state behind the public calls of AudioLib_zv.h: the
// handle tables, the options, the device list, the output and its mixer, and the sync
// dispatcher. Other sources (network, CD) create their channels through AddChannel.
//
// Thread-safe. Errors throw EAudioError.

#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/Channel_zv.h"
#include "engine/audio/Mixer_zv.h"
#include "engine/audio/SyncDispatcher_zv.h"
#include "engine/audio/output/Output.h"

#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zv::audio {

class AudioSystem {
public:
    static AudioSystem& Instance();
    ~AudioSystem();

    /// A new handle, never 0 and not in use.
    Handle NewHandle();

    // ---- Output.
    /// Opens device (-1 = default) at freq Hz. ZEVO_OUTPUT_DEVICE, when set, names the device to
    /// use instead. Throws kErrorAlready, kErrorDevice, kErrorDriver, kErrorCreate, kErrorFrequency.
    void Init(int device, uint32_t freq);
    /// Frees every channel and closes the output. Throws kErrorInit when not initialised.
    void Free();
    bool Initialized() const;
    Info GetInfo() const;
    /// The description of device n (0-based), or none after the last. n == 0 refreshes the list.
    std::optional<QString> DeviceDescription(int n);
    /// The whole device list (refreshed).
    std::vector<OutputDevice> Devices();

    // ---- Options.
    void SetConfig(uint32_t option, uint32_t value);
    uint32_t GetConfig(uint32_t option) const;
    void SetConfigText(uint32_t option, const QString& value);
    QString GetConfigText(uint32_t option) const;
    /// The file the "WAV file output" writes: the option, else ZEVO_WAV_OUTPUT, else
    /// output.wav in the data folder.
    QString WavFile() const;

    // ---- Channels.
    /// Registers a channel over source. Playback channels may exist before Init (to measure);
    /// playing needs Init.
    ChannelHandle AddChannel(std::unique_ptr<Source> source, uint32_t flags);
    /// The channel, or nullptr (kErrorHandle is the caller's to raise).
    std::shared_ptr<Channel> Find(ChannelHandle handle) const;
    /// Throws kErrorHandle when unknown.
    std::shared_ptr<Channel> Get(ChannelHandle handle) const;
    /// Takes the channel out of the table and the mixer, removes its syncs and frees it.
    void FreeChannel(ChannelHandle handle);
    /// Takes a decoding channel's source out and frees the channel (FxReverseCreate).
    std::unique_ptr<Source> TakeSource(ChannelHandle handle);
    /// Makes the channel playable by the mixer (attaches it once). Caller holds its Control().
    void AttachToMixer(Channel& channel);
    /// A channel started playing: the mixer leaves its idle sleep.
    void WakeMixer();

    /// Records that a sync, DSP or effect handle belongs to channel.
    void SetOwner(Handle handle, ChannelHandle channel);
    void ForgetOwner(Handle handle);
    /// The channel that owns a sync, DSP or effect handle; throws kErrorHandle.
    std::shared_ptr<Channel> Owner(Handle handle) const;

    MixEnvironment& Environment() noexcept { return environment_; }
    SyncDispatcher& Syncs() noexcept { return syncs_; }

private:
    AudioSystem();
    void RefreshDevices();

    mutable std::mutex mutex_;
    uint32_t nextHandle_ = 0x10000;
    std::unordered_map<ChannelHandle, std::shared_ptr<Channel>> channels_;
    std::unordered_map<Handle, ChannelHandle> owners_;
    std::map<uint32_t, uint32_t> config_;
    std::map<uint32_t, QString> configText_;
    std::vector<OutputDevice> devices_;
    bool devicesListed_ = false;

    MixEnvironment environment_;
    SyncDispatcher syncs_;
    std::shared_ptr<Mixer> mixer_; // shared so a detach can run without the lock
    int device_ = -1;
    QString deviceName_;
};

} // namespace zv::audio
