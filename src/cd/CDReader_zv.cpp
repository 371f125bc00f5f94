#include "cd/CDReader_zv.h"

#include "cd/CDDBConnect_zv.h"
#include "core/Log_zv.h"
#include "core/Singletons_zv.h"
#include "core/SynchedThreads.h"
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

TzvCDReader::~TzvCDReader() {
    timer_.stop();
    // Every request is told to stop before the lookups wait for their workers one by one.
    if (lookup_) lookup_->Cancel();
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
    // A lookup dropped half-way leaves generic titles: the resumed watch reads the disc again.
    if (LookupRunning()) {
        DropLookup();
        lastId_.clear();
    }
}

bool TzvCDReader::LookupRunning() const {
    return lookup_ && lookup_->Busy();
}

void TzvCDReader::WaitForLookup() {
    WaitHandlingEvents([this] { return !LookupRunning(); });
}

void TzvCDReader::FreeRestedLookups() {
    std::erase_if(dropped_, [](const std::unique_ptr<TCDDBConnect>& lookup) { return !lookup->Busy(); });
}

void TzvCDReader::DropLookup() {
    FreeRestedLookups();
    if (!lookup_) return;
    lookup_->Cancel();
    // A busy lookup may be inside its chooser or waiting for its worker: it is freed once at rest.
    if (lookup_->Busy()) dropped_.push_back(std::move(lookup_));
    lookup_.reset();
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
    FreeRestedLookups();
    const bool open = audio::CDDoorIsOpen(drive_);
    const bool locked = audio::CDDoorIsLocked(drive_);
    const bool ready = audio::CDIsReady(drive_);
    const QString id = audio::CDGetID(drive_, audio::kCdIdCddb).value_or(QString());
    // While the listed disc is looked up its status stays "Querying freedb...".
    const bool lookingUp = !open && ready && id == lastId_ && LookupRunning();
    if (open)
        SetStatus(QStringLiteral("Door opened"));
    else if (!lookingUp)
        SetStatus(QStringLiteral("Door closed") +
                  (locked ? QStringLiteral(" & locked") : QStringLiteral(" & unlocked")) +
                  (ready ? QStringLiteral(" - CD found") : QStringLiteral(" - No CD in drive")));
    if (open || !ready) {
        DropLookup();
        if (list_.Count() > 0) list_.Clear();
        SetRipEnabled(false);
        return;
    }
    if (id != lastId_ || list_.Count() == 0) ReadDisc();
}

void TzvCDReader::ReadDisc() {
    DropLookup();
    const int count = std::max(audio::CDGetTracks(drive_), 0);
    list_.Clear();
    if (count > 0) {
        WriteLog(QStringLiteral("New CD detected, found %1 tracks on CD").arg(count), QStringLiteral("CD"));
        lastId_ = audio::CDGetID(drive_, audio::kCdIdCddb).value_or(QString());
        // The disc is listed at once with generic titles; the lookup renames the tracks.
        FillList(count, nullptr);
        auto lookup = std::make_unique<TCDDBConnect>();
        lookup->SetIdentification(lastId_);
        const TCDDBConnect* asked = lookup.get();
        const bool started = lookup->QueryAndRead(chooser_, [this, count, asked](bool) {
            // Only the answer for the listed disc is applied; a dropped lookup never calls back.
            if (lookup_.get() == asked) FillList(count, asked);
        });
        if (started) {
            lookup_ = std::move(lookup);
            SetStatus(QStringLiteral("Querying freedb..."));
        }
    }
    SetRipEnabled(count > 0);
}

void TzvCDReader::FillList(int count, const TCDDBConnect* lookup) {
    const QString driveName = audio::CDGetDriveName(drive_).value_or(QString());
    // One write bracket: the list announces its change once. The records hold the texts as the
    // CDDB entry gives them (and the generic titles as they are): they are the disc's names, not
    // tags typed by the user, so the word rules stay out of them.
    list_.LoadWith([&] {
        // The list holds this disc's tracks unless some were removed meanwhile: then anew.
        if (list_.Count() != count) {
            list_.Clear();
            for (int i = 0; i < count; ++i)
                list_.Add(std::make_unique<TzvTrack>(&list_));
        }
        for (int i = 0; i < count; ++i)
            FillTrack(*list_.Get(i), i, driveName, lookup);
    });
}

void TzvCDReader::FillTrack(TzvTrack& track, int index, const QString& driveName,
                            const TCDDBConnect* lookup) {
    // A failed lookup still gives the disc fields it got as far as (the category of a chosen
    // entry whose read failed); its titles count only when they were read.
    const QString discArtist = lookup ? lookup->DiscArtist : QString();
    const int64_t length = audio::CDGetTrackLength(drive_, index);
    QString candidate = length == -1 ? QStringLiteral("(data)") : QString();
    if (lookup && index < lookup->TrackTitles.size()) candidate = lookup->TrackTitles[index];
    QString artist = discArtist;
    QString title = candidate;
    if (const qsizetype slash = candidate.indexOf(u'/'); slash >= 0) {
        artist = candidate.left(slash).trimmed();
        title = candidate.mid(slash + 1).trimmed();
    }
    const QString number = QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
    if (title.isEmpty()) title = QStringLiteral("Track") + number;

    track.SetCDDrive(drive_);
    track.SetTrackNo(number);
    track.SetFileName(driveName + QStringLiteral("/Track") + number + QStringLiteral(".cda"));
    track.SetAlbumArtist(discArtist);
    track.SetAlbum(lookup ? lookup->DiscTitle : QString());
    track.SetGenre(lookup ? lookup->Category : QString());
    track.SetArtist(artist);
    track.SetTitle(title);
    if (length != -1) track.SetDuration(qint32(length / kBytesPerSecond));
    track.SetState({tsTagNotSupported});
}
