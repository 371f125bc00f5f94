// ZevoTool encode INPUT... [--track N] [--out DIR]: converts music files, or track N of a disc
// image or CD device, to MP3 with the stored encoder settings, printing the progress. --out
// takes the place of the output folder for this run. The run never writes the user's settings
// or lists: new files are not added to the library or the queue.

#include "cd/CDReader_zv.h"
#include "core/AppSettings_zv.h"
#include "core/Core_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "encoder/EncodedFile_zv.h"
#include "encoder/Encoder_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/TrackTags_zv.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tool/ToolCommands.h"

#include <QEventLoop>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString kCommand = QStringLiteral("encode");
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
            error = QStringLiteral("not a music file Zevo plays (a disc image or CD device needs --track N)");
            return nullptr;
        }
        const int drive = ToolCdDrive(input, error);
        if (drive < 0) return nullptr;
        TzvCDReader reader(scratch, nullptr);
        reader.SetDrive(drive);
        reader.ReadDisc();
        reader.WaitForLookup();
        const TzvTrack* source = scratch.Get(*trackNo - 1);
        if (!source || source->Duration() == 0) {
            error = QStringLiteral("no audio track %1 on the disc").arg(*trackNo);
            return nullptr;
        }
        auto track = std::make_unique<TzvTrack>();
        track->Assign(*source);
        return track;
    }
    if (!CheckInputFile(kCommand, input)) return nullptr; // reported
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
            if (!ok || *trackNo < 1 || *trackNo > 99)
                return UsageError(kCommand, QStringLiteral("--track must be a track number from 1 to 99"));
        } else if (args[i] == QLatin1String("--out") && hasValue) {
            out = QFileInfo(args[++i]).absoluteFilePath() + u'/';
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return UsageError(kCommand, QStringLiteral("bad argument \"%1\"").arg(args[i]));
        } else {
            inputs << args[i];
        }
    }
    if (inputs.isEmpty()) return UsageError(kCommand);

    // The user's settings are read but never written by this run, and the lists stay in memory.
    SetSettingsSaving(false);
    auto listener = std::make_unique<EncodeListener>();
    TzvAppSettings::Instance();
    // Decoding for the encoder needs no output device, so no engine is started.
    TzvEncoder& encoder = TzvEncoder::Instance();
    if (!out.isEmpty()) encoder.SetOutputPath(out);
    encoder.SetAddToLibrary(false);
    encoder.SetAddToQueue(false);

    int result = kExitOk;
    QEventLoop loop;
    TzvCore::InstallEndSessionHandler([&] {
        result = kInterrupted;
        encoder.Stop();
    });
    TzvTrackList scratch;
    for (const QString& input : inputs) {
        if (result != kExitOk) break;
        QString error;
        std::unique_ptr<TzvTrack> track = InputTrack(input, trackNo, scratch, error);
        if (!track) {
            result = error.isEmpty() ? kExitFailure : ReportError(kCommand, input, error);
            break;
        }
        Out(QStringLiteral("Encoding: ") + input);
        listener->failed = false;
        if (!encoder.Encode(*track)) {
            result = ReportError(kCommand, input, QStringLiteral("the encoder could not start"));
            break;
        }
        while (encoder.Busy())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (listener->failed) {
            // The encoder has reported why (standard error and the log).
            if (result == kExitOk) result = kExitFailure;
            break;
        }
        Out(QStringLiteral("Written: ") + EncodedFilePath(*track, encoder.OutputPath()));
    }

    SendToAll(ZM_SHUTDOWN);
    listener.reset();
    TzvSingletons::FreeAll();
    return result;
}
