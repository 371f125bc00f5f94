// ZevoTool: the command-line companion for scripting and diagnosis.
// Usage: ZevoTool COMMAND [ARGS...]; "ZevoTool help" lists the commands.

#include "core/Errors_zv.h"
#include "tool/ToolCommands.h"

#include <QCoreApplication>

namespace {
void PrintUsage() {
    int count = 0;
    const TzvToolCommand* commands = ToolCommands(count);
    Err(QStringLiteral("Usage:"));
    for (int i = 0; i < count; ++i)
        for (const QString& line : QString::fromUtf8(commands[i].usage).split(u'\n'))
            Err(QStringLiteral("  ") + line);
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zevo"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("help") || args[0] == QLatin1String("--help")) {
        PrintUsage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    int count = 0;
    const TzvToolCommand* commands = ToolCommands(count);
    for (int i = 0; i < count; ++i) {
        if (name != QLatin1String(commands[i].name)) continue;
        try {
            return commands[i].run(args);
        } catch (const std::exception& e) {
            Err(ExceptionText(e));
            return 1;
        }
    }
    Err(QStringLiteral("Unknown command \"%1\".").arg(name));
    PrintUsage();
    return 2;
}
