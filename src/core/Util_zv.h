#pragma once
// Shared helpers: the program's folders, text and file-name rules, version comparison.
//
// Thread-safe unless noted.

#include <QDateTime>
#include <QString>
#include <QStringList>

// ---- Folders. Each returns a path ending in "/" and creates the folder when asked for it.

/// Folder of the running executable.
QString ProgramFolder();
/// $XDG_DATA_HOME/Zevo/ (default ~/.local/share/Zevo/): list files, word lists, logs.
QString DataFolder();
/// DataFolder() + "Logs/".
QString LogFolder();
/// DataFolder() + "Temp/".
QString TempFolder();
/// The settings file: $XDG_CONFIG_HOME/Zevo/Zevo.conf (default ~/.config/Zevo/Zevo.conf).
QString SettingsFilePath();

/// Replaces each %NAME% by the environment variable NAME; unset or empty variables and a
/// lone trailing "%" stay in the text as they are.
QString ExpandEnvironment(const QString& text);

/// Creates a new empty file with a unique name starting with "zv" in folder (the system's
/// temporary folder when empty) and returns its path; empty on failure.
QString UniqueTempFileName(const QString& folder = {});

// ---- Text and file names.

/// Minutes (no upper limit) ":" seconds as two digits; "0:00" for negative input.
QString FormatSeconds(qint64 seconds);
/// Trims and replaces \ / : * ? " < > | by "_".
QString SafeFileName(const QString& s);
/// Trims, ensures a trailing "/", replaces \ : * ? " < > | by "_", then "./" by "_/" and "//"
/// by "/". A drive letter ("C:") at the start of the text is kept.
QString SafeFolderPath(const QString& s);
/// The file-name part of path without its extension.
QString FileNameWithoutExt(const QString& path);
/// The file's last-write time as days since 1899-12-30 (local time), or 0 when the file does
/// not exist.
double GetFileDate(const QString& path);
/// Splits s at delimiter; characters 1-32 around each piece are skipped; a trailing delimiter
/// adds an empty last item.
QStringList SplitText(const QString& s, QChar delimiter);
/// 1-based position of pattern in s at or after start, without regard to case; 0 when absent,
/// when pattern is empty or when start < 1.
int FindText(const QString& pattern, const QString& s, int start = 1);
/// The upper-case form of one UTF-16 code unit, through the table built once at start.
QChar UpperCaseChar(QChar c);
/// Fuzzy match score 0-100 (exact characters, matches within a window of positions).
int SimilarityPercent(const QString& a, const QString& b);
/// 1-based start of the rightmost occurrence of sub in s that ends at or before position from;
/// 0 when there is none.
int LastPosition(const QString& sub, const QString& s, int from, bool ignoreCase);
/// Replaces the file at path with data through a temporary file in the same folder that is
/// flushed to disk and then renamed over it, so a crash, a full disk or a killed process leaves
/// either the old file or the new one whole. Creates missing folders. On failure the old file is
/// untouched, false is returned and error (when given) receives the reason.
bool SaveFileAtomically(const QString& path, QByteArrayView data, QString* error = nullptr);
/// True when both names exist and are one file, by whatever path or link they reach it.
bool IsSameFile(const QString& a, const QString& b);
/// Appends the full path of every file in folder (and below it when recursive) to list.
void ListFiles(const QString& folder, bool recursive, QStringList& list);
/// True when version a ("3.0.0.1") is older than b. An empty a is older; a part that is not
/// a number, or a string that runs out of parts, ends the comparison as "not older".
bool IsOlderVersion(const QString& a, const QString& b);
/// The project version, four numbers "3.x.y.build".
QString ProgramVersion();

// ---- Date-times as the earlier platform stored them: days since 1899-12-30 as a double.
double DateTimeToDouble(const QDateTime& dt);
QDateTime DoubleToDateTime(double value);
