#pragma once
// The files that make Zevo known to the desktop: the desktop entry "zevo.desktop", which opens
// music files through ZevoLauncher and lists the audio MIME types of the stream-format table;
// the menu entry "zevo-player.desktop", which starts Zevo itself; and the D-Bus activation file
// of org.zevo.Zevo, which lets clients start Zevo by calling it. Zevo writes them below the
// user's data folder at every start (so they always name the program that runs), and the
// installation writes the same files below PREFIX/share for the installed programs.
//
// Thread: any.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

/// The desktop entry's id, as MPRIS's DesktopEntry and the user's mimeapps.list name it.
inline constexpr const char* kDesktopEntryId = "zevo";

/// The programs the files start.
struct TzvProgramPaths {
    QString Zevo;
    QString Launcher;
};

/// One file, by its path below a data folder ("applications/zevo.desktop").
struct TzvDesktopFile {
    QString RelativePath;
    QByteArray Contents;
};

/// The paths of the running program: Zevo itself, and ZevoLauncher beside it (else the one on
/// PATH).
TzvProgramPaths RunningProgramPaths();
/// The paths of programs installed in binFolder.
TzvProgramPaths InstalledProgramPaths(const QString& binFolder);

/// The audio MIME types of the file extensions in the stream-format table, in its order, each
/// once (extensions the desktop's MIME database does not know as audio are left out).
QStringList AudioMimeTypes();

/// The three files for these programs.
std::vector<TzvDesktopFile> DesktopFiles(const TzvProgramPaths& paths);

/// Writes the files below dataFolder, each only when its contents differ and each atomically.
/// Throws EZevoError naming the file that cannot be written.
void WriteDesktopFiles(const QString& dataFolder, const TzvProgramPaths& paths);

/// The user's data folder ($XDG_DATA_HOME, by default ~/.local/share).
QString UserDataFolder();
