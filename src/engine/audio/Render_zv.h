#pragma once
// Renders an audio file into a WAV file as fast as it can: the file is opened as a decoding
// channel (the same source and chain as playback), optionally reversed, converted to the
// output rate with the speed applied as playback does (speed and pitch together), and written
// as 16-bit or float stereo. The converter of ZevoTool "render" and the measuring tool of the
// layer's tests.
//
// Thread: any; blocks until done.

#include <QString>
#include <cstdint>

namespace zv::audio {

struct RenderOptions {
    QString input;
    QString output;
    uint32_t rate = 0;         // output rate in Hz; 0 = the file's own rate
    int speedPercent = 100;    // 10-1000: the frequency becomes rate * speed / 100
    bool reverse = false;      // play backwards (from the end, or from startSeconds)
    double startSeconds = -1;  // position in the file to start at; < 0 = the start (the end reversed)
    double lengthSeconds = -1; // seconds of the file to render; < 0 = to the end
    bool floatSamples = false; // 32-bit float instead of 16-bit
};

struct RenderResult {
    uint64_t frames = 0; // frames written
    uint32_t rate = 0;   // their rate
    uint32_t sourceRate = 0;
};

/// The output is written through a temporary file renamed over it at the end, and never opens
/// over the input. Throws EAudioError (the layer's error codes: kErrorFileOpen,
/// kErrorFileFormat, kErrorPosition, kErrorIllegalParam; kErrorCreate also when the output is
/// the input file).
RenderResult RenderFile(const RenderOptions& options);

} // namespace zv::audio
