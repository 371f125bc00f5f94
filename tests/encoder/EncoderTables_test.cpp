// The encoder's command line from its settings, and where finished files go.

#include "TestSupport.h"
#include "core/Singletons_zv.h"
#include "encoder/EncodedFile_zv.h"
#include "encoder/EncoderTables_zv.h"
#include "library/Track_zv.h"
#include "tags/TagSettings_zv.h"

#include <gtest/gtest.h>

namespace {

// Each expected line is the program, the fixed "-r -x --bitwidth 24", the mode's switches, "-" for
// the input and the output path.
TEST(EncoderTablesTest, TheCommandLineFollowsTheMode) {
    struct Case {
        const char* name;
        TzvEncoderOptions options;
        const char* middle; // between "--bitwidth 24" and "- OUT"
    };
    TzvEncoderOptions cbr;
    // The options hold table indexes, not the values passed: the expected line shows channel mode
    // 3 as "-m j" and bitrate index 10 as "-b 192".
    cbr.EncoderMode = 0;
    cbr.Quality = 0;
    cbr.ChannelMode = 3;
    cbr.CBRBitRate = 10;
    TzvEncoderOptions vbr;
    vbr.EncoderMode = 1;
    // Rate indexes 0 and 13 give "-b 32" and "-B 320"; VBRMethod 1 adds "--vbr-old".
    vbr.VBRMinRate = 0;
    vbr.VBRMaxRate = 13;
    vbr.VBRMethod = 1;
    vbr.VBRQuality = 7;
    TzvEncoderOptions vbrDefault = vbr;
    vbrDefault.VBRMethod = 0;
    TzvEncoderOptions insane;
    // Quality index 3 gives "-q 9", which again shows that indexes are not the values themselves.
    insane.Preset = 6;
    insane.ChannelMode = 4;
    insane.Quality = 3;
    TzvEncoderOptions outOfRange;
    // Indexes outside the tables give the same line as the defaults.
    outOfRange.Quality = 9;
    outOfRange.Preset = -1;
    const Case cases[] = {
        {"defaults: preset fast standard", {}, "-q 2 -m a --preset fast standard"},
        {"constant bitrate", cbr, "-q 0 -m j --cbr -b 192"},
        {"variable bitrate 32 to 320", vbr, "-q 2 -m a -b 32 -B 320 --vbr-old -V 7"},
        {"default VBR method has no switch", vbrDefault, "-q 2 -m a -b 32 -B 320 -V 7"},
        {"insane preset", insane, "-q 9 -m f --preset insane"},
        {"indexes outside the tables count as the defaults", outOfRange, "-q 2 -m a --preset fast standard"},
    };
    for (const Case& c : cases) {
        // The output path keeps its space inside a single argument because the command line is a
        // list, not one string.
        const QStringList expected = QStringList{"/opt/enc/lame", "-r", "-x", "--bitwidth", "24"} +
                                     QString::fromLatin1(c.middle).split(u' ') +
                                     QStringList{"-", "/tmp/out file.mp3"};
        EXPECT_EQ(EncoderCommandLine(c.options, QStringLiteral("/opt/enc/lame"),
                                     QStringLiteral("/tmp/out file.mp3")),
                  expected)
            << c.name;
    }
    // Samples at another rate than 44.1 kHz name their rate in kHz.
    for (const auto& [rate, kHz] : {std::pair{48000, "48"}, std::pair{22050, "22.05"}}) {
        const QStringList args =
            EncoderCommandLine({}, QStringLiteral("lame"), QStringLiteral("out.mp3"), rate);
        // The sample-rate switch comes right after "--bitwidth 24", at indexes 5 and 6; 22050 Hz
        // is written "22.05".
        EXPECT_EQ(args.mid(5, 2), (QStringList{"-s", kHz})) << args.join(u' ').toStdString();
    }
}

TEST(EncoderTablesTest, FinishedFilesAreNamedFromTheirTags) {
    TestHome home;
    // The fields exactly as typed here.
    TzvTagSettings::Instance().SetUseWordRules(false);
    struct Case {
        const char* name;
        const char* trackNo;
        const char* artist;
        const char* title;
        const char* album;
        const char* expected;
    };
    // Missing fields become the "Unknown" names, a track number of "0" drops the number prefix,
    // and slashes and '?' become underscores, so "../../etc" stays a single folder below /out/.
    const Case cases[] = {
        {"all fields", "03", "Band", "Song", "Album", "/out/Album/03 - Band - Song.mp3"},
        {"nothing known", "", "", "", "", "/out/Unknown Album/Unknown Artist - Unknown Title.mp3"},
        {"track number 0", "0", "Band", "Song", "Album", "/out/Album/Band - Song.mp3"},
        {"separators stay inside the album folder", "1", "AC/DC", "What?", "../../etc",
         "/out/.._.._etc/1 - AC_DC - What_.mp3"},
    };
    for (const Case& c : cases) {
        TzvTrack track;
        track.SetTrackNo(QString::fromUtf8(c.trackNo));
        track.SetArtist(QString::fromUtf8(c.artist));
        track.SetTitle(QString::fromUtf8(c.title));
        track.SetAlbum(QString::fromUtf8(c.album));
        EXPECT_EQ(EncodedFilePath(track, QStringLiteral("/out/")), QString::fromUtf8(c.expected)) << c.name;
        // The output folder gives the same path with or without its trailing slash.
        EXPECT_EQ(EncodedFilePath(track, QStringLiteral("/out")), QString::fromUtf8(c.expected)) << c.name;
    }
    // Keeps the tag setting changed above from carrying into later tests.
    TzvSingletons::FreeAll();
}

} // namespace
