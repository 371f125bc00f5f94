// The filename-to-tag masks: parsing, and the values a mask cuts from file names.

#include "tags/FilenameMask_zv.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using Fields = std::map<int, QString>; // placeholder field -> expected value; others stay empty

// One parameterized case. expected lists only the fields that must hold a value; every other field
// must stay empty.
struct MaskCase {
    const char* name;
    const char* mask;
    const char* file;
    TzvSplitOptions options;
    Fields expected;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class FilenameMaskCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FilenameMaskCases, FillsTheNamedFields) {
    const MaskCase& c = GetParam();
    // Parses the mask, then cuts the file name with the case's options.
    const auto fields =
        SplitFileName(ParseMask(QString::fromUtf8(c.mask)), QString::fromUtf8(c.file), c.options);
    // Every field index from mfArtist up to kMaskFieldCount is checked, so an extra value that a
    // mask fills is caught as well.
    for (int f = mfArtist; f < kMaskFieldCount; ++f) {
        const auto want = c.expected.find(f);
        // The streamed message is built only when the expectation fails, which happens only when
        // the optional holds a value, so the dereference never meets an empty one.
        if (want == c.expected.end())
            EXPECT_FALSE(fields[std::size_t(f)].has_value())
                << "field " << f << ": " << fields[f]->toStdString();
        else
            EXPECT_EQ(fields[std::size_t(f)].value_or(QStringLiteral("<none>")), want->second)
                << "field " << f;
    }
}

// Value-initialized options, used by cases that set neither flag.
const TzvSplitOptions kPlain{};

// In these cases %1 is the artist, %2 the title, %3 the album, %4 the genre, %5 the track number,
// %6 the year and %7 the album artist, while %0 matches a piece that is dropped. The last argument
// names each test after its case, so every name must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(
    Masks, FilenameMaskCases,
    ::testing::Values(
        MaskCase{"TrackArtistTitle",
                 "%5 - %1 - %2",
                 "/m/03 - Artist - Song.mp3",
                 kPlain,
                 {{mfTrackNo, "03"}, {mfArtist, "Artist"}, {mfTitle, "Song"}}},
        MaskCase{"MissingPieceLeavesTrackEmpty",
                 "%5 - %1 - %2",
                 "/m/Artist - Song.mp3",
                 kPlain,
                 {{mfArtist, "Artist"}, {mfTitle, "Song"}}},
        MaskCase{
            "SkippedPiece", "%1 - %0 - %2", "/m/A - x - B.mp3", kPlain, {{mfArtist, "A"}, {mfTitle, "B"}}},
        MaskCase{"UnderscoresToSpaces",
                 "%5 - %1 - %2",
                 "/m/01_-_A_-_B.ogg",
                 {false, true},
                 {{mfTrackNo, "01"}, {mfArtist, "A"}, {mfTitle, "B"}}},
        MaskCase{"PathIncludedFirstValueLosesFolder",
                 "%5 - %1 - %2",
                 "/music/x/03 - A - B.mp3",
                 {true, false},
                 {{mfTrackNo, "03"}, {mfArtist, "A"}, {mfTitle, "B"}}},
        MaskCase{"FolderAsAlbum",
                 "%3/%5 %2",
                 "/music/Best Of/07 Song.flac",
                 {true, false},
                 {{mfAlbum, "Best Of"}, {mfTrackNo, "07"}, {mfTitle, "Song"}}},
        MaskCase{"SeparatorWithoutRegardToCase",
                 "%1 feat %2",
                 "/m/A FEAT B.mp3",
                 kPlain,
                 {{mfArtist, "A"}, {mfTitle, "B"}}},
        MaskCase{"AllSevenFields",
                 "%7;%1;%3;%4;%6;%5;%2",
                 "/m/V;A;Al;Rock;1999;4;T.mp3",
                 kPlain,
                 {{mfAlbumArtist, "V"},
                  {mfArtist, "A"},
                  {mfAlbum, "Al"},
                  {mfGenre, "Rock"},
                  {mfYear, "1999"},
                  {mfTrackNo, "4"},
                  {mfTitle, "T"}}},
        MaskCase{"DotsInNameOnlyLastIsExtension",
                 "%1 - %2",
                 "/m/Dr. A - B.C.mp3",
                 kPlain,
                 {{mfArtist, "Dr. A"}, {mfTitle, "B.C"}}},
        // Text after the last placeholder is a fixed ending of the name, not a value of its own.
        MaskCase{"TrailingTextIsSuffix",
                 "%1 - %2 (live)",
                 "/m/A - B (Live).mp3",
                 kPlain,
                 {{mfArtist, "A"}, {mfTitle, "B"}}},
        MaskCase{"OnlyOneDigitCounts", "%12", "/m/Foo2.mp3", kPlain, {{mfArtist, "Foo"}}},
        MaskCase{"NoPlaceholders", "abc", "/m/abc.mp3", kPlain, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilenameMask, ParsesRightToLeft) {
    const TzvFilenameMask mask = ParseMask(QStringLiteral("%5 - %1 - %2"));
    // Placeholders come back last first: the mask's order 5, 1, 2 is stored as 2, 1, 5.
    EXPECT_EQ(mask.Placeholders, (std::vector<int>{2, 1, 5}));
    EXPECT_EQ(mask.Separators, (QStringList{QStringLiteral(" - "), QStringLiteral(" - ")}));
    // The mask ends on a placeholder, so there is no trailing text.
    EXPECT_FALSE(mask.TrailingText);
    // A % that is not followed by a digit is not a placeholder.
    EXPECT_FALSE(ParseMask(QStringLiteral("no % fields")).HasPlaceholders());
}

} // namespace
