/*
 * Runs one encoding job on its own thread. run clears the leftover files of killed jobs, makes a
 * new temporary file and calls Encode. Any failure becomes ZM_ENCODEFAILED, and failures other
 * than a stop also get a log line and a message on the main thread. Encode decodes the track block
 * by block through its stream engine, packs each block as 24-bit big-endian samples, writes it to
 * the encoder process and posts progress in percent. It then waits for the encoder's exit and has
 * the file finished on the main thread. Fail throws EZevoError naming the track, and EncoderDied
 * checks the temporary file for a write error first.
 */
#include "encoder/EncodeThread_zv.h"

#include "core/Dispatcher_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/MessageBox_zv.h"
#include "core/SynchedThreads.h"
#include "core/Util_zv.h"
#include "encoder/EncodeTempFile_zv.h"
#include "encoder/EncodedFile_zv.h"
#include "encoder/EncoderProcess_zv.h"
#include "engine/StreamEngines_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "library/PublicDM.h"
#include "library/StreamFormats_zv.h"
#include "library/Track_zv.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace audio = zv::audio;

namespace {

const QString kModule = QStringLiteral("Encoder");

/// Converts float samples to 24-bit integers, most significant byte first: the encoder reads
/// raw input as little-endian and is told by "-x" to swap it.
void PackBigEndian24(const float* samples, size_t count, char* out) {
    for (size_t i = 0; i < count; ++i) {
        const float clamped = std::clamp(samples[i], -1.0f, 1.0f);
        // 1.0 scales to 8388608, one past the 24-bit maximum, so the second clamp makes it
        // 8388607. 0.5 gives 4194304 (0x400000), which becomes the bytes 0x40, 0x00, 0x00.
        const int32_t value =
            std::clamp(int32_t(std::lround(double(clamped) * 8388608.0)), -8388608, 8388607);
        out[3 * i] = char((value >> 16) & 0xFF);
        out[3 * i + 1] = char((value >> 8) & 0xFF);
        out[3 * i + 2] = char(value & 0xFF);
    }
}

/// Why one more block cannot be written at the end of file (the system's text, for example "No
/// space left on device"); empty when it can. The file is removed afterwards anyway.
QString WriteProblem(const QString& file) {
    // O_APPEND puts the test block after what the encoder wrote, and O_NOFOLLOW makes the open
    // fail on a symbolic link at that path.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    static const char block[4096] = {};
    int error = 0;
    // A nearly full disk takes part of the block first and refuses the rest.
    for (size_t done = 0; done < sizeof(block) && !error;) {
        const ssize_t written = ::write(fd, block + done, sizeof(block) - done);
        if (written < 0 && errno != EINTR) error = errno;
        if (written > 0) done += size_t(written);
    }
    // A file system may accept data into its cache and report the lack of space only when
    // flushing, so fsync is counted as part of the test.
    if (!error && ::fsync(fd) != 0) error = errno;
    ::close(fd);
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

// Lets unique_ptr release the engine with ZevoFree, so every Fail after the engine is created
// still frees it.
struct StreamEngineFree {
    void operator()(TzvCustomStreamEngine* engine) const { ZevoFree(engine); }
};

} // namespace

// The job keeps its own copy of the track, made with Assign, and does not use the caller's object.
TzvEncodeThread::TzvEncodeThread(const TzvTrack& track, TzvEncodeJobSettings settings, QObject* parent)
    : QThread(parent), track_(std::make_unique<TzvTrack>()), settings_(std::move(settings)) {
    track_->Assign(track);
}

TzvEncodeThread::~TzvEncodeThread() = default;

void TzvEncodeThread::Fail(const QString& reason) const {
    throw EZevoError(QStringLiteral("Unable to encode file (%1)\r\n\r\n").arg(track_->GetShortFileName()) +
                     reason);
}

void TzvEncodeThread::run() {
    // Every write to the encoder happens on this thread, so a dying encoder makes Write return
    // false instead of ending the process.
    TzvEncoderProcess::BlockBrokenPipe();
    try {
        // Leftovers are cleared before this job's file is created. Files naming this process are
        // skipped either way.
        RemoveStaleEncodeFiles();
        std::unique_ptr<TzvEncodeTempFile> tempFile;
        try {
            tempFile = std::make_unique<TzvEncodeTempFile>();
        } catch (const EZevoError& e) {
            // Fail never returns, so tempFile is set whenever Encode is reached.
            Fail(e.Message());
        }
        Encode(tempFile->Path());
    } catch (const EAbort&) {
        PostToAll(ZM_ENCODEFAILED);
    } catch (const std::exception& e) {
        PostToAll(ZM_ENCODEFAILED);
        const QString text = ExceptionText(e);
        // Logging and the message box are run on the main thread.
        RunOnMainThread([&] {
            WriteLog(QStringLiteral("Error! Encoding failed with error: ") + text, kModule);
            ShowError(text);
        });
    }
}

void TzvEncodeThread::EncoderDied(const QString& tempFile) const {
    // The encoder tells why only on its own output. A full disk is the usual cause and shows
    // when a little more is written to the file.
    const QString reason = WriteProblem(tempFile);
    if (!reason.isEmpty())
        Fail(QStringLiteral("The encoder could not write the file %1 (%2)").arg(tempFile, reason));
    Fail(QStringLiteral("The encoder initialized properly but became suddenly unresponsive (encoder died)"));
}

void TzvEncodeThread::Encode(const QString& tempFile) {
    TzvStreamFormats::Instance().CheckSupported(*track_);
    std::unique_ptr<TzvCustomStreamEngine, StreamEngineFree> engine(
        CreateStreamEngine(track_->FileExt(), /*registered=*/false));
    if (!engine)
        Fail(QStringLiteral("The input file could not be read (no stream engine for %1)")
                 .arg(track_->FileExt()));
    engine->LoadTrack(*track_, TzvLoadPurpose::Encoding, false);
    const audio::ChannelHandle channel = engine->Channel();
    // A channel of 0 means loading failed; the library's last error code supplies the text.
    if (channel == 0)
        Fail(QStringLiteral("The input file could not be read (%1)")
                 .arg(TzvCustomStreamEngine::LibraryErrorText(audio::ErrorGetCode())));
    // A length of 0 or less switches the progress messages off (see below).
    const int64_t length = audio::ChannelGetLength(channel);
    audio::ChannelInfo info;
    audio::ChannelGetInfo(channel, info);

    std::unique_ptr<TzvEncoderProcess> encoder;
    try {
        encoder = std::make_unique<TzvEncoderProcess>(
            EncoderCommandLine(settings_.options, settings_.program, tempFile, int(info.freq)));
    } catch (const EZevoError& e) {
        Fail(QStringLiteral("The encoder could not be initialized (%1)").arg(e.Message()));
    }
    // Posted only once the encoder process runs, so earlier failures report ZM_ENCODEFAILED alone.
    PostToAll(ZM_ENCODESTARTED);

    // 32768 bytes hold 8192 floats, which pack into 24576 bytes at 3 bytes each.
    std::vector<float> block(kBlockBytes / sizeof(float));
    std::vector<char> packed(block.size() * 3);
    int lastPercent = -1;
    // The loop ends on a stop request, when the channel stops playing, or at the end of data
    // below.
    while (!stop_ && audio::ChannelIsActive(channel) == audio::kActivePlaying) {
        const int32_t bytes = audio::ChannelGetData(channel, block.data(), kBlockBytes);
        if (bytes < 0) {
            // kErrorNotAvailable after the last block is the normal end; any other error fails the
            // job.
            if (audio::ErrorGetCode() == audio::kErrorNotAvailable) break; // the end
            Fail(QStringLiteral("The input file could not be read (%1)")
                     .arg(TzvCustomStreamEngine::LibraryErrorText(audio::ErrorGetCode())));
        }
        const size_t samples = size_t(bytes) / sizeof(float);
        PackBigEndian24(block.data(), samples, packed.data());
        // Stop closes the pipe and reaps the process before EncoderDied probes the file.
        if (!encoder->Write(packed.data(), samples * 3) || !encoder->IsActive()) {
            encoder->Stop();
            EncoderDied(tempFile);
        }
        if (length > 0) {
            // Example: position 1500000 of length 6000000 gives 25. The message is posted only
            // when the value changes, not once per block.
            const int percent =
                int(std::lround(double(audio::ChannelGetPosition(channel)) / double(length) * 100.0));
            if (percent != lastPercent) PostToAll(ZM_ENCODEPROGRESS, WPARAM(percent));
            lastPercent = percent;
        }
    }
    // Closing the input lets the encoder finish its file. This also runs after a stop request, so
    // the process is reaped before EAbort is thrown.
    const int exitCode = encoder->Stop();
    // The temporary file is then removed by its owner in run.
    if (stop_) throw EAbort();
    // A program that ended with an error has not written a usable file.
    if (exitCode != 0) EncoderDied(tempFile);

    // Tags and track lists are touched on the main thread only. outputFile_ is set there.
    RunOnMainThread([&] {
        outputFile_ = FinishEncodedFile(*track_, tempFile, settings_.outputPath);
        TzvPublicDataModule& data = TzvPublicDataModule::Instance();
        if (settings_.addToLibrary) data.AddFile(outputFile_, data.ListByName(QStringLiteral("Database")));
        if (settings_.addToQueue) data.AddFile(outputFile_, data.ListByName(QStringLiteral("Queue")));
    });
}
