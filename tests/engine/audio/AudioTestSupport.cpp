/*
 * Sets up and tears down the audio layer around each test. SetUp hides ZEVO_OUTPUT_DEVICE and
 * resets the paced-WAV, buffer, stream-volume and WAV-file settings. TearDown frees the layer and
 * puts the variable back as it was. Between them, InitWav and InitNull open a device at 44100 Hz,
 * finding it by its description through DeviceIndex, and fail the test with the layer's error code
 * when that open fails.
 */
#include "AudioTestSupport.h"

#include "engine/audio/AudioLib_zv.h"

namespace zvtest {

void AudioTest::SetUp() {
    // Saved so TearDown can restore it; a null QByteArray means the variable was unset, which is
    // told apart from set-but-empty.
    savedDevice_ = qgetenv("ZEVO_OUTPUT_DEVICE");
    qunsetenv("ZEVO_OUTPUT_DEVICE");
    zv::audio::SetConfig(zv::audio::kConfigWavPaced, 1);
    zv::audio::SetConfig(zv::audio::kConfigBuffer, 500);
    zv::audio::SetConfig(zv::audio::kConfigGVolStream, 100);
    zv::audio::SetConfigText(zv::audio::kConfigWavFile, QString());
}

void AudioTest::TearDown() {
    zv::audio::Free(); // fails harmlessly when the test did not initialise
    // Null and empty differ here: an unset variable is unset again, while an empty one is put back
    // as empty.
    if (savedDevice_.isNull())
        qunsetenv("ZEVO_OUTPUT_DEVICE");
    else
        qputenv("ZEVO_OUTPUT_DEVICE", savedDevice_);
}

int AudioTest::DeviceIndex(const QString& description) {
    // Scans indices from 0 until GetDeviceDescription returns an empty optional and returns the
    // first exact match; with no match the caller passes -1 on to Init.
    for (int n = 0;; ++n) {
        const auto d = zv::audio::GetDeviceDescription(n);
        if (!d) return -1;
        if (*d == description) return n;
    }
}

void AudioTest::InitWav(const QString& file, bool paced) {
    zv::audio::SetConfigText(zv::audio::kConfigWavFile, file);
    zv::audio::SetConfig(zv::audio::kConfigWavPaced, paced ? 1 : 0);
    // The WAV file and pacing must be configured before Init, because they are set here ahead of
    // opening the device.
    ASSERT_TRUE(zv::audio::Init(DeviceIndex(QStringLiteral("WAV file output")), 44100))
        << zv::audio::ErrorGetCode();
}

void AudioTest::InitNull() {
    ASSERT_TRUE(zv::audio::Init(DeviceIndex(QStringLiteral("Null output")), 44100))
        << zv::audio::ErrorGetCode();
}

} // namespace zvtest
