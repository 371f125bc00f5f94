/*
 * Keeps one process-wide table of CD drives, physical devices found on first use followed by disc
 * images appended later, and answers queries by index. Each query takes the lock, calls
 * FindDevices and opens its own libcdio handle through cdio::Open, so calls share no handle. CdToc
 * turns a table of contents into the CDDB id and query text, adding the 150-frame lead-in to
 * sector addresses.
 */
#include "engine/audio/CdDrives_zv.h"

#include "engine/audio/cdio/Cdio.h"

#include <QFileInfo>
#include <cdio/logging.h>
#include <cdio/mmc.h>

namespace zv::audio {

namespace {

constexpr int32_t kLeadIn = 150; // the 2-second pause before the program area, in frames
constexpr int32_t kFramesPerSecond = 75;

void QuietLog(cdio_log_level_t, const char*) {}

// Sum of the decimal digits of n, e.g. 123 gives 6; zero and negative n give 0.
int DigitSum(int32_t n) {
    int sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

} // namespace

namespace cdio {

Cdio Open(const char* path) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cdio_log_set_handler(&QuietLog); });
    // The handler is installed once per process; DRIVER_UNKNOWN lets libcdio pick the driver from
    // the path, so the same call opens a device or an image.
    return Cdio(cdio_open(path, DRIVER_UNKNOWN));
}

} // namespace cdio

// ---- CdToc.

uint32_t CdToc::CddbId() const {
    int sum = 0;
    for (const Track& track : tracks)
        sum += DigitSum((track.start + kLeadIn) / kFramesPerSecond);
    // Example: a first track at sector 0 starts at second (0 + 150) / 75 = 2 and adds digit sum 2;
    // a leadout at sector 225000 is second 3002, so the playing time is 3000 seconds. An empty
    // table uses 0 as the first second.
    const int32_t first = tracks.empty() ? 0 : (tracks.front().start + kLeadIn) / kFramesPerSecond;
    const int32_t seconds = (leadout + kLeadIn) / kFramesPerSecond - first;
    return (uint32_t(sum % 0xFF) << 24) | (uint32_t(seconds & 0xFFFF) << 8) | uint32_t(tracks.size() & 0xFF);
}

QString CdToc::CddbIdentification() const {
    QString text = QStringLiteral("%1 %2").arg(CddbId(), 8, 16, QLatin1Char('0')).arg(tracks.size());
    for (const Track& track : tracks)
        text += u' ' + QString::number(track.start + kLeadIn);
    text += u' ' + QString::number((leadout + kLeadIn) / kFramesPerSecond);
    return text;
}

// ---- CdDrives.

CdDrives& CdDrives::Instance() {
    static CdDrives drives;
    return drives;
}

void CdDrives::FindDevices() {
    // The flag is set before the query, so an empty or failing device list is never asked for
    // again.
    if (devicesFound_) return;
    devicesFound_ = true;
    std::vector<Drive> found;
    // A null list means none was found; the names are copied before the list is freed.
    if (char** devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char** device = devices; *device; ++device)
            found.push_back({QString::fromLocal8Bit(*device), false});
        cdio_free_device_list(devices);
    }
    // Devices come first so their numbers stay the same whatever images are added later.
    drives_.insert(drives_.begin(), found.begin(), found.end());
}

int CdDrives::Count() {
    std::lock_guard lock(mutex_);
    FindDevices();
    return int(drives_.size());
}

std::optional<QString> CdDrives::Name(int drive) {
    std::lock_guard lock(mutex_);
    FindDevices();
    if (drive < 0 || drive >= int(drives_.size())) return std::nullopt;
    return drives_[size_t(drive)].path;
}

bool CdDrives::IsImage(int drive) {
    std::lock_guard lock(mutex_);
    FindDevices();
    return drive >= 0 && drive < int(drives_.size()) && drives_[size_t(drive)].image;
}

std::optional<QString> CdDrives::Description(int drive) {
    // Name and IsImage each lock separately; entries are never removed, so the index keeps naming
    // the same drive.
    const std::optional<QString> name = Name(drive);
    if (!name) return std::nullopt;
    if (IsImage(drive)) return QStringLiteral("Disc image ") + QFileInfo(*name).fileName();
    cdio::Cdio cdio = cdio::Open(name->toLocal8Bit().constData());
    cdio_hwinfo_t hw{};
    if (cdio && cdio_get_hwinfo(cdio.get(), &hw)) {
        // Trimming and simplifying leave no stray blanks from empty fields; when all three are
        // empty the device path is used.
        const QString text = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromLatin1(hw.psz_vendor).trimmed(),
                                      QString::fromLatin1(hw.psz_model).trimmed(),
                                      QString::fromLatin1(hw.psz_revision).trimmed())
                                 .simplified();
        if (!text.isEmpty()) return text;
    }
    return QStringLiteral("CD drive ") + *name;
}

int CdDrives::AddImage(const QString& path) {
    const QFileInfo info(path);
    // Missing paths and directories fail before the lock; the absolute path is the key, so a
    // relative and an absolute form of one image share a number.
    if (!info.isFile()) return -1;
    const QString full = info.absoluteFilePath();
    std::lock_guard lock(mutex_);
    FindDevices();
    for (size_t i = 0; i < drives_.size(); ++i)
        if (drives_[i].image && drives_[i].path == full) return int(i);
    drives_.push_back({full, true});
    return int(drives_.size()) - 1;
}

std::optional<CdToc> CdDrives::ReadToc(int drive) {
    const std::optional<QString> name = Name(drive);
    if (!name) return std::nullopt;
    cdio::Cdio cdio = cdio::Open(name->toLocal8Bit().constData());
    if (!cdio) return std::nullopt;
    const track_t first = cdio_get_first_track_num(cdio.get());
    const track_t count = cdio_get_num_tracks(cdio.get());
    // libcdio numbers tracks from first; the table stores them from index 0.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return std::nullopt;
    CdToc toc;
    for (track_t n = first; n < first + count; ++n) {
        const lsn_t start = cdio_get_track_lsn(cdio.get(), n);
        const lsn_t last = cdio_get_track_last_lsn(cdio.get(), n);
        // One unreadable or inverted track address rejects the whole table. Sector counts are
        // inclusive: start 0 and last 14999 give 15000 sectors.
        if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start) return std::nullopt;
        toc.tracks.push_back(
            {start, last - start + 1, cdio_get_track_format(cdio.get(), n) == TRACK_FORMAT_AUDIO});
    }
    const lsn_t leadout = cdio_get_track_lsn(cdio.get(), CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN) return std::nullopt;
    toc.leadout = leadout;
    return toc;
}

bool CdDrives::DoorIsOpen(int drive) {
    const std::optional<QString> name = Name(drive);
    if (!name || IsImage(drive)) return false;
    cdio::Cdio cdio = cdio::Open(name->toLocal8Bit().constData());
    // 1 = tray open; devices that cannot tell report an error and count as closed.
    return cdio && mmc_get_tray_status(cdio.get()) == 1;
}

bool CdDrives::DoorIsLocked(int drive) {
    // Linux has no query for the medium-removal lock of a drive: report unlocked.
    (void)drive;
    return false;
}

} // namespace zv::audio
