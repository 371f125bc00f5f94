/*
 * Moves music files into a folder layout built from their tags. OrganizedFileName composes the
 * target from the settings root, OrganizedSubFolder, OrganizedBaseName and the extension.
 * OrganizeTrack creates the missing folders, carries folder.jpg along, moves the file with
 * MoveFileSafely, renames the record and then tidies the old folder. MoveFileSafely tries a
 * no-replace rename first, then a hard link plus unlink, then CopyFileNoReplace followed by
 * deleting the original. OrganizeList runs off the main thread through RegisterOrganizer: it takes
 * settings and the playing file through RunOnMainThread, copies each record under a read lock and
 * writes the new name back under a write lock.
 */
#include "library/Organizer_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/SynchedThreads.h"
#include "core/Util_zv.h"
#include "library/DBMaintainer_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes each error message, so the entries in Organizer.log stand apart.
const QString kDashes = QString(103, u'-');

// Must be called right after the failing system call, before another call changes errno.
QString Errno() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

bool PathExists(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0; // a dangling link counts as existing
}

// Uses CR LF; the saved log converts these to LF.
QString IncompleteTags(const TzvTrack& track) {
    return QStringLiteral("Unable to organize a file with incomplete tags.\r\nfile: %1\r\n>> Check that a "
                          "tag is present and both artist & title are set.\r\n")
               .arg(track.FileName()) +
           kDashes;
}

// An empty result leaves the part out of the name. A missing artist or title throws EOrganizer,
// which ends the whole OrganizeList walk.
QString FileNamePart(const TzvTrack& track, int part, bool smart) {
    switch (part) {
    case TzvDBMaintainer::ofpTrackNumber: {
        // In smart mode a track without an album gets no number in its name.
        if (smart && track.Album().isEmpty()) return {};
        // "3/12" is track 3; names carry at least two digits so that they list in track order.
        const int number = TrackNumber(track.TrackNo());
        // Example: "3/12" gives "03" and 123 gives "123"; a number of 0 or less gives no part.
        return number > 0 ? QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')) : QString();
    }
    case TzvDBMaintainer::ofpArtist:
    case TzvDBMaintainer::ofpTitle: {
        const QString text = (part == TzvDBMaintainer::ofpArtist ? track.Artist() : track.Title()).trimmed();
        if (text.isEmpty()) throw EOrganizer(IncompleteTags(track));
        return text;
    }
    case TzvDBMaintainer::ofpAlbumName: {
        const QString album = track.Album().trimmed();
        return album.isEmpty() ? QStringLiteral("Unknown Album") : album;
    }
    case TzvDBMaintainer::ofpGenre: {
        const QString genre = track.Genre().trimmed();
        return genre.isEmpty() ? QStringLiteral("Unknown Genre") : genre;
    }
    // Any part code not handled above, such as none chosen, contributes nothing.
    default:
        return {};
    }
}

// The folder the record came from, climbed and emptied after a move: "folder.jpg" alone is
// deleted, then every folder left without any entry is removed, going up. The climb never
// touches the organize root, the home folder or their parents.
void TidyOldFolder(const QString& folder, const QString& root) {
    QDir dir(folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The picture is removed only when it is the folder's sole entry, whatever its case
    // ("Folder.JPG" too).
    if (entries.size() == 1 && entries.front().toLower() == QLatin1String("folder.jpg"))
        dir.remove(entries.front());

    const QString home = QDir::cleanPath(QDir::homePath());
    const QString top = QDir::cleanPath(root);
    // A path is protected when it equals home or the root, or is an ancestor of either: with home
    // "/home/u", "/home" is protected.
    auto protectedPath = [&](const QString& path) {
        for (const QString& keep : {home, top})
            if (path == keep || keep.startsWith(path + u'/')) return true;
        return path == QLatin1String("/");
    };
    QString path = QDir::cleanPath(folder);
    // size > 1 stops the climb at "/".
    while (path.size() > 1 && !protectedPath(path)) {
        // Any file, hidden ones included, stops the climb. Subfolders are left to rmdir, which
        // fails on a folder that is not empty.
        if (!QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) break;
        if (!QDir().rmdir(path)) break; // still holds folders: so do its parents
        // path() is the parent folder, so the loop goes one level up.
        path = QFileInfo(path).path();
    }
}

} // namespace

// A plain copy of the maintainer's settings, so a worker uses one snapshot for the whole run.
TzvOrganizeSettings TzvOrganizeSettings::Of(const TzvDBMaintainer& m) {
    TzvOrganizeSettings s;
    s.RootDir = m.OrganizeRootDir;
    s.DirPart = m.OrganizeDirPart;
    s.FileParts[0] = m.OrganizeFilePart1;
    s.FileParts[1] = m.OrganizeFilePart2;
    s.FileParts[2] = m.OrganizeFilePart3;
    s.SmartMode = m.OrganizeSmartMode;
    return s;
}

// Only "- CD" or "- Bonus CD" after the last dash, in any case, splits the album. "Best - CD 2"
// gives a folder from "Best " with a subfolder "CD 2"; "Best-CD2" stays one piece because it lacks
// "- ".
QString AlbumFolder(const QString& album) {
    const qsizetype dash = album.lastIndexOf(u'-');
    if (dash >= 0) {
        const QString tail = album.mid(dash).toLower();
        if (tail.startsWith(QLatin1String("- cd")) || tail.startsWith(QLatin1String("- bonus cd")))
            return SafeFileName(album.left(dash)) + u'/' + SafeFileName(album.mid(dash + 2));
    }
    return SafeFileName(album);
}

QString OrganizedSubFolder(const TzvTrack& track, const TzvOrganizeSettings& settings) {
    const bool smart = settings.SmartMode;
    // Tag values become single folder pieces: a "/" in a tag never makes a folder of its own.
    const QString artist = SafeFileName(track.Artist());
    const QString albumArtist = SafeFileName(track.AlbumArtist());
    const QString album = SafeFileName(track.Album());
    const QString genre = SafeFileName(track.Genre());
    const QString albumName = smart ? AlbumFolder(track.Album()) : album;
    const QString slash = QStringLiteral("/");
    const QString dash = QStringLiteral(" - ");

    // Each level is returned with its leading "/". A missing piece becomes "/Unknown …" normally
    // and an empty string in smart mode, which drops the level entirely.
    auto orUnknown = [smart](const QString& piece, const char* unknown) -> QString {
        if (!piece.isEmpty()) return QStringLiteral("/") + piece;
        return smart ? QString() : QStringLiteral("/Unknown ") + QLatin1String(unknown);
    };
    // Smart mode prefers the album artist and falls back to the track artist.
    const QString artistFolder = orUnknown(smart && !albumArtist.isEmpty() ? albumArtist : artist, "Artist");
    // Only a non-empty album uses albumName, which in smart mode may hold a CD subfolder.
    const QString albumFolder = album.isEmpty() ? orUnknown({}, "Album") : QString(slash + albumName);
    const QString genreFolder = orUnknown(genre, "Genre");

    QString folder;
    switch (settings.DirPart) {
    case TzvDBMaintainer::odpArtist:
        folder = artistFolder;
        break;
    case TzvDBMaintainer::odpAlbum:
        folder = albumFolder;
        break;
    // Gives "/Artist - Album" using the plain album, so no CD split happens here. Only when smart
    // mode dropped the artist does the album become its own level, and then it is split.
    case TzvDBMaintainer::odpArtist_Album:
        folder = artistFolder;
        if (!album.isEmpty())
            folder += folder.isEmpty() ? QString(slash + albumName) : QString(dash + album);
        else if (!smart)
            folder += QStringLiteral(" - Unknown Album");
        break;
    case TzvDBMaintainer::odpAlbum_Artist: {
        folder = albumFolder;
        const QString name = smart && !albumArtist.isEmpty() ? albumArtist : artist;
        if (!name.isEmpty())
            folder += (folder.isEmpty() ? slash : dash) + name;
        else if (!smart)
            folder += QStringLiteral(" - Unknown Artist");
        break;
    }
    case TzvDBMaintainer::odpArtistSubAlbum:
        folder = artistFolder + albumFolder;
        break;
    case TzvDBMaintainer::odpGenreSubArtist_Album: {
        const QString artistPiece = orUnknown(artist, "Artist"); // the artist, never the album artist
        folder = genreFolder + artistPiece;
        if (!album.isEmpty())
            folder += artistPiece.isEmpty() ? QString(slash + albumName) : QString(dash + album);
        break;
    }
    case TzvDBMaintainer::odpGenreSubArtistSubAlbum:
        folder = genreFolder + artistFolder + albumFolder;
        break;
    default:
        break;
    }
    // A piece "." or ".." (or one ending in ".") never climbs: "./" becomes "_/".
    folder += slash;
    folder.replace(QStringLiteral("./"), QStringLiteral("_/"));
    // Looped because a single pass turns "///" into "//" and still leaves a double slash.
    while (folder.contains(QStringLiteral("//")))
        folder.replace(QStringLiteral("//"), slash);
    // Drops the slash added at 690; an unhandled DirPart yields "/" here and so an empty result.
    folder.chop(1);
    return folder;
}

QString OrganizedBaseName(const TzvTrack& track, const TzvOrganizeSettings& settings) {
    QStringList parts;
    // Parts are used in settings order, and empty ones are skipped so that no " - " appears twice.
    for (int part : settings.FileParts) {
        const QString text = FileNamePart(track, part, settings.SmartMode);
        if (!text.isEmpty()) parts << text;
    }
    const QString name = SafeFileName(parts.join(QStringLiteral(" - ")));
    // No part at all (for example only a missing track number): the file keeps its name.
    return name.isEmpty() ? FileNameWithoutExt(track.FileName()) : name;
}

QString OrganizedFileName(const TzvTrack& track, const TzvOrganizeSettings& settings) {
    // Trailing slashes are cut to avoid "//" in the result, and a root of "/" becomes empty
    // because the subfolder already starts with "/". Example: "/music/" gives "/music".
    QString root = settings.RootDir.trimmed();
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    if (root == QLatin1String("/")) root.clear();
    return root + OrganizedSubFolder(track, settings) + u'/' + OrganizedBaseName(track, settings) +
           track.FileExt();
}

// Copies into a temporary file beside the target, checks its size, then publishes it under the
// target name without replacing anything.
bool CopyFileNoReplace(const QString& from, const QString& to, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    // An early check only; the no-replace rename below still catches a name taken in the meantime.
    if (PathExists(to)) return fail(QStringLiteral("the destination already exists"));
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return fail(source.errorString());
    // The temporary file sits in the target's folder, so the final rename stays within one file
    // system.
    QTemporaryFile part(to + QStringLiteral(".zvpart-XXXXXX"));
    if (!part.open()) return fail(part.errorString());
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0) return fail(source.errorString());
        if (n == 0) break;
        // A full disk first takes part of a block without an error; writing the rest names it.
        for (qint64 done = 0; done < n;) {
            const qint64 written = part.write(buffer.constData() + done, n - done);
            if (written <= 0) return fail(part.errorString());
            done += written;
        }
    }
    // The copy keeps the original's permissions, not the private ones of a temporary file.
    part.setPermissions(source.permissions());
    // fsync makes the data reach the disk before the copy is published under its name.
    if (!part.flush() || ::fsync(part.handle()) != 0) return fail(part.errorString());
    // Catches a short copy even when no read or write reported an error.
    if (QFileInfo(part.fileName()).size() != source.size())
        return fail(QStringLiteral("the copy is not complete (%1 of %2 bytes)")
                        .arg(QFileInfo(part.fileName()).size())
                        .arg(source.size()));
    // Publish the checked copy under its name only when that name is still free.
    if (::renameat2(AT_FDCWD, Native(part.fileName()).constData(), AT_FDCWD, Native(to).constData(),
                    RENAME_NOREPLACE) == 0) {
        // Turned off so the published file is not deleted when part goes out of scope.
        part.setAutoRemove(false);
        return true;
    }
    // EEXIST here means the name was taken after the check at 723.
    if (errno == EEXIST) return fail(QStringLiteral("the destination already exists"));
    // Used where renameat2 fails for another reason; link refuses an existing name just the same.
    if (::link(Native(part.fileName()).constData(), Native(to).constData()) == 0) return true; // part goes
    return fail(Errno());
}

bool MoveFileSafely(const QString& from, const QString& to, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (PathExists(to)) return fail(QStringLiteral("the destination already exists"));
    if (::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Saved because the later calls overwrite errno.
    int reason = errno;
    if (reason == EINVAL || reason == ENOSYS || reason == ENOTSUP) {
        // A file system without the no-replace rename: a hard link fails on an existing name too.
        if (::link(Native(from).constData(), Native(to).constData()) == 0) {
            if (::unlink(Native(from).constData()) == 0) return true;
            const QString why = Errno();
            ::unlink(Native(to).constData());
            return fail(why);
        }
        reason = errno;
    }
    if (reason == EEXIST) return fail(QStringLiteral("the destination already exists"));
    // EXDEV (another file system) and EPERM (hard links not allowed) fall through to copying; any
    // other error is reported as it is.
    if (reason != EXDEV && reason != EPERM) {
        // Restores the saved reason so Errno() reports it.
        errno = reason;
        return fail(Errno());
    }
    // Another file system: copy, check, then delete the original (or take the copy back).
    if (!CopyFileNoReplace(from, to, error)) return false;
    // If the original cannot be deleted, the copy is removed so the file exists only once.
    if (!QFile::remove(from)) {
        const QString why = QStringLiteral("the original could not be deleted");
        QFile::remove(to);
        return fail(why);
    }
    return true;
}

// list may be null: OrganizeList passes nullptr and writes the new name itself under its own lock.
void OrganizeTrack(TzvTrackList* list, TzvTrack& track, const TzvOrganizeSettings& settings) {
    const QString oldName = track.FileName();
    const QString newName = OrganizedFileName(track, settings);
    // A file already in place needs neither folders nor a move.
    if (newName == oldName) return;
    const QString folder = QFileInfo(newName).path();
    // The folders this step creates, deepest first: a failed move takes them back.
    QStringList created;
    // Missing ancestors are gathered before mkpath, so a rollback removes only what this call
    // made; e.g. "/m/A/B" missing under an existing "/m" yields "/m/A/B", then "/m/A".
    for (QString path = folder; path.size() > 1 && !PathExists(path); path = QFileInfo(path).path())
        created << path;
    if (!QDir().mkpath(folder))
        throw EOrganizer(QStringLiteral("Unable to creating directory.\r\ndir:  %1\r\n").arg(folder) +
                         kDashes);

    const QString oldFolder = QFileInfo(oldName).path();
    const QString picture = QStringLiteral("/folder.jpg");
    // The cover is copied, not moved, and only when the new folder has none, so the old folder
    // keeps its own until TidyOldFolder finds it alone.
    if (QFile::exists(oldFolder + picture) && !PathExists(folder + picture))
        CopyFileNoReplace(oldFolder + picture, folder + picture);

    QString why;
    if (!MoveFileSafely(oldName, newName, &why)) {
        // The copied picture is removed only when this call created the folder, so a picture in an
        // existing folder stays. rmdir, deepest first, skips folders that are not empty.
        if (!created.isEmpty()) QFile::remove(folder + picture);
        for (const QString& path : std::as_const(created))
            QDir().rmdir(path);
        throw EOrganizer(
            QStringLiteral("Unable to rename file.\r\nfrom: %1\r\nto:   %2\r\n>> Please make sure that "
                           "the destination doens't already exists.\r\nreason: %3\r\n")
                .arg(oldName, newName, why) +
            kDashes);
    }
    {
        // The write lock is taken only when a list is given, and is released before TidyOldFolder
        // touches the file system.
        std::unique_ptr<TzvListWriteGuard> bracket;
        if (list) bracket = std::make_unique<TzvListWriteGuard>(*list);
        track.SetFileName(newName);
    }
    TidyOldFolder(oldFolder, settings.RootDir);
}

QStringList OrganizeList(TzvTrackList& list, const TzvOrganizeSettings& settings,
                         const std::function<bool()>& terminated,
                         const std::function<QString()>& playingFileName) {
    QStringList errors;
    // EndUpdate comes after the catch, so the bracket also closes when an EOrganizer stops the
    // walk.
    list.BeginUpdate();
    int lastPercent = 0;
    try {
        // Count is read on each step because the main thread may change the list in between.
        for (int i = 0; i < list.Count() && !(terminated && terminated()); ++i) {
            // The file is moved for a copy of the record: the main thread may delete the record
            // meanwhile. Only a record that still names the old file takes the new name.
            TzvTrack copy;
            {
                TzvListReadGuard guard(list);
                const TzvTrack* track = list.Get(i);
                // Newly added records and records whose file is missing are passed over.
                if (!track || track->State().Contains(tsNewlyAdded) ||
                    track->State().Contains(tsFileNotFound))
                    continue;
                copy.Assign(*track);
            }
            const QString oldName = copy.FileName();
            // Only a record that would move asks for the playing file: that costs a main-thread round trip.
            if (OrganizedFileName(copy, settings) == oldName) continue;
            // The file being played is never moved.
            if (playingFileName && oldName == playingFileName()) continue;
            OrganizeTrack(nullptr, copy, settings);
            {
                TzvListWriteGuard guard(list);
                // The index is looked up again; it may now hold another record, hence the check of
                // the old name.
                TzvTrack* track = list.Get(i);
                if (track && track->FileName() == oldName) track->SetFileName(copy.FileName());
            }
            // Example: i 50 of 200 gives 25. A message is posted only when the percentage rises.
            const int percent = int(qint64(i) * 100 / list.Count());
            if (percent > lastPercent) {
                lastPercent = percent;
                PostToAll(ZM_PROGRESS, WPARAM(percent), 100);
            }
        }
    } catch (const EOrganizer& e) {
        // The first EOrganizer ends the walk, so errors holds at most one message.
        errors << e.Message();
    }
    list.EndUpdate();
    return errors;
}

void RegisterOrganizer() {
    TzvDBMaintainer::SetOrganizeWork(
        [](TzvTrackList& database, bool interactive, const std::function<bool()>& terminated) {
            // Settings are read once on the main thread, and that snapshot serves the whole run.
            const TzvOrganizeSettings settings = [] {
                TzvOrganizeSettings s;
                RunOnMainThread([&] { s = TzvOrganizeSettings::Of(TzvDBMaintainer::Instance()); });
                return s;
            }();
            // Asks the main thread each time it is called; with no hook set, the answer is an
            // empty string.
            const QStringList errors = OrganizeList(database, settings, terminated, [] {
                QString playing;
                RunOnMainThread([&] {
                    if (const auto& hook = TzvPublicDataModule::Hooks().PlayingFileName) playing = hook();
                });
                return playing;
            });
            // Queued to the application object, so logging, saving and the dialog run on the main
            // thread after the walk; errors is captured by value.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [errors, interactive] {
                    // Logged even when errors follow.
                    WriteLog(QStringLiteral("Succes! Organized music files"), QStringLiteral("DBMaintainer"));
                    if (errors.isEmpty()) return;
                    const QString path = LogFolder() + QStringLiteral("Organizer.log");
                    QString text = errors.join(QStringLiteral("\r\n"));
                    // The CR LF line ends of the messages become LF in the log file.
                    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    QString why;
                    if (!SaveFileAtomically(path, text.toUtf8() + '\n', &why))
                        WriteLog(QStringLiteral("Error! Unable to save %1: %2").arg(path, why),
                                 QStringLiteral("DBMaintainer"));
                    // Only an interactive run shows the dialog; otherwise the log file is the only
                    // record of the errors.
                    if (interactive)
                        ShowError(QStringLiteral("The organizer had errors, a log is saved to ") + path);
                },
                Qt::QueuedConnection);
        });
}
