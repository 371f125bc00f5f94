/*
 * Holds the table of ZevoTool commands with their usage text, and the output and error helpers
 * that the commands share. A caller gets the table from ToolCommands and runs an entry's run
 * function with the arguments after the command name. Commands report failures through
 * ReportError, which writes to standard error and returns kExitFailure, and wrong command lines
 * through UsageError, which adds the usage of the matching table entry and returns kExitUsage. Out
 * and Err write UTF-8 text followed by a line break.
 */
#include "tool/ToolCommands.h"

#include "core/RegularFile_zv.h"

#include <cstdio>
#include <iterator>

int DevicesCommand(const QStringList& args); // DevicesCommand.cpp
int RunListCommand(const QStringList& args); // ListCommand.cpp
int PlayCommand(const QStringList& args);    // PlayCommand.cpp
int RenderCommand(const QStringList& args);  // RenderCommand.cpp
int TagsCommand(const QStringList& args);    // TagsCommand.cpp

// One line per command. Keep the list sorted by name.
static const TzvToolCommand kCommands[] = {
    {"devices", "ZevoTool devices", DevicesCommand},
    {"list",
     "ZevoTool list dump FILE [--partial]\nZevoTool list build OUT.zvd [--list-name NAME] [--allow-empty] < "
     "records.jsonl",
     RunListCommand},
    {"play",
     "ZevoTool play FILE|LIST.m3u... [--device NAME] [--wav OUT.wav] [--speed PCT] [--reverse] [--seek SEC] "
     "[--volume N] [--events]",
     PlayCommand},
    {"render",
     "ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC] [--length SEC] "
     "[--float]",
     RenderCommand},
    {"tags",
     "ZevoTool tags read FILE\nZevoTool tags frames FILE\nZevoTool tags write FILE [--title T] [--artist A] "
     "[--album A] [--album-artist A] [--genre G] [--track N] [--year Y] [--comment C] [--rating 0-7] [--vrms "
     "X] [--picture PATH|clear]",
     TagsCommand},
    {"version", "ZevoTool version",
     [](const QStringList&) -> int {
         // ZEVO_VERSION is a string macro given to the build, not defined in this file.
         Out(QStringLiteral(ZEVO_VERSION));
         return kExitOk;
     }},
};

const TzvToolCommand* ToolCommands(int& count) {
    // The count comes from the array itself, so adding an entry to kCommands needs no other
    // change.
    count = static_cast<int>(std::size(kCommands));
    return kCommands;
}

void Out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The text is written as UTF-8 bytes; stdout is not flushed here.
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

void Err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fputc('\n', stderr);
}

int ReportError(const QString& command, const QString& file, const QString& what, const QString& hint) {
    QString line = QStringLiteral("ZevoTool ") + command + QStringLiteral(": ");
    // With an empty file name, the "FILE: " part is left out.
    if (!file.isEmpty()) line += file + QStringLiteral(": ");
    Err(line + what);
    if (!hint.isEmpty()) Err(hint);
    return kExitFailure;
}

bool CheckInputFile(const QString& command, const QString& path) {
    const std::optional<QString> problem = RegularFileProblem(path);
    // RegularFileProblem gives the reason text when path is not usable; no value means the file
    // passed.
    if (problem) ReportError(command, path, *problem);
    return !problem;
}

QStringList UsageLines() {
    QStringList lines;
    // A usage string may hold several lines separated by '\n', and each becomes its own entry.
    for (const TzvToolCommand& command : kCommands)
        lines << QString::fromUtf8(command.usage).split(u'\n');
    return lines;
}

int UsageError(const QString& command, const QString& message) {
    if (!message.isEmpty()) ReportError(command, QString(), message);
    // Only the entry whose name equals command is printed; for an unknown command name, only the
    // message appears. The first usage line gets "Usage: " and the others seven spaces, so the
    // lines align.
    for (const TzvToolCommand& c : kCommands) {
        if (command != QLatin1String(c.name)) continue;
        const QStringList lines = QString::fromUtf8(c.usage).split(u'\n');
        for (int i = 0; i < lines.size(); ++i)
            Err((i == 0 ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + lines[i]);
    }
    return kExitUsage;
}
