/*
 * Plays an inner source backwards by walking nextEnd_ from the material's length down to 0. Each
 * step seeks the inner source to the start of a block, reads the block whole, and reverses its
 * frame order in block_. Read hands out block_ until it is used up and then loads the block before
 * it. Seek only sets nextEnd_ and empties the block, so the next Read loads from there.
 */
#include "engine/audio/ReverseSource_zv.h"

#include "engine/audio/AudioError_zv.h"

#include <algorithm>
#include <cstring>

namespace zv::audio {

ReverseSource::ReverseSource(std::unique_ptr<Source> inner, double blockSeconds) : inner_(std::move(inner)) {
    info_ = inner_->Info();
    if (info_.lengthFrames < 0) throw EAudioError(kErrorPosition, QStringLiteral("length unknown"));
    // Blocks are at least 1024 frames, for example 0.01 s at 44100 Hz gives 441, which becomes
    // 1024.
    blockFrames_ = std::max<int64_t>(int64_t(blockSeconds * info_.rate), 1024);
    block_.resize(size_t(blockFrames_) * 2);
    nextEnd_ = info_.lengthFrames;
}

bool ReverseSource::LoadBlock() noexcept {
    while (nextEnd_ > 0) {
        const int64_t start = std::max<int64_t>(nextEnd_ - blockFrames_, 0);
        const size_t wanted = size_t(nextEnd_ - start);
        // nextEnd_ moves down before the seek and read, so neither a failed seek nor an empty
        // block is tried again.
        nextEnd_ = start;
        try {
            inner_->Seek(start);
        } catch (...) {
            // A failing seek ends playback, because Read marks the source ended when LoadBlock
            // returns false.
            return false;
        }
        size_t got = 0;
        while (got < wanted) {
            const size_t n = inner_->Read(block_.data() + 2 * got, wanted - got);
            if (n == 0) break;
            got += n;
        }
        if (got == 0) continue; // the length was an over-estimate: try the block before
        // Reverse the frame order; each frame keeps its left/right pair.
        for (size_t a = 0, b = got - 1; a < b; ++a, --b) {
            std::swap(block_[2 * a], block_[2 * b]);
            std::swap(block_[2 * a + 1], block_[2 * b + 1]);
        }
        blockLength_ = got;
        blockPos_ = 0;
        return true;
    }
    return false;
}

size_t ReverseSource::Read(float* out, size_t frames) noexcept {
    size_t done = 0;
    while (done < frames && !ended_) {
        if (blockPos_ == blockLength_ && !LoadBlock()) {
            ended_ = true;
            break;
        }
        const size_t count = std::min(blockLength_ - blockPos_, frames - done);
        std::memcpy(out + 2 * done, block_.data() + 2 * blockPos_, count * 2 * sizeof(float));
        blockPos_ += count;
        done += count;
    }
    return done;
}

bool ReverseSource::AtEnd() noexcept {
    if (blockPos_ < blockLength_) return false;
    // Loads ahead, so the end is known as soon as the last frame has been delivered.
    if (!ended_ && !LoadBlock()) ended_ = true;
    return ended_;
}

void ReverseSource::Seek(int64_t frame) {
    if (frame < 0 || frame > info_.lengthFrames) throw EAudioError(kErrorPosition);
    // Play order counts from the end, for example length 1000 and frame 0 give nextEnd_ 1000, the
    // whole material still to play.
    nextEnd_ = info_.lengthFrames - frame;
    blockLength_ = blockPos_ = 0;
    ended_ = false;
}

} // namespace zv::audio
