/*
 * Builds the text of the desktop entry, the menu entry and the D-Bus activation file from a pair
 * of program paths, and writes them below a data folder. DesktopFiles joins the shared keys with
 * each file's own Exec line, quoting paths through ExecArgument, plus DesktopExecArgument for
 * desktop entries. The opener's MIME list comes from the stream-format table, looked up in the
 * MIME database. WriteDesktopFiles compares each file on disk with the new bytes and rewrites,
 * through QSaveFile, only those that differ.
 */
#include "automation/DesktopFiles_zv.h"

#include "core/Errors_zv.h"
#include "library/StreamFormats_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace {

/// One argument of an Exec line: quoted when it holds anything but plain characters, with the
/// characters that stay special inside quotes escaped (desktop entry and D-Bus rules agree).
QString ExecArgument(const QString& argument) {
    // Characters that may stay unquoted besides ASCII letters and digits.
    static const QString plain = QStringLiteral("/._-+");
    const bool isPlain = std::all_of(argument.begin(), argument.end(), [](QChar c) {
        // The < 128 test is needed because isLetterOrNumber alone also accepts non-ASCII letters,
        // which must be quoted.
        return (c.isLetterOrNumber() && c.unicode() < 128) || plain.contains(c);
    });
    // An empty argument is still quoted, as "", so it stays one argument. Example: /usr/bin/Zevo
    // comes back as is, while /home/a b/Zevo becomes "/home/a b/Zevo".
    if (isPlain && !argument.isEmpty()) return argument;
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        // Example: a path holding $HOME becomes "\$HOME" inside the quotes.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

/// An Exec argument of a desktop entry: a literal "%" is written "%%", and the entry's string
/// rules escape each backslash once more.
QString DesktopExecArgument(const QString& argument) {
    QString text = ExecArgument(argument);
    // Example: the argument a"b% becomes "a\"b%" from ExecArgument, then "a\"b%%", then "a\\"b%%"
    // once the backslash is doubled.
    text.replace(u'%', QStringLiteral("%%"));
    return text.replace(u'\\', QStringLiteral("\\\\"));
}

QByteArray Lines(const QStringList& lines) {
    // Every file ends with a newline and is encoded as UTF-8.
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace

TzvProgramPaths RunningProgramPaths() {
    // Both paths start beside the executable; Zevo is then replaced by the exact path of the
    // running file.
    TzvProgramPaths paths = InstalledProgramPaths(QCoreApplication::applicationDirPath());
    paths.Zevo = QCoreApplication::applicationFilePath();
    // PATH is searched only when the launcher beside the program is not executable; if PATH has
    // none either, the path beside the program is kept.
    if (!QFileInfo(paths.Launcher).isExecutable()) {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("ZevoLauncher"));
        if (!onPath.isEmpty()) paths.Launcher = onPath;
    }
    return paths;
}

TzvProgramPaths InstalledProgramPaths(const QString& binFolder) {
    // cleanPath drops a trailing slash, so "/opt/zevo/bin/" gives "/opt/zevo/bin/Zevo".
    const QString folder = QDir::cleanPath(binFolder);
    return {folder + QStringLiteral("/Zevo"), folder + QStringLiteral("/ZevoLauncher")};
}

QStringList AudioMimeTypes() {
    const QMimeDatabase database;
    QStringList types;
    for (const TzvStreamFormat& format : TzvStreamFormats::Instance().Formats()) {
        // Keys without a leading dot are stream schemes, not file extensions, and have no MIME
        // type.
        if (!format.Key.startsWith(u'.')) continue;
        const QString name =
            database.mimeTypeForFile(QStringLiteral("file") + format.Key, QMimeDatabase::MatchExtension)
                .name();
        // Types that are not audio and repeats are dropped, so the table's order is kept.
        if (name.startsWith(QLatin1String("audio/")) && !types.contains(name)) types << name;
    }
    return types;
}

std::vector<TzvDesktopFile> DesktopFiles(const TzvProgramPaths& paths) {
    const QStringList common{
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.4"),
        QStringLiteral("Name=Zevo"),
        QStringLiteral("GenericName=Audio Player"),
        QStringLiteral("Comment=Play music files, internet radio and audio CDs and keep your music library"),
        QStringLiteral("Icon=zevo"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=AudioVideo;Audio;Player;"),
    };
    // Opening files: the launcher hands the file to the running Zevo, starting it when needed.
    QStringList opener{QStringLiteral("[Desktop Entry]")};
    // %f is replaced by one file name; NoDisplay keeps this entry out of menus.
    opener << common
           << QStringLiteral("Exec=") + DesktopExecArgument(paths.Launcher) + QStringLiteral(" Play %f")
           << QStringLiteral("NoDisplay=true")
           << QStringLiteral("MimeType=") + AudioMimeTypes().join(u';') + u';';
    // The menu: the launcher does nothing without a file, so the menu starts Zevo itself.
    QStringList menu{QStringLiteral("[Desktop Entry]")};
    menu << common << QStringLiteral("Exec=") + DesktopExecArgument(paths.Zevo)
         << QStringLiteral("StartupNotify=true");
    // Uses plain ExecArgument, without the %-doubling and the extra backslash escaping that only
    // desktop entries get.
    const QStringList activation{
        QStringLiteral("[D-BUS Service]"),
        QStringLiteral("Name=org.zevo.Zevo"),
        QStringLiteral("Exec=") + ExecArgument(paths.Zevo),
    };
    // The order is fixed (opener, menu, activation), and each path is relative to the data folder.
    return {
        {QStringLiteral("applications/%1.desktop").arg(QLatin1String(kDesktopEntryId)), Lines(opener)},
        {QStringLiteral("applications/zevo-player.desktop"), Lines(menu)},
        {QStringLiteral("dbus-1/services/org.zevo.Zevo.service"), Lines(activation)},
    };
}

void WriteDesktopFiles(const QString& dataFolder, const TzvProgramPaths& paths) {
    for (const TzvDesktopFile& desktopFile : DesktopFiles(paths)) {
        const QString path = QDir(dataFolder).filePath(desktopFile.RelativePath);
        QFile current(path);
        // An unchanged file is skipped, so it is never rewritten; a missing or unreadable file
        // falls through to the write.
        if (current.open(QIODevice::ReadOnly) && current.readAll() == desktopFile.Contents) continue;
        // Releases the read handle before QSaveFile replaces the same path.
        current.close();
        // Creates missing folders such as dataFolder/dbus-1/services; if this fails, the open
        // below fails and reports it.
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        // The byte count catches a short write, and commit replaces the old file in one step. Any
        // failure throws, and the files written before it stay written.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(desktopFile.Contents) != desktopFile.Contents.size() || !file.commit())
            throw EZevoError(QStringLiteral("Cannot write %1: %2. Check that the folder is writable.")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

QString UserDataFolder() {
    // Qt returns an empty string when it cannot determine the location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
