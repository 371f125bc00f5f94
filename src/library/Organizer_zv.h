#pragma once
// The organizer: moves the library's music files into a folder tree built from their tags under
// a root folder, renames them after a pattern, points the records at the new names and removes
// the folders it leaves empty. It runs as the library maintainer's organize task (installed by
// RegisterOrganizer); the naming is exposed on its own so that the dialog's example line and
// the tests use the same rules.
//
// Files are moved without ever replacing an existing file: a rename on the same file system,
// otherwise a copy whose size is checked before the original is deleted. When a move fails,
// the original stays where it was and the record keeps pointing at it.
//
// Thread: OrganizeTrack and OrganizeList run on the organize task's thread. OrganizeList reads
// each record into a copy under the list's lock and moves the file for the copy, so the main
// thread may delete records meanwhile; the record takes its new name under the write lock.
// RegisterOrganizer runs on the main thread.

#include "core/Errors_zv.h"

#include <QString>
#include <QStringList>
#include <functional>

class TzvTrack;
class TzvTrackList;
class TzvDBMaintainer;

/// An organizer error on one file; its message goes to "Organizer.log".
class EOrganizer : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// The organizer's settings (the maintainer's Organize... properties). DirPart and FileParts
/// hold TzvDBMaintainer::TzvOrganizeDirPart and TzvOrganizeFilePart values.
struct TzvOrganizeSettings {
    QString RootDir;
    int DirPart = 5;
    int FileParts[3] = {1, 2, 3};
    bool SmartMode = true;

    static TzvOrganizeSettings Of(const TzvDBMaintainer& maintainer);
};

/// 'Best Of - CD 2' becomes 'Best Of/CD 2' (also "- bonus cd ..."); other albums stay as they
/// are. Each folder piece is made safe for a file name.
QString AlbumFolder(const QString& album);

/// The folder (without root, starting with "/" unless empty) that the folder pattern gives the
/// record, its tag values made safe for file names.
QString OrganizedSubFolder(const TzvTrack& track, const TzvOrganizeSettings& settings);
/// The file name without folder and extension. Throws EOrganizer when an artist or title part
/// is asked for and that tag is empty.
QString OrganizedBaseName(const TzvTrack& track, const TzvOrganizeSettings& settings);
/// The full new name: root, sub-folder, base name and the record's extension (case kept).
QString OrganizedFileName(const TzvTrack& track, const TzvOrganizeSettings& settings);

/// Moves from to to; never replaces an existing file. Same file system: one rename; otherwise a
/// copy next to the target whose size must match, then the original is deleted (when that
/// fails the copy is removed again). False with the reason in error on failure, the original
/// untouched.
bool MoveFileSafely(const QString& from, const QString& to, QString* error = nullptr);
/// The copy half of MoveFileSafely (the original stays): false when to exists or the copy
/// could not be completed and checked; nothing is left at to then.
bool CopyFileNoReplace(const QString& from, const QString& to, QString* error = nullptr);

/// Organizes one record of list (list may be null): builds its new name, creates the folder,
/// brings "folder.jpg" along, moves the file, sets the record's FileName and tidies the old
/// folder. Nothing happens when the name stays the same. Throws EOrganizer.
void OrganizeTrack(TzvTrackList* list, TzvTrack& track, const TzvOrganizeSettings& settings);

/// Walks list inside its update bracket, organizing each record that is neither newly added nor
/// missing and is not playing (playingFileName may be empty), until terminated() or the first
/// error. Posts ZM_PROGRESS as the percentage grows. Returns the error messages (at most one).
QStringList OrganizeList(TzvTrackList& list, const TzvOrganizeSettings& settings,
                         const std::function<bool()>& terminated,
                         const std::function<QString()>& playingFileName = {});

/// Installs the organizer as the library maintainer's organize work. At the end of each run it
/// logs the end, saves the errors (if any) to "Organizer.log" in the logs folder and, for an
/// interactive run, tells the user.
void RegisterOrganizer();
