// The control side of a channel: state changes, positions, attributes, chain and syncs,
// display data, and the feeder thread. The mixer side is in ChannelMix_zv.cpp.

#include "engine/audio/Channel_zv.h"

#include "engine/audio/Analysis_zv.h"
#include "engine/audio/AudioError_zv.h"
#include "engine/audio/SyncDispatcher_zv.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zv::audio {

namespace {

// Chunk size of each feeder read; the feeder waits until the ring has room for a whole chunk, so a
// read is never split.
constexpr size_t kFeedFrames = 2048;   // frames the feeder decodes at a time
// Sizes work_. The newest this many history frames are kept out of display reads, as the mixer may
// be rewriting them.
constexpr size_t kMaxMixFrames = 8192; // largest block the mixer asks for
constexpr size_t kPullFrames = 1024;   // input handed to the rate converter at a time
constexpr auto kPreBufferTimeout = std::chrono::seconds(10);

int64_t NowNs() {
    return MixEnvironment::NowNs();
}

// Smallest power of two not below n, starting at 1024, so historyMask_ can wrap indexes; for
// example 60484 gives 65536.
size_t PowerOfTwo(size_t n) {
    size_t p = 1024;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

int64_t MixEnvironment::NowNs() noexcept {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Counts the last measured delay down by the time since it was measured, never below zero: 40 ms
// measured 15 ms ago gives 25 ms.
int64_t MixEnvironment::CurrentOutputDelayNs() const noexcept {
    const int64_t since = NowNs() - outputDelayAtNs.load(std::memory_order_relaxed);
    return std::max<int64_t>(outputDelayNs.load(std::memory_order_relaxed) - since, 0);
}

// Only an attached channel takes the lock; a detached one is reached by control threads alone. The
// wait is a yield spin because the mixer holds the lock for one block.
Channel::MixGuard::MixGuard(Channel& channel) : channel_(channel), held_(channel.attached_) {
    if (!held_) return;
    // The mixer holds this lock only while it mixes one block of this channel.
    while (!channel_.TryLockMix())
        std::this_thread::yield();
}

Channel::MixGuard::~MixGuard() {
    if (held_) channel_.UnlockMix();
}

// Both ramps start settled at full volume and the source's own rate. The published copies are set
// so GetAttributes answers before anything plays.
Channel::Channel(ChannelHandle handle, std::unique_ptr<Source> source, uint32_t flags,
                 MixEnvironment& environment)
    : handle_(handle), flags_(flags), environment_(environment), source_(std::move(source)) {
    info_ = source_->Info();
    reversed_ = source_->Reversed();
    volume_.value = volume_.target = 1;
    freq_.value = freq_.target = info_.rate;
    if (IsDecode()) state_ = kPlaying; // a decoding channel is "active" until its end
    PublishAttributes();
}

Channel::~Channel() {
    StopFeeder();
}

ChannelInfo Channel::GetInfo() const {
    ChannelInfo result;
    result.freq = info_.rate;
    result.chans = 2;
    result.flags = flags_;
    result.origChans = info_.origChans;
    result.origRes = info_.origRes;
    result.bitrate = info_.bitrate;
    result.format = info_.format;
    result.fileName = info_.fileName;
    return result;
}

// The ring holds at least 2 s of source-rate frames: at 44100 Hz with 500 ms that is 88200.
// History holds the buffer plus 0.5 s plus 16384 frames, rounded up: 44100 + 16384 = 60484, so
// 65536.
void Channel::PrepareForPlayback() {
    if (prepared_ || IsDecode()) return;
    const double bufferSeconds = environment_.bufferMs.load() / 1000.0;
    ring_.Allocate(size_t(info_.rate * std::max(2.0, bufferSeconds + 1.0)));
    const size_t historyFrames = PowerOfTwo(size_t(info_.rate * (bufferSeconds + 0.5)) + 16384);
    history_ = std::make_unique<std::atomic<float>[]>(historyFrames * 2);
    for (size_t i = 0; i < historyFrames * 2; ++i)
        history_[i].store(0.0f, std::memory_order_relaxed);
    historyFrames_ = historyFrames;
    historyMask_ = historyFrames - 1;
    work_.assign(kMaxMixFrames * 2, 0.0f);
    pullBuf_.assign(kPullFrames * 2, 0.0f);
    converter_.Open(&Channel::PullForConverter, this);
    if (const uint32_t outputRate = environment_.outputRate.load(); outputRate != info_.rate)
        fixed_.Open(info_.rate, outputRate, &Channel::PullForConverter, this);
    // Starts the feeder's frame count where playback stands, so metadata marks use play-order
    // frames even after an earlier SetPosition.
    writtenFrame_ = playFrame_;
    feederStop_ = false;
    feeder_ = std::thread([this] { FeederLoop(); });
    prepared_ = true;
}

// Does nothing when no feeder was started. The empty lock scope ensures the feeder is either
// waiting on feederCv_ or will see feederStop_ before waiting again, so the notify is not missed.
void Channel::StopFeeder() {
    if (!feeder_.joinable()) return;
    feederStop_ = true;
    source_->Interrupt(); // a live source may be waiting for data while holding sourceMutex_
    {
        std::lock_guard lock(sourceMutex_); // the feeder is now waiting or sees the flag
    }
    feederCv_.notify_all();
    feeder_.join();
}

// Holds sourceMutex_ except while waiting on feederCv_, so SetPosition's seek waits until the
// feeder is between reads. After the source ends, it idles until SetPosition clears sourceEnded_.
void Channel::FeederLoop() {
    std::vector<float> chunk(kFeedFrames * 2);
    std::string text;
    std::unique_lock lock(sourceMutex_);
    while (!feederStop_) {
        if (sourceEnded_.load(std::memory_order_relaxed) || ring_.Writable() < kFeedFrames) {
            feederCv_.wait_for(lock, std::chrono::milliseconds(5));
            continue;
        }
        const size_t n = source_->Read(chunk.data(), kFeedFrames);
        if (n > 0) {
            ring_.Write(chunk.data(), n);
            writtenFrame_ += int64_t(n);
        }
        if (source_->TakeMetadata(text)) {
            const uint32_t head = metaHead_.load(std::memory_order_relaxed);
            // Unsigned head minus tail stays right across wraparound; when all 16 marks are
            // pending, the text is dropped and KeepMeta is not called.
            if (head - metaTail_.load(std::memory_order_acquire) < meta_.size()) {
                meta_[head % meta_.size()] = MetaMark{writtenFrame_, environment_.syncs->KeepMeta(text)};
                metaHead_.store(head + 1, std::memory_order_release);
            }
        }
        // A short read that is not the end loops at once; only an empty read from a source not at
        // its end sleeps, polling a live source every 5 ms.
        if (n < kFeedFrames) {
            if (source_->AtEnd())
                sourceEnded_.store(true, std::memory_order_release);
            else if (n == 0)
                feederCv_.wait_for(lock, std::chrono::milliseconds(5)); // live source, no data yet
        }
    }
}

void Channel::Play(bool restart) {
    if (IsDecode()) throw EAudioError(kErrorDecode);
    // For a reverse channel with a known length, the caller's start is the length, which
    // PlayFrameFor maps to play-order frame 0.
    if (restart) SetPosition(reversed_ ? std::max<int64_t>(info_.lengthFrames, 0) : 0);
    state_.store(kPlaying, std::memory_order_release);
}

void Channel::Pause() {
    if (IsDecode()) throw EAudioError(kErrorDecode);
    // A failed compare_exchange_weak reloads state, so if the mixer stops the channel meanwhile,
    // the call returns without pausing and without an error.
    uint32_t state = state_.load();
    if (state == kPaused) throw EAudioError(kErrorAlready);
    if (state == kStopped) throw EAudioError(kErrorNotPlaying);
    // The mixer may turn playing into stalled or stopped meanwhile; only a playing or stalled
    // channel becomes paused.
    while ((state == kPlaying || state == kStalled) && !state_.compare_exchange_weak(state, kPaused)) {
    }
}

void Channel::Stop() {
    if (IsDecode()) return;
    state_.store(kStopped, std::memory_order_release);
}

uint32_t Channel::Activity() const noexcept {
    return state_.load(std::memory_order_acquire);
}

// Maps between the caller's counting and play order in both directions: with length 1000, 300 maps
// to 700 and 700 back to 300.
int64_t Channel::PlayFrameFor(int64_t frame) const noexcept {
    return reversed_ ? info_.lengthFrames - frame : frame;
}

int64_t Channel::Position() const noexcept {
    return PlayFrameFor(position_.load(std::memory_order_acquire));
}

void Channel::SetPosition(int64_t frame) {
    if (frame < 0 || (info_.lengthFrames >= 0 && frame > info_.lengthFrames))
        throw EAudioError(kErrorPosition);
    const int64_t play = PlayFrameFor(frame);
    {
        // Already there (a restart before anything was mixed): keep what was decoded ahead.
        MixGuard guard(*this);
        if (play == playFrame_ && !inputEnded_) return;
    }
    const auto reset = [&] {
        playFrame_ = play;
        position_.store(play, std::memory_order_release);
        inputEnded_ = false;
        chain_.Reset();
        for (SyncSlot& s : syncs_)
            if ((s.type & 0xFFFF) == kSyncPos) s.armed = s.frame >= play;
    };
    // Without a feeder nothing else reads the source, so it is seeked directly.
    if (!prepared_) {
        source_->Seek(play);
        reset();
        // A decoding channel that ended (ReadDecoded marks it stopped) becomes active again at the
        // new position.
        if (IsDecode()) state_ = kPlaying;
        return;
    }
    {
        // Source lock first, so the feeder is idle, then the mix lock. Everything decoded for the
        // old position is dropped, including pending metadata marks, before the new frame counts
        // are set.
        std::lock_guard lock(sourceMutex_);
        source_->Seek(play);
        MixGuard guard(*this);
        ring_.DiscardAll();
        metaTail_.store(metaHead_.load());
        converter_.Reset();
        fixed_.Reset();
        converterEngaged_ = false;
        reset();
        writtenFrame_ = play;
        sourceEnded_.store(false, std::memory_order_release);
    }
    // Notified after the locks are released, so the feeder refills at once rather than after its 5
    // ms wait.
    feederCv_.notify_all();
}

void Channel::PreBuffer(uint32_t ms) {
    if (IsDecode()) return;
    PrepareForPlayback();
    // Capped two feed chunks below capacity because the feeder writes only when a whole chunk
    // fits; for an 88200-frame ring that is 84104 frames.
    const size_t wanted =
        std::min<size_t>(size_t(uint64_t(ms) * info_.rate / 1000), ring_.Capacity() - 2 * kFeedFrames);
    const auto deadline = std::chrono::steady_clock::now() + kPreBufferTimeout;
    while (ring_.Filled() < wanted && !sourceEnded_.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void Channel::SetAttributes(float freq, float volume, float pan, uint32_t timeMs) {
    const Command command{freq, volume, pan, timeMs};
    if (!attached_) {
        ApplyCommand(command);
        PublishAttributes();
        return;
    }
    // The mixer takes the queue at every block, also while the channel is paused; wait a
    // little if it is full rather than lose a change.
    for (int tries = 0;
         commandHead_.load() - commandTail_.load(std::memory_order_acquire) >= commands_.size(); ++tries) {
        if (tries > 2000) throw EAudioError(kErrorUnknown, QStringLiteral("attribute queue full"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t head = commandHead_.load(std::memory_order_relaxed);
    commands_[head % commands_.size()] = command;
    commandHead_.store(head + 1, std::memory_order_release);
    if (timeMs == 0) {
        // Reads right after a set see the new value, as they would without the queue.
        if (!std::isnan(freq)) publishedFreq_ = freq == 0 ? float(info_.rate) : freq;
        if (!std::isnan(volume)) publishedVolume_ = volume;
        if (!std::isnan(pan)) publishedPan_ = pan;
    }
}

void Channel::GetAttributes(float& freq, float& volume, float& pan) const noexcept {
    freq = publishedFreq_.load();
    volume = publishedVolume_.load();
    pan = publishedPan_.load();
}

void Channel::AddSync(SyncHandle sync, uint32_t type, int64_t param, SyncProc proc, uintptr_t user) {
    const bool position = (type & 0xFFFF) == kSyncPos;
    environment_.syncs->Add(sync, handle_, type, proc, user);
    MixGuard guard(*this);
    // Position syncs are stored in play order: on a reverse channel of length 1000, a param of 200
    // becomes frame 800. New slots start armed.
    syncs_.push_back(SyncSlot{sync, type, position ? PlayFrameFor(param) : 0, true, false, proc, user});
}

bool Channel::RemoveSync(SyncHandle sync) {
    MixGuard guard(*this);
    auto it = std::find_if(syncs_.begin(), syncs_.end(), [&](const SyncSlot& s) { return s.handle == sync; });
    if (it == syncs_.end()) return false;
    syncs_.erase(it);
    return true;
}

void Channel::AddDsp(DspHandle dsp, DspProc proc, uintptr_t user, int priority) {
    MixGuard guard(*this);
    chain_.AddDsp(dsp, proc, user, priority);
}

void Channel::AddFx(FxHandle fx, std::unique_ptr<Effect> effect, int priority) {
    MixGuard guard(*this);
    chain_.AddFx(fx, std::move(effect), priority);
}

bool Channel::RemoveStage(audio::Handle handle) {
    MixGuard guard(*this);
    return chain_.Remove(handle);
}

// Reads until the request is filled or the source gives nothing, passing each piece through
// Processed. The end sync fires once, as inputEnded_ stays set until SetPosition clears it.
void Channel::ReadDecoded(float* out, size_t frames, size_t& got) {
    got = 0;
    while (got < frames) {
        const size_t n = source_->Read(out + 2 * got, frames - got);
        if (n == 0) break;
        Processed(out + 2 * got, n);
        got += n;
    }
    std::string text;
    if (source_->TakeMetadata(text)) FireSyncs(kSyncMeta, 0, environment_.syncs->KeepMeta(std::move(text)));
    if (!inputEnded_ && source_->AtEnd()) {
        inputEnded_ = true;
        state_ = kStopped;
        FireSyncs(kSyncEnd, 0);
    }
}

// Example: 100000 frames written and 50 ms of delay left at 44100 Hz give 2205 frames, so 97795.
// With 65536 history frames, the floor is 100000 - 65536 + 8192 = 42632.
int64_t Channel::HeardEnd(uint64_t written) const noexcept {
    // What is heard now was mixed delay ago; the delay shrinks as time passes after the
    // channel's last block.
    const int64_t sinceWrite = NowNs() - historyTimeNs_.load(std::memory_order_relaxed);
    const int64_t delayNs =
        std::max<int64_t>(historyDelayNs_.load(std::memory_order_relaxed) - sinceWrite, 0);
    const auto delayFrames = int64_t(double(delayNs) * publishedFreq_.load() / 1e9);
    const int64_t oldest = int64_t(written) - int64_t(historyMask_ + 1) + int64_t(kMaxMixFrames);
    return std::max(int64_t(written) - std::min<int64_t>(delayFrames, int64_t(written)),
                    std::max<int64_t>(oldest, 0));
}

// Copies the frames that end at HeardEnd; slots before the start of history, or any read before
// playback was prepared, give silence.
void Channel::CopyRecent(float* out, size_t frames) const noexcept {
    const uint64_t written = historyWritten_.load(std::memory_order_acquire);
    const int64_t end = HeardEnd(written);
    for (size_t i = 0; i < frames; ++i) {
        const int64_t index = end - int64_t(frames) + int64_t(i);
        if (index < 0 || historyFrames_ == 0) {
            out[2 * i] = out[2 * i + 1] = 0;
        } else {
            const size_t slot = size_t(index) & historyMask_;
            out[2 * i] = history_[2 * slot].load(std::memory_order_relaxed);
            out[2 * i + 1] = history_[2 * slot + 1].load(std::memory_order_relaxed);
        }
    }
}

// The spectrum request advances a decoding channel by kFftSize frames. A playback channel analyses
// recent output only while playing, and zeros otherwise.
int32_t Channel::GetData(void* buffer, uint32_t length) {
    if (length == kDataFft512) {
        std::vector<float> frames(kFftSize * 2, 0.0f);
        if (IsDecode()) {
            size_t got = 0;
            ReadDecoded(frames.data(), kFftSize, got);
            if (got == 0) throw EAudioError(kErrorNotAvailable);
        } else {
            const uint32_t state = Activity();
            if (state == kStopped) throw EAudioError(kErrorNotPlaying);
            if (state == kPlaying) CopyRecent(frames.data(), kFftSize);
        }
        Spectrum512(frames.data(), static_cast<float*>(buffer));
        return int32_t(kFftBins * sizeof(float));
    }
    length &= 0x3FFFFFFF; // a "float" flag in the high bits changes nothing: data is float
    // Eight bytes per frame, two floats of four bytes: a length of 4096 asks for 512 frames.
    size_t frames = length / 8;
    auto* out = static_cast<float*>(buffer);
    if (IsDecode()) {
        size_t got = 0;
        ReadDecoded(out, frames, got);
        if (got == 0 && frames > 0) throw EAudioError(kErrorNotAvailable);
        return int32_t(got * 8);
    }
    const uint32_t state = Activity();
    if (state == kStopped) throw EAudioError(kErrorNotPlaying);
    // The cap keeps the copy within history slots the mixer is not rewriting; before preparation
    // historyFrames_ is 0, and so is the result.
    frames = std::min(frames, historyFrames_ > kMaxMixFrames ? historyFrames_ - kMaxMixFrames : 0);
    if (state == kPlaying)
        CopyRecent(out, frames);
    else
        std::fill(out, out + 2 * frames, 0.0f);
    return int32_t(frames * 8);
}

uint32_t Channel::GetLevel() {
    // At 44100 Hz this is 882 frames; the floor of 1 covers rates below 50 Hz.
    const size_t frames = std::max<size_t>(info_.rate / 50, 1); // 20 ms
    std::vector<float> data(frames * 2, 0.0f);
    if (IsDecode()) {
        size_t got = 0;
        ReadDecoded(data.data(), frames, got);
        if (got == 0) throw EAudioError(kErrorNotAvailable);
        return PeakLevel(data.data(), got);
    }
    const uint32_t state = Activity();
    if (state == kStopped) throw EAudioError(kErrorNotPlaying);
    // Paused or stalled reads as silence, without an error.
    if (state != kPlaying) return 0;
    CopyRecent(data.data(), frames);
    return PeakLevel(data.data(), frames);
}

} // namespace zv::audio
