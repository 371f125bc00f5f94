#pragma once
// The fixture of the audio layer's tests (a private home, the layer freed afterwards), and the
// shared test helpers they use: WAV files and measurements (Wav.h), fixtures in other formats
// (Ffmpeg.h).

#include "Ffmpeg.h"
#include "TestSupport.h"
#include "Wav.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace zvtest {

/// A private home, no ZEVO_OUTPUT_DEVICE, and the layer freed after each test.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString Path(const QString& name) const { return home_.Path() + u'/' + name; }
    /// Opens the "WAV file output" writing to file (unpaced unless paced).
    void InitWav(const QString& file, bool paced = false);
    /// Opens the "Null output".
    void InitNull();
    /// Index of the device with this description, -1 when absent.
    static int DeviceIndex(const QString& description);
    /// Waits (processing events) until condition or timeoutMs.
    static bool Wait(const std::function<bool()>& condition, int timeoutMs = 10000) {
        return WaitFor(condition, timeoutMs);
    }

    TestHome home_;

private:
    QByteArray savedDevice_;
};

} // namespace zvtest
