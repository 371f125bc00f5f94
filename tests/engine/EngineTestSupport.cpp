/*
 * Implements the engine fixture. The constructor registers the stream engines, sends the audio
 * output to a WAV file in the test's home through two environment variables, and opens the log;
 * the destructor undoes this in reverse order. Freeing the singletons is what completes the WAV
 * file, so FinishAndReadOutput frees them before reading it.
 */
#include "EngineTestSupport.h"

#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"

#include <QFile>
#include <gtest/gtest.h>

EngineFixture::EngineFixture() {
    RegisterStreamEngines(); // as every program's wiring does
    qputenv("ZEVO_OUTPUT_DEVICE", "WAV file output");
    qputenv("ZEVO_WAV_OUTPUT", OutputWav().toLocal8Bit());
    TzvLog::Open();
}

EngineFixture::~EngineFixture() {
    TzvSingletons::FreeAll();
    TzvLog::Close();
    qunsetenv("ZEVO_OUTPUT_DEVICE");
    qunsetenv("ZEVO_WAV_OUTPUT");
}

TzvTrackList& EngineFixture::LoadedList(const QString& name) {
    TzvPublicDataModule& data = TzvPublicDataModule::Instance();
    // A time-out only records a failure; the list is looked up either way.
    EXPECT_TRUE(WaitFor([&] { return data.ListsLoaded(); }, 10000));
    return *data.ListByName(name);
}

QString EngineFixture::File(const QString& name) const {
    return home.Path() + u'/' + name;
}

WavData EngineFixture::FinishAndReadOutput() {
    TzvSingletons::FreeAll();
    return ReadWav(OutputWav());
}

std::unique_ptr<TzvTrack> EngineFixture::TrackOf(const QString& path) {
    auto track = std::make_unique<TzvTrack>();
    track->SetFileName(path);
    return track;
}

QStringList EngineFixture::LogLines() const {
    QFile log(TzvLog::FilePath());
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n');
}
