#include "cd/CDReader_zv.h"

#include "cd/CDDBConnect_zv.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "engine/audio/CdLib_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <algorithm>
#include <memory>

namespace audio = zv::audio;

namespace {
constexpr int kTickMs = 200;
constexpr int kMaxDrives = 10;
constexpr int64_t kBytesPerSecond = 176400; // 44.1 kHz 16-bit stereo

TzvCDReader* instance = nullptr;
} // namespace

TzvCDReader::TzvCDReader(TzvTrackList& list, IzvCDDBMatchChooser* chooser, QObject* parent)
    : QObject(parent), list_(list), chooser_(chooser) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TzvCDReader::Poll);
}

TzvCDReader& TzvCDReader::Instance() {
    if (!instance) {
        instance =
            new TzvCDReader(*TzvPublicDataModule::Instance().ListByName(QStringLiteral("CD")), nullptr);
        TzvSingletons::Adopt(QStringLiteral("TzvCDReader"), [] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

TzvCDReader* TzvCDReader::Existing() {
    return instance;
}

QStringList TzvCDReader::ListDrives() {
    QStringList items;
    for (int drive = 0; drive < kMaxDrives; ++drive) {
        const std::optional<QString> description = audio::CDGetDriveDescription(drive);
        if (!description) break;
        items << QStringLiteral("%1: %2").arg(audio::CDGetDriveName(drive).value_or(QString()), *description);
    }
    drive_ = items.isEmpty() ? -1 : 0;
    if (items.isEmpty()) SetStatus(QStringLiteral("No CD-Players found"));
    return items;
}

void TzvCDReader::Start() {
    timer_.start();
}

void TzvCDReader::Stop() {
    timer_.stop();
}

void TzvCDReader::SetStatus(const QString& text) {
    if (text == status_) return;
    status_ = text;
    emit StatusTextChanged(text);
}

void TzvCDReader::SetRipEnabled(bool enabled) {
    if (enabled == ripEnabled_) return;
    ripEnabled_ = enabled;
    emit RipEnabledChanged(enabled);
}

void TzvCDReader::Poll() {
    const bool open = audio::CDDoorIsOpen(drive_);
    const bool locked = audio::CDDoorIsLocked(drive_);
    const bool ready = audio::CDIsReady(drive_);
    const QString id = audio::CDGetID(drive_, audio::kCdIdCddb).value_or(QString());
    if (open)
        SetStatus(QStringLiteral("Door opened"));
    else
        SetStatus(QStringLiteral("Door closed") +
                  (locked ? QStringLiteral(" & locked") : QStringLiteral(" & unlocked")) +
                  (ready ? QStringLiteral(" - CD found") : QStringLiteral(" - No CD in drive")));
    if (open || !ready) {
        if (list_.Count() > 0) list_.Clear();
        SetRipEnabled(false);
        return;
    }
    if (id != lastId_ || list_.Count() == 0) ReadDisc();
}

void TzvCDReader::ReadDisc() {
    const bool wasRunning = timer_.isActive();
    timer_.stop();
    const int count = std::max(audio::CDGetTracks(drive_), 0);
    list_.Clear();
    if (count > 0) {
        WriteLog(QStringLiteral("New CD detected, found %1 tracks on CD").arg(count), QStringLiteral("CD"));
        SetStatus(QStringLiteral("Querying freedb..."));
        lastId_ = audio::CDGetID(drive_, audio::kCdIdCddb).value_or(QString());
        TCDDBConnect cddb;
        cddb.SetIdentification(lastId_);
        const bool named = cddb.QueryAndRead(chooser_);
        const QString driveName = audio::CDGetDriveName(drive_).value_or(QString());

        // One write bracket: the list announces its change once. The records hold the texts as
        // the CDDB entry gives them (and the generic titles as they are): they are the disc's
        // names, not tags typed by the user, so the word rules stay out of them.
        list_.LoadWith([&] {
            for (int i = 0; i < count; ++i) {
                const int64_t length = audio::CDGetTrackLength(drive_, i);
                QString candidate = length == -1 ? QStringLiteral("(data)") : QString();
                if (named && i < cddb.TrackTitles.size()) candidate = cddb.TrackTitles[i];
                QString artist = cddb.DiscArtist;
                QString title = candidate;
                if (const qsizetype slash = candidate.indexOf(u'/'); slash >= 0) {
                    artist = candidate.left(slash).trimmed();
                    title = candidate.mid(slash + 1).trimmed();
                }
                const QString number = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
                if (title.isEmpty()) title = QStringLiteral("Track") + number;

                auto track = std::make_unique<TzvTrack>(&list_);
                track->SetCDDrive(drive_);
                track->SetTrackNo(number);
                track->SetFileName(driveName + QStringLiteral("/Track") + number + QStringLiteral(".cda"));
                track->SetAlbumArtist(cddb.DiscArtist);
                track->SetAlbum(cddb.DiscTitle);
                track->SetGenre(cddb.Category);
                track->SetArtist(artist);
                track->SetTitle(title);
                if (length != -1) track->SetDuration(qint32(length / kBytesPerSecond));
                track->SetState({tsTagNotSupported});
                list_.Add(std::move(track));
            }
        });
    }
    if (wasRunning) timer_.start();
    SetRipEnabled(count > 0);
}
