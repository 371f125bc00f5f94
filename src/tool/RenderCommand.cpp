// ZevoTool render INPUT -o OUT.wav [--rate HZ] [--speed PCT] [--reverse] [--start SEC]
// [--length SEC] [--float] [--chain] [--eq PRESET|g1,...,g10]: decodes a file through the audio
// layer's source, chain and rate converter into a WAV file, as fast as possible. --chain runs
// Zevo's own DSP chain and effects (level meter, smart volume, pre-amp, equalizer, compressor)
// with the settings of Zevo's settings file; --eq switches the equalizer on with a preset (name
// or number) or ten band gains in dB for this run. Neither writes the settings.

#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/DSPItems_zv.h"
#include "engine/FXItems_zv.h"
#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/Render_zv.h"
#include "tool/ToolCommands.h"

#include <cmath>
#include <optional>

namespace {

const QString kCommand = QStringLiteral("render");

bool ParseNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

/// What --eq asks for: a preset or ten gains.
struct EqChoice {
    const TzvEQPreset* preset = nullptr;
    QString gains; // "g1;...;g10"
};

/// Parses --eq's value; an error text when it is neither a preset nor ten numbers.
QString ParseEq(const QString& text, EqChoice& choice) {
    bool isNumber = false;
    const int index = text.toInt(&isNumber);
    choice.preset = isNumber ? TzvEqualizer::FindPreset(index) : TzvEqualizer::FindPreset(text);
    if (choice.preset) return {};
    const QStringList parts = text.split(u',');
    if (parts.size() == TzvEqualizer::kBandCount) {
        QStringList gains;
        for (const QString& part : parts) {
            bool ok = false;
            const double gain = part.trimmed().toDouble(&ok);
            if (!ok || gain < -15 || gain > 15) break;
            gains << QString::number(std::lround(gain));
        }
        if (gains.size() == TzvEqualizer::kBandCount) {
            choice.gains = gains.join(u';');
            return {};
        }
    }
    QStringList names;
    for (const TzvEQPreset& preset : TzvEqualizer::Presets())
        names << QStringLiteral("\"%1\"").arg(QLatin1String(preset.Name));
    return QStringLiteral("--eq takes a preset (%1, or its number) or ten gains from -15 to 15 dB "
                          "separated by commas, not \"%2\"")
        .arg(names.join(QStringLiteral(", ")), text);
}

/// Creates the chain's objects with the stored settings; with only --eq the rest is neutral.
void PrepareChain(bool chain, const std::optional<EqChoice>& eq) {
    SetSettingsSaving(false); // the user's settings are read, never written
    TzvDSPItems& dsp = TzvDSPItems::Instance();
    TzvFXItems& fx = TzvFXItems::Instance();
    TzvEqualizer& equalizer = *fx.FindEffect<TzvEqualizer>();
    if (!chain) {
        dsp.FindProcessor<TzvSmartVolume>()->SetActive(false);
        dsp.FindProcessor<TzvPreAmp>()->SetLevel(0);
        fx.FindEffect<TzvCompressor>()->SetActive(false);
    }
    if (eq && eq->preset) {
        equalizer.SetPreset(TzvEqualizer::kCustom); // so that the preset always applies
        equalizer.ApplyPreset(eq->preset->Index);
    } else if (eq) {
        equalizer.SetGains(eq->gains);
        equalizer.SetActive(true);
    }
}

} // namespace

int RenderCommand(const QStringList& args) {
    zv::audio::RenderOptions options;
    bool chain = false;
    std::optional<EqChoice> eq;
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
        } else if (arg == QLatin1String("--chain")) {
            chain = true;
        } else if (arg == QLatin1String("--eq") && hasValue) {
            eq.emplace();
            const QString error = ParseEq(args[++i], *eq);
            if (!error.isEmpty()) return UsageError(kCommand, error);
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
    if (IsSameFile(options.input, options.output)) {
        ReportError(kCommand, options.output, QStringLiteral("the output is the input file"),
                    QStringLiteral("Give another output file with -o."));
        return kExitUsage;
    }
    if (chain || eq) {
        PrepareChain(chain, eq);
        options.attach = [](zv::audio::ChannelHandle channel) {
            TzvDSPItems::Instance().AttachChannel(0, channel);
            TzvFXItems::Instance().AttachChannel(0, channel);
        };
        options.detach = [](zv::audio::ChannelHandle) {
            TzvDSPItems::Instance().FreeChannel(0);
            TzvFXItems::Instance().FreeChannel(0);
        };
    }
    // The chain's objects go when this function ends, whatever happens.
    struct FreeChain {
        ~FreeChain() { TzvSingletons::FreeAll(); }
    } freeChain;
    try {
        const zv::audio::RenderResult result = zv::audio::RenderFile(options);
        Out(QStringLiteral("%1: %2 s at %3 Hz")
                .arg(options.output)
                .arg(double(result.frames) / result.rate, 0, 'f', 3)
                .arg(result.rate));
        return kExitOk;
    } catch (const zv::audio::EAudioError& e) {
        return ReportError(kCommand, options.input, e.Message());
    }
}
