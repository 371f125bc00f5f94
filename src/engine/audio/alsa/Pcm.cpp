/*
 * Installs a do-nothing error handler in alsa-lib, at most once per process, so alsa-lib prints
 * none of its messages.
 */
#include "engine/audio/alsa/Pcm.h"

#include <mutex>

namespace zv::audio::alsa {

namespace {
void Quiet(const char*, int, const char*, int, const char*, ...) {}
} // namespace

void SilenceErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&Quiet); });
}

} // namespace zv::audio::alsa
