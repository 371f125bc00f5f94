#include "tool/ToolCommands.h"

#include <cstdio>
#include <iterator>

// One line per command. Keep the list sorted by name.
static const TzvToolCommand kCommands[] = {
    {"devices", "ZevoTool devices", [](const QStringList& a) { int DevicesCommand(const QStringList&); return DevicesCommand(a); }},
    {"render", "ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC] [--length SEC] [--float]", [](const QStringList& a) { int RenderCommand(const QStringList&); return RenderCommand(a); }},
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
