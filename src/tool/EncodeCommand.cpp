// ZevoTool encode INPUT... [--track N] [--out DIR]: converts music files, or track N of a disc
// image or CD device, to MP3 with the stored encoder settings, printing the progress. --out
// takes the place of the output folder for this run. The run never writes the user's settings
// or lists: new files are not added to the library or the queue.

#include "app/AppWiring_zv.h"
#include "cd/CDReader_zv.h"
#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "encoder/EncodedFile_zv.h"
#include "encoder/Encoder_zv.h"
#include "engine/Engine_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/TrackTags_zv.h"
#include "tool/ToolCommands.h"

#include <QEventLoop>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr const char* kUsage = "Usage: ZevoTool encode INPUT... [--track N] [--out DIR]";
constexpr int kInterrupted = 130;

/// Prints the progress of the running job and notes how it ended.
class EncodeListener : public QObject {
public:
    EncodeListener() { Register(this, QStringLiteral("ZevoToolEncode")); }
    ~EncodeListener() override { Unregister(this); }
    bool failed = false;

protected:
    bool event(QEvent* event) override {
        if (event->type() != TzvMessageEvent::Type()) return QObject::event(event);
        const TzvMessage& msg = static_cast<TzvMessageEvent*>(event)->Message;
        if (msg.Msg == ZM_ENCODEPROGRESS) {
            Out(QStringLiteral("%1%").arg(msg.wParam));
            std::fflush(stdout);
        } else if (msg.Msg == ZM_ENCODEFAILED) {
            failed = true;
        }
        return true;
    }
};

/// The track to encode for input: track n of a disc (named from CDDB when a server is set), or
/// a music file with the tags read from it.
std::unique_ptr<TzvTrack> InputTrack(const QString& input, std::optional<int> trackNo, TzvTrackList& scratch,
                                     QString& error) {
    const QString key = StreamKeyOf(input);
    if (trackNo || !TzvStreamFormats::Instance().IsSupported(key)) {
        if (!trackNo) {
            error =
                QStringLiteral("%1: not a music file Zevo plays (a disc image or CD device needs --track N)")
                    .arg(input);
            return nullptr;
        }
        const int drive = ToolCdDrive(input, error);
        if (drive < 0) return nullptr;
        TzvCDReader reader(scratch, nullptr);
        reader.SetDrive(drive);
        reader.ReadDisc();
        const TzvTrack* source = scratch.Get(*trackNo - 1);
        if (!source || source->Duration() == 0) {
            error = QStringLiteral("%1: no audio track %2 on the disc").arg(input).arg(*trackNo);
            return nullptr;
        }
        auto track = std::make_unique<TzvTrack>();
        track->Assign(*source);
        return track;
    }
    if (!QFileInfo(input).isFile()) {
        error = QStringLiteral("%1: no such file").arg(input);
        return nullptr;
    }
    auto track = std::make_unique<TzvTrack>();
    track->SetFileName(QFileInfo(input).absoluteFilePath());
    ReadTags(nullptr, *track);
    return track;
}

} // namespace

int EncodeCommand(const QStringList& args) {
    QStringList inputs;
    std::optional<int> trackNo;
    QString out;
    for (int i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--track") && hasValue) {
            bool ok = false;
            trackNo = args[++i].toInt(&ok);
            if (!ok || *trackNo < 1 || *trackNo > 99) {
                Err(QStringLiteral("encode: --track must be a track number from 1 to 99"));
                return 2;
            }
        } else if (args[i] == QLatin1String("--out") && hasValue) {
            out = QFileInfo(args[++i]).absoluteFilePath() + u'/';
        } else if (args[i].startsWith(QLatin1String("--"))) {
            Err(QStringLiteral("encode: bad argument \"%1\"\n").arg(args[i]) + QLatin1String(kUsage));
            return 2;
        } else {
            inputs << args[i];
        }
    }
    if (inputs.isEmpty()) {
        Err(QString::fromLatin1(kUsage));
        return 2;
    }

    // The user's settings are read but never written by this run, and the lists stay in memory.
    SetSettingsSaving(false);
    auto listener = std::make_unique<EncodeListener>();
    WireLibraryAndTags();
    WireEngineAndPlayer();
    TzvAppSettings::Instance();
    KeepListsInMemory();
    TzvEngine& engine = TzvEngine::Instance();
    TzvEncoder& encoder = TzvEncoder::Instance();
    if (!out.isEmpty()) encoder.SetOutputPath(out);
    encoder.SetAddToLibrary(false);
    encoder.SetAddToQueue(false);

    int result = 0;
    QEventLoop loop;
    TzvCore::InstallEndSessionHandler([&] {
        result = kInterrupted;
        encoder.Stop();
    });
    if (!engine.HasState(esReady)) {
        Err(QStringLiteral("encode: no output device could be opened"));
        result = 1;
    }
    TzvTrackList scratch;
    for (const QString& input : inputs) {
        if (result != 0) break;
        QString error;
        std::unique_ptr<TzvTrack> track = InputTrack(input, trackNo, scratch, error);
        if (!track) {
            Err(QStringLiteral("encode: ") + error);
            result = 1;
            break;
        }
        Out(QStringLiteral("Encoding: ") + input);
        listener->failed = false;
        if (!encoder.Encode(*track)) {
            Err(QStringLiteral("encode: the encoder could not start"));
            result = 1;
            break;
        }
        while (encoder.Busy())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (listener->failed) {
            if (result == 0) result = 1;
            break;
        }
        Out(QStringLiteral("Written: ") + EncodedFilePath(*track, encoder.OutputPath()));
    }

    engine.Shutdown();
    SendToAll(ZM_SHUTDOWN);
    listener.reset();
    TzvSingletons::FreeAll();
    return result;
}
