#pragma once
// TzvEncodeThread: one encoding job. It opens the track for decoding through the stream engine
// of its format, starts the encoder program on a new temporary file, feeds it the decoded
// samples as raw 24-bit integers, and has the file finished on the main thread. The temporary
// file is always removed at the end (a finished file has been moved away by then), and those of
// killed jobs at the start of the next one.
//
// Thread: created and started on the main thread; run() on its own thread; RequestStop from
// any thread.

#include "encoder/EncoderTables_zv.h"

#include <QThread>
#include <atomic>
#include <memory>

class TzvTrack;

/// What a job needs from the encoder's settings, copied when it starts.
struct TzvEncodeJobSettings {
    TzvEncoderOptions options;
    QString program;    ///< the encoder program (EncoderProgram())
    QString outputPath; ///< root folder of the finished files
    bool addToLibrary = true;
    bool addToQueue = false;
};

class TzvEncodeThread : public QThread {
    Q_OBJECT
public:
    TzvEncodeThread(const TzvTrack& track, TzvEncodeJobSettings settings, QObject* parent = nullptr);
    ~TzvEncodeThread() override;

    /// Ends the job at the next block; it leaves no file and reports ZM_ENCODEFAILED.
    void RequestStop() { stop_ = true; }
    /// The path of the finished file (after a successful run).
    QString OutputFile() const { return outputFile_; }

    /// Samples per read: 32768 bytes of the decoding channel (4096 stereo float frames).
    static constexpr int kBlockBytes = 32768;

protected:
    void run() override;

private:
    /// The job; throws EZevoError (EAbort when stopped).
    void Encode(const QString& tempFile);
    [[noreturn]] void Fail(const QString& reason) const;
    /// The encoder program ended before its time: fails with the reason when its file cannot
    /// be written (a full disk), else with "encoder died".
    [[noreturn]] void EncoderDied(const QString& tempFile) const;

    std::unique_ptr<TzvTrack> track_;
    TzvEncodeJobSettings settings_;
    std::atomic<bool> stop_{false};
    QString outputFile_;
};
