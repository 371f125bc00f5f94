#pragma once
// The binary primitives of the program's own files: little-endian numbers, wide strings
// (32-bit byte count, UTF-16 code units) and narrow strings (32-bit byte count, code-page bytes).
//
// Thread: any (one object per thread).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

/// Reads primitives from a byte buffer it does not own. Every read that would run past the
/// end throws EStreamReadError and leaves the position where it was.
class TzvStreamReader {
public:
    explicit TzvStreamReader(QByteArrayView data) : data_(data) {}

    quint8 ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    qint32 ReadInt32();
    qint64 ReadInt64();
    double ReadDouble();
    /// A wide string; the byte count is halved (truncated) to give the code units.
    QString ReadWideString();
    /// A narrow string in the code page.
    QString ReadNarrowString();
    /// Raw bytes.
    QByteArrayView ReadBytes(qsizetype count);

    qsizetype Position() const { return pos_; }
    qsizetype Size() const { return data_.size(); }
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    const char* Take(qsizetype count);

    QByteArrayView data_;
    qsizetype pos_ = 0;
};

/// Appends primitives to a byte buffer.
class TzvStreamWriter {
public:
    explicit TzvStreamWriter(QByteArray& out) : out_(out) {}

    void WriteByte(quint8 value) { out_.append(static_cast<char>(value)); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt32(qint32 value);
    void WriteInt64(qint64 value);
    void WriteDouble(double value);
    void WriteWideString(QStringView text);
    void WriteNarrowString(QStringView text);
    void WriteBytes(QByteArrayView bytes) { out_.append(bytes.data(), bytes.size()); }

private:
    QByteArray& out_;
};
