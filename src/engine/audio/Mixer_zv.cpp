#include "engine/audio/Mixer_zv.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zv::audio {

namespace {
// Channels whose lock a control thread holds are tried again after the others, spinning this
// many times at most: a control thread holds it for microseconds.
constexpr int kRetrySpins = 2000;
} // namespace

Mixer::Mixer(std::unique_ptr<Output> output, MixEnvironment& environment)
    : output_(std::move(output)), environment_(environment) {}

Mixer::~Mixer() {
    Stop();
}

void Mixer::Start() {
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void Mixer::Stop() {
    if (thread_.joinable()) {
        running_ = false;
        Wake();
        thread_.join();
    }
    if (output_) output_->Close();
}

bool Mixer::Attach(Channel* channel) {
    for (auto& slot : slots_) {
        Channel* expected = nullptr;
        if (slot.compare_exchange_strong(expected, channel)) return true;
    }
    return false;
}

void Mixer::Detach(Channel* channel) {
    for (auto& slot : slots_) {
        Channel* expected = channel;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // Wait until the loop is outside the block it may have started with the old slot.
    const uint64_t epoch = epoch_.load();
    if ((epoch & 1) && std::this_thread::get_id() != thread_.get_id()) {
        while (epoch_.load() == epoch && running_)
            std::this_thread::yield();
    }
}

void Mixer::Wake() {
    {
        std::lock_guard lock(idleMutex_);
        wake_ = true;
    }
    idleCv_.notify_one();
}

bool Mixer::MixBlock(float* mix, size_t frames, bool& active) noexcept {
    std::fill(mix, mix + 2 * frames, 0.0f);
    bool played = false;
    active = false;
    Channel* busy[kMaxChannels];
    size_t busyCount = 0;
    for (auto& slot : slots_) {
        Channel* channel = slot.load(std::memory_order_acquire);
        if (!channel) continue;
        if (!channel->TryLockMix()) {
            busy[busyCount++] = channel;
            continue;
        }
        played |= channel->Mix(mix, frames);
        channel->UnlockMix();
        const uint32_t state = channel->Activity();
        active |= state == kActivePlaying || state == kActiveStalled;
    }
    for (size_t i = 0; i < busyCount; ++i) {
        bool locked = false;
        for (int spin = 0; spin < kRetrySpins && !(locked = busy[i]->TryLockMix()); ++spin) {
        }
        if (!locked) continue; // heard as a gap of one block in this channel only
        played |= busy[i]->Mix(mix, frames);
        busy[i]->UnlockMix();
        active = true;
    }
    return played;
}

void Mixer::RaisePriority() noexcept {
    // With only a short period mixed ahead, a mixer that waits behind busy threads is heard as
    // a dropout. Ask for a low real-time priority (granted to privileged users and through
    // the system's real-time limits), else for a higher nice value; without either it runs as
    // it is. The loop never spins for long, so it cannot starve the rest of the system.
    sched_param param{};
    param.sched_priority = kRealtimePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return;
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kNiceValue);
}

void Mixer::Run() {
    const uint32_t rate = output_->Rate();
    const size_t block = std::max<size_t>(rate / 100, 64); // 10 ms
    std::vector<float> mix(block * 2);
    const bool paced = output_->Paced();
    // Unpaced, the loop runs flat out: it must not crowd out the rest at a raised priority.
    if (paced) RaisePriority();
    size_t silentFrames = 0;
    bool idle = true;
    using Clock = std::chrono::steady_clock;
    auto failedClock = Clock::now();

    while (running_) {
        const uint32_t bufferMs = environment_.bufferMs.load();
        const size_t buffer = size_t(uint64_t(DeviceBufferMs(bufferMs)) * rate / 1000);
        // Silence goes on for a playback buffer before the output idles (a pause, a gap).
        const size_t tail = size_t(uint64_t(bufferMs) * rate / 1000);
        if (idle) {
            // Nothing to play: take queued attribute changes now and then, and sleep.
            epoch_.fetch_add(1);
            for (auto& slot : slots_) {
                Channel* channel = slot.load(std::memory_order_acquire);
                if (channel && channel->TryLockMix()) {
                    channel->Service();
                    channel->UnlockMix();
                }
            }
            epoch_.fetch_add(1);
            bool anyPlaying = false;
            for (auto& slot : slots_) {
                Channel* channel = slot.load(std::memory_order_acquire);
                if (channel && channel->Activity() != kActiveStopped && channel->Activity() != kActivePaused)
                    anyPlaying = true;
            }
            if (!anyPlaying) {
                std::unique_lock lock(idleMutex_);
                idleCv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return wake_ || !running_; });
                wake_ = false;
                continue;
            }
            idle = false;
            silentFrames = 0;
        }

        if (paced && !outputFailed_) {
            // Keep the device's queue at the mix-ahead period less one block while something
            // sounds. Silence (nothing started yet, or a stall) is written just in time, so
            // that a channel starting is not queued behind it.
            const size_t queued = output_->QueuedFrames();
            const size_t target = silentFrames > 0 ? std::min(buffer, 3 * block) : buffer;
            const size_t limit = target > block ? target - block : 0;
            if (queued > limit) {
                const double wait = double(queued - limit) / rate;
                std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.005)));
                continue;
            }
        }

        epoch_.fetch_add(1);
        bool active = false;
        const bool played = MixBlock(mix.data(), block, active);
        epoch_.fetch_add(1);
        blocks_.fetch_add(1, std::memory_order_relaxed);

        const float volume = globalVolume_.load(std::memory_order_relaxed);
        if (volume != 1.0f)
            for (float& sample : mix)
                sample *= volume;

        if (played)
            silentFrames = 0;
        else
            silentFrames += block;
        // Unpaced, nothing is heard: stop at once. Paced, let the tail reach the speakers.
        if (!played && !active && (!paced || silentFrames > tail + block)) {
            output_->Idle();
            environment_.outputDelayNs.store(0, std::memory_order_relaxed);
            idle = true;
            continue;
        }
        if (!outputFailed_) {
            if (output_->Write(mix.data(), block)) {
                const size_t queued = paced ? output_->QueuedFrames() : 0;
                environment_.outputDelayNs.store(int64_t(queued) * 1000000000 / rate,
                                                 std::memory_order_relaxed);
                environment_.outputDelayAtNs.store(MixEnvironment::NowNs(), std::memory_order_relaxed);
                continue;
            }
            outputFailed_ = true; // the device went away: keep time without it
            failedClock = Clock::now();
        }
        failedClock += std::chrono::microseconds(int64_t(block) * 1000000 / rate);
        std::this_thread::sleep_until(failedClock);
    }
}

} // namespace zv::audio
