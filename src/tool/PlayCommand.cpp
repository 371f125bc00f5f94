// ZevoTool play FILE|LIST.m3u... [--device NAME] [--wav OUT.wav] [--speed PCT] [--reverse]
// [--seek SEC] [--volume N] [--events] [--random] [--repeat-all] [--intro]: a command-line player
// over the very objects of Zevo (settings, public data module, engine, player, next-track
// provider), without a window. It reads the user's settings but never writes them or the user's
// lists: the files (and the entries of the M3U lists given) go into an in-memory "Queue" and play
// one after the other as the player continues. With --random or --repeat-all they go into an
// in-memory library instead, which the provider plays at random (each file once) and/or over and
// over. --intro plays only the intro-scan excerpt of each file (the user's intro-scan start and
// length). A file that cannot be played is reported and the rest still play (the exit code is 1
// then). It ends when the last track ends, or on Ctrl+C. An internet radio address (a stream,
// or a PLS/ASX playlist) plays through the radio engine, and each new stream title is printed
// ("Title: ...") without control characters or terminal escape sequences.

#include "app/AppWiring_zv.h"
#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"
#include "engine/IntroScan_zv.h"
#include "engine/NewFileProvider_zv.h"
#include "engine/Player_zv.h"
#include "engine/PlayingTrack_zv.h"
#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/M3U_zv.h"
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

const QString kCommand = QStringLiteral("play");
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
    bool random = false;
    bool repeatAll = false;
    bool intro = false;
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
                return QStringLiteral("%1 must be a whole number from %2 to %3").arg(arg).arg(low).arg(high);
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
        } else if (arg == QLatin1String("--random")) {
            options.random = true;
        } else if (arg == QLatin1String("--repeat-all")) {
            options.repeatAll = true;
        } else if (arg == QLatin1String("--intro")) {
            options.intro = true;
        } else if (!arg.startsWith(QLatin1String("--"))) {
            options.files << arg;
        } else {
            error = QStringLiteral("bad argument \"%1\"").arg(arg);
        }
        if (!error.isEmpty()) return error;
    }
    return {};
}

bool IsPlayList(const QString& file) {
    return StreamKeyOf(file).compare(QLatin1String(".m3u"), Qt::CaseInsensitive) == 0;
}

/// True when Zevo plays file's format; otherwise reports it and sets failed.
bool Supported(const QString& file, bool& failed) {
    if (TzvStreamFormats::Instance().IsSupported(StreamKeyOf(file))) return true;
    ReportError(kCommand, file, QStringLiteral("the extension is not supported"));
    failed = true;
    return false;
}

/// The files to play, M3U lists replaced by their entries. Each file that cannot be played (not
/// a readable regular file, a format Zevo does not play) is reported and left out; failed is
/// set then.
QStringList PlayableFiles(const QStringList& given, bool& failed) {
    QStringList files;
    for (const QString& file : given) {
        if (file.contains(QLatin1String("://"))) {
            // A radio address: the radio engine says whether it plays.
            if (TzvStreamFormats::Instance().IsSupported(StreamKeyOf(file))) {
                files << file;
            } else {
                ReportError(kCommand, file, QStringLiteral("the address is not supported"));
                failed = true;
            }
        } else if (!CheckInputFile(kCommand, file)) {
            failed = true;
        } else if (IsPlayList(file)) {
            QStringList entries;
            ReadM3U(file, entries);
            if (entries.isEmpty()) {
                ReportError(kCommand, file, QStringLiteral("the play list names no file that exists"));
                failed = true;
            }
            for (const QString& entry : std::as_const(entries))
                if (Supported(entry, failed)) files << entry;
        } else if (Supported(file, failed)) {
            files << QFileInfo(file).absoluteFilePath();
        }
    }
    return files;
}

/// The exact length of a file in seconds, measured by decoding its headers; none on failure.
std::optional<double> FileSeconds(const QString& file) {
    namespace audio = zv::audio;
    const audio::ChannelHandle channel =
        audio::StreamCreateFile(file, audio::kStreamDecode | audio::kUnicode);
    if (channel == 0) return std::nullopt;
    const double seconds = audio::ChannelBytes2Seconds(channel, audio::ChannelGetLength(channel));
    audio::StreamFree(channel);
    return seconds;
}

/// Says why no output device is ready: an unknown name (not among devices, the engine's list),
/// or a device that could not be opened.
void ReportDevice(const QStringList& devices) {
    const QString name = qEnvironmentVariable("ZEVO_OUTPUT_DEVICE").trimmed();
    const QString hint = QStringLiteral("\"ZevoTool devices\" lists the output devices; choose one with "
                                        "--device NAME or ZEVO_OUTPUT_DEVICE.");
    if (name.isEmpty()) {
        ReportError(kCommand, QString(), QStringLiteral("no output device could be opened"), hint);
        return;
    }
    const bool listed = devices.contains(name, Qt::CaseInsensitive);
    ReportError(kCommand, QStringLiteral("\"%1\"").arg(name),
                listed ? QStringLiteral("the output device could not be opened")
                       : QStringLiteral("there is no output device of this name"),
                hint);
}

/// text without what a terminal would act on: escape sequences (ESC or the C1 codes CSI, OSC,
/// DCS, SOS, PM, APC with what follows them up to their end) and every other control character
/// (C0, DEL, C1). A station's title must not move the cursor, retitle the window or worse.
QString WithoutControls(const QString& text) {
    constexpr char16_t kEsc = 0x1B, kBel = 0x07, kCsi = 0x9B, kSt = 0x9C;
    const auto isStringStart = [](char16_t c) { // OSC, DCS, SOS, PM, APC as C1 codes
        return c == 0x9D || c == 0x90 || c == 0x98 || c == 0x9E || c == 0x9F;
    };
    const auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char16_t c = text[i].unicode();
        if (!isControl(c)) {
            out += text[i++];
            continue;
        }
        ++i;
        if (c == kEsc && i < n) {
            // The two-character forms of the C1 codes: ESC [ is CSI, ESC ] is OSC, and so on.
            const char16_t next = text[i].unicode();
            if (next >= 0x40 && next <= 0x5F) {
                ++i;
                c = char16_t(next + 0x40);
            } else {
                // ESC, intermediates (0x20-0x2F), one final character.
                while (i < n && text[i].unicode() >= 0x20 && text[i].unicode() <= 0x2F)
                    ++i;
                if (i < n && text[i].unicode() >= 0x30 && text[i].unicode() <= 0x7E) ++i;
                continue;
            }
        }
        if (c == kCsi) {
            // Parameters and intermediates (0x20-0x3F) up to one final character (0x40-0x7E).
            while (i < n && text[i].unicode() >= 0x20 && text[i].unicode() <= 0x3F)
                ++i;
            if (i < n && text[i].unicode() >= 0x40 && text[i].unicode() <= 0x7E) ++i;
        } else if (isStringStart(c)) {
            // A control string runs to BEL or the string terminator (ST, or ESC \).
            while (i < n) {
                const char16_t d = text[i++].unicode();
                if (d == kBel || d == kSt) break;
                if (d == kEsc && i < n && text[i].unicode() == u'\\') {
                    ++i;
                    break;
                }
            }
        }
    }
    return out;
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
                     .arg(msg.Msg == ZM_TRACKLISTCHANGED ? ListName(msg.wParam)
                                                         : QString::number(msg.wParam)));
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
        const QString title = WithoutControls(playing.Title());
        if (title.isEmpty() || title == lastTitle_) return;
        lastTitle_ = title;
        Line(QStringLiteral("Title: ") + title);
    }

    /// The name of the list a ZM_TRACKLISTCHANGED names (its wParam), found among the module's
    /// lists rather than read through the number.
    static QString ListName(WPARAM list) {
        if (TzvPublicDataModule* module = TzvPublicDataModule::Existing())
            for (TzvTrackList* candidate : module->Lists())
                if (WPARAM(candidate) == list) return candidate->Name();
        return QStringLiteral("(unknown list)");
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

/// The files go into the in-memory queue, or for --random and --repeat-all into the in-memory
/// library (ZevoTool wires the library for memory only: the stored lists are never loaded,
/// nothing here saves a list, and the user's log is left alone). The options, not the user's
/// settings, decide the order; the settings stay as they are.
TzvTrackList& PrepareList(const QStringList& files, const PlayOptions& options) {
    const bool library = options.random || options.repeatAll;
    TzvTrackList* list =
        TzvPublicDataModule::Instance().ListByName(QString::fromLatin1(library ? "Database" : "Queue"));
    for (const QString& file : files)
        list->AddNew()->SetFileName(file);
    TzvNewFileProvider& provider = TzvNewFileProvider::Instance();
    provider.SetQueueRandom(false);
    provider.SetRandomPlay(options.random);
    provider.SetDBRandomMode(TzvNewFileProvider::rmNormal);
    provider.SetDBPlay(true);
    provider.SetRepeatSong(false);
    provider.SetRepeatAll(options.repeatAll);
    TzvIntroScan::Instance().SetActive(options.intro);
    // The provider's settings take effect (its pools built) before the first track is chosen.
    QCoreApplication::processEvents();
    return *list;
}

} // namespace

int PlayCommand(const QStringList& args) {
    PlayOptions options;
    const QString error = Parse(args, options);
    if (!error.isEmpty()) return UsageError(kCommand, error);
    if (options.files.isEmpty()) return UsageError(kCommand);
    bool failed = false;
    QStringList files = PlayableFiles(options.files, failed);
    if (files.isEmpty()) return kExitFailure;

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
    CreateSoundObjects(); // the cross-fader and the chain attach to the engine's channels
    TzvAppSettings::Instance();
    TzvIntroScan::Instance(); // before the engine, as in Zevo's start-up order
    TzvEngine& engine = TzvEngine::Instance();
    TzvPlayer& player = TzvPlayer::Instance();
    auto finish = [&](int result) {
        // Shut down as the program does; saving is off, so nothing reaches the settings file.
        player.Stop();
        engine.Shutdown();
        SendToAll(ZM_SHUTDOWN);
        listener.reset();
        TzvSingletons::FreeAll();
        return result;
    };
    if (!engine.HasState(esReady)) {
        ReportDevice(engine.DeviceList());
        return finish(kExitFailure);
    }
    zv::audio::Info output;
    if (zv::audio::GetInfo(output) && output.name == QLatin1String("WAV file output") &&
        options.wav.isEmpty())
        Out(QStringLiteral("Writing the sound to %1")
                .arg(zv::audio::GetConfigText(zv::audio::kConfigWavFile)));
    if (options.seek > 0) {
        // The first file starts at --seek; a position past its end is an error, not a restart.
        const std::optional<double> seconds = FileSeconds(files.first());
        if (seconds && options.seek >= *seconds) {
            ReportError(kCommand, files.first(),
                        QStringLiteral("Invalid playback position (--seek %1 s; the file is %2 s long)")
                            .arg(options.seek)
                            .arg(*seconds, 0, 'f', 1));
            failed = true;
            files.removeFirst();
            options.seek = 0;
            if (files.isEmpty()) return finish(kExitFailure);
        }
    }
    PrepareList(files, options);
    if (options.speed) engine.SetSpeed(*options.speed);
    if (options.reverse) engine.SetBackWards(true);
    if (options.volume) engine.SetVolume(*options.volume);

    QEventLoop loop;
    int result = kExitOk;
    auto check = [&] {
        if (!engine.HasState(esLoading) && !engine.HasState(esPlaying)) loop.quit();
    };
    QObject::connect(&engine, &TzvEngine::StateWordChanged, listener.get(), [&](quint16 state) {
        listener->State(state);
        // Looked at once the engine has finished what it is doing (a load ends with play, a
        // failed one with the load of the track after it).
        QTimer::singleShot(0, listener.get(), check);
    });
    // The player skips a track that cannot be played and goes on with the rest, as in Zevo.
    QObject::connect(&player, &TzvPlayer::TrackFailed, listener.get(),
                     [&](const QString& file, const QString& reason) {
                         ReportError(kCommand, file, reason);
                         failed = true;
                     });
    TzvCore::InstallEndSessionHandler([&] {
        result = kInterrupted;
        loop.quit();
    });

    try {
        // As the player's Play does, but the first track starts at --seek (as the engine
        // reloads a track at the same second when the direction changes).
        if (options.seek > 0)
            engine.LoadTrack(*player.NextTrack(true), options.seek, false);
        else
            player.Play();
        if (engine.HasState(esLoading) || engine.HasState(esPlaying)) loop.exec();
    } catch (const std::exception& e) {
        ReportError(kCommand, QString(), ExceptionText(e));
        failed = true;
    }
    if (result == kExitOk) {
        // The last track has left the mixer; let the output play what it still holds.
        zv::audio::Info info;
        if (zv::audio::GetInfo(info)) {
            QEventLoop drain;
            QTimer::singleShot(int(info.latency) + 50, &drain, &QEventLoop::quit);
            drain.exec();
        }
        if (failed) result = kExitFailure;
    }
    return finish(result);
}
