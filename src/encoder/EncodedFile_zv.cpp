#include "encoder/EncodedFile_zv.h"

#include "core/Errors_zv.h"
#include "core/Util_zv.h"
#include "library/TrackTags_zv.h"
#include "library/Track_zv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString OrUnknown(const QString& value, const char* unknown) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QString::fromLatin1(unknown) : trimmed;
}

} // namespace

QString EncodedFilePath(const TzvTrack& track, const QString& outputPath) {
    QString root = outputPath;
    if (!root.isEmpty() && !root.endsWith(u'/')) root += u'/';
    const QString folder =
        SafeFolderPath(root + SafeFileName(OrUnknown(track.Album(), "Unknown Album")) + u'/');
    const QString number = track.TrackNo().trimmed();
    QString name = (number.isEmpty() || number == u"0") ? QString() : number + QStringLiteral(" - ");
    name += OrUnknown(track.Artist(), "Unknown Artist") + QStringLiteral(" - ") +
            OrUnknown(track.Title(), "Unknown Title") + QStringLiteral(".mp3");
    return folder + SafeFileName(name);
}

QString FinishEncodedFile(const TzvTrack& track, const QString& tempFile, const QString& outputPath) {
    TzvTrack copy;
    copy.Assign(track);
    copy.SetFileName(tempFile);
    // Replaces the CD track's "not supported" and the temporary name's "read-only" states, so
    // the tags are written.
    copy.SetState({tsNewlyAdded, tsTagNotSaved});
    SaveTags(nullptr, copy);

    const QString target = EncodedFilePath(track, outputPath);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw EZevoError(
            QStringLiteral(
                "Unable to create folder (%1)\r\n\r\nCheck the encoder's output folder and its rights")
                .arg(folder));
    // The new file is first copied beside the target under a hidden name, then renamed over
    // it: an existing file of that name is replaced only once the new one is complete.
    const QString staging =
        folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".part");
    QFile::remove(staging);
    QFile source(tempFile);
    const bool copied = source.rename(staging); // copies when the folders lie on different file systems
    if (!copied ||
        std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = copied ? QString::fromLocal8Bit(std::strerror(errno)) : source.errorString();
        QFile::remove(staging);
        throw EZevoError(
            QStringLiteral("Unable to rename file (%1) to (%2)\r\n\r\nWindows returned error: %3")
                .arg(tempFile, target, reason));
    }
    return target;
}
