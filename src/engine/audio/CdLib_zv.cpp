/*
 * Wraps CdDrives and CdSource in the audio layer's call convention: each public call runs its body
 * inside CallAudio with the value to return on failure, and the body reports errors by throwing
 * EAudioError with a code. DriveName and Toc are the shared checks that turn a missing drive or an
 * unreadable disc into kErrorDevice or kErrorNoCD.
 */
#include "engine/audio/CdLib_zv.h"

#include "engine/audio/ApiCall_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/AudioSystem_zv.h"
#include "engine/audio/CdDrives_zv.h"
#include "engine/audio/CdSource_zv.h"

namespace zv::audio {

namespace {

CdDrives& Drives() {
    return CdDrives::Instance();
}

QString DriveName(int drive) {
    std::optional<QString> name = Drives().Name(drive);
    if (!name) throw EAudioError(kErrorDevice);
    return *name;
}

CdToc Toc(int drive) {
    // Checked first because ReadToc returns none both for an unknown drive and for a missing disc;
    // this keeps kErrorDevice for the former.
    DriveName(drive);
    std::optional<CdToc> toc = Drives().ReadToc(drive);
    if (!toc) throw EAudioError(kErrorNoCD);
    return *toc;
}

} // namespace

int CDAddImage(const QString& path) {
    return CallAudio(-1, [&] {
        const int drive = Drives().AddImage(path);
        if (drive < 0) throw EAudioError(kErrorFileOpen, path);
        return drive;
    });
}

std::optional<QString> CDGetDriveDescription(int drive) {
    return CallAudio(std::optional<QString>(), [&] {
        std::optional<QString> description = Drives().Description(drive);
        if (!description) throw EAudioError(kErrorDevice);
        return description;
    });
}

std::optional<QString> CDGetDriveName(int drive) {
    return CallAudio(std::optional<QString>(), [&] { return std::optional<QString>(DriveName(drive)); });
}

bool CDDoorIsOpen(int drive) {
    return CallAudio(false, [&] {
        // Without this check an unknown drive would just report closed with no error.
        DriveName(drive);
        return Drives().DoorIsOpen(drive);
    });
}

bool CDDoorIsLocked(int drive) {
    return CallAudio(false, [&] {
        DriveName(drive);
        return Drives().DoorIsLocked(drive);
    });
}

bool CDIsReady(int drive) {
    return CallAudio(false, [&] {
        Toc(drive);
        return true;
    });
}

std::optional<QString> CDGetID(int drive, uint32_t id) {
    return CallAudio(std::optional<QString>(), [&] {
        // The id is checked before the disc is read, so a wrong id fails even with no disc in the
        // drive.
        if (id != kCdIdCddb) throw EAudioError(kErrorIllegalType);
        return std::optional<QString>(Toc(drive).CddbIdentification());
    });
}

int CDGetTracks(int drive) {
    return CallAudio(-1, [&] { return int(Toc(drive).tracks.size()); });
}

int64_t CDGetTrackLength(int drive, int track) {
    return CallAudio(int64_t(-1), [&] {
        const CdToc toc = Toc(drive);
        if (track < 0 || track >= int(toc.tracks.size())) throw EAudioError(kErrorCDTrack);
        const CdToc::Track& t = toc.tracks[size_t(track)];
        if (!t.audio) throw EAudioError(kErrorNotAudio);
        // Example: a track of 15000 sectors is 15000 × 2352 = 35280000 bytes.
        return int64_t(t.sectors) * CdSource::kBytesPerSector;
    });
}

ChannelHandle CDStreamCreate(int drive, int track, uint32_t flags) {
    return CallAudio(ChannelHandle(0), [&] {
        const QString name = DriveName(drive);
        // The track range and audio checks happen in the CdSource constructor, whose exceptions
        // make the call return handle 0.
        auto source = std::make_unique<CdSource>(name, Drives().IsImage(drive), track);
        return AudioSystem::Instance().AddChannel(std::move(source), flags);
    });
}

} // namespace zv::audio
