/*
 * TzvID3v2 holds the frames and header facts that ReadID3v2Tag fills in, and gives typed access to
 * particular frame kinds. Every lookup goes through FindFrame, which also tidies the list by
 * deleting unusable frames and inflating compressed ones, so indexes can shift during a search.
 * Each writer follows one pattern: find the frame or append it, clear its flags, then replace its
 * data with freshly encoded bytes. SaveToFile builds and writes the image, then updates the header
 * facts to match what was written.
 */
#include "tags/ID3V2_zv.h"

#include "core/CodePage_zv.h"
#include "core/Log_zv.h"
#include "core/RegularFile_zv.h"
#include "tags/ID3V2Errors_zv.h"
#include "tags/TagPicture_zv.h"

#include <QFile>
#include <QFileInfo>

namespace {

using namespace id3;

// Encoding 0, MIME type "image/jpg", picture type 3 (front cover), empty description.
const QByteArray kPicturePrefix("\x00image/jpg\x00\x03\x00", 13);

// The first data byte is the text encoding; empty data counts as Latin-1.
int EncodingOf(const QByteArray& data) { return data.isEmpty() ? int(kLatin1) : static_cast<quint8>(data[0]); }

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

void TzvID3v2::Clear() {
    frames_.clear();
    info_ = {};
}

bool TzvID3v2::ReadFromFile(const QString& fileName, bool forWriting) {
    Clear();
    fileName_ = fileName;
    // Only a regular file has a tag: a FIFO or device named like a music file is never opened
    // in a way that could wait, and counts as having none.
    if (!QFileInfo(fileName).isFile()) return false;
    QFile file;
    if (!OpenRegularFile(file, fileName)) throw EV2ReadFailOpen(fileName);
    QString report;
    const bool found = ReadFromDevice(file, fileName, forWriting, &report);
    // The repair report reaches the log only when it says something.
    if (!report.isEmpty()) WriteLog(report, QStringLiteral("ID3V2"));
    return found;
}

bool TzvID3v2::ReadFromDevice(QIODevice& device, const QString& fileName, bool forWriting, QString* report) {
    Clear();
    fileName_ = fileName;
    return ReadID3v2Tag(device, fileName, forWriting, options_.autoFix, info_, frames_, report);
}

bool TzvID3v2::SaveToFile() {
    if (fileName_.isEmpty() || !QFileInfo(fileName_).isFile()) return false;
    const QByteArray image =
        BuildID3v2Image(frames_, info_, {options_.useCrc32, options_.optimize}, fileName_);
    WriteID3v2Image(fileName_, image, info_.totalSize);
    // The file now holds what was written; a second save works from there.
    info_.tagPresent = true;
    info_.versionMajor = 3;
    info_.versionRevision = 0;
    info_.flags = options_.useCrc32 ? TzvID3v2Info::kExtendedHeader : 0;
    // Recording the written length lets the next save with an unchanged frame size overwrite the
    // tag in place.
    info_.totalSize = image.size();
    // tagSize excludes the 10-byte header, as a read tag's declared size does.
    info_.tagSize = image.size() - 10;
    info_.extHeaderSize = ExtendedHeaderSize({options_.useCrc32, options_.optimize});
    info_.crcPresent = options_.useCrc32;
    info_.crcValid = options_.useCrc32;
    info_.updateFlag = info_.hasRestrictions = false;
    return true;
}

int TzvID3v2::FindFrame(QByteArrayView id, int start) {
    const QByteArray wanted = id.toByteArray().toUpper();
    // After a deletion, i is not advanced because the next frame has moved into slot i.
    for (int i = std::max(start, 0); i < FrameCount();) {
        TzvFrame& frame = frames_[i];
        if (frame.data.isEmpty() || frame.encryption) {
            DeleteFrame(i);
            continue;
        }
        if (frame.compression) {
            // An inflated frame stays uncompressed in memory, so it is written back uncompressed.
            auto inflated = Inflate(frame.data, frame.decompressedSize);
            if (!inflated || inflated->isEmpty()) {
                DeleteFrame(i);
                continue;
            }
            frame.data = std::move(*inflated);
            frame.compression = false;
            frame.decompressedSize = 0;
        }
        if (frame.Id().toUpper() == wanted) return i;
        ++i;
    }
    return -1;
}

int TzvID3v2::AddFrame(QByteArrayView id) {
    TzvFrame frame;
    frame.SetId(id);
    frames_.push_back(std::move(frame));
    return FrameCount() - 1;
}

void TzvID3v2::DeleteFrame(int index) {
    if (index >= 0 && index < FrameCount()) frames_.erase(frames_.begin() + index);
}

QString TzvID3v2::ReadTextFrame(QByteArrayView id) {
    const int i = FindFrame(id);
    if (i < 0) return {};
    const QByteArray& data = frames_[i].data;
    // FindFrame removed empty frames, so the data has at least the encoding byte that sliced(1)
    // skips.
    return DecodeText(QByteArrayView(data).sliced(1), EncodingOf(data));
}

void TzvID3v2::WriteTextFrame(QByteArrayView id, const QString& text) {
    int i = FindFrame(id);
    if (i < 0) i = AddFrame(id);
    TzvFrame& frame = frames_[i];
    frame.ClearFlags();
    frame.data = QByteArray(1, char(kUtf16)) + EncodeText(text);
}

int TzvID3v2::FindComment(const QString& language, const QString& description) {
    // Searching again from i + 1 continues past the frame just rejected.
    for (int i = FindFrame("COMM"); i >= 0; i = FindFrame("COMM", i + 1)) {
        const QByteArrayView data = frames_[i].data;
        // The encoding byte and a three-byte language must be present before a description can
        // follow.
        if (data.size() < 4) continue;
        if (!SameText(FromCodePage(data.sliced(1, 3)), language)) continue;
        const int encoding = EncodingOf(frames_[i].data);
        // The description runs from offset 4 through its terminator, as StringEnd measures it in
        // the chosen encoding.
        const QString text = DecodeText(data.sliced(4, StringEnd(data, 4, encoding)), encoding);
        if (SameText(text, description)) return i;
    }
    return -1;
}

QString TzvID3v2::ReadComment(const QString& language, const QString& description) {
    const int i = FindComment(language, description);
    if (i < 0) return {};
    const QByteArrayView data = frames_[i].data;
    // A frame of 5 bytes or fewer has no room for text after the encoding, language and
    // description.
    if (data.size() <= 5) return {};
    const int encoding = EncodingOf(frames_[i].data);
    const qsizetype start = 4 + StringEnd(data, 4, encoding);
    return start < data.size() ? DecodeText(data.sliced(start), encoding) : QString();
}

void TzvID3v2::WriteComment(const QString& language, const QString& description, const QString& text) {
    int i = FindComment(language, description);
    if (i < 0) i = AddFrame("COMM");
    TzvFrame& frame = frames_[i];
    frame.ClearFlags();
    // The language is cut or padded with spaces to three bytes, so "de" becomes "de ".
    QByteArray lang = ToCodePage(language).left(3);
    lang.append(QByteArray(3 - lang.size(), ' '));
    // Two zero bytes end the UTF-16 description, then the comment text follows.
    frame.data = QByteArray(1, char(kUtf16)) + lang + EncodeText(description) + QByteArray(2, '\0') +
                 EncodeText(text);
}

int TzvID3v2::FindKeyedFrame(QByteArrayView id, const QString& key) {
    for (int i = FindFrame(id); i >= 0; i = FindFrame(id, i + 1)) {
        const QByteArray& data = frames_[i].data;
        // The key is the bytes before the first zero; a frame with no zero byte never matches.
        const qsizetype zero = data.indexOf('\0');
        if (zero >= 0 && SameText(FromCodePage(QByteArrayView(data).first(zero)), key)) return i;
    }
    return -1;
}

QString TzvID3v2::ReadPrivate(const QString& owner) {
    const int i = FindKeyedFrame("PRIV", owner);
    if (i < 0) return {};
    const QByteArrayView data = frames_[i].data;
    return DecodeText(data.sliced(data.indexOf('\0') + 1), kByMarkOnly);
}

void TzvID3v2::WritePrivate(const QString& owner, const QString& text) {
    int i = FindKeyedFrame("PRIV", owner);
    if (i < 0) i = AddFrame("PRIV");
    TzvFrame& frame = frames_[i];
    frame.ClearFlags();
    frame.data = ToCodePage(owner) + QByteArray(1, '\0') + EncodeText(text);
}

TzvPopularimeter TzvID3v2::ReadPopularimeter(const QString& email) {
    TzvPopularimeter result;
    const int i = FindKeyedFrame("POPM", email);
    if (i < 0) return result;
    const QByteArrayView data = frames_[i].data;
    // The layout is e-mail, zero, one rating byte, then a four-byte big-endian counter; when the
    // counter is missing, it stays 0.
    const qsizetype after = data.indexOf('\0') + 1;
    if (after < data.size()) result.rating = static_cast<quint8>(data[after]);
    if (data.size() - after >= 5) result.counter = ReadBigEndian(data.data() + after + 1);
    return result;
}

void TzvID3v2::WritePopularimeter(const QString& email, quint8 rating, quint32 counter) {
    int i = FindKeyedFrame("POPM", email);
    if (i < 0) i = AddFrame("POPM");
    TzvFrame& frame = frames_[i];
    frame.ClearFlags();
    QByteArray data = ToCodePage(email);
    data.append('\0').append(char(rating));
    AppendBigEndian(data, counter);
    frame.data = data;
}

QImage TzvID3v2::GetTagPicture() {
    const int i = FindFrame("APIC");
    if (i < 0) return {};
    const QByteArrayView data = frames_[i].data;
    const int encoding = EncodingOf(frames_[i].data);
    // The fields are the encoding byte, a Latin-1 MIME type, a picture type byte and a description
    // in the frame's encoding; the picture bytes come after them.
    qsizetype pos = 1;
    pos += StringEnd(data, pos, kLatin1); // MIME type
    pos += 1;                             // picture type
    pos += StringEnd(data, pos, encoding); // description
    if (pos >= data.size()) return {};
    return DecodeTagPicture(data.sliced(pos));
}

void TzvID3v2::SetTagPicture(const QImage& picture) {
    // When no APIC frame exists, FindFrame gives -1, which DeleteFrame ignores.
    if (picture.isNull() || picture.width() == 0) {
        DeleteFrame(FindFrame("APIC"));
        return;
    }
    const QByteArray jpeg = EncodeTagPictureJpeg(picture);
    // When JPEG encoding fails, the existing frame is left untouched.
    if (jpeg.isEmpty()) return;
    int i = FindFrame("APIC");
    if (i < 0) i = AddFrame("APIC");
    TzvFrame& frame = frames_[i];
    frame.ClearFlags();
    frame.data = kPicturePrefix + jpeg;
}
