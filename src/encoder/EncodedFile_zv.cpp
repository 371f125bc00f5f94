#include "encoder/EncodedFile_zv.h"

#include "core/Errors_zv.h"
#include "core/Util_zv.h"
#include "library/Organizer_zv.h"
#include "library/TrackTags_zv.h"
#include "library/Track_zv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                        folderError);
    if (folderError)
        throw EZevoError(QStringLiteral("Unable to create folder (%1)\r\n\r\nThe system returned error: %2")
                             .arg(folder, QString::fromLocal8Bit(folderError.message().c_str())));
    // The new file is first moved beside the target under a hidden name (a copy when the folders
    // lie on different file systems), then renamed over it: an existing file of that name is
    // replaced only once the new one is complete.
    const QString staging =
        folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".part");
    QFile::remove(staging);
    QString reason;
    bool moved = MoveFileSafely(tempFile, staging, &reason);
    if (moved &&
        std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        moved = false;
    }
    if (!moved) {
        QFile::remove(staging);
        throw EZevoError(
            QStringLiteral("Unable to rename file (%1) to (%2)\r\n\r\nThe system returned error: %3")
                .arg(tempFile, target, reason));
    }
    return target;
}
