#pragma once
// Builders for small ID3 test files: frames and tags of v2.3 and v2.4, fake MPEG audio.

#include "tags/ID3V2Frame_zv.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace fixtures {

/// A v2.3 frame: big-endian size.
inline QByteArray Frame23(const char* id, const QByteArray& data, quint8 status = 0, quint8 format = 0) {
    QByteArray f(id, 4);
    id3::AppendBigEndian(f, quint32(data.size()));
    f.append(char(status)).append(char(format)).append(data);
    return f;
}

/// A v2.4 frame: size in 7-bit groups.
inline QByteArray Frame24(const char* id, const QByteArray& data, quint8 status = 0, quint8 format = 0) {
    QByteArray f(id, 4);
    id3::AppendSyncSafe(f, quint32(data.size()));
    f.append(char(status)).append(char(format)).append(data);
    return f;
}

/// A text frame body in encoding 0 (code page).
inline QByteArray Latin1Text(const QByteArray& text) { return QByteArray(1, '\0') + text; }

/// A tag: header with version and flags, then body, then padding zero bytes. declaredSize
/// overrides the size in the header (-1: the real size).
inline QByteArray Tag(int version, quint8 flags, const QByteArray& body, int padding = 0, qint64 declaredSize = -1) {
    QByteArray tag("ID3", 3);
    tag.append(char(version)).append('\0').append(char(flags));
    const qint64 size = declaredSize >= 0 ? declaredSize : body.size() + padding;
    id3::AppendSyncSafe(tag, quint32(size));
    tag.append(body).append(QByteArray(padding, '\0'));
    return tag;
}

/// count bytes of fake MPEG audio: frames starting with the sync FF FB, filled with a pattern.
inline QByteArray Audio(int count = 4000) {
    QByteArray audio;
    audio.reserve(count);
    while (audio.size() < count) {
        audio.append("\xFF\xFB\x90\x44", 4);
        for (int i = 0; i < 413 && audio.size() < count; ++i) audio.append(char('a' + i % 26));
    }
    audio.truncate(count);
    return audio;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fixtures
