#pragma once
// The audio layer's CD calls: the drives (see CdDrives_zv.h for numbering and names), their
// state, the disc's tracks and CDDB identification, and channels that play or decode a track.
// Drives are numbered from 0, tracks from 0.
//
// Every call is thread-safe and never throws; a failing call returns none / false / -1 / 0 and
// sets the calling thread's error code (ErrorGetCode()), a successful one sets kOk.

#include "engine/audio/AudioDefs_zv.h"

#include <QString>
#include <optional>

namespace zv::audio {

/// Error codes of the CD calls (their texts are in ErrorText()).
constexpr int kErrorNoCD = 12;     // "No CD in drive"
constexpr int kErrorCDTrack = 13;  // "Invalid track number"
constexpr int kErrorNotAudio = 17; // "Not an audio track"

/// CDGetID: the CDDB query argument (disc id, track count, start frames, disc seconds).
constexpr uint32_t kCdIdCddb = 2;

/// Adds a disc image (a .cue with its .bin) as a drive after the physical drives; returns its
/// number (the same number when added again), -1 with kErrorFileOpen when there is no file.
int CDAddImage(const QString& path);
/// A description of the drive; none after the last drive (kErrorDevice).
std::optional<QString> CDGetDriveDescription(int drive);
/// The drive's name in place of a drive letter: its device path or the image's full path; none
/// when there is no such drive (kErrorDevice).
std::optional<QString> CDGetDriveName(int drive);
/// Door and readiness. A device that cannot tell reports closed and unlocked; images are
/// always closed, unlocked, and ready while their files can be read.
bool CDDoorIsOpen(int drive);
bool CDDoorIsLocked(int drive);
bool CDIsReady(int drive);
/// id kCdIdCddb: the CDDB identification text; none when no disc can be read (kErrorNoCD) or
/// for another id (kErrorIllegalType).
std::optional<QString> CDGetID(int drive, uint32_t id);
/// The number of tracks; -1 on failure (kErrorDevice, kErrorNoCD).
int CDGetTracks(int drive);
/// The track's length in bytes of 44.1 kHz 16-bit stereo audio (2352 per sector); -1 for a
/// data track (kErrorNotAudio) and on failure (kErrorCDTrack, kErrorNoCD, kErrorDevice).
int64_t CDGetTrackLength(int drive, int track);
/// A channel over the track. flags as StreamCreateFile (kStreamDecode: decoding only). The
/// channel's data is stereo float like every channel's. Errors: kErrorDevice, kErrorNoCD,
/// kErrorCDTrack, kErrorNotAudio.
ChannelHandle CDStreamCreate(int drive, int track, uint32_t flags);

} // namespace zv::audio
