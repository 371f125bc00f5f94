#pragma once
// The exception of the audio layer's C++ inside: a failure with one of the layer's error codes.
// The public calls of AudioLib_zv.h turn it into ErrorGetCode(); the C++ users (render) show
// its text.

#include "core/Errors_zv.h"
#include "engine/audio/AudioDefs_zv.h"

namespace zv::audio {

class EAudioError : public EZevoError {
public:
    /// code: an ErrorCode. detail (optional) is appended to the code's text for logs.
    explicit EAudioError(int code, const QString& detail = {})
        : EZevoError(detail.isEmpty() ? ErrorText(code)
                                      : ErrorText(code) + QStringLiteral(" (") + detail + u')'),
          code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace zv::audio
