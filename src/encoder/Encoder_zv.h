#pragma once
// TzvEncoder: turns one track at a time into an MP3 file in the background, CD tracks (ripping)
// as well as files of any playable format (converting). A TzvEncodeThread decodes the track
// through its stream engine and feeds the external encoder program; the finished file gets the
// track's tags, a folder and name made from them, and can be added to the library and the
// queue. Settings live in section "Encoder".
//
// Announces ZM_ENCODESTARTED, ZM_ENCODEPROGRESS (wParam = percent), ZM_ENCODEFAILED (failed or
// stopped) and ZM_ENCODEDONE (the job's thread ended) to every receiver.
//
// Thread: main.

#include "core/Classes_zv.h"
#include "encoder/EncoderTables_zv.h"

#include <memory>

class TzvTrack;
class TzvEncodeThread;

class TzvEncoder : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoStart READ AutoStart WRITE SetAutoStart)
    Q_PROPERTY(bool AutoRemove READ AutoRemove WRITE SetAutoRemove)
    Q_PROPERTY(bool AddToLibrary READ AddToLibrary WRITE SetAddToLibrary)
    Q_PROPERTY(bool AddToQueue READ AddToQueue WRITE SetAddToQueue)
    Q_PROPERTY(int EncoderMode READ EncoderMode WRITE SetEncoderMode)
    Q_PROPERTY(int Quality READ Quality WRITE SetQuality)
    Q_PROPERTY(int ChannelMode READ ChannelMode WRITE SetChannelMode)
    Q_PROPERTY(int CBRBitRate READ CBRBitRate WRITE SetCBRBitRate)
    Q_PROPERTY(int VBRMinRate READ VBRMinRate WRITE SetVBRMinRate)
    Q_PROPERTY(int VBRMaxRate READ VBRMaxRate WRITE SetVBRMaxRate)
    Q_PROPERTY(int VBRMethod READ VBRMethod WRITE SetVBRMethod)
    Q_PROPERTY(int VBRQuality READ VBRQuality WRITE SetVBRQuality)
    Q_PROPERTY(int Preset READ Preset WRITE SetPreset)
    Q_PROPERTY(QString OutputPath READ OutputPath WRITE SetOutputPath)

public:
    TzvEncoder();
    ~TzvEncoder() override;

    /// The one encoder, created on first use.
    static TzvEncoder& Instance();
    static TzvEncoder* Existing();

    /// Starts a job for a copy of track, unless a job runs. The job opens no output device, so
    /// it runs without a working one. A CD track playing in the engine is closed first, so the
    /// drive is free. Returns whether the job started.
    bool Encode(const TzvTrack& track);
    /// Asks the running job to stop (it ends with ZM_ENCODEFAILED and leaves no file).
    void Stop();
    /// Stops the running job and waits for its thread (engine shutdown, device change).
    void StopAndWait();
    bool Busy() const { return busy_; }
    /// The track of the running job, or nullptr.
    const TzvTrack* CurrentTrack() const;
    /// True while a job rips a CD track of drive.
    bool EncodesDrive(int drive) const;
    /// The encoder's arguments for outputFile (program first) from the settings.
    QStringList CommandLine(const QString& outputFile) const;
    /// Puts the defaults of every setting back.
    void SetDefaults();

    // The defaults of the settings (the settings dialog's "Defaults" shows them).
    static constexpr bool kDefaultAutoStart = false;
    static constexpr bool kDefaultAutoRemove = true;
    static constexpr bool kDefaultAddToLibrary = true;
    static constexpr bool kDefaultAddToQueue = false;
    /// DataFolder() + "Ripped Music/".
    static QString DefaultOutputPath();

    bool AutoStart() const { return autoStart_; }
    void SetAutoStart(bool value) { autoStart_ = value; }
    bool AutoRemove() const { return autoRemove_; }
    void SetAutoRemove(bool value) { autoRemove_ = value; }
    bool AddToLibrary() const { return addToLibrary_; }
    void SetAddToLibrary(bool value) { addToLibrary_ = value; }
    bool AddToQueue() const { return addToQueue_; }
    void SetAddToQueue(bool value) { addToQueue_ = value; }
    int EncoderMode() const { return options_.EncoderMode; }
    void SetEncoderMode(int value) { options_.EncoderMode = value; }
    int Quality() const { return options_.Quality; }
    void SetQuality(int value) { options_.Quality = value; }
    int ChannelMode() const { return options_.ChannelMode; }
    void SetChannelMode(int value) { options_.ChannelMode = value; }
    int CBRBitRate() const { return options_.CBRBitRate; }
    void SetCBRBitRate(int value) { options_.CBRBitRate = value; }
    int VBRMinRate() const { return options_.VBRMinRate; }
    void SetVBRMinRate(int value) { options_.VBRMinRate = value; }
    int VBRMaxRate() const { return options_.VBRMaxRate; }
    void SetVBRMaxRate(int value) { options_.VBRMaxRate = value; }
    int VBRMethod() const { return options_.VBRMethod; }
    void SetVBRMethod(int value) { options_.VBRMethod = value; }
    int VBRQuality() const { return options_.VBRQuality; }
    void SetVBRQuality(int value) { options_.VBRQuality = value; }
    int Preset() const { return options_.Preset; }
    void SetPreset(int value) { options_.Preset = value; }
    /// Root folder of the encoded files; default DataFolder() + "Ripped Music/".
    QString OutputPath() const { return outputPath_; }
    void SetOutputPath(const QString& value) { outputPath_ = value; }
    const TzvEncoderOptions& Options() const { return options_; }

private:
    void ThreadEnded(TzvEncodeThread* thread);

    bool autoStart_ = kDefaultAutoStart;
    bool autoRemove_ = kDefaultAutoRemove;
    bool addToLibrary_ = kDefaultAddToLibrary;
    bool addToQueue_ = kDefaultAddToQueue;
    TzvEncoderOptions options_;
    QString outputPath_;

    bool busy_ = false;
    TzvEncodeThread* thread_ = nullptr;
    std::unique_ptr<TzvTrack> current_;
};
