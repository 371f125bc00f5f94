#pragma once
// The commands of ZevoTool. Each command lives in its own file and is listed once in
// ToolCommands.cpp. Every command reports in the same form and ends with the same exit codes.

#include <QStringList>

struct TzvToolCommand {
    const char* name;    // first word on the command line ("list", "render")
    const char* usage;   // one or more usage lines, shown by "ZevoTool help"
    int (*run)(const QStringList& args); // args after the name; returns the exit code
};

/// The table of commands, in the order "help" lists them.
const TzvToolCommand* ToolCommands(int& count);

/// Exit codes of every command: done, failed (the reason was reported), wrong arguments.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

/// Writes text and a line break to standard output / standard error.
void Out(const QString& text);
void Err(const QString& text);

/// Reports a failure as "ZevoTool COMMAND: FILE: WHAT" ("ZevoTool COMMAND: WHAT" when no file is
/// concerned) and, when given, what to do on the next line. Returns kExitFailure.
int ReportError(const QString& command, const QString& file, const QString& what, const QString& hint = {});
/// Reports why path is not a readable regular file (missing, a folder, a FIFO, a dangling link);
/// false then. Never blocks on a FIFO.
bool CheckInputFile(const QString& command, const QString& path);
/// Reports a wrong command line: message (when given) as ReportError does, then the command's
/// usage. Returns kExitUsage.
int UsageError(const QString& command, const QString& message = {});
/// The usage lines of every command (for "help" and a wrong command line).
QStringList UsageLines();
