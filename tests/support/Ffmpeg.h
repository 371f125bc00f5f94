#pragma once
// Fixtures in formats our own writer does not make (MP3, FLAC, ...), made at test time with the
// ffmpeg program, so no binary fixture needs to be kept.

#include <QString>
#include <QStringList>

namespace zvtest {

/// True when the ffmpeg program is installed.
bool HaveFfmpeg();
/// Runs "ffmpeg -nostdin -v error -y -i input ARGS output"; true on success.
bool Ffmpeg(const QString& input, const QStringList& arguments, const QString& output);
/// Makes a stereo 128 kbit/s MP3 of a tone, with an ID3v2.3 tag of artist and title when given;
/// false when ffmpeg is not there or fails.
bool MakeMp3(const QString& path, double seconds, double frequency = 440, const QString& artist = {},
             const QString& title = {});

} // namespace zvtest
