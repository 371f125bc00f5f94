// The effect numbers this layer knows and the class of each. Add a line to add an effect.

#include "engine/audio/AudioDefs_zv.h"
#include "engine/audio/effects/Compressor.h"
#include "engine/audio/effects/Effect.h"
#include "engine/audio/effects/ParamEq.h"

#include <iterator>

namespace zv::audio {

namespace {

struct EffectEntry {
    uint32_t type;
    std::unique_ptr<Effect> (*create)(uint32_t rate);
};

const EffectEntry kEffects[] = {
    {kFxCompressor,
     [](uint32_t rate) -> std::unique_ptr<Effect> { return std::make_unique<CompressorEffect>(rate); }},
    {kFxParamEq,
     [](uint32_t rate) -> std::unique_ptr<Effect> { return std::make_unique<ParamEqEffect>(rate); }},
};

} // namespace

std::unique_ptr<Effect> CreateEffect(uint32_t type, uint32_t rate) {
    for (const EffectEntry& entry : kEffects)
        if (entry.type == type) return entry.create(rate);
    return nullptr;
}

} // namespace zv::audio
