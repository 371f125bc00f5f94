#pragma once
// Disc images for the CD tests: a .cue with its .bin of raw 2352-byte sectors, each audio track
// a sine tone (16-bit little-endian stereo at 44.1 kHz, amplitude 0.5), data tracks filled with
// a pattern.

#include <QString>
#include <cstdint>
#include <vector>

struct ImageTrack {
    double frequency = 0; // Hz of the tone; ignored for data
    int sectors = 0;      // 75 sectors = one second
    bool data = false;
};

/// Writes folder/name.bin and folder/name.cue; returns the .cue's path.
QString MakeDiscImage(const QString& folder, const std::vector<ImageTrack>& tracks,
                      const QString& name = QStringLiteral("disc"));

/// The 16-bit left-channel samples of a track as the image holds them (for comparisons).
std::vector<int16_t> ImageTrackSamples(const ImageTrack& track);

/// The standard image of the tests: 440 Hz for 2 s, 1000 Hz for 3 s, and a 1-second data track.
std::vector<ImageTrack> StandardDisc();
