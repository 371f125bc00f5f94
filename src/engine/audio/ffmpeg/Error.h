#pragma once
// FFmpeg error numbers as text, for logs and exception details.

extern "C" {
#include <libavutil/error.h>
}

#include <QString>

namespace zv::audio::ffmpeg {

inline QString ErrorString(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace zv::audio::ffmpeg
