// The mixer side of a channel: pull decoded frames from the ring, run the chain, keep the
// display history, fire syncs, convert the rate and add the channel into the mix with its
// volume and pan. Runs on the mixer thread: no locks that wait, no allocation, no Qt.

#include "engine/audio/Channel_zv.h"

#include "engine/audio/SyncDispatcher_zv.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace zv::audio {

namespace {

// Without pacing the mixer waits this long for a decoder before it counts the channel stalled.
constexpr int kUnpacedWaitSteps = 50000;
constexpr auto kUnpacedWaitStep = std::chrono::microseconds(100);

} // namespace

void Channel::Ramp::Start(double to, int64_t frames) noexcept {
    target = to;
    if (frames <= 0) {
        value = to;
        left = 0;
        step = 0;
    } else {
        step = (to - value) / double(frames);
        left = frames;
    }
}

void Channel::Ramp::Advance(int64_t frames) noexcept {
    if (left <= 0) return;
    if (frames >= left) {
        value = target;
        left = 0;
    } else {
        value += step * double(frames);
        left -= frames;
    }
}

void Channel::ApplyCommand(const Command& command) noexcept {
    const auto frames = int64_t(uint64_t(command.timeMs) * environment_.outputRate.load() / 1000);
    if (!std::isnan(command.volume)) volume_.Start(command.volume, frames);
    if (!std::isnan(command.pan)) pan_.Start(command.pan, frames);
    if (!std::isnan(command.freq)) freq_.Start(command.freq == 0 ? double(info_.rate) : command.freq, frames);
}

void Channel::DrainCommands() noexcept {
    uint32_t tail = commandTail_.load(std::memory_order_relaxed);
    const uint32_t head = commandHead_.load(std::memory_order_acquire);
    while (tail != head) {
        ApplyCommand(commands_[tail % commands_.size()]);
        ++tail;
        commandTail_.store(tail, std::memory_order_release);
    }
}

void Channel::PublishAttributes() noexcept {
    publishedFreq_.store(float(freq_.value), std::memory_order_relaxed);
    publishedVolume_.store(float(volume_.value), std::memory_order_relaxed);
    publishedPan_.store(float(pan_.value), std::memory_order_relaxed);
    sliding_.store(volume_.left > 0 || pan_.left > 0 || freq_.left > 0, std::memory_order_relaxed);
}

void Channel::FireSyncs(uint32_t type, uintptr_t data, uint32_t metaId, int64_t dueNs) noexcept {
    for (SyncSlot& slot : syncs_) {
        if (slot.dead || (slot.type & 0xFFFF) != type) continue;
        if (slot.type & kSyncOneTime) slot.dead = true;
        if ((slot.type & kSyncMixTime) && type != kSyncMeta && !IsDecode())
            slot.proc(slot.handle, handle_, data, slot.user);
        else if (IsDecode())
            environment_.syncs->Fire(SyncEvent{slot.handle, handle_, data, metaId});
        else
            environment_.syncs->Post(SyncEvent{slot.handle, handle_, data, metaId, dueNs});
    }
}

void Channel::Processed(float* frames, size_t count) noexcept {
    chain_.Process(handle_, frames, count);
    if (historyFrames_ != 0) {
        const uint64_t written = historyWritten_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i) {
            const size_t slot = size_t(written + i) & historyMask_;
            history_[2 * slot].store(frames[2 * i], std::memory_order_relaxed);
            history_[2 * slot + 1].store(frames[2 * i + 1], std::memory_order_relaxed);
        }
        historyWritten_.store(written + count, std::memory_order_release);
    }
    playFrame_ += int64_t(count);
    position_.store(playFrame_, std::memory_order_release);
    // Position syncs fire once mixing passed them; one set at a position already passed fires
    // with the next block.
    for (SyncSlot& slot : syncs_) {
        if (slot.dead || !slot.armed || (slot.type & 0xFFFF) != kSyncPos || slot.frame >= playFrame_)
            continue;
        slot.armed = false;
        if (slot.type & kSyncOneTime) slot.dead = true;
        if ((slot.type & kSyncMixTime) && !IsDecode())
            slot.proc(slot.handle, handle_, 0, slot.user);
        else if (IsDecode())
            environment_.syncs->Fire(SyncEvent{slot.handle, handle_, 0, 0});
        else
            environment_.syncs->Post(SyncEvent{slot.handle, handle_, 0, 0});
    }
    uint32_t tail = metaTail_.load(std::memory_order_relaxed);
    while (tail != metaHead_.load(std::memory_order_acquire)) {
        const MetaMark mark = meta_[tail % meta_.size()];
        if (mark.frame > playFrame_) break;
        metaTail_.store(++tail, std::memory_order_release);
        FireSyncs(kSyncMeta, 0, mark.id);
    }
}

size_t Channel::Pull(float* out, size_t frames) noexcept {
    size_t got = ring_.Read(out, frames);
    if (got == 0) {
        if (!sourceEnded_.load(std::memory_order_acquire) &&
            !environment_.paced.load(std::memory_order_relaxed)) {
            // Unpaced output: nothing is heard, so wait for the decoder instead of stalling.
            feederCv_.notify_one();
            for (int i = 0; i < kUnpacedWaitSteps && ring_.Filled() == 0 &&
                            !sourceEnded_.load(std::memory_order_acquire);
                 ++i)
                std::this_thread::sleep_for(kUnpacedWaitStep);
            got = ring_.Read(out, frames);
        }
        if (got == 0) {
            if (sourceEnded_.load(std::memory_order_acquire) && ring_.Filled() == 0) inputEnded_ = true;
            return 0;
        }
    }
    if (!environment_.paced.load(std::memory_order_relaxed) && ring_.Filled() < ring_.Capacity() / 2)
        feederCv_.notify_one();
    Processed(out, got);
    return got;
}

long Channel::PullForConverter(void* context, float** data) {
    auto* self = static_cast<Channel*>(context);
    *data = self->pullBuf_.data();
    return long(self->Pull(self->pullBuf_.data(), self->pullBuf_.size() / 2));
}

size_t Channel::Produce(float* out, size_t frames) noexcept {
    const double outputRate = environment_.outputRate.load(std::memory_order_relaxed);
    size_t got = 0;
    const bool sameRate = freq_.left == 0 && freq_.value == info_.rate && outputRate == info_.rate;
    const bool ownRate = freq_.left == 0 && freq_.value == info_.rate;
    if (sameRate && !converterEngaged_) {
        while (got < frames) {
            const size_t n = Pull(out + 2 * got, frames - got);
            if (n == 0) break;
            got += n;
        }
    } else if (ownRate && !converterEngaged_ && fixed_.Converts(info_.rate, uint32_t(outputRate))) {
        // Only the device's rate differs: the cheaper fixed-ratio converter does it.
        got = fixed_.Read(out, frames);
    } else {
        // Once engaged the converter stays in use until the next seek, so that its buffered
        // input is not lost.
        converterEngaged_ = true;
        freq_.Advance(int64_t(frames) / 2);
        const double ratio = outputRate / std::max(freq_.value, 1.0);
        freq_.Advance(int64_t(frames) - int64_t(frames) / 2);
        got = converter_.Read(ratio, out, frames);
        return got;
    }
    freq_.Advance(int64_t(frames));
    return got;
}

bool Channel::Mix(float* mix, size_t frames) noexcept {
    DrainCommands();
    uint32_t state = state_.load(std::memory_order_acquire);
    if (state == kStalled) {
        const bool ended = sourceEnded_.load(std::memory_order_acquire);
        const auto resume = size_t(std::max<int64_t>(source_->ResumeFrames(), 1));
        if (ended || ring_.Filled() >= resume) {
            if (state_.compare_exchange_strong(state, kPlaying)) {
                FireSyncs(kSyncStall, 1);
                state = kPlaying;
            }
        }
    }
    if (state != kPlaying) {
        PublishAttributes();
        return false;
    }

    const size_t got = Produce(work_.data(), frames);
    const float* in = work_.data();
    if (volume_.left == 0 && pan_.left == 0) {
        const auto vol = float(volume_.value), pan = float(pan_.value);
        const float left = vol * (pan > 0 ? 1 - pan : 1), right = vol * (pan < 0 ? 1 + pan : 1);
        for (size_t i = 0; i < got; ++i) {
            mix[2 * i] += in[2 * i] * left;
            mix[2 * i + 1] += in[2 * i + 1] * right;
        }
    } else {
        for (size_t i = 0; i < got; ++i) {
            volume_.Advance(1);
            pan_.Advance(1);
            const auto vol = float(volume_.value), pan = float(pan_.value);
            mix[2 * i] += in[2 * i] * vol * (pan > 0 ? 1 - pan : 1);
            mix[2 * i + 1] += in[2 * i + 1] * vol * (pan < 0 ? 1 + pan : 1);
        }
    }
    volume_.Advance(int64_t(frames - got));
    pan_.Advance(int64_t(frames - got));

    // The end of this block is heard once the queue before it and the block itself played.
    historyTimeNs_.store(MixEnvironment::NowNs(), std::memory_order_relaxed);
    historyDelayNs_.store(environment_.CurrentOutputDelayNs() +
                              int64_t(frames) * 1000000000 /
                                  std::max<uint32_t>(environment_.outputRate.load(), 1),
                          std::memory_order_relaxed);

    if (got < frames) {
        // The converter saw the end of its input: it starts afresh on the next block.
        converter_.Reset();
        uint32_t playing = kPlaying;
        if (inputEnded_) {
            if (state_.compare_exchange_strong(playing, kStopped)) {
                // Announced when its last sample is heard: after what the device holds and the
                // part of this block before it.
                const int64_t heard =
                    MixEnvironment::NowNs() + environment_.CurrentOutputDelayNs() +
                    int64_t(got) * 1000000000 / std::max<uint32_t>(environment_.outputRate.load(), 1);
                FireSyncs(kSyncEnd, 0, 0, environment_.paced.load(std::memory_order_relaxed) ? heard : 0);
            }
        } else if (environment_.paced.load(std::memory_order_relaxed) && source_->Info().lengthFrames < 0) {
            // Only live streams stall. A file whose decoder has not caught up yet (right after
            // a start or a seek) plays on: the gap is silence and the channel stays active.
            if (state_.compare_exchange_strong(playing, kStalled)) FireSyncs(kSyncStall, 0);
        }
    }
    PublishAttributes();
    return got > 0;
}

} // namespace zv::audio
