// ZevoTool play FILE|URL... [--device NAME] [--wav OUT.wav] [--speed PCT] [--reverse] [--seek SEC]
// [--volume N] [--events]: a command-line player over the very objects of Zevo (settings,
// public data module, engine, player), without a window. It reads the user's settings but never
// writes them or the user's lists: the files go into an in-memory "Queue" and play one after the
// other as the player continues. It ends when the last track ends, or on Ctrl+C. An internet radio
// address (a stream, or a PLS/ASX playlist) plays through the radio engine and each new stream
// title is printed on its own line ("Title: ...").

#include "app/AppWiring_zv.h"
#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tool/ToolCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kUsage =
    "Usage: ZevoTool play FILE... [--device NAME] [--wav OUT.wav] [--speed PCT] [--reverse] [--seek SEC] "
    "[--volume N] [--events]";
constexpr int kInterrupted = 130;

struct PlayOptions {
    QStringList files;
    QString device;
    QString wav;
    std::optional<int> speed;
    bool reverse = false;
    int seek = 0;
    std::optional<int> volume;
    bool events = false;
};

/// Parses the arguments; an error text on a bad one.
QString Parse(const QStringList& args, PlayOptions& options) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        auto number = [&](int low, int high, std::optional<int>& target) {
            bool ok = false;
            const int value = args[++i].toInt(&ok);
            if (!ok || value < low || value > high)
                return QStringLiteral("play: %1 must be a whole number from %2 to %3")
                    .arg(arg)
                    .arg(low)
                    .arg(high);
            target = value;
            return QString();
        };
        QString error;
        std::optional<int> value;
        if (arg == QLatin1String("--device") && hasValue) {
            options.device = args[++i];
        } else if (arg == QLatin1String("--wav") && hasValue) {
            options.wav = args[++i];
        } else if (arg == QLatin1String("--speed") && hasValue) {
            error = number(10, 400, options.speed);
        } else if (arg == QLatin1String("--volume") && hasValue) {
            error = number(0, 100, options.volume);
        } else if (arg == QLatin1String("--seek") && hasValue) {
            error = number(0, 24 * 3600, value);
            options.seek = value.value_or(0);
        } else if (arg == QLatin1String("--reverse")) {
            options.reverse = true;
        } else if (arg == QLatin1String("--events")) {
            options.events = true;
        } else if (!arg.startsWith(QLatin1String("--"))) {
            options.files << arg;
        } else {
            error = QStringLiteral("play: bad argument \"%1\"").arg(arg);
        }
        if (!error.isEmpty()) return error;
    }
    if (options.files.isEmpty()) return QString::fromLatin1(kUsage);
    for (const QString& file : options.files)
        if (!TzvStreamFormats::Instance().IsSupported(StreamKeyOf(file)))
            return QStringLiteral("play: %1: the extension is not supported").arg(file);
    return {};
}

QString StateText(quint16 state) {
    static const std::pair<quint16, const char*> kBits[] = {
        {esReady, "esReady"},
        {esLoading, "esLoading"},
        {esHasChannel, "esHasChannel"},
        {esStopAfterCurrent, "esStopAfterCurrent"},
        {esPlaying, "esPlaying"},
        {esPaused, "esPaused"},
        {esMuted, "esMuted"},
        {esOverlap, "esOverlap"},
        {esShuttingDown, "esShuttingDown"},
    };
    QStringList names;
    for (const auto& [bit, name] : kBits)
        if (state & bit) names << QLatin1String(name);
    return QStringLiteral("0x%1 %2").arg(state, 4, 16, QLatin1Char('0')).arg(names.join(u'|'));
}

/// Prints every application message it receives (--events), and the tracks that start.
class PlayListener : public QObject {
public:
    PlayListener(const QElapsedTimer& clock, bool events) : clock_(clock), events_(events) {
        Register(this, QStringLiteral("ZevoToolPlay"));
    }
    ~PlayListener() override { Unregister(this); }

    void State(quint16 state) {
        if (events_) Line(QStringLiteral("%1 state %2").arg(clock_.elapsed()).arg(StateText(state)));
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
        const TzvMessage& msg = static_cast<TzvMessageEvent*>(event)->Message;
        if (events_) {
            Line(QStringLiteral("%1 %2 %3 %4")
                     .arg(clock_.elapsed())
                     .arg(msg.Msg)
                     .arg(MessageName(msg.Msg))
                     .arg(msg.wParam));
        } else if (msg.Msg == ZM_CHANNELCREATED) {
            Line(QStringLiteral("Playing: ") + TzvPlayingTrack::Instance().FileName());
        }
        if (msg.Msg == ZM_PLAYINGTRACKCHANGED) PrintNewStreamTitle();
        return true;
    }

private:
    /// Each new title of a radio stream on its own line, so a station can be tried here.
    void PrintNewStreamTitle() {
        TzvPlayingTrack& playing = TzvPlayingTrack::Instance();
        if (playing.SourceKind() != TzvPlayingTrack::kSourceRadio) return;
        const QString title = playing.Title();
        if (title.isEmpty() || title == lastTitle_) return;
        lastTitle_ = title;
        Line(QStringLiteral("Title: ") + title);
    }

    /// One line, at once: scripts read the events while the track plays.
    static void Line(const QString& text) {
        Out(text);
        std::fflush(stdout);
    }

    const QElapsedTimer& clock_;
    bool events_;
    QString lastTitle_;
};

/// The lists of the public data module stay in memory for this run and the user's log is left
/// alone: the stored lists are not loaded (the queue holds just the files given) and nothing here ever saves a list. The lists
/// keep their file names: renaming a list saves it to its old file first.
void PrepareLists(const QStringList& files) {
    TzvLibraryHooks hooks = TzvPublicDataModule::Hooks();
    hooks.OpenLog = [] {}; // the user's application log is Zevo's: no rotation by this run
    hooks.StartLoading = [] {};
    hooks.ListsLoaded = [] { return true; };
    hooks.Loading = [] { return false; };
    TzvPublicDataModule::SetHooks(std::move(hooks));
    TzvPublicDataModule& module = TzvPublicDataModule::Instance();
    TzvTrackList* queue = module.ListByName(QStringLiteral("Queue"));
    for (const QString& file : files)
        queue->AddNew()->SetFileName(
            file.contains(QLatin1String("://")) ? file : QFileInfo(file).absoluteFilePath());
}

} // namespace

int PlayCommand(const QStringList& args) {
    PlayOptions options;
    const QString error = Parse(args, options);
    if (!error.isEmpty()) {
        Err(error);
        return 2;
    }
    // The user's settings are read but never written by this run.
    SetSettingsSaving(false);
    if (!options.wav.isEmpty()) {
        qputenv("ZEVO_WAV_OUTPUT", QFileInfo(options.wav).absoluteFilePath().toLocal8Bit());
        if (options.device.isEmpty()) options.device = QStringLiteral("WAV file output");
    }
    if (!options.device.isEmpty()) qputenv("ZEVO_OUTPUT_DEVICE", options.device.toLocal8Bit());

    QElapsedTimer clock;
    clock.start();
    auto listener = std::make_unique<PlayListener>(clock, options.events);
    WireLibraryAndTags();
    WireEngineAndPlayer();
    TzvAppSettings::Instance();
    PrepareLists(options.files);
    TzvEngine& engine = TzvEngine::Instance();
    TzvPlayer& player = TzvPlayer::Instance();
    if (!engine.HasState(esReady)) {
        Err(QStringLiteral("play: no output device could be opened"));
        TzvSingletons::FreeAll();
        return 1;
    }
    if (options.speed) engine.SetSpeed(*options.speed);
    if (options.reverse) engine.SetBackWards(true);
    if (options.volume) engine.SetVolume(*options.volume);

    QEventLoop loop;
    int result = 0;
    auto check = [&] {
        if (!engine.HasState(esLoading) && !engine.HasState(esPlaying)) loop.quit();
    };
    QObject::connect(&engine, &TzvEngine::StateWordChanged, listener.get(), [&](quint16 state) {
        listener->State(state);
        // Looked at once the engine has finished what it is doing (a load ends with play).
        QTimer::singleShot(0, listener.get(), check);
    });
    TzvCore::InstallEndSessionHandler([&] {
        result = kInterrupted;
        loop.quit();
    });

    try {
        // As the player's Play does, but the first track starts at --seek (as the engine reloads
        // a track at the same second when the direction changes).
        if (options.seek > 0)
            engine.LoadTrack(*player.NextTrack(true), options.seek, false);
        else
            player.Play();
        if (engine.HasState(esLoading) || engine.HasState(esPlaying)) loop.exec();
    } catch (const std::exception& e) {
        Err(QStringLiteral("play: ") + ExceptionText(e));
        result = 1;
    }
    if (result == 0) {
        // The last track has left the mixer; let the output play what it still holds.
        zv::audio::Info info;
        if (zv::audio::GetInfo(info)) {
            QEventLoop drain;
            QTimer::singleShot(int(info.latency) + 50, &drain, &QEventLoop::quit);
            drain.exec();
        }
    }
    const QString status = TzvPlayingTrack::Instance().StatusText();
    // A radio stream that played keeps its last connection state ("Buffering...").
    const bool radioPlayed = TzvPlayingTrack::Instance().SourceKind() == TzvPlayingTrack::kSourceRadio &&
                             !TzvPlayingTrack::Instance().FileName().isEmpty();
    if (result == 0 && !status.isEmpty() && !radioPlayed) {
        Err(QStringLiteral("play: ") + status);
        result = 1;
    }

    // Shut down as the program does; saving is off, so nothing reaches the settings file.
    player.Stop();
    engine.Shutdown();
    SendToAll(ZM_SHUTDOWN);
    listener.reset();
    TzvSingletons::FreeAll();
    return result;
}
