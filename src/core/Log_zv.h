#pragma once
// The application log "Application.log" in the log folder, one line per event, flushed per line.
// The log stays bounded whatever is logged: a text longer than MaxTextLength is cut (the line
// says how long it was), and a file that reaches MaxFileSize is moved to "Application.log.1"
// (replacing the one before) and a new "Application.log" is started.
//
// Thread-safe: lines written from several threads never interleave.

#include <QString>

class TzvLog {
public:
    static constexpr const char* kLogName = "Application.log";
    static constexpr const char* kPreviousLogName = "Errors.log";
    /// The older part of a run's log once Application.log has grown to MaxFileSize.
    static constexpr const char* kOlderLogName = "Application.log.1";
    static constexpr qint64 kDefaultMaxFileSize = 4 * 1024 * 1024;
    static constexpr qsizetype kDefaultMaxTextLength = 2000;

    /// Rotates the log: deletes "Errors.log", renames "Application.log" to "Errors.log" and
    /// starts a new, empty "Application.log" (a left-over "Application.log.1" goes). A folder
    /// that cannot be written leaves the log closed; the program goes on.
    static void Open();
    /// Closes the log file; later lines are dropped.
    static void Close();
    static bool IsOpen();
    /// The path of the current log file.
    static QString FilePath();

    /// Bytes a log file may reach before it is moved aside. Values below 1 KB count as 1 KB.
    static void SetMaxFileSize(qint64 bytes);
    static qint64 MaxFileSize();

    /// Formats one line: the time (or 19 spaces), two spaces, "[module]" padded to 20
    /// characters, then the text (cut by ShortText); a text of exactly "=" gives 80 "=".
    static QString FormatLine(const QString& text, const QString& module, bool withTime);
};

/// text itself when it has at most maxLength characters; otherwise its start and end around
/// " ... [cut, N characters] ... ", so a log line or a message never carries a huge argument.
QString ShortText(const QString& text, qsizetype maxLength = TzvLog::kDefaultMaxTextLength);

/// Writes one line to the application log (see TzvLog::FormatLine). Module "" gives
/// "[Unknown Module]". Throws EInOutError when an open log cannot be written.
void WriteLog(const QString& text, const QString& module = {}, bool withTime = true);
