#pragma once
// The encoder's tables (the settings dialog's texts and the encoder program's switches) and the
// command line built from the settings.
//
// Thread-safe (pure functions over constant tables).

#include <QString>
#include <QStringList>

/// The encoding settings that shape the command line (indexes into the tables below).
struct TzvEncoderOptions {
    int EncoderMode = 2; ///< 0 constant bitrate, 1 variable bitrate, 2 preset
    int Quality = 1;
    int ChannelMode = 0;
    int CBRBitRate = 8;  ///< 128 kbps
    int VBRMinRate = 0;  ///< 32 kbps
    int VBRMaxRate = 13; ///< 320 kbps
    int VBRMethod = 2;
    int VBRQuality = 2;
    int Preset = 3;
};

struct TzvEncoderTableRow {
    const char* text;   ///< shown in the dialog
    const char* option; ///< the switch, empty for none
    const char* info;   ///< presets: the information line
};

/// The tables in dialog order. count receives the number of rows.
const TzvEncoderTableRow* QualityTable(int& count);
const TzvEncoderTableRow* ChannelModeTable(int& count);
const TzvEncoderTableRow* VBRMethodTable(int& count);
const TzvEncoderTableRow* PresetTable(int& count);
/// The 14 bitrates in kbit/s (index 0 to 13); the dialog shows "<n> kbps".
const int* BitRateTable(int& count);
/// "VBR 0" to "VBR 9" give "-V 0" to "-V 9".
inline constexpr int kVBRQualityCount = 10;

/// The encoder program: "<program folder>/enc/lame" when that file exists, else "lame" (found
/// in PATH when it starts).
QString EncoderProgram();

/// The encoder's argument list, program first: raw 24-bit input with swapped bytes ("-r -x
/// --bitwidth 24"), the quality and channel-mode switches, the mode's switches, "-" (the
/// samples come on standard input) and outputFile. An index outside its table counts as the
/// default setting's value. sampleRate: of the samples, in Hz; any other than the encoder's
/// assumed 44100 is passed as "-s <kHz>" after "--bitwidth 24".
QStringList EncoderCommandLine(const TzvEncoderOptions& options, const QString& program,
                               const QString& outputFile, int sampleRate = 44100);
