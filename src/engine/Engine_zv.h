#pragma once
// TzvEngine: the single owner of audio output. It initialises the audio layer on the chosen
// output device, loads tracks on loader threads, keeps the channel pair that makes overlapping
// playback possible, runs play, pause, stop, mute, seek, speed and reverse, and publishes its
// state as one 16-bit word (the engine state word). The player is the facade the rest of the
// program calls; the engine does the work. Settings live in section "Engine".
//
// Thread: main. Loader threads touch only the loading list (its lock), their cancelled flags,
// the playing track (its lock) and LoadPlugins/BufferLength (atomic).

#include "core/Classes_zv.h"
#include "engine/DisplayData_zv.h"
#include "engine/audio/AudioDefs_zv.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TzvTrack;
class TzvChannels;
class TzvCustomStreamEngine;
class TzvTrackLoader;

/// The bits of the engine state word.
enum TzvEngineStateBit : quint16 {
    esReady = 0x0001,
    esLoading = 0x0002,
    esHasChannel = 0x0008,
    esStopAfterCurrent = 0x0010,
    esPlaying = 0x0020,
    esPaused = 0x0040,
    esMuted = 0x0080,
    esOverlap = 0x0100,
    esShuttingDown = 0x0400,
};
/// Ready with a channel, and ready with a playing channel.
inline constexpr quint16 kReadyWithChannel = esReady | esHasChannel;
inline constexpr quint16 kReadyPlaying = esReady | esHasChannel | esPlaying;

/// How the engine reaches the encoder, which sits above it: the encoder installs it when it is
/// created and removes it when it goes. Both members may be empty.
struct TzvEncoderLink {
    /// True while the encoder rips a track of this CD drive.
    std::function<bool(int drive)> EncodesDrive;
    /// Stops a running encoding and waits for it.
    std::function<void()> Stop;
};

class TzvEngine : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(int Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(bool BackWards READ BackWards WRITE SetBackWards)
    Q_PROPERTY(uint BufferLength READ BufferLength WRITE SetBufferLength)
    Q_PROPERTY(uint NetBuffer READ NetBuffer WRITE SetNetBuffer)
    Q_PROPERTY(uint NetPreBuf READ NetPreBuf WRITE SetNetPreBuf)
    Q_PROPERTY(uint NetTimeOut READ NetTimeOut WRITE SetNetTimeOut)
    Q_PROPERTY(uint LoadTimeOut READ LoadTimeOut WRITE SetLoadTimeOut)
    Q_PROPERTY(bool UseProxy READ UseProxy WRITE SetUseProxy)
    Q_PROPERTY(QString ProxyServer READ ProxyServer WRITE SetProxyServer)
    Q_PROPERTY(QString ProxyPort READ ProxyPort WRITE SetProxyPort)
    Q_PROPERTY(QString ProxyUser READ ProxyUser WRITE SetProxyUser)
    // Kept out of the settings file; LoadSettings/SaveSettings keep it in the secret store.
    Q_PROPERTY(QString ProxyPassword READ ProxyPassword WRITE SetProxyPassword STORED false)
    Q_PROPERTY(int OutputDevice READ OutputDevice WRITE SetOutputDevice)
    Q_PROPERTY(int Speed READ Speed WRITE SetSpeed)
    Q_PROPERTY(QStringList DeviceList READ DeviceList)

public:
    /// Builds the device list, applies the defaults, initialises the default device and starts
    /// the timers (1 s position tick, 500 ms load watchdog, 15 ms display capture).
    TzvEngine();
    /// Stops the timers, frees the channel pair, the plug-ins and the audio layer.
    ~TzvEngine() override;

    /// The one engine, created on first use (main thread).
    static TzvEngine& Instance();
    /// The engine if it exists (any thread may ask).
    static TzvEngine* Existing();
    /// Installs (or, with an empty link, removes) the encoder link. Thread: main.
    static void SetEncoderLink(TzvEncoderLink link);

    // ---- State.
    quint16 State() const { return state_; }
    bool HasState(quint16 bits) const { return (state_ & bits) == bits; }
    /// Replaces the whole word; posts ZM_ENGINESTATECHANGED (1793) to all when it differs.
    void SetState(quint16 state);

    // ---- Operations (see the .cpp for each).
    /// Starts loading track on a loader thread (the player's only way to start a track).
    /// Throws EInvalidStreamEngine for a key the stream-format table does not know.
    void LoadTrack(const TzvTrack& track, int startSeconds = 0, bool overlap = false);
    /// LoadTrack(track, 0, overlap) when a channel is playing and the track has a file name.
    void LoadOverlapped(const TzvTrack& track);
    void Play();
    void PauseToggle();
    void Stop();
    void Close();
    /// Seconds from the start of the file.
    void Seek(int seconds);
    /// Whole seconds (rounded) of the current channel's position while playing, else 0.
    int Position() const;
    void ToggleStopAfterCurrent();
    void ToggleMute();
    /// Loaders that have not finished yet (cancelled ones included).
    int RunningLoads() const;
    /// Loads the plug-ins once per device initialisation; true when it just did. Any thread.
    bool LoadPlugins();
    /// The current or other stream engine with this channel, or nullptr (also when not ready).
    TzvCustomStreamEngine* FindChannel(zv::audio::ChannelHandle handle) const;
    bool IsCDChannel() const;
    TzvChannels& Channels() const { return *channels_; }

    // ---- Display data (captured every 15 ms).
    /// Left level in the low 16 bits, right in the high 16 bits (0-32768 each).
    quint32 GetLevel() const { return display_.Level(); }
    /// The 255 spectrum values.
    TzvDisplayData::Spectrum GetFFT() const { return display_.FFT(); }
    /// The 2048 bytes of sample data in their 2049-word buffer.
    TzvDisplayData::Samples GetSampleData() const { return display_.SampleData(); }

    // ---- Settings.
    int Volume() const;
    void SetVolume(int volume);
    bool BackWards() const { return backWards_; }
    /// Reverse playback: reloads the playing track at the same second in the new direction.
    /// A radio stream is not reversed (an information box says so).
    void SetBackWards(bool on);
    uint BufferLength() const { return bufferLength_; }
    void SetBufferLength(uint ms);
    uint NetBuffer() const { return netBuffer_; }
    void SetNetBuffer(uint ms);
    uint NetPreBuf() const { return netPreBuf_; }
    void SetNetPreBuf(uint percent);
    uint NetTimeOut() const { return netTimeOut_; }
    void SetNetTimeOut(uint ms);
    /// Seconds after which a load is given up.
    uint LoadTimeOut() const { return loadTimeOut_; }
    void SetLoadTimeOut(uint seconds) { loadTimeOut_ = seconds; }
    bool UseProxy() const { return useProxy_; }
    void SetUseProxy(bool on);
    QString ProxyServer() const { return proxyServer_; }
    void SetProxyServer(const QString& text);
    QString ProxyPort() const { return proxyPort_; }
    void SetProxyPort(const QString& text);
    QString ProxyUser() const { return proxyUser_; }
    void SetProxyUser(const QString& text);
    QString ProxyPassword() const { return proxyPassword_; }
    void SetProxyPassword(const QString& text);
    /// The proxy text handed to the audio layer: "user:password@server:port" (parts as set).
    QString ProxyText() const;
    int OutputDevice() const { return outputDevice_; }
    /// Re-initialises output on device n (-1 default) when n differs; a device that cannot be
    /// opened falls back to the default device (OutputDevice then reads -1).
    void SetOutputDevice(int device);
    int Speed() const { return speed_; }
    /// Percent of the stream's own rate; applied at once to a playing channel.
    void SetSpeed(int percent);
    /// "Default device", then the devices of the audio layer (entry k is device k - 1).
    QStringList DeviceList() const { return deviceList_; }

    /// Only when ready: marks shutting down, closes, then saves the settings (base shutdown).
    void Shutdown() override;
    bool LoadSettings() override;
    void SaveSettings() override;

    /// "Library error: " + the text of an audio-layer error code.
    static QString ErrorText(int code);

signals:
    /// Every change of the state word, including the bits changed without ZM_ENGINESTATECHANGED.
    void StateWordChanged(quint16 state);
    /// A load that was not cancelled ended without a channel (the stream could not be opened,
    /// or it took longer than LoadTimeOut): the track and why (the library error, the loader's
    /// error or "Timeout while loading"). Emitted after the engine has closed.
    void LoadFailed(const TzvTrack& track, const QString& reason);

protected:
    void WndProc(TzvMessage& msg) override;
    void timerEvent(QTimerEvent* event) override;

private:
    /// Stops a running encoding (the device or the program goes away).
    void StopEncoder();
    /// Sets or clears bits without notification.
    void IncludeBits(quint16 bits);
    void ExcludeBits(quint16 bits);
    void InitOutput(int device);
    void BuildDeviceList();
    void ApplyProxy();
    void CancelAllLoads();
    void LoaderFinished(TzvTrackLoader* loader);
    void CheckLoads();
    void ApplySpeed(TzvCustomStreamEngine* stream);
    TzvCustomStreamEngine* Current() const;

    std::atomic<quint16> state_{0};
    std::unique_ptr<TzvChannels> channels_;
    TzvDisplayData display_;

    mutable std::mutex loadingLock_;
    std::vector<TzvTrackLoader*> loading_;
    std::atomic<bool> pluginsTried_{false};

    bool backWards_ = false;
    std::atomic<uint> bufferLength_{500};
    uint netBuffer_ = 5000;
    uint netPreBuf_ = 75;
    uint netTimeOut_ = 5000;
    uint loadTimeOut_ = 30;
    bool useProxy_ = false;
    QString proxyServer_, proxyPort_, proxyUser_, proxyPassword_;
    bool plainPasswordFound_ = false;
    int outputDevice_ = -1;
    int speed_ = 100;
    QStringList deviceList_;

    int tickTimer_ = 0;
    int watchdogTimer_ = 0;
    int displayTimer_ = 0;
    qint64 lastCapture_ = 0;
};
