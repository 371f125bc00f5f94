#pragma once
// A channel's processing chain: DSP callbacks and effects in one order, highest priority first
// (equal priorities keep the order they were added in). It works in place on the channel's
// stereo float frames before volume, pan and rate conversion.
//
// Thread: Add/Remove/Find on control threads while the mixer cannot touch the channel (the
// channel guarantees it); Process on the mixer thread or the thread reading a decoding channel.

#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/effects/Effect.h"

#include <memory>
#include <vector>

namespace zv::audio {

class Chain {
public:
    /// Adds a DSP callback. Allocates.
    void AddDsp(DspHandle handle, DspProc proc, uintptr_t user, int priority);
    /// Adds an effect, taking ownership. Allocates.
    void AddFx(FxHandle handle, std::unique_ptr<Effect> effect, int priority);
    /// Removes the stage with this handle; false when there is none.
    bool Remove(Handle handle);
    /// The effect with this handle, or nullptr.
    Effect* FindFx(FxHandle handle) const;
    bool Empty() const noexcept { return stages_.empty(); }
    /// Runs every stage over frames stereo frames of channel.
    void Process(ChannelHandle channel, float* samples, size_t frames) noexcept;
    /// Forgets the effects' signal history.
    void Reset() noexcept;

private:
    struct Stage {
        Handle handle = 0;
        int priority = 0;
        DspProc proc = nullptr; // a DSP callback, or
        uintptr_t user = 0;
        std::unique_ptr<Effect> effect; // an effect
    };
    void Insert(Stage stage);
    std::vector<Stage> stages_;
};

} // namespace zv::audio
