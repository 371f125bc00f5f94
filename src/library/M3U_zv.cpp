/*
 * Reads and writes the plain-text lists of the library: M3U play lists in both directions, and one
 * line per played track for the history file. Every file written goes through ToCodePage with CR
 * LF line ends; lines read are decoded one at a time by FromUtf8OrCodePage. ReadM3U only collects
 * names of existing files, while the two writers throw EInOutError on any write failure.
 */
#include "library/M3U_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "core/RegularFile_zv.h"
#include "core/Util_zv.h"
#include "library/Track_zv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

void ReadM3U(const QString& fileName, QStringList& list) {
    QFile file;
    if (!OpenRegularFile(file, fileName)) return; // never waits on a FIFO named like a list
    // The whole file is read at once and then split on LF, so both LF and CR LF files work.
    const QByteArray data = file.readAll();
    const QDir folder = QFileInfo(fileName).absoluteDir();
    bool first = true;
    for (const QByteArray& bytes : data.split('\n')) {
        QByteArrayView raw(bytes);
        // A byte-order mark is dropped only from the first line; on any later line it stays part
        // of the name.
        if (first && raw.startsWith("\xEF\xBB\xBF")) raw = raw.sliced(3);
        first = false;
        if (raw.endsWith('\r')) raw.chop(1);
        if (raw.isEmpty()) continue;
        const QString line = FromUtf8OrCodePage(raw);
        // Only the first four characters are compared, case-insensitively, so "#EXTM3U",
        // "#extinf:..." and "#EXTGRP" are all skipped. A line such as "#note" is taken as a file
        // name and kept only if such a file exists.
        if (line.left(4).toUpper() == QLatin1String("#EXT")) continue;
        // Cleaned ("a/../b.mp3" is "b.mp3"), so the same file is always the same name.
        const QString path =
            QDir::cleanPath(QDir::isAbsolutePath(line) ? line : folder.absoluteFilePath(line));
        // Missing files and folders are dropped, so the list holds only names of existing files.
        if (QFileInfo(path).isFile()) list << path;
    }
}

void ExportM3U(const QString& path, const std::vector<TzvTrack*>& records) {
    // Returning early means an empty selection neither creates nor replaces the file.
    if (records.empty()) return;
    QString text = QStringLiteral("#EXTM3U\r\n");
    for (const TzvTrack* track : records) {
        if (!track) continue;
        // The first arg fills %1; the two-argument arg then fills %2 and %3. Example: Duration
        // 215, Artist "A", Title "T" gives "#EXTINF:215,A - T".
        text += QStringLiteral("#EXTINF:%1,%2 - %3\r\n")
                    .arg(track->Duration())
                    .arg(track->Artist(), track->Title());
        text += track->FileName() + QLatin1String("\r\n");
    }
    QString reason;
    // On failure the reason given back by SaveFileAtomically ends up in the exception message.
    if (!SaveFileAtomically(path, ToCodePage(text), &reason))
        throw EInOutError(QStringLiteral("Cannot write the play list %1: %2").arg(path, reason));
}

QString PlayingTrackText(const TzvTrack& track) {
    QStringList parts;
    for (const QString& part : {track.TrackNo(), track.Artist(), track.Title()})
        if (!part.isEmpty()) parts << part;
    // Example: TrackNo empty, Artist "A", Title "T" gives " A - T ".
    return parts.isEmpty() ? QString() : u' ' + parts.join(QLatin1String(" - ")) + u' ';
}

void AppendPlayHistoryLine(const QString& path, const TzvTrack& track) {
    // The system locale is used, so date order and clock style follow the user's settings.
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    // The long time format without the time-zone part ("t").
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removing 't' leaves a blank behind, e.g. "h:mm:ss AP t" becomes "h:mm:ss AP ", which
    // trimmed() then removes.
    timeFormat.remove(u't');
    const QString line = locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                         now.time().toString(timeFormat.trimmed()) + QLatin1String("  ") +
                         PlayingTrackText(track) + QLatin1String("\r\n");
    // Append mode keeps earlier lines and creates the file if it is missing.
    QFile file(path);
    // The write happens only after open succeeds, and flush makes a write error show up before
    // returning; errorString reports the last failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(ToCodePage(line)) < 0 ||
        !file.flush())
        throw EInOutError(
            QStringLiteral("Cannot write the play history %1: %2").arg(path, file.errorString()));
}
