#pragma once
// A source that plays another source backwards: it reads blocks of blockSeconds from the end
// towards the start (each with an exact seek) and delivers each block reversed. Positions are
// those of the material: the channel reports length - frames played, so playing starts at the
// end and counts down.
//
// Thread: as Source.

#include "engine/audio/Source_zv.h"

#include <memory>
#include <vector>

namespace zv::audio {

class ReverseSource final : public Source {
public:
    /// Takes over inner, which must know its length and seek. Throws EAudioError(kErrorPosition)
    /// when it cannot.
    ReverseSource(std::unique_ptr<Source> inner, double blockSeconds);

    size_t Read(float* out, size_t frames) noexcept override;
    bool AtEnd() noexcept override;
    /// frame counts in play order: 0 is the end of the material.
    void Seek(int64_t frame) override;
    bool Reversed() const noexcept override { return true; }
    std::optional<int64_t> FilePosition(uint32_t mode) const override { return inner_->FilePosition(mode); }
    void Interrupt() noexcept override { inner_->Interrupt(); }

private:
    bool LoadBlock() noexcept;

    std::unique_ptr<Source> inner_;
    int64_t blockFrames_;
    std::vector<float> block_;
    size_t blockLength_ = 0; // frames in block_
    size_t blockPos_ = 0;    // frames of block_ already delivered
    int64_t nextEnd_ = 0;    // the next block ends here (exclusive), in frames of inner_
    bool ended_ = false;
};

} // namespace zv::audio
