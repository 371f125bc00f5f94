#pragma once
// Numbers and records of Zevo's audio layer: handles, error codes, flags, option numbers, sync
// types, effect numbers and the callback signatures. The playback engine, the stream engines,
// the effects and the encoder are written against these values.

#include <QString>
#include <cstdint>

namespace zv::audio {

/// Handles are 32-bit; 0 means failure. Channels, syncs, DSPs and effects share one numbering,
/// so a handle never names two objects at once.
using Handle = uint32_t;
using ChannelHandle = Handle;
using SyncHandle = Handle;
using DspHandle = Handle;
using FxHandle = Handle;

/// Error codes returned by ErrorGetCode(). ErrorText() gives the user-facing text.
enum ErrorCode : int {
    kOk = 0,
    kErrorMemory = 1,
    kErrorFileOpen = 2, // file missing or unreadable
    kErrorDriver = 3,   // no working output device
    kErrorHandle = 5,   // unknown handle
    kErrorFormat = 6,   // unsupported sample format
    kErrorPosition = 7, // position outside the channel or not seekable
    kErrorInit = 8,     // Init() was not called
    kErrorStart = 9,
    kErrorAlready = 14, // already initialised
    kErrorNotPaused = 16,
    kErrorNoChannel = 18,
    kErrorIllegalType = 19,  // unknown sync type, effect number or option
    kErrorIllegalParam = 20, // a value out of range
    kErrorDevice = 23,       // unknown device number or name
    kErrorNotPlaying = 24,
    kErrorFrequency = 25, // frequency out of range
    kErrorNotFile = 27,
    kErrorNoInternet = 32,
    kErrorCreate = 33, // a file could not be created
    kErrorNoFx = 34,
    kErrorPlaying = 35,
    kErrorNotAvailable = 37, // requested data is not available (also: decoding reached the end)
    kErrorDecode = 38,       // the operation is not possible on a decoding channel
    kErrorTimeout = 40,
    kErrorFileFormat = 41, // not an audio file FFmpeg can decode
    kErrorSpeaker = 42,
    kErrorNotDecode = 100, // a decoding channel was expected
    kErrorOnlyStereo = 101,
    kErrorUnknown = -1,
};

/// The text of an error code ("Can't open the file"); "Unknown Bass Error Code returned" for a
/// code without a text. Thread-safe.
QString ErrorText(int code);

// ---- Channel creation flags (StreamCreateFile, FxReverseCreate).
/// Samples are 32-bit float. Every channel of this layer is float; the flag is accepted.
constexpr uint32_t kSampleFloat = 0x100;
/// Scan the whole file at creation for an exact length (used under reverse channels).
constexpr uint32_t kStreamPrescan = 0x20000;
/// Decoding only: no playback, data is read with ChannelGetData.
constexpr uint32_t kStreamDecode = 0x200000;
/// Network streams: report connection states (accepted for files).
constexpr uint32_t kStreamStatus = 0x800000;
/// The path is UTF-16 (always so in this layer; the flag is accepted).
constexpr uint32_t kUnicode = 0x80000000u;
/// FxReverseCreate: free the source channel with the reverse channel (always done).
constexpr uint32_t kFxFreeSource = 0x10000;

// ---- Sync types (ChannelSetSync). The type may be combined with the flags below.
constexpr uint32_t kSyncPos = 0;   // mixing passes a byte position (param)
constexpr uint32_t kSyncEnd = 2;   // the channel reached its end
constexpr uint32_t kSyncMeta = 4;  // new metadata; data = const char* text (system code page)
constexpr uint32_t kSyncStall = 6; // data 0 = stalled, 1 = resumed
/// Flag: remove the sync after it fired once.
constexpr uint32_t kSyncOneTime = 0x80000000u;
/// Flag: call the callback on the mixer thread at once instead of the sync thread. Such a
/// callback must not block, allocate or call anything but the read-only calls of this layer.
constexpr uint32_t kSyncMixTime = 0x40000000u;

// ---- Channel states (ChannelIsActive).
constexpr uint32_t kActiveStopped = 0;
constexpr uint32_t kActivePlaying = 1;
constexpr uint32_t kActiveStalled = 2;
constexpr uint32_t kActivePaused = 3;

// ---- Options (SetConfig / GetConfig). Every option number is accepted and stored; these
// have an effect.
constexpr uint32_t kConfigBuffer = 0;       // playback buffer, ms (default 500, 50-5000)
constexpr uint32_t kConfigUpdatePeriod = 1; // ms, stored only
constexpr uint32_t kConfigGVolStream = 5;   // global stream volume 0-100 (default 100)
constexpr uint32_t kConfigFloatDsp = 9;     // always on; stored
constexpr uint32_t kConfigNetTimeout = 11;  // ms (default 5000)
constexpr uint32_t kConfigNetBuffer = 12;   // ms (default 5000)
constexpr uint32_t kConfigNetPrebuf = 15;   // percent of the net buffer (default 75)
constexpr uint32_t kConfigNetAgent = 16;    // text option
constexpr uint32_t kConfigNetProxy = 17;    // text option: "user:pass@server:port", empty = none
/// Our own: 1 (default) paces the "WAV file output" in real time like a sound card; 0 writes
/// as fast as the mixer can run (tests and measurements). Read at Init.
constexpr uint32_t kConfigWavPaced = 0x20001;
/// Our own text option: the file of the "WAV file output"; overrides ZEVO_WAV_OUTPUT.
constexpr uint32_t kConfigWavFile = 0x20002;

// ---- ChannelGetData.
/// Flag value: 256 magnitudes of a 512-sample Hann-windowed FFT (1024 bytes).
constexpr uint32_t kDataFft512 = 0x80000001u;
/// Any other length is a byte count of float samples.

// ---- StreamGetFilePosition modes.
constexpr uint32_t kFilePosCurrent = 0;   // decoder's read position in the file
constexpr uint32_t kFilePosDownload = 1;  // bytes available (files: the size)
constexpr uint32_t kFilePosEnd = 2;       // the file size
constexpr uint32_t kFilePosStart = 3;     // where the audio data starts, when known
constexpr uint32_t kFilePosConnected = 4; // network: 1 while connected
constexpr uint32_t kFilePosBuffer = 5;    // network: bytes buffered

// ---- Effect numbers (ChannelSetFX).
constexpr uint32_t kFxCompressor = 1;
constexpr uint32_t kFxParamEq = 7;

/// Parameters of kFxParamEq: a peaking band.
struct FxParamEq {
    float center = 1000;  // Hz, 80-16000
    float bandwidth = 12; // semitones, 1-36
    float gain = 0;       // dB, -15..15
};

/// Parameters of kFxCompressor, in the order the settings store them.
struct FxCompressor {
    float gain = 0;        // make-up gain, dB, -60..60
    float attack = 10;     // ms, 0.01-500
    float release = 200;   // ms, 50-3000
    float threshold = -20; // dB, -60..0
    float ratio = 3;       // 1-100
    float predelay = 4;    // look-ahead, ms, 0-4
};

// ---- Callbacks. None may throw.
/// A sync fired: (sync handle, channel, data, user). data: kSyncPos/kSyncEnd 0, kSyncStall
/// 0/1, kSyncMeta a const char* valid during the call.
using SyncProc = void (*)(SyncHandle handle, ChannelHandle channel, uintptr_t data, uintptr_t user);
/// In-place processing of interleaved stereo 32-bit float samples; length in bytes. Runs on
/// the mixer thread (or the thread reading a decoding channel): no blocking, no allocation.
using DspProc = void (*)(DspHandle handle, ChannelHandle channel, float* buffer, uint32_t length,
                         uintptr_t user);

/// GetInfo(): the initialised output.
struct Info {
    uint32_t flags = 0;   // bit 0x20 would mark an emulated device: never set
    uint32_t freq = 0;    // the mixer's rate, Hz
    uint32_t latency = 0; // ms of audio queued ahead of the speakers at most
    uint32_t minbuf = 0;  // ms, the smallest useful BufferLength
    int device = -1;      // the device number in use
    QString name;         // its description
};

/// ChannelGetInfo().
struct ChannelInfo {
    uint32_t freq = 0;      // the channel's own sample rate, Hz
    uint32_t chans = 2;     // channels of the channel's data: always 2 (stereo float)
    uint32_t flags = 0;     // creation flags
    uint32_t origChans = 0; // channels of the source before mixing to stereo
    uint32_t origRes = 0;   // bits per sample of the source, 0 when not meaningful
    uint32_t bitrate = 0;   // kbit/s reported by the container or codec, 0 when unknown
    QString format;         // short format name ("mp3", "flac")
    QString fileName;       // the file, empty for other sources
};

} // namespace zv::audio
