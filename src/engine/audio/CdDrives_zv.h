#pragma once
// The CD drives the audio layer knows: the physical drives libcdio finds (numbered from 0 in
// the order it lists them), then the disc images (a .cue with its .bin) added with AddImage.
// A drive is named by its device path ("/dev/sr0") or by the image's full path; that name takes
// the place of a drive letter, so "<name>/Track03.cda" names a track uniquely per drive.
//
// Thread-safe: the table has its own lock, and every query opens the drive or image for itself
// (a drive may be read by a CD channel on another thread at the same time).

#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace zv::audio {

/// The table of contents of a disc: its tracks in order and where the disc ends, in sectors
/// (2352 bytes = 588 stereo frames of 44.1 kHz 16-bit audio) from the start of the program area.
struct CdToc {
    struct Track {
        int32_t start = 0;   // first sector
        int32_t sectors = 0; // sector count
        bool audio = true;   // false for a data track
    };
    std::vector<Track> tracks;
    int32_t leadout = 0; // first sector after the last track

    /// The CDDB disc id of the standard algorithm (sum of the digit sums of each track's start
    /// second, the playing time in seconds and the track count).
    uint32_t CddbId() const;
    /// The CDDB query argument: the id as 8 hex digits, the track count, each track's start
    /// frame (sector + 150) and the disc's length in seconds, separated by blanks.
    QString CddbIdentification() const;
};

class CdDrives {
public:
    static CdDrives& Instance();

    /// The number of drives (physical drives are looked for on the first call).
    int Count();
    /// The device path or image path of drive; none when there is no such drive.
    std::optional<QString> Name(int drive);
    /// A description of drive for the drive list: vendor, model and revision of a device, or
    /// "Disc image" and the image's file name; none when there is no such drive.
    std::optional<QString> Description(int drive);
    /// True for a disc image.
    bool IsImage(int drive);
    /// Adds a disc image (a .cue, .toc or .nrg file, or a .bin) and returns its drive number;
    /// an image added before keeps its number. -1 when the path names no file.
    int AddImage(const QString& path);
    /// Reads the table of contents; none when no disc can be read (no such drive, no disc,
    /// unreadable image).
    std::optional<CdToc> ReadToc(int drive);
    /// Door state of a device; images are always closed and unlocked.
    bool DoorIsOpen(int drive);
    bool DoorIsLocked(int drive);

private:
    CdDrives() = default;
    void FindDevices(); // under mutex_

    struct Drive {
        QString path;
        bool image = false;
    };
    std::mutex mutex_;
    std::vector<Drive> drives_;
    bool devicesFound_ = false;
};

} // namespace zv::audio
