// libFuzzer target for the ID3v2 reader: any bytes go through the reader (plain and for writing,
// with the size repair), the typed frame access (inflating compressed frames, decoding texts and
// pictures) and the writer, whose tag must read back to the same frames.
//
// Build: CC=clang CXX=clang++ cmake -DZEVO_SANITIZE=ON -DZEVO_FUZZ=ON ..., target id3v2_fuzzer.

#include "tags/ID3V2Errors_zv.h"
#include "tags/ID3V2_zv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace {

bool SameFrames(const TzvFrames& a, const TzvFrames& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Id() != b[i].Id() || a[i].data != b[i].data || a[i].readOnly != b[i].readOnly ||
            a[i].compression != b[i].compression || a[i].encryption != b[i].encryption ||
            a[i].grouping != b[i].grouping)
            return false;
    return true;
}

void Exercise(QBuffer& buffer, bool forWriting) {
    TzvID3v2 tag;
    QString report;
    try {
        if (!tag.ReadFromDevice(buffer, QStringLiteral("fuzz.mp3"), forWriting, &report)) return;
    } catch (const EID3V2Error&) {
        return;
    }
    for (const char* id : {"TIT2", "TPE1", "TCON", "TRCK"}) tag.ReadTextFrame(id);
    tag.ReadComment(QStringLiteral("eng"), QString());
    tag.ReadPrivate(QStringLiteral("Zevo-VRMS"));
    tag.ReadPopularimeter(QStringLiteral("Zevo-User"));
    tag.GetTagPicture();

    // What the writer makes of the frames must read back as the same frames.
    TzvFrames frames = tag.Frames();
    TzvID3v2Info info = tag.Info();
    const QByteArray image = BuildID3v2Image(frames, info, {(buffer.size() & 1) != 0, true}, QStringLiteral("fuzz"));
    QBuffer written;
    written.setData(image);
    written.open(QIODevice::ReadOnly);
    TzvID3v2 back;
    if (!back.ReadFromDevice(written, QStringLiteral("back.mp3"), false) || !SameFrames(frames, back.Frames()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    buffer.open(QIODevice::ReadOnly);
    Exercise(buffer, false);
    Exercise(buffer, true);
    return 0;
}
