/*
 * Turns a numeric audio error code into a fixed English message for display, using one switch with
 * no state and no other calls. Codes without a case of their own, such as 10, 11, 15 or anything
 * above 1004, get the default text.
 */
#include "engine/audio/AudioDefs_zv.h"

namespace zv::audio {

// Returns a literal for each listed code, so the same code always yields the same text.
QString ErrorText(int code) {
    switch (code) {
    // Code 0 maps to a success message rather than the default, so it is not reported as unknown.
    case 0:
        return QStringLiteral("All is OK");
    case 1:
        return QStringLiteral("Memory error");
    case 2:
        return QStringLiteral("Can't open the file");
    case 3:
        return QStringLiteral("Can't find a free sound driver");
    case 4:
        return QStringLiteral("The sample buffer was lost - please report this!");
    case 5:
        return QStringLiteral("Invalid handle");
    case 6:
        return QStringLiteral("Unsupported sample format");
    case 7:
        return QStringLiteral("Invalid playback position");
    case 8:
        return QStringLiteral("BASS_Init has not been successfully called");
    case 9:
        return QStringLiteral("BASS_Start has not been successfully called");
    // The numbering jumps from 9 to 12 here, so 10 and 11 reach the default.
    case 12:
        return QStringLiteral("No CD in drive");
    case 13:
        return QStringLiteral("Invalid track number");
    case 14:
        return QStringLiteral("Already initialized");
    case 16:
        return QStringLiteral("Not paused");
    case 17:
        return QStringLiteral("Not an audio track");
    case 18:
        return QStringLiteral("Can't get a free channel");
    case 19:
        return QStringLiteral("An illegal type was specified");
    case 20:
        return QStringLiteral("An illegal parameter was specified");
    case 21:
        return QStringLiteral("No 3D support");
    case 22:
        return QStringLiteral("No EAX support");
    case 23:
        return QStringLiteral("Illegal device number");
    case 24:
        return QStringLiteral("Not playing");
    case 25:
        return QStringLiteral("Illegal sample rate");
    case 27:
        return QStringLiteral("The stream is not a file stream (WAV/MP3/MP2/MP1/OGG)");
    case 29:
        return QStringLiteral("No hardware voices available");
    case 31:
        return QStringLiteral("The MOD music has no sequence data");
    case 32:
        return QStringLiteral("No internet connection could be opened");
    case 33:
        return QStringLiteral("Couldn't create the file");
    case 34:
        return QStringLiteral("Effects are not enabled");
    case 35:
        return QStringLiteral("The channel is playing");
    case 37:
        return QStringLiteral("Requested data is not available");
    case 38:
        return QStringLiteral("The channel is a \"decoding channel\"");
    case 39:
        return QStringLiteral("A sufficient DirectX version is not installed");
    case 40:
        return QStringLiteral("Connection timed out");
    case 41:
        return QStringLiteral("Unsupported file format");
    case 42:
        return QStringLiteral("Unavailable speaker");
    // A second range starts at 100 and a third at 1000; gaps inside them, such as 1003, also reach
    // the default.
    case 100:
        return QStringLiteral("Not a decoding channel");
    case 101:
        return QStringLiteral("Only for stereo");
    case 102:
        return QStringLiteral("BPM detection is in use");
    case 1000:
        return QStringLiteral("The WMA file is protected");
    case 1001:
        return QStringLiteral("No WMA decoder is available");
    case 1002:
        return QStringLiteral("Access denied (user/pass is invalid)");
    case 1004:
        return QStringLiteral("This WMA needs individualization");
    // -1 has its own text; any other negative code reaches the default.
    case -1:
        return QStringLiteral("Error not specified by StreamEngine");
    // Everything without a case ends here, so the function returns a message for every int and
    // never fails.
    default:
        return QStringLiteral("Unknown Bass Error Code returned");
    }
}

} // namespace zv::audio
