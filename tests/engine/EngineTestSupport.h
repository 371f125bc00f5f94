#pragma once
// The fixture of the engine tests, and the shared test helpers they use: tone fixtures and
// analysis of the WAV output (Tones.h), MP3 fixtures (Ffmpeg.h) and the message recorder.

#include "Ffmpeg.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "Tones.h"

#include <QString>
#include <QStringList>
#include <memory>

using zvtest::MakeMp3;

class TzvTrack;
class TzvTrackList;

/// A test with its own home, the WAV output as the device, the log open and captured boxes.
/// Frees every singleton at the end, so the WAV output's file is complete then.
class EngineFixture {
public:
    EngineFixture();
    ~EngineFixture();
    /// A file in the test's folder.
    QString File(const QString& name) const;
    /// The named list of the public data module once the stored lists have loaded in the
    /// background (records added before the load ends would be replaced by it).
    static TzvTrackList& LoadedList(const QString& name);
    /// The WAV output's file.
    QString OutputWav() const { return File(QStringLiteral("out.wav")); }
    /// Frees the singletons (engine, player, playing track...) and reads the WAV output.
    WavData FinishAndReadOutput();
    /// A free-standing record of path.
    static std::unique_ptr<TzvTrack> TrackOf(const QString& path);
    /// The lines of the application log.
    QStringList LogLines() const;

    TestHome home;
    CapturedBoxes boxes;
};
