#pragma once
// The application log "Application.log" in the log folder, one line per event, flushed per line.
//
// Thread-safe: lines written from several threads never interleave.

#include <QString>

class TzvLog {
public:
    static constexpr const char* kLogName = "Application.log";
    static constexpr const char* kPreviousLogName = "Errors.log";

    /// Rotates the log: deletes "Errors.log", renames "Application.log" to "Errors.log" and
    /// starts a new, empty "Application.log". A folder that cannot be written leaves the log
    /// closed; the program goes on.
    static void Open();
    /// Closes the log file; later lines are dropped.
    static void Close();
    static bool IsOpen();
    /// The path of the current log file.
    static QString FilePath();

    /// Formats one line: the time (or 19 spaces), two spaces, "[module]" padded to 20
    /// characters, then the text; a text of exactly "=" gives 80 "=".
    static QString FormatLine(const QString& text, const QString& module, bool withTime);
};

/// Writes one line to the application log (see TzvLog::FormatLine). Module "" gives
/// "[Unknown Module]". Throws EInOutError when an open log cannot be written.
void WriteLog(const QString& text, const QString& module = {}, bool withTime = true);
