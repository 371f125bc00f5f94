#pragma once
// How a public call of the audio layer reports: it runs its body, and turns an EAudioError (or
// a failed allocation) into the calling thread's error code and the call's failure value.

#include "engine/audio/AudioError_zv.h"

#include <new>

namespace zv::audio {

/// Sets the calling thread's error code (what ErrorGetCode() returns).
void SetErrorCode(int code);

/// Runs body; kOk and its result on success, else the error code and failure.
template <class Result, class Body> Result CallAudio(Result failure, Body&& body) {
    try {
        Result result = body();
        SetErrorCode(kOk);
        return result;
    } catch (const EAudioError& e) {
        SetErrorCode(e.Code());
    } catch (const std::bad_alloc&) {
        SetErrorCode(kErrorMemory);
    } catch (...) {
        SetErrorCode(kErrorUnknown);
    }
    return failure;
}

} // namespace zv::audio
