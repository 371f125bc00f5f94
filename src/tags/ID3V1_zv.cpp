/*
 * Builds the 128-byte ID3v1.1 block and writes it at the end of a file. Each setter stores its
 * field already converted to the code page and cut to length, and Block() lays those bytes out at
 * fixed offsets. SaveToFile first cuts a trailing block with RemoveTag and then appends the new
 * one, so repeated saves replace the last block instead of stacking new ones.
 */
#include "tags/ID3V1_zv.h"

#include "core/CodePage_zv.h"
#include "core/Errors_zv.h"
#include "tags/SafeFile_zv.h"

#include <QFile>

namespace {

const QString kModule = QStringLiteral("ID3V1");

// Trailing bytes below 33 are chopped before the cut to maxBytes, so a cut value can still end in
// a blank.
QByteArray FieldBytes(const QString& text, int maxBytes) {
    QByteArray bytes = ToCodePage(text);
    while (!bytes.isEmpty() && static_cast<quint8>(bytes.back()) < 33) bytes.chop(1);
    bytes.truncate(maxBytes);
    return bytes;
}

// Overwrites exactly field.size() bytes, so the block stays 128 bytes long and the unused part of
// a short field keeps its zero bytes.
void Put(QByteArray& block, int offset, const QByteArray& field) {
    block.replace(offset, field.size(), field);
}

// Only a Failed result stops the write; any other result lets it go ahead.
void MakeWritable(const QString& fileName) {
    QString error;
    if (EnsureOwnerWritable(fileName, kModule, &error) == TzvWritableResult::Failed)
        throw EInOutError(QStringLiteral("Cannot make the file %1 writable: %2").arg(fileName, error));
}

} // namespace

void TzvID3v1::Clear() {
    title_.clear();
    artist_.clear();
    album_.clear();
    year_.clear();
    comment_.clear();
    track_.clear();
    genre_ = kNoGenre;
}

void TzvID3v1::SetTitle(const QString& text) { title_ = FieldBytes(text, 30); }
void TzvID3v1::SetArtist(const QString& text) { artist_ = FieldBytes(text, 30); }
void TzvID3v1::SetAlbum(const QString& text) { album_ = FieldBytes(text, 30); }
void TzvID3v1::SetYear(const QString& text) { year_ = FieldBytes(text, 4); }
void TzvID3v1::SetComment(const QString& text) { comment_ = FieldBytes(text, 30); }
void TzvID3v1::SetTrack(const QString& text) { track_ = FieldBytes(text.left(2), 2); }

// Layout: "TAG" at 0, title 3-32, artist 33-62, album 63-92, year 93-96, comment 97-126, genre
// 127.
QByteArray TzvID3v1::Block() const {
    QByteArray block(kBlockSize, '\0');
    Put(block, 0, "TAG");
    Put(block, 3, title_);
    Put(block, 33, artist_);
    Put(block, 63, album_);
    Put(block, 93, year_);
    Put(block, 97, comment_);
    // A track turns the last two comment bytes into the ID3v1.1 pair: zero at 125, number at 126.
    // "7" gives byte 7, and text that is not a number, such as "A1", gives 0.
    if (!track_.isEmpty()) {
        bool ok = false;
        const int number = track_.trimmed().toInt(&ok);
        block[125] = '\0';
        block[126] = static_cast<char>(ok ? number : 0);
    }
    block[127] = static_cast<char>(genre_);
    return block;
}

bool TzvID3v1::RemoveTag(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open the file %1: %2").arg(fileName, file.errorString()));
    const qint64 size = file.size();
    if (size < kBlockSize || !file.seek(size - kBlockSize))
        throw EInOutError(QStringLiteral("The file %1 is too short to hold an ID3V1 tag.").arg(fileName));
    const QByteArray last = file.read(kBlockSize);
    file.close();
    if (last.size() != kBlockSize)
        throw EInOutError(QStringLiteral("Cannot read the file %1: %2").arg(fileName, file.errorString()));
    // Without "TAG" there is nothing to cut, and the file is neither changed nor made writable.
    if (!last.startsWith("TAG")) return true;
    MakeWritable(fileName);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(size - kBlockSize))
        throw EInOutError(QStringLiteral("Cannot remove the ID3V1 tag of %1: %2").arg(fileName, file.errorString()));
    return true;
}

bool TzvID3v1::SaveToFile(const QString& fileName) {
    const QByteArray block = Block();
    if (!RemoveTag(fileName)) return false;
    // Needed again because RemoveTag returns without making the file writable when it found no old
    // block.
    MakeWritable(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(block) != block.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write the ID3V1 tag of %1: %2").arg(fileName, file.errorString()));
    return true;
}
