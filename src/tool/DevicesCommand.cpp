// ZevoTool devices: lists the output devices by the names that the settings and
// ZEVO_OUTPUT_DEVICE use, "Default device" first.

#include "engine/audio/AudioLib_zv.h"
#include "tool/ToolCommands.h"

int DevicesCommand(const QStringList& args) {
    if (!args.isEmpty()) return UsageError(QStringLiteral("devices"), QStringLiteral("takes no arguments"));
    Out(QStringLiteral("Default device"));
    for (int n = 0;; ++n) {
        const std::optional<QString> description = zv::audio::GetDeviceDescription(n);
        if (!description) break;
        Out(*description);
    }
    return kExitOk;
}
