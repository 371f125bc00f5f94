/*
 * Holds the constant rows behind the encoder settings dialog and turns a TzvEncoderOptions into
 * the encoder's argument list. Each table is handed out as a pointer plus a row count.
 * EncoderCommandLine looks rows up through Row, which swaps an out-of-range index for the default
 * setting's index. Words splits each row's switch text into separate arguments. The encoder mode
 * picks which rows go between the fixed raw-input switches and the trailing stdin marker and
 * output file.
 */
#include "encoder/EncoderTables_zv.h"

#include "core/Util_zv.h"

#include <QFileInfo>
#include <iterator>

namespace {

// Indexed by TzvEncoderOptions::Quality; the default 1 gives "-q 2".
const TzvEncoderTableRow kQuality[] = {
    {"Q0 - Very High", "-q 0", ""},
    {"Q2 - High", "-q 2", ""},
    {"Q5 - Normal", "-q 5", ""},
    {"Q9 - Low", "-q 9", ""},
};

const TzvEncoderTableRow kChannelMode[] = {
    {"Auto", "-m a", ""},         {"Mono", "-m m", ""},          {"Stereo", "-m s", ""},
    {"Joint Stereo", "-m j", ""}, {"Forced Stereo", "-m f", ""},
};

// An empty option splits into no words, so "VBR Default" adds no argument.
const TzvEncoderTableRow kVBRMethod[] = {
    {"VBR Default", "", ""},
    {"VBR Old", "--vbr-old", ""},
    {"VBR New", "--vbr-new", ""},
    {"VBR MTRH", "--vbr-new", ""},
};

// The info column is only shown in the dialog; the default index 3 gives the three arguments
// "--preset", "fast" and "standard".
const TzvEncoderTableRow kPreset[] = {
    {"Medium", "--preset medium", "~165 kbps / VBR-4 / Old mode"},
    {"Fast medium", "--preset fast medium", "~165 kbps / VBR-4 / New mode"},
    {"Standard", "--preset standard", "~190 kbps / VBR-2 / Old mode"},
    {"Fast standard", "--preset fast standard", "~190 kbps / VBR-2 / New mode"},
    {"Extreme", "--preset extreme", "~245 kbps / VBR-0 / Old mode"},
    {"Fast extreme", "--preset fast extreme", "~245 kbps / VBR-0 / New mode"},
    {"Insane", "--preset insane", "320 kbps / CBR"},
};

// Index to kbit/s: the default CBR index 8 is 128, VBR minimum 0 is 32 and VBR maximum 13 is 320.
const int kBitRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

// N comes from the array type; fallback is used unchecked, so it must be a valid index, as every
// default is; Row(kQuality, 7, 1) returns the "Q2 - High" row.
template <class T, int N> const T& Row(const T (&table)[N], int index, int fallback) {
    return table[index >= 0 && index < N ? index : fallback];
}

/// The words of a switch text ("--preset fast medium" is three arguments).
QStringList Words(const char* option) {
    return QString::fromLatin1(option).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

const TzvEncoderTableRow* QualityTable(int& count) {
    count = int(std::size(kQuality));
    return kQuality;
}
const TzvEncoderTableRow* ChannelModeTable(int& count) {
    count = int(std::size(kChannelMode));
    return kChannelMode;
}
const TzvEncoderTableRow* VBRMethodTable(int& count) {
    count = int(std::size(kVBRMethod));
    return kVBRMethod;
}
const TzvEncoderTableRow* PresetTable(int& count) {
    count = int(std::size(kPreset));
    return kPreset;
}
const int* BitRateTable(int& count) {
    count = int(std::size(kBitRates));
    return kBitRates;
}

// Falls back to the bare name when the bundled file is missing or not executable.
QString EncoderProgram() {
    const QString bundled = ProgramFolder() + QStringLiteral("enc/lame");
    return QFileInfo(bundled).isExecutable() ? bundled : QStringLiteral("lame");
}

QStringList EncoderCommandLine(const TzvEncoderOptions& options, const QString& program,
                               const QString& outputFile, int sampleRate) {
    // Only read for its indexes, the fallbacks of any out-of-range setting.
    const TzvEncoderOptions defaults;
    // A sampleRate of 44100, zero or below adds no "-s"; 48000 gives "-s 48" and 22050 gives "-s
    // 22.05".
    QStringList args{program, QStringLiteral("-r"), QStringLiteral("-x"), QStringLiteral("--bitwidth"),
                     QStringLiteral("24")};
    // Raw samples carry no rate: without it a 48 kHz track would be encoded slowed down.
    if (sampleRate > 0 && sampleRate != 44100)
        args << QStringLiteral("-s") << QString::number(sampleRate / 1000.0, 'g', 10);
    args += Words(Row(kQuality, options.Quality, defaults.Quality).option);
    args += Words(Row(kChannelMode, options.ChannelMode, defaults.ChannelMode).option);
    // Any mode other than 0 or 1, negative ones included, uses the preset table.
    switch (options.EncoderMode) {
    case 0:
        // "--cbr": lame reads a single-dash "-cbr" as -c (copyright flag) and -b without a value.
        args << QStringLiteral("--cbr") << QStringLiteral("-b")
             << QString::number(Row(kBitRates, options.CBRBitRate, defaults.CBRBitRate));
        break;
    case 1:
        args << QStringLiteral("-b")
             << QString::number(Row(kBitRates, options.VBRMinRate, defaults.VBRMinRate))
             << QStringLiteral("-B")
             << QString::number(Row(kBitRates, options.VBRMaxRate, defaults.VBRMaxRate));
        args += Words(Row(kVBRMethod, options.VBRMethod, defaults.VBRMethod).option);
        // VBRQuality is a plain number, not a table index, so it is range-checked here against
        // kVBRQualityCount.
        args << QStringLiteral("-V")
             << QString::number(options.VBRQuality >= 0 && options.VBRQuality < kVBRQualityCount
                                    ? options.VBRQuality
                                    : defaults.VBRQuality);
        break;
    default:
        args += Words(Row(kPreset, options.Preset, defaults.Preset).option);
        break;
    }
    // "-" makes the encoder read the samples from standard input.
    args << QStringLiteral("-") << outputFile;
    return args;
}
