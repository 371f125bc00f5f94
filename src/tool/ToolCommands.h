#pragma once
// The commands of ZevoTool. Each command lives in its own file and is listed once in
// ToolCommands.cpp.

#include <QStringList>

struct TzvToolCommand {
    const char* name;    // first word on the command line ("list", "render")
    const char* usage;   // one or more usage lines, shown by "ZevoTool help"
    int (*run)(const QStringList& args); // args after the name; returns the exit code
};

/// The table of commands, in the order "help" lists them.
const TzvToolCommand* ToolCommands(int& count);

/// Writes text and a line break to standard output / standard error.
void Out(const QString& text);
void Err(const QString& text);

/// The drive of a disc image (added to the audio layer's drives) or of a CD device path
/// (CdCommand.cpp); -1 with error set when there is none.
int ToolCdDrive(const QString& arg, QString& error);

/// For commands that use the public data module: the stored lists are not loaded (nothing the
/// run adds can overwrite them) and the user's application log is left alone (MemoryLists.cpp).
void KeepListsInMemory();
