#include "tool/ToolCommands.h"

#include <cstdio>
#include <iterator>

int CdCommand(const QStringList& args);      // CdCommand.cpp
int DevicesCommand(const QStringList& args); // DevicesCommand.cpp
int EncodeCommand(const QStringList& args);  // EncodeCommand.cpp
int RunListCommand(const QStringList& args); // ListCommand.cpp
int PlayCommand(const QStringList& args);    // PlayCommand.cpp
int RenderCommand(const QStringList& args);  // RenderCommand.cpp
int TagsCommand(const QStringList& args);    // TagsCommand.cpp

// One line per command. Keep the list sorted by name.
static const TzvToolCommand kCommands[] = {
    {"cd", "ZevoTool cd info IMAGE.cue|DEVICE\nZevoTool cd drives", CdCommand},
    {"devices", "ZevoTool devices", DevicesCommand},
    {"encode", "ZevoTool encode INPUT... [--track N] [--out DIR]", EncodeCommand},
    {"list", "ZevoTool list dump FILE [--list-name NAME]\nZevoTool list build OUT.zvd [--list-name NAME] < records.jsonl", RunListCommand},
    {"play", "ZevoTool play FILE... [--device NAME] [--wav OUT.wav] [--speed PCT] [--reverse] [--seek SEC] [--volume N] [--events]", PlayCommand},
    {"render", "ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC] [--length SEC] [--float]", RenderCommand},
    {"tags", "ZevoTool tags read FILE\nZevoTool tags frames FILE\nZevoTool tags write FILE [--title T] [--artist A] [--album A] [--album-artist A] [--genre G] [--track N] [--year Y] [--comment C] [--rating 0-7] [--vrms X] [--picture PATH|clear]", TagsCommand},
    {"version", "ZevoTool version", [](const QStringList&) -> int {
         Out(QStringLiteral(ZEVO_VERSION));
         return 0;
     }},
};

const TzvToolCommand* ToolCommands(int& count) {
    count = static_cast<int>(std::size(kCommands));
    return kCommands;
}

void Out(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

void Err(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fputc('\n', stderr);
}
