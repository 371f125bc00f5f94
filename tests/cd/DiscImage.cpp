/*
 * Builds CD images for the tests. ImageTrackSamples computes a track's tone samples, and
 * MakeDiscImage lays the tracks end to end in one .bin, with each sample written to both channels.
 * It then writes a .cue giving each track's start as minutes:seconds:frames. Tests compare decoded
 * audio against ImageTrackSamples, which holds the same samples the image does.
 */
#include "DiscImage.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace {
constexpr int kFramesPerSector = 588;
constexpr int kBytesPerSector = 2352;

// At 75 sectors a second: sector 525 gives 525 / 4500 = 0, 525 / 75 % 60 = 7 and 525 % 75 = 0, so
// "00:07:00".
QString Msf(int sector) {
    return QStringLiteral("%1:%2:%3")
        .arg(sector / (75 * 60), 2, 10, QLatin1Char('0'))
        .arg(sector / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sector % 75, 2, 10, QLatin1Char('0'));
}
} // namespace

std::vector<int16_t> ImageTrackSamples(const ImageTrack& track) {
    // 588 frames a sector: 2352 bytes / (2 channels × 2 bytes).
    std::vector<int16_t> samples(size_t(track.sectors) * kFramesPerSector);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            int16_t(std::lround(16384.0 * std::sin(2 * M_PI * track.frequency * double(i) / 44100.0)));
    return samples;
}

std::vector<ImageTrack> StandardDisc() {
    return {{440, 150, false}, {1000, 225, false}, {0, 75, true}};
}

QString MakeDiscImage(const QString& folder, const std::vector<ImageTrack>& tracks, const QString& name) {
    QByteArray bin;
    QString cue = QStringLiteral("FILE \"%1.bin\" BINARY\n").arg(name);
    int sector = 0;
    for (size_t n = 0; n < tracks.size(); ++n) {
        const ImageTrack& track = tracks[n];
        cue += QStringLiteral("  TRACK %1 %2\n    INDEX 01 %3\n")
                   .arg(n + 1, 2, 10, QLatin1Char('0'))
                   .arg(track.data ? QStringLiteral("MODE1/2352") : QStringLiteral("AUDIO"), Msf(sector));
        if (track.data) {
            bin.append(QByteArray(track.sectors * kBytesPerSector, '\x5A'));
        } else {
            for (int16_t sample : ImageTrackSamples(track)) {
                char bytes[2];
                qToLittleEndian(sample, bytes);
                // The same sample goes to left and right, so both channels are equal.
                bin.append(bytes, 2).append(bytes, 2);
            }
        }
        // The running sector count is the next track's INDEX 01, so the tracks follow each other
        // with no gap.
        sector += track.sectors;
    }
    QFile binFile(folder + u'/' + name + QStringLiteral(".bin"));
    binFile.open(QIODevice::WriteOnly);
    binFile.write(bin);
    const QString cuePath = folder + u'/' + name + QStringLiteral(".cue");
    QFile cueFile(cuePath);
    cueFile.open(QIODevice::WriteOnly);
    cueFile.write(cue.toUtf8());
    return cuePath;
}
