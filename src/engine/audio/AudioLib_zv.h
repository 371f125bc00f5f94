#pragma once
// Zevo's audio library interface: devices, options, streams from files, reverse channels,
// playback control, positions, attributes and slides, syncs, DSP callbacks, effects and
// display data. Handles, option numbers, flags and error codes are those of AudioDefs_zv.h.
//
// Every call is thread-safe and never throws. A failing call returns 0 / false / -1 (as
// documented) and sets the calling thread's error code, which ErrorGetCode() returns; a
// successful call sets it to kOk. Sync callbacks run on the layer's sync thread (or, with
// kSyncMixTime, on the mixer thread); DSP callbacks and effects on the mixer thread, or on the
// thread that reads a decoding channel. Callbacks must not free their own channel.
//
// Positions and lengths are in bytes of the channel's data: stereo 32-bit float frames at the
// channel's own rate (8 bytes per frame, whatever the source's channel count). Positions are
// those of the audio the mixer has taken; what is heard lags by the output delay
// (GetInfo().latency).

#include "engine/audio/AudioDefs_zv.h"

#include <QString>
#include <atomic>
#include <optional>

namespace zv::audio {

/// The last error of the calling thread (kOk after a successful call).
int ErrorGetCode();

// ---- Cancelling a worker thread's work.

/// While it lives, a stream being opened on the calling thread gives up as soon as flag is set:
/// FFmpeg's I/O is interrupted and StreamCreateFile fails (kErrorFileFormat). A worker that
/// opens streams sets one up, so that its owner can end it by setting the flag and then join it.
/// One per thread at a time; flag must outlive the scope.
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>& flag) noexcept;
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;
    /// The flag of the calling thread's scope; nullptr outside one.
    static const std::atomic<bool>* Current() noexcept;
};

// ---- Output devices.

/// Opens output device (-1 = "Default device": PulseAudio, then ALSA "default") at freq Hz
/// (0 = 44100) and starts the mixer. The environment variable ZEVO_OUTPUT_DEVICE, when set,
/// names the device to open instead (a description as listed, or "Default device").
/// Errors: kErrorAlready, kErrorDevice (unknown number or name), kErrorDriver (no working
/// device), kErrorCreate (the WAV file), kErrorFrequency.
bool Init(int device = -1, uint32_t freq = 44100);
/// Frees every channel and closes the output. Error: kErrorInit.
bool Free();
/// The open output. Error: kErrorInit.
bool GetInfo(Info& info);
/// Description of device n (0, 1, ...): the PulseAudio sinks, the ALSA devices, "Null output",
/// "WAV file output"; none after the last device (kErrorDevice). Asking for 0 lists anew.
std::optional<QString> GetDeviceDescription(int device);

// ---- Options (kConfig...). Every number is accepted and stored; SetConfig clamps
// kConfigBuffer to 50-5000 ms and refuses a global volume above 100 (kErrorIllegalParam).
bool SetConfig(uint32_t option, uint32_t value);
/// The option's value; 0 for one never set that has no default.
uint32_t GetConfig(uint32_t option);
bool SetConfigText(uint32_t option, const QString& value);
/// The text option's value; for kConfigWavFile the WAV output's file in use (the option,
/// ZEVO_WAV_OUTPUT or the default file in the data folder).
QString GetConfigText(uint32_t option);

// ---- Plug-ins: FFmpeg carries every codec, so there are none to load.
/// Always 0 with kErrorNotAvailable.
Handle PluginLoad(const QString& file, uint32_t flags);
/// handle 0 frees all (nothing to do): true. Any other handle: kErrorHandle.
bool PluginFree(Handle handle);

// ---- Channels.

/// Opens an audio file with FFmpeg. flags: kStreamDecode (read with ChannelGetData),
/// kStreamPrescan (exact length), kSampleFloat/kUnicode (accepted; data is always float).
/// Errors: kErrorFileOpen (missing, unreadable), kErrorFileFormat (not audio FFmpeg decodes).
/// May take a while (call from a loader thread).
ChannelHandle StreamCreateFile(const QString& file, uint32_t flags);
/// Opens a network stream: http and https (with ICY titles, delivered to kSyncMeta syncs), mms,
/// mmst and mmsh (FFmpeg's protocols). Connects within the kConfigNetTimeout, through the
/// kConfigNetProxy, and returns once kConfigNetPrebuf % of a download buffer of
/// kConfigNetBuffer ms is filled; a buffer that runs dry while playing stalls the channel
/// (kSyncStall 0) until it is refilled as far (kSyncStall 1). The channel has no length and
/// cannot seek. flags: as StreamCreateFile. Errors: kErrorFileOpen (not such an address, an
/// error status, a failed transfer), kErrorNoInternet (no connection), kErrorTimeout (no
/// answer or no data in time), kErrorFileFormat (no audio FFmpeg decodes). Blocks while it
/// connects and pre-buffers (call from a loader thread).
ChannelHandle StreamCreateURL(const QString& url, uint32_t flags);
/// A channel that plays decoding channel source backwards in blocks of blockSeconds (2.0).
/// It takes over and frees source (the source handle becomes invalid). flags: kStreamDecode
/// for a decoding reverse channel. Position starts at the length and counts down.
/// Errors: kErrorHandle, kErrorNotDecode, kErrorPosition (length unknown).
ChannelHandle FxReverseCreate(ChannelHandle source, float blockSeconds, uint32_t flags);
/// Frees a channel with its syncs, DSPs and effects. Error: kErrorHandle.
bool ChannelFree(ChannelHandle channel);
bool StreamFree(ChannelHandle channel);

/// Starts or resumes a channel; restart plays from the start. Errors: kErrorDecode, kErrorInit,
/// kErrorNoChannel.
bool ChannelPlay(ChannelHandle channel, bool restart);
/// Errors: kErrorNotPlaying, kErrorAlready (already paused), kErrorDecode.
bool ChannelPause(ChannelHandle channel);
/// Stops (a later ChannelPlay without restart continues where it stopped).
bool ChannelStop(ChannelHandle channel);
/// kActivePlaying (1), kActiveStalled, kActivePaused or kActiveStopped (also on error). A
/// decoding channel is playing until its end.
uint32_t ChannelIsActive(ChannelHandle channel);

/// Sets the attributes at once: freq in Hz (-1 keep, 0 = the stream's rate, else 100-1000000),
/// volume 0-100 (-1 keep), pan -100..100 (-101 keep). The frequency changes speed and pitch.
/// Error: kErrorIllegalParam.
bool ChannelSetAttributes(ChannelHandle channel, int freq, int volume, int pan);
/// Slides them over timeMs (in the background, while the channel plays).
bool ChannelSlideAttributes(ChannelHandle channel, int freq, int volume, int pan, uint32_t timeMs);
/// The current (possibly sliding) values.
bool ChannelGetAttributes(ChannelHandle channel, uint32_t* freq, uint32_t* volume, int* pan);
bool ChannelIsSliding(ChannelHandle channel);

/// Length in bytes; -1 on error (kErrorNotAvailable when unknown).
int64_t ChannelGetLength(ChannelHandle channel);
/// Position in bytes; -1 on error.
int64_t ChannelGetPosition(ChannelHandle channel);
/// Sample-accurate seek. Error: kErrorPosition (outside the channel or not seekable).
bool ChannelSetPosition(ChannelHandle channel, int64_t bytes);
/// Seconds of bytes at the channel's own rate; negative on error.
double ChannelBytes2Seconds(ChannelHandle channel, int64_t bytes);
/// Bytes (a whole number of frames) of seconds; negative seconds give negative bytes. -1 on error.
int64_t ChannelSeconds2Bytes(ChannelHandle channel, double seconds);
bool ChannelGetInfo(ChannelHandle channel, ChannelInfo& info);
/// File positions (kFilePos... modes): the file size is kFilePosEnd. -1 on error.
int64_t StreamGetFilePosition(ChannelHandle channel, uint32_t mode);
/// Decodes ahead until ms of audio are buffered (a playback channel; waits). True for a
/// decoding channel.
bool ChannelPreBuf(ChannelHandle channel, uint32_t ms);

/// Sets a sync of type kSyncPos (param: byte position), kSyncEnd, kSyncMeta or kSyncStall,
/// optionally with kSyncOneTime / kSyncMixTime. A position already passed fires with the next
/// block; a seek re-arms the positions after it. Returns 0 on error (kErrorIllegalType).
SyncHandle ChannelSetSync(ChannelHandle channel, uint32_t type, int64_t param, SyncProc proc, uintptr_t user);
/// Once it returns the callback is not running (unless called from it) and is not called again.
bool ChannelRemoveSync(ChannelHandle channel, SyncHandle sync);

/// Adds a DSP callback; higher priority runs first, DSPs and effects share one order.
DspHandle ChannelSetDSP(ChannelHandle channel, DspProc proc, uintptr_t user, int priority);
bool ChannelRemoveDSP(ChannelHandle channel, DspHandle dsp);
/// Adds effect type (kFxParamEq, kFxCompressor) with its default parameters. Error:
/// kErrorIllegalType.
FxHandle ChannelSetFX(ChannelHandle channel, uint32_t type, int priority);
bool ChannelRemoveFX(ChannelHandle channel, FxHandle fx);
/// Sets an effect's parameters. Errors: kErrorHandle, kErrorIllegalType (other effect),
/// kErrorIllegalParam (a value out of range: nothing changes).
bool FXSetParameters(FxHandle fx, const FxParamEq& parameters);
bool FXSetParameters(FxHandle fx, const FxCompressor& parameters);
bool FXGetParameters(FxHandle fx, FxParamEq& parameters);
bool FXGetParameters(FxHandle fx, FxCompressor& parameters);

/// length kDataFft512: 256 floats of the spectrum of what the channel outputs now (a playback
/// channel) or of its next 512 frames (a decoding channel). Otherwise length is a byte count:
/// a decoding channel decodes that much (fewer at the end; -1 with kErrorNotAvailable once
/// ended); a playback channel copies its most recent output. Returns the bytes written, -1 on
/// error (kErrorNotPlaying for a stopped playback channel).
int32_t ChannelGetData(ChannelHandle channel, void* buffer, uint32_t length);
/// Peak level of the last ~20 ms: left in the low 16 bits, right in the high 16 bits (each
/// 0-32768); 0 while paused or stalled; 0xFFFFFFFF on error (kErrorNotPlaying when stopped).
uint32_t ChannelGetLevel(ChannelHandle channel);

} // namespace zv::audio
