// ZevoTool cd info IMAGE.cue|DEVICE: the tracks of a disc (number, length, data tracks) and its
// CDDB identification, read through Zevo's audio layer.

#include "core/Util_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/CdLib_zv.h"
#include "tool/ToolCommands.h"

#include <QFileInfo>

namespace audio = zv::audio;

// Resolves arg to a drive index. A regular file outside /dev/ is registered as a disc image
// through CDAddImage. Otherwise the drive names are scanned until CDGetDriveName returns none, and
// a drive matches by exact name or by the same canonical path, so a symlink to a device also
// works. Returns -1 with error set when nothing matches.
int ToolCdDrive(const QString& arg, QString& error) {
    const QFileInfo info(arg);
    if (info.isFile() && !info.absoluteFilePath().startsWith(QLatin1String("/dev/"))) {
        const int drive = audio::CDAddImage(info.absoluteFilePath());
        if (drive < 0) error = QStringLiteral("not a disc image");
        return drive;
    }
    for (int drive = 0;; ++drive) {
        const std::optional<QString> name = audio::CDGetDriveName(drive);
        if (!name) break;
        if (*name == arg || QFileInfo(*name).canonicalFilePath() == info.canonicalFilePath()) return drive;
    }
    error = QStringLiteral("no such disc image or CD drive (see the drives with \"ZevoTool cd drives\")");
    return -1;
}

namespace {

const QString kCommand = QStringLiteral("cd");

int Drives() {
    // Drives are numbered from 0 and listed until the audio layer has no description for the next
    // index.
    for (int drive = 0;; ++drive) {
        const std::optional<QString> description = audio::CDGetDriveDescription(drive);
        if (!description) break;
        Out(QStringLiteral("%1: %2").arg(*audio::CDGetDriveName(drive), *description));
    }
    return kExitOk;
}

int Info(const QString& arg) {
    QString error;
    const int drive = ToolCdDrive(arg, error);
    if (drive < 0) return ReportError(kCommand, arg, error);
    const int tracks = audio::CDGetTracks(drive);
    const std::optional<QString> id = audio::CDGetID(drive, audio::kCdIdCddb);
    // Both the track count and the CDDB id must succeed; otherwise the audio layer's last error
    // code explains the failure.
    if (tracks < 0 || !id) return ReportError(kCommand, arg, audio::ErrorText(audio::ErrorGetCode()));
    Out(QStringLiteral("Drive: %1 (%2)")
            .arg(*audio::CDGetDriveName(drive), audio::CDGetDriveDescription(drive).value_or(QString())));
    Out(QStringLiteral("CDDB: ") + *id);
    Out(QStringLiteral("Tracks: %1").arg(tracks));
    for (int track = 0; track < tracks; ++track) {
        // A negative length marks a data track. 176400 bytes is one second of CD audio (44100 Hz,
        // 2 channels, 16 bits), so 35280000 bytes shows as 200 seconds.
        const int64_t bytes = audio::CDGetTrackLength(drive, track);
        // Track numbers are printed from 01, zero-padded to two digits.
        const QString number = QStringLiteral("%1").arg(track + 1, 2, 10, QLatin1Char('0'));
        if (bytes < 0)
            Out(number + QStringLiteral(" data"));
        else
            Out(QStringLiteral("%1 %2 %3 bytes").arg(number, FormatSeconds(bytes / 176400)).arg(bytes));
    }
    return kExitOk;
}

} // namespace

int CdCommand(const QStringList& args) {
    if (args.size() == 2 && args[0] == QLatin1String("info")) return Info(args[1]);
    if (args.size() == 1 && args[0] == QLatin1String("drives")) return Drives();
    return UsageError(kCommand);
}
