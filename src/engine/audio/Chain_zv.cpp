/*
 * Keeps a channel's DSP callbacks and effects in one vector sorted by descending priority and runs
 * them over the samples in that order; each stage holds either an effect or a callback, told apart
 * by whether effect is set.
 */
#include "engine/audio/Chain_zv.h"

#include <algorithm>

namespace zv::audio {

// For example, inserting priority 2 into 5, 2, 0 lands between the existing 2 and the 0.
void Chain::Insert(Stage stage) {
    // After every stage of the same or higher priority.
    auto at = std::find_if(stages_.begin(), stages_.end(),
                           [&](const Stage& s) { return s.priority < stage.priority; });
    stages_.insert(at, std::move(stage));
}

void Chain::AddDsp(DspHandle handle, DspProc proc, uintptr_t user, int priority) {
    Stage stage;
    stage.handle = handle;
    stage.priority = priority;
    stage.proc = proc;
    stage.user = user;
    Insert(std::move(stage));
}

void Chain::AddFx(FxHandle handle, std::unique_ptr<Effect> effect, int priority) {
    Stage stage;
    stage.handle = handle;
    stage.priority = priority;
    stage.effect = std::move(effect);
    Insert(std::move(stage));
}

bool Chain::Remove(Handle handle) {
    auto it =
        std::find_if(stages_.begin(), stages_.end(), [&](const Stage& s) { return s.handle == handle; });
    if (it == stages_.end()) return false;
    stages_.erase(it);
    return true;
}

Effect* Chain::FindFx(FxHandle handle) const {
    for (const Stage& s : stages_)
        if (s.handle == handle) return s.effect.get();
    return nullptr;
}

void Chain::Process(ChannelHandle channel, float* samples, size_t frames) noexcept {
    for (Stage& s : stages_) {
        if (s.effect)
            s.effect->Process(samples, frames);
        else
            s.proc(s.handle, channel, samples, uint32_t(frames * 2 * sizeof(float)), s.user);
    }
}

void Chain::Reset() noexcept {
    for (Stage& s : stages_)
        if (s.effect) s.effect->Reset();
}

} // namespace zv::audio
