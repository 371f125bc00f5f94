#pragma once
// Stream engines: small objects that each own one audio-layer channel and know how to create it
// for one kind of source. The engine opens tracks for playback through them, the encoder opens
// them for decoding, and tag reading opens files to measure them (through IzvStreamEngine and
// the stream-format table's factories, which RegisterStreamEngines installs).
//
// Thread: a stream engine is created on one thread and used by one thread at a time: LoadTrack
// runs on a loader thread (or the encoder's, or the caller's), everything else on the main
// thread. Only stream engines made for playback register with the dispatcher (they shut
// themselves down on ZM_CHANNELFREED); those made for information do not, so a worker thread
// can make and free them.

#include "core/Classes_zv.h"
#include "core/Errors_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/audio/AudioDefs_zv.h"
#include "library/StreamFormats_zv.h"

#include <atomic>
#include <memory>

class TzvTrack;

/// A stream engine refused a request (encoding a radio stream). The message is for the user.
class EStreamEngineError : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// What a channel is opened for.
enum class TzvLoadPurpose { Playback = 0, Encoding = 1 };

class TzvCustomStreamEngine : public TZevoObject, public IzvStreamEngine {
    Q_OBJECT
public:
    /// registered: receive broadcasts (playback engines); false for information and encoding.
    explicit TzvCustomStreamEngine(bool registered);
    /// Frees the channel, then the track copy.
    ~TzvCustomStreamEngine() override;

    /// Reads sample rate, channel count, file size and lengths of the channel; the bit rate is
    /// file size / (125 x seconds), rounded, when the length is positive.
    virtual void ReadInfo();
    /// Opens the track's channel for purpose (reverse: a reverse channel) and, unless
    /// cancelled, pre-buffers it, reads its information and, for playback, fills the playing
    /// track and sets the end sync. A failure leaves no channel, logs the library error and
    /// (playback) puts it into the playing track's status text.
    virtual void LoadTrack(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse);
    /// IzvStreamEngine: opens the file for measuring only.
    bool LoadForInfo(const QString& fileName) override;
    /// Starts the channel from its beginning and sends ZM_CHANNELSTARTED with its handle.
    virtual void Play();
    /// When the channel plays: fades it out over 150 ms (waiting for the fade), then stops it.
    virtual void Stop();
    /// Fades out over 150 ms (waiting for the fade), then pauses.
    virtual void Pause();
    /// Continues without restart and fades in over 150 ms.
    virtual void Resume();
    /// Volume 0 at once.
    virtual void Silence();
    virtual void FadeOut();
    virtual void FadeIn();
    /// The channel plays (or waits for data while playing).
    virtual bool IsPlaying() const;
    /// True for the radio stream engine (its failures do not go into the status text).
    virtual bool IsRadio() const { return false; }
    /// Stops the channel and removes the end sync (once), then the base shutdown.
    void Shutdown() override;

    zv::audio::ChannelHandle Channel() const { return channel_; }
    const TzvStreamInfo& Info() const { return info_; }
    /// Set by the loader (any thread) to abandon the load.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    /// The copy of the loaded track, or nullptr.
    const TzvTrack* Track() const { return track_.get(); }

    // IzvStreamEngine
    qint64 Length() const override { return info_.LengthSeconds; }
    int BitRate() const override { return info_.BitRate; }
    int SampleRate() const override { return info_.SampleRate; }
    int ChannelCount() const override { return info_.ChannelCount; }
    qint64 FileSize() const override { return info_.FileSize; }

    /// "Library error: " + the text of an audio-layer error code.
    static QString LibraryErrorText(int code);
    /// The user value of the end sync; the callback posts ZM_CHANNELENDED for it.
    static constexpr uintptr_t kEndSyncUser = ZM_SYNC_STREAMEND;

protected:
    /// Creates the channel for the track (the subclass's source); leaves channel_ 0 on failure.
    virtual void CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) = 0;
    /// The common part of LoadTrack, after CreateChannel.
    void LoadCommon(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse);
    /// Frees the channel (if any) and sets channel_ to 0.
    void FreeChannel();
    void WndProc(TzvMessage& msg) override;
    /// Wraps source (a decoding channel) into a reverse channel that frees it; 0 on failure
    /// (source freed too). error: the layer's error code of the attempt.
    static zv::audio::ChannelHandle MakeReverse(zv::audio::ChannelHandle source, TzvLoadPurpose purpose,
                                                int& error);

    static void EndSyncCallback(zv::audio::SyncHandle handle, zv::audio::ChannelHandle channel,
                                uintptr_t data, uintptr_t user);

    zv::audio::ChannelHandle channel_ = 0;
    zv::audio::SyncHandle endSync_ = 0;
    TzvStreamInfo info_;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<TzvTrack> track_;
    bool started_ = false; ///< Play ran since the channel was made
    int lastError_ = 0;    ///< audio-layer error of the failed CreateChannel
};

/// Files: the channel comes from the file.
class TzvStreamEngine : public TzvCustomStreamEngine {
    Q_OBJECT
public:
    using TzvCustomStreamEngine::TzvCustomStreamEngine;
    bool LoadForInfo(const QString& fileName) override;

protected:
    void CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) override;
};

/// Audio-CD tracks: the channel comes from drive CDDrive, track TrackNo - 1 (CdLib_zv.h). A
/// CDDrive of -1 or a TrackNo that is not a positive number gives none.
class TzvCDEngine : public TzvCustomStreamEngine {
    Q_OBJECT
public:
    using TzvCustomStreamEngine::TzvCustomStreamEngine;
    void ReadInfo() override;
    bool LoadForInfo(const QString& fileName) override;

protected:
    void CreateChannel(const TzvTrack& track, TzvLoadPurpose purpose, bool reverse) override;
};

/// Makes a stream engine of a kind: registered for playback (see the header comment).
using TzvStreamEngineClass = TzvCustomStreamEngine* (*)(bool registered);

/// Installs the stream-engine classes (file, CD) for their kinds and hands the stream-format
/// table a factory per kind. Safe to call more than once. Thread: main, at start-up.
void RegisterStreamEngines();
/// Sets the class of one kind (nullptr removes it). The radio stream engine registers here.
void RegisterStreamEngineClass(TzvEngineKind kind, TzvStreamEngineClass engineClass);
/// A new stream engine for the record's key, created with ZevoCreate (free it with ZevoFree);
/// nullptr when the key is unknown or its kind has no class.
TzvCustomStreamEngine* CreateStreamEngine(const QString& key, bool registered);
