#include "engine/audio/IcyParser_zv.h"

#include <algorithm>

namespace zv::audio {

IcyParser::IcyParser(uint64_t metaInt, AudioSink audio, MetaSink meta)
    : metaInt_(metaInt), audio_(std::move(audio)), meta_(std::move(meta)), untilMeta_(metaInt) {}

void IcyParser::Feed(const char* data, size_t size) {
    while (size > 0) {
        if (inBlock_) {
            const size_t take = std::min(size, blockLeft_);
            block_.append(data, take);
            data += take;
            size -= take;
            blockLeft_ -= take;
            if (blockLeft_ == 0) EndBlock();
            continue;
        }
        if (metaInt_ == 0 || untilMeta_ > 0) {
            const size_t take = metaInt_ == 0 ? size : size_t(std::min<uint64_t>(size, untilMeta_));
            audio_(data, take);
            audioBytes_ += take;
            if (metaInt_ != 0) untilMeta_ -= take;
            data += take;
            size -= take;
            continue;
        }
        // The length byte of a metadata block.
        blockLeft_ = size_t(static_cast<unsigned char>(*data)) * 16;
        ++data;
        --size;
        block_.clear();
        inBlock_ = true;
        if (blockLeft_ == 0) EndBlock();
    }
}

void IcyParser::EndBlock() {
    inBlock_ = false;
    untilMeta_ = metaInt_;
    // The text is padded with zero bytes up to a multiple of 16.
    const size_t end = block_.find('\0');
    if (end != std::string::npos) block_.resize(end);
    // An empty block means "no change", and servers repeat unchanged titles: only news counts.
    if (block_.empty() || block_ == last_) return;
    last_ = block_;
    meta_(audioBytes_, block_);
}

} // namespace zv::audio
