/*
 * Implements the automation object's members. Property reads lock the playing track and copy one
 * field. Setters and FFTData run inside Guarded, so an exception becomes a D-Bus error reply.
 * Transport calls post to the helper. File methods go through a queue: FileOperation turns each
 * call into a delayed D-Bus reply and appends a closure to fileOperations_. RunNextFileOperation
 * starts the front closure only while none is running, and the one-shot Finish clears that flag
 * and schedules the next start from the event loop. Message boxes raised during the work are
 * caught and added to the reply's error text.
 */
#include "automation/Application_zv.h"

#include "automation/AutomationHooks_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/RegularFile_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/Tracklist_zv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {
const QString kModule = QStringLiteral("Automation");

// The playing track's lock is held only while the member pointer reads one field, and the text is
// returned by value.
QString TrackText(QString (TzvTrack::*field)() const) {
    TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
    std::lock_guard lock(playing.Lock());
    return (playing.Track().*field)();
}

// Blanks and control characters at both ends go.
QString TrimControls(const QString& text) {
    // Every character up to U+0020 counts, which covers space, tab, CR, LF and the other C0
    // controls; an all-blank text yields an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Message boxes raised inside a file method are collected for its reply: a remote caller is
// never held by a box that waits for a click.
class BoxesIntoReply {
public:
    BoxesIntoReply() {
        // The sink is swapped in for this object's lifetime and the previous one is restored in
        // the destructor, so instances must nest. Info boxes are dropped, and every other kind is
        // recorded.
        previous_ = SetMessageSink([this](TzvBoxKind kind, const QString& text) {
            std::lock_guard lock(mutex_);
            if (kind != TzvBoxKind::Info) texts_ << text;
            return false;
        });
    }
    ~BoxesIntoReply() { SetMessageSink(std::move(previous_)); }
    QString Text() const {
        std::lock_guard lock(mutex_);
        return texts_.join(u'\n');
    }

private:
    TzvMessageSink previous_;
    mutable std::mutex mutex_;
    QStringList texts_;
};

// The refused names of a file list, the first few of them in full.
QString RefusedText(const TzvAddResult& result) {
    // For example, 13 refused names give "13 files were not added:", then ten names each shortened
    // by ShortText to 500, then "... and 3 more".
    constexpr int kShown = 10;
    const qsizetype count = result.refused.size();
    QString text = QStringLiteral("%1 %2 not added:").arg(count).arg(QLatin1String(count == 1 ? "file was" : "files were"));
    for (qsizetype i = 0; i < std::min<qsizetype>(count, kShown); ++i)
        text += u'\n' + ShortText(result.refused[i], 500);
    if (count > kShown) text += QStringLiteral("\n... and %1 more").arg(count - kShown);
    return text;
}

TzvTrackList* NamedList(const char* name) {
    TzvTrackList* list = TzvPublicDataModule::Instance().ListByName(QLatin1String(name));
    // A missing list throws; inside a file operation the throw becomes that operation's error
    // reply.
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
    // BeforeShutdown is emitted first, and onShutdown_ runs only afterwards.
    helper_->OnBeforeShutdown = [this] {
        emit BeforeShutdown();
        RunHook(onShutdown_);
    };
}

TzvApplication::~TzvApplication() = default;

// Only std::exception is caught. The error reply goes out only for a bus call; a local caller gets
// just the log line.
void TzvApplication::Guarded(const char* member, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        const QString text = ExceptionText(e);
        WriteLog(QStringLiteral("Error! %1: %2").arg(QLatin1String(member), text), kModule);
        if (calledFromDBus()) sendErrorReply(QDBusError::Failed, text);
    }
}

void TzvApplication::FileOperation(const char* member, std::function<void(Finish finish)> work) {
    QDBusMessage request;
    // A local caller keeps this default connection, which is never used because remote stays
    // false.
    QDBusConnection bus(QString{});
    const bool remote = calledFromDBus();
    if (remote) {
        // For a bus call the reply is delayed and the message and connection are copied, because
        // the reply is sent later from finish, after this slot has returned.
        setDelayedReply(true);
        request = message();
        bus = connection();
    }
    auto finished = std::make_shared<bool>(false);
    Finish finish = [this, member, remote, request, bus, finished](const QString& error) mutable {
        // std::exchange returns the old flag, so only the first call does anything and every later
        // call returns at once.
        if (std::exchange(*finished, true)) return;
        if (!error.isEmpty()) WriteLog(QStringLiteral("Error! %1: %2").arg(QLatin1String(member), error), kModule);
        if (remote)
            bus.send(error.isEmpty() ? request.createReply()
                                     : request.createErrorReply(QDBusError::Failed, ShortText(error, 8000)));
        fileOperationRunning_ = false;
        // The next operation starts from a zero-delay timer rather than inside finish, so it never
        // runs within the stack of whoever called finish.
        QTimer::singleShot(0, this, [this] { RunNextFileOperation(); });
    };
    fileOperations_.push_back([work = std::move(work), finish]() mutable {
        // A finish inside work waits until the boxes work raised have been collected.
        auto inside = std::make_shared<bool>(true);
        auto early = std::make_shared<std::optional<QString>>();
        // While work is still on the stack, finishLater only stores the error in early. After work
        // returns, calls go straight to finish, which is how the asynchronous adding reports
        // later.
        Finish finishLater = [inside, early, finish](const QString& error) mutable {
            if (*inside)
                *early = error;
            else
                finish(error);
        };
        QString error;
        bool ended = false;
        QString shown;
        {
            BoxesIntoReply boxes;
            try {
                work(finishLater);
            } catch (const std::exception& e) {
                error = ExceptionText(e);
                ended = true;
            }
            shown = boxes.Text();
        }
        *inside = false;
        // A finish that came during work ends the operation with that error, replacing any
        // exception text.
        if (early->has_value()) {
            ended = true;
            error = **early;
        }
        if (!shown.isEmpty()) error = error.isEmpty() ? shown : error + u'\n' + shown;
        // Traces: a synchronous finish with no boxes gives ended true and an empty error, so the
        // reply is success. A throw gives its text. Work that starts adding and returns without
        // finishing sends nothing yet, unless boxes were shown; then finish runs now with their
        // text, and the later call is ignored by the one-shot flag.
        if (ended || !error.isEmpty()) finish(error);
    });
    RunNextFileOperation();
}

void TzvApplication::RunNextFileOperation() {
    // The running flag keeps operations one at a time; it is set before the operation runs, so a
    // call made meanwhile returns at once.
    if (fileOperationRunning_ || fileOperations_.empty()) return;
    fileOperationRunning_ = true;
    // The closure is moved out and popped before it runs, so new calls can queue while it runs.
    auto operation = std::move(fileOperations_.front());
    fileOperations_.pop_front();
    operation();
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
    // An unset IsMinimized hook reads as 0.
    return isMinimized && isMinimized() ? 1 : 0;
}
// The level word keeps its bits; a full-scale right channel reads as a negative I4.
int TzvApplication::Levels() const {
    return int(TzvPlayer::Instance().Levels());
}

QByteArray TzvApplication::FFTData() {
    QByteArray bytes;
    // If FFTData throws, bytes stays empty while the error reply goes out. Otherwise the buffer is
    // count × 4 bytes, each float written little-endian.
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
        // The setter is called only on a change, so repeating the current value does nothing.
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

void TzvApplication::PlayOneFile(const QString& path) {
    bool scheme = false;
    // StreamKeyView is used here only for its scheme flag; when it is set, the regular-file check
    // is skipped and the path goes straight to the player.
    StreamKeyView(path, &scheme);
    if (!scheme) {
        // A returned problem text throws, ending the file operation with that message before the
        // player sees the path.
        if (const auto problem = RegularFileProblem(path))
            throw EZevoError(QStringLiteral("Cannot play %1: %2").arg(ShortText(path, 500), *problem));
    }
    TzvPlayer::Instance().PlayFile(path);
}

void TzvApplication::AddFileList(const QString& fileList, const char* listName, bool playFirst, Finish finish) {
    TzvPublicDataModule::Instance().AddFilesInSteps(fileList, NamedList(listName), playFirst,
                                                    [finish](const TzvAddResult& result) {
                                                        // An empty refused list means success; otherwise the
                                                        // error names the refused files.
                                                        finish(result.refused.isEmpty() ? QString()
                                                                                        : RefusedText(result));
                                                    });
}

void TzvApplication::PlayFile(const QString& fileName) {
    FileOperation("PlayFile", [this, fileName](Finish finish) {
        PlayOneFile(fileName);
        finish({});
    });
}

void TzvApplication::PlayFileList(const QString& fileList) {
    FileOperation("PlayFileList", [this, fileList](Finish finish) {
        const QString trimmed = TrimControls(fileList);
        // Any line break makes a list, so lists written with LF alone work as well.
        if (!trimmed.contains(u'\r') && !trimmed.contains(u'\n')) {
            PlayOneFile(trimmed);
            finish({});
        } else {
            // The multi-line case passes the untrimmed text, and only this path asks to play the
            // first file.
            AddFileList(fileList, "Queue", true, finish);
        }
    });
}

void TzvApplication::EnqueueFileList(const QString& fileList) {
    FileOperation("EnqueueFileList",
                  [this, fileList](Finish finish) { AddFileList(fileList, "Queue", false, finish); });
}

void TzvApplication::DatabaseAddFileList(const QString& fileList) {
    FileOperation("DatabaseAddFileList",
                  [this, fileList](Finish finish) { AddFileList(fileList, "Database", false, finish); });
}

// ---- Window.

void TzvApplication::Minimize() {
    RunHook(AutomationHooks().Minimize);
}
void TzvApplication::Restore() {
    RunHook(AutomationHooks().Restore);
}
void TzvApplication::RestoreMinimize() {
    // Acts as a toggle: a minimized window is restored, and any other state minimizes it.
    if (WindowState() == 1)
        Restore();
    else
        Minimize();
}
