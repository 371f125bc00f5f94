// ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC]
// [--length SEC] [--float]: decodes a file through the audio layer's source, chain and rate
// converter into a WAV file, as fast as possible.

#include "core/Util_zv.h"
#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/Render_zv.h"
#include "tool/ToolCommands.h"

namespace {

// The command name given to UsageError and ReportError, so every message and usage line this file
// prints names "render".
const QString kCommand = QStringLiteral("render");

bool ParseNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

} // namespace

int RenderCommand(const QStringList& args) {
    zv::audio::RenderOptions options;
    // A flag that takes a value consumes the next argument with ++i inside its condition. When the
    // parse or range check then fails, none of the later branches match the flag itself, so it
    // ends in the final else and is reported, e.g. "--rate -5" reports "--rate".
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A value flag given as the last argument has no value, so it falls through to the final
        // else and is reported.
        const bool hasValue = i + 1 < args.size();
        double number = 0;
        if ((arg == QLatin1String("-o") || arg == QLatin1String("--output")) && hasValue) {
            options.output = args[++i];
        } else if (arg == QLatin1String("--rate") && hasValue && ParseNumber(args[++i], number) &&
                   number > 0) {
            // The conversion truncates, so "--rate 44100.9" asks for 44100 Hz.
            options.rate = uint32_t(number);
        } else if (arg == QLatin1String("--speed") && hasValue && ParseNumber(args[++i], number)) {
            // The speed is only truncated here ("99.9" gives 99); its range 10 to 1000 is checked
            // after the loop.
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
            return UsageError(kCommand, QStringLiteral("bad argument \"%1\"").arg(arg));
        }
    }
    if (options.input.isEmpty() || options.output.isEmpty()) return UsageError(kCommand);
    if (options.speedPercent < 10 || options.speedPercent > 1000)
        return UsageError(kCommand, QStringLiteral("the speed must lie between 10 and 1000 percent"));
    if (!CheckInputFile(kCommand, options.input)) return kExitFailure;
    // Refused before RenderFile runs, so the input is never opened while the output over it is
    // being written.
    if (IsSameFile(options.input, options.output)) {
        ReportError(kCommand, options.output, QStringLiteral("the output is the input file"),
                    QStringLiteral("Give another output file with -o."));
        return kExitUsage;
    }
    try {
        const zv::audio::RenderResult result = zv::audio::RenderFile(options);
        // The length printed is frames divided by rate, e.g. 132300 frames at 44100 Hz prints
        // "3.000 s".
        Out(QStringLiteral("%1: %2 s at %3 Hz")
                .arg(options.output)
                .arg(double(result.frames) / result.rate, 0, 'f', 3)
                .arg(result.rate));
        return kExitOk;
    } catch (const zv::audio::EAudioError& e) {
        return ReportError(kCommand, options.input, e.Message());
    }
}
