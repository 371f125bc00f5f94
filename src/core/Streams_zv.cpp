/*
 * Implements the reader and writer of little-endian binary primitives. Every reader call goes
 * through Take, which checks the bytes left, advances the position and returns a pointer into the
 * borrowed buffer. The string reads also restore the position when a later step fails. The writer
 * appends to the caller's QByteArray in the same layouts, so each WriteX is read back by the
 * matching ReadX.
 */
#include "core/Streams_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"

#include <QtEndian>
#include <cstring>

const char* TzvStreamReader::Take(qsizetype count) {
    // count is compared with the bytes left rather than adding it to pos_, so a huge count cannot
    // overflow the sum. A negative count throws too, and pos_ moves only after the check passes.
    if (count < 0 || count > data_.size() - pos_)
        throw EStreamReadError(QStringLiteral("Stream read error at byte %1: %2 bytes wanted, %3 left")
                                   .arg(pos_)
                                   .arg(count)
                                   .arg(data_.size() - pos_));
    const char* p = data_.data() + pos_;
    pos_ += count;
    return p;
}

quint8 TzvStreamReader::ReadByte() { return static_cast<quint8>(*Take(1)); }

qint32 TzvStreamReader::ReadInt32() { return qFromLittleEndian<qint32>(Take(4)); }

qint64 TzvStreamReader::ReadInt64() { return qFromLittleEndian<qint64>(Take(8)); }

double TzvStreamReader::ReadDouble() {
    const quint64 bits = qFromLittleEndian<quint64>(Take(8));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString TzvStreamReader::ReadWideString() {
    const qsizetype start = pos_;
    const qint32 bytes = ReadInt32();
    if (bytes < 0) {
        pos_ = start;
        throw EStreamReadError(QStringLiteral("Stream read error at byte %1: negative length").arg(start));
    }
    // An odd byte count loses its last byte. For example, 5 gives 2 code units, and Take consumes
    // only 4 bytes, so the fifth byte is where the next read starts.
    const qsizetype units = bytes / 2;
    const char* p;
    try {
        p = Take(units * 2);
    } catch (...) {
        // This rewinds past the length field as well, so a failed call leaves the position where
        // the call began.
        pos_ = start;
        throw;
    }
    QString text(units, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i) out[i] = qFromLittleEndian<quint16>(p + 2 * i);
    return text;
}

QString TzvStreamReader::ReadNarrowString() {
    const qsizetype start = pos_;
    // A negative length is not checked here. It reaches ReadBytes and then Take, which throws, and
    // the catch below restores the start position.
    const qint32 bytes = ReadInt32();
    try {
        return FromCodePage(ReadBytes(bytes));
    } catch (...) {
        pos_ = start;
        throw;
    }
}

QByteArrayView TzvStreamReader::ReadBytes(qsizetype count) { return {Take(count), count}; }

void TzvStreamWriter::WriteInt32(qint32 value) {
    char b[4];
    qToLittleEndian(value, b);
    out_.append(b, 4);
}

void TzvStreamWriter::WriteInt64(qint64 value) {
    char b[8];
    qToLittleEndian(value, b);
    out_.append(b, 8);
}

void TzvStreamWriter::WriteDouble(double value) {
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    out_.append(b, 8);
}

void TzvStreamWriter::WriteWideString(QStringView text) {
    // The length field is the byte count, two per UTF-16 code unit, which ReadWideString halves
    // again.
    WriteInt32(static_cast<qint32>(text.size() * 2));
    for (QChar c : text) {
        char b[2];
        qToLittleEndian<quint16>(c.unicode(), b);
        out_.append(b, 2);
    }
}

void TzvStreamWriter::WriteNarrowString(QStringView text) {
    // The length written is that of the code-page bytes, which can differ from text.size().
    const QByteArray bytes = ToCodePage(text);
    WriteInt32(static_cast<qint32>(bytes.size()));
    out_.append(bytes);
}
