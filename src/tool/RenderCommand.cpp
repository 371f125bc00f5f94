// ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC]
// [--length SEC] [--float]: decodes a file through the audio layer's source, chain and rate
// converter into a WAV file, as fast as possible.

#include "core/Util_zv.h"
#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/Render_zv.h"
#include "tool/ToolCommands.h"

namespace {

constexpr const char* kUsage =
    "Usage: ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC] "
    "[--length SEC] [--float]";

bool ParseNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

} // namespace

int RenderCommand(const QStringList& args) {
    zv::audio::RenderOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        double number = 0;
        if ((arg == QLatin1String("-o") || arg == QLatin1String("--output")) && hasValue) {
            options.output = args[++i];
        } else if (arg == QLatin1String("--rate") && hasValue && ParseNumber(args[++i], number) &&
                   number > 0) {
            options.rate = uint32_t(number);
        } else if (arg == QLatin1String("--speed") && hasValue && ParseNumber(args[++i], number)) {
            options.speedPercent = int(number);
        } else if (arg == QLatin1String("--start") && hasValue && ParseNumber(args[++i], number) &&
                   number >= 0) {
            options.startSeconds = number;
        } else if (arg == QLatin1String("--length") && hasValue && ParseNumber(args[++i], number) &&
                   number >= 0) {
            options.lengthSeconds = number;
        } else if (arg == QLatin1String("--reverse")) {
            options.reverse = true;
        } else if (arg == QLatin1String("--float")) {
            options.floatSamples = true;
        } else if (!arg.startsWith(u'-') && options.input.isEmpty()) {
            options.input = arg;
        } else {
            Err(QStringLiteral("render: bad argument \"%1\"").arg(arg));
            Err(QString::fromLatin1(kUsage));
            return 2;
        }
    }
    if (options.input.isEmpty() || options.output.isEmpty()) {
        Err(QString::fromLatin1(kUsage));
        return 2;
    }
    if (IsSameFile(options.input, options.output)) {
        Err(QStringLiteral("render: \"%1\" is the input file: choose another output file.")
                .arg(options.output));
        return 2;
    }
    if (options.speedPercent < 10 || options.speedPercent > 1000) {
        Err(QStringLiteral("render: the speed must lie between 10 and 1000 percent"));
        return 2;
    }
    try {
        const zv::audio::RenderResult result = zv::audio::RenderFile(options);
        Out(QStringLiteral("%1: %2 s at %3 Hz")
                .arg(options.output)
                .arg(double(result.frames) / result.rate, 0, 'f', 3)
                .arg(result.rate));
        return 0;
    } catch (const zv::audio::EAudioError& e) {
        Err(QStringLiteral("render: %1: %2 (error %3)").arg(options.input, e.Message()).arg(e.Code()));
        return 1;
    }
}
