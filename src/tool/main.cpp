// ZevoTool: the command-line companion for scripting and diagnosis.
// Usage: ZevoTool COMMAND [ARGS...]; "ZevoTool help" lists the commands.

#include "app/AppWiring_zv.h"
#include "core/Errors_zv.h"
#include "tool/ToolCommands.h"

#include <QCoreApplication>

namespace {
/// The commands' usage, on standard output when asked for, else on standard error.
void PrintUsage(void (*print)(const QString&)) {
    print(QStringLiteral("Usage:"));
    for (const QString& line : UsageLines())
        print(QStringLiteral("  ") + line);
    print(QStringLiteral("Every command honours ZEVO_OUTPUT_DEVICE (an output device by name, see \"ZevoTool "
                         "devices\") and ZEVO_WAV_OUTPUT (the WAV output's file)."));
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zevo"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        PrintUsage(Err);
        return kExitUsage;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("help") || name == QLatin1String("-h") || name == QLatin1String("--help")) {
        PrintUsage(Out);
        return kExitOk;
    }
    if (name == QLatin1String("--version")) {
        Out(QStringLiteral(ZEVO_VERSION));
        return kExitOk;
    }
    int count = 0;
    const TzvToolCommand* commands = ToolCommands(count);
    for (int i = 0; i < count; ++i) {
        if (name != QLatin1String(commands[i].name)) continue;
        // Every command sees the program's wiring; the user's lists and log stay Zevo's.
        WireProgram(TzvLibraryUse::InMemory);
        try {
            return commands[i].run(args);
        } catch (const std::exception& e) {
            return ReportError(name, QString(), ExceptionText(e));
        }
    }
    ReportError(name, QString(), QStringLiteral("unknown command"),
                QStringLiteral("\"ZevoTool help\" lists the commands."));
    return kExitUsage;
}
