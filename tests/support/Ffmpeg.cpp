/*
 * Generates audio fixtures by running the ffmpeg program. Ffmpeg and MakeMp3 both pass their
 * arguments through RunFfmpeg, which returns false without starting anything when ffmpeg is not on
 * the PATH.
 */
#include "Ffmpeg.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace zvtest {

namespace {
bool RunFfmpeg(const QStringList& arguments) {
    if (!HaveFfmpeg()) return false;
    QProcess process;
    // -nostdin keeps ffmpeg from waiting on the terminal, and -y lets it overwrite an existing
    // output.
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    // A run still going after 60 seconds, a crash or a nonzero exit code all count as failure.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
} // namespace

bool HaveFfmpeg() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

bool Ffmpeg(const QString& input, const QStringList& arguments, const QString& output) {
    return RunFfmpeg(QStringList{"-i", input} + arguments + QStringList{output});
}

bool MakeMp3(const QString& path, double seconds, double frequency, const QString& artist,
             const QString& title) {
    QStringList args = {
        "-f",
        "lavfi",
        "-i",
        QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds),
        "-ac",
        "2",
        "-b:a",
        "128k",
        "-id3v2_version",
        "3"};
    if (!artist.isEmpty()) args << QStringLiteral("-metadata") << QStringLiteral("artist=") + artist;
    if (!title.isEmpty()) args << QStringLiteral("-metadata") << QStringLiteral("title=") + title;
    // The path goes last as the output file, and that file must also exist afterwards.
    return RunFfmpeg(args << path) && QFile::exists(path);
}

} // namespace zvtest
