#include "automation/Application_zv.h"

#include "automation/AutomationHooks_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/PublicDM.h"
#include "library/Tracklist_zv.h"

#include <QtEndian>
#include <mutex>

namespace {
const QString kModule = QStringLiteral("Automation");

// The file methods run one at a time per thread; the lock is re-entrant because AddFiles handles
// events (and so further calls) while it waits for the library.
std::recursive_mutex gFileLock;

QString TrackText(QString (TzvTrack::*field)() const) {
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    std::lock_guard lock(playing.Lock());
    return (playing.Track().*field)();
}

// Blanks and control characters at both ends go.
QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

TzvTrackList* NamedList(const char* name) {
    TzvTrackList* list = TzvPublicDataModule::Instance().ListByName(QLatin1String(name));
    if (!list) throw EZevoError(QStringLiteral("The list \"%1\" does not exist.").arg(QLatin1String(name)));
    return list;
}
} // namespace

TzvApplication::TzvApplication(std::function<void()> onShutdown, QObject* parent)
    : QObject(parent), helper_(MakeZevoObject<TzvApplicationHelper>()), onShutdown_(std::move(onShutdown)) {
    helper_->OnPlayingTrackChanged = [this] { emit PlayingTrackChanged(); };
    helper_->OnEngineStateChanged = [this](int state) { emit EngineStateChanged(state); };
    helper_->OnWindowStateChanged = [this] { emit WindowStateChanged(WindowState()); };
    helper_->OnSettingsChanged = [this] { emit SettingsChanged(); };
    helper_->OnBeforeShutdown = [this] {
        emit BeforeShutdown();
        RunHook(onShutdown_);
    };
}

TzvApplication::~TzvApplication() = default;

void TzvApplication::Guarded(const char* member, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        const QString text = ExceptionText(e);
        WriteLog(QStringLiteral("Error! %1: %2").arg(QLatin1String(member), text), kModule);
        if (calledFromDBus()) sendErrorReply(QDBusError::Failed, text);
    }
}

void TzvApplication::FileOperation(const char* member, const std::function<void()>& work) {
    Guarded(member, [&] {
        std::lock_guard lock(gFileLock);
        work();
    });
}

// ---- Playing track.

QString TzvApplication::FileName() const {
    return TrackText(&TzvTrack::FileName);
}
QString TzvApplication::Artist() const {
    return TrackText(&TzvTrack::Artist);
}
QString TzvApplication::Title() const {
    return TrackText(&TzvTrack::Title);
}
QString TzvApplication::TrackNo() const {
    return TrackText(&TzvTrack::TrackNo);
}
QString TzvApplication::Album() const {
    return TrackText(&TzvTrack::Album);
}
QString TzvApplication::AlbumArtist() const {
    return TrackText(&TzvTrack::AlbumArtist);
}
QString TzvApplication::Year() const {
    return TrackText(&TzvTrack::Year);
}
QString TzvApplication::Genre() const {
    return TrackText(&TzvTrack::Genre);
}
QString TzvApplication::Comment() const {
    return TrackText(&TzvTrack::Comment);
}
QString TzvApplication::Format() const {
    return TrackText(&TzvTrack::Format);
}
QString TzvApplication::ComposedTitle() const {
    return TzvPlayingTrack::Instance().ComposedTitle();
}

int TzvApplication::Duration() const {
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    std::lock_guard lock(playing.Lock());
    return playing.Track().Duration();
}

// ---- Engine.

int TzvApplication::Position() const {
    return TzvPlayer::Instance().Position();
}
void TzvApplication::SetPosition(int seconds) {
    Guarded("Position", [&] { TzvPlayer::Instance().SetPosition(seconds); });
}
int TzvApplication::Speed() const {
    return TzvPlayer::Instance().Speed();
}
void TzvApplication::SetSpeed(int percent) {
    Guarded("Speed", [&] { TzvPlayer::Instance().SetSpeed(percent); });
}
int TzvApplication::EngineState() const {
    return AutomationEngineState();
}
int TzvApplication::WindowState() const {
    const auto& isMinimized = AutomationHooks().IsMinimized;
    return isMinimized && isMinimized() ? 1 : 0;
}
// The level word keeps its bits; a full-scale right channel reads as a negative I4.
int TzvApplication::Levels() const {
    return int(TzvPlayer::Instance().Levels());
}

QByteArray TzvApplication::FFTData() {
    QByteArray bytes;
    Guarded("FFTData", [&] {
        const TzvDisplayData::Spectrum spectrum = TzvPlayer::Instance().FFTData();
        bytes.resize(qsizetype(spectrum.size() * sizeof(float)));
        qToLittleEndian<float>(spectrum.data(), qsizetype(spectrum.size()), bytes.data());
    });
    return bytes;
}

// ---- Deferred commands.

void TzvApplication::Play() {
    helper_->Post(RelayCode::Play);
}
void TzvApplication::Pause() {
    helper_->Post(RelayCode::Pause);
}
void TzvApplication::PlayPause() {
    helper_->Post(RelayCode::PlayPause);
}
void TzvApplication::Stop() {
    helper_->Post(RelayCode::Stop);
}
void TzvApplication::Previous() {
    helper_->Post(RelayCode::Previous);
}
void TzvApplication::Next() {
    helper_->Post(RelayCode::Next);
}
void TzvApplication::Reset() {
    helper_->Post(RelayCode::ResetPlayer);
}
void TzvApplication::Exit() {
    helper_->Post(RelayCode::Exit);
}

void TzvApplication::RepeatSong(bool enabled) {
    Guarded("RepeatSong", [&] {
        TzvPlayer& player = TzvPlayer::Instance();
        if (player.RepeatSong() != enabled) player.SetRepeatSong(enabled);
    });
}

void TzvApplication::SmartVolume(bool enabled) {
    Guarded("SmartVolume", [&] {
        TzvPlayer& player = TzvPlayer::Instance();
        if (player.SmartVolume() != enabled) player.SetSmartVolume(enabled);
    });
}

// ---- Files.

void TzvApplication::PlayFile(const QString& fileName) {
    FileOperation("PlayFile", [&] { TzvPlayer::Instance().PlayFile(fileName); });
}

void TzvApplication::PlayFileList(const QString& fileList) {
    FileOperation("PlayFileList", [&] {
        const QString trimmed = TrimControls(fileList);
        // Any line break makes a list, so lists written with LF alone work as well.
        if (!trimmed.contains(u'\r') && !trimmed.contains(u'\n'))
            TzvPlayer::Instance().PlayFile(trimmed);
        else
            TzvPublicDataModule::Instance().AddFiles(fileList, NamedList("Queue"), true);
    });
}

void TzvApplication::EnqueueFileList(const QString& fileList) {
    FileOperation("EnqueueFileList",
                  [&] { TzvPublicDataModule::Instance().AddFiles(fileList, NamedList("Queue"), false); });
}

void TzvApplication::DatabaseAddFileList(const QString& fileList) {
    FileOperation("DatabaseAddFileList",
                  [&] { TzvPublicDataModule::Instance().AddFiles(fileList, NamedList("Database"), false); });
}

// ---- Window.

void TzvApplication::Minimize() {
    RunHook(AutomationHooks().Minimize);
}
void TzvApplication::Restore() {
    RunHook(AutomationHooks().Restore);
}
void TzvApplication::RestoreMinimize() {
    if (WindowState() == 1)
        Restore();
    else
        Minimize();
}
