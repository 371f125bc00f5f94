// Splitting ICY streams into audio and titles: the stream is built here from its parts (the
// oracle) and fed in pieces of many sizes, so block boundaries fall everywhere.

#include "engine/audio/IcyParser_zv.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using zv::audio::IcyParser;

namespace {

// One reported title: the number of audio bytes before its metadata block, and the block's text.
// The defaulted == lets whole vectors of titles be compared.
struct Title {
    uint64_t offset;
    std::string text;
    bool operator==(const Title&) const = default;
};

// Lets gtest print a Title as offset:text in failure messages.
void PrintTo(const Title& title, std::ostream* out) {
    *out << title.offset << ":" << title.text;
}

/// The ICY form of audio with a metadata block (texts[i], "" for an empty block) after every
/// metaInt bytes; blocks past the end of texts are empty.
std::string IcyStream(const std::string& audio, size_t metaInt, const std::vector<std::string>& texts) {
    std::string out;
    size_t block = 0;
    for (size_t pos = 0; pos < audio.size(); pos += metaInt) {
        out += audio.substr(pos, metaInt);
        // A block follows only a full metaInt chunk, so a trailing partial chunk gets none, while
        // audio whose size is a multiple of metaInt ends with a block. For example, 100 bytes with
        // metaInt 50 give chunk, block, chunk, block.
        if (pos + metaInt > audio.size()) break;
        const std::string text = block < texts.size() ? texts[block] : std::string();
        ++block;
        // The length byte counts 16-byte units, rounded up, and the text is zero-padded to fill
        // them. A 16-byte title takes one unit and no padding, a 17-byte one takes two units and
        // 15 zero bytes, and an empty text is the single byte 0.
        const size_t units = (text.size() + 15) / 16;
        out += char(units);
        out += text;
        out.append(units * 16 - text.size(), '\0');
    }
    return out;
}

struct Parsed {
    std::string audio;
    std::vector<Title> titles;
};

// Runs the parser over stream in pieces of piece bytes, the last one shorter, and collects the
// audio and every title callback. piece must be above zero, or the loop never advances.
Parsed Feed(const std::string& stream, size_t metaInt, size_t piece) {
    Parsed parsed;
    IcyParser parser(
        metaInt, [&](const char* data, size_t size) { parsed.audio.append(data, size); },
        [&](uint64_t offset, std::string text) {
            parsed.titles.push_back({offset, std::move(text)});
        });
    for (size_t pos = 0; pos < stream.size(); pos += piece)
        parser.Feed(stream.data() + pos, std::min(piece, stream.size() - pos));
    // The parser's own audio count must match the bytes it handed to the audio callback.
    EXPECT_EQ(parser.AudioBytes(), parsed.audio.size());
    return parsed;
}

std::string Audio(size_t size) {
    std::string audio(size, '\0');
    for (size_t i = 0; i < size; ++i)
        audio[i] = char((i * 7 + 3) % 251); // zero bytes and bytes that look like lengths included
    return audio;
}

} // namespace

TEST(IcyParserTest, SplitsAudioAndNewTitlesWhereverThePiecesEnd) {
    const std::string longest(IcyParser::kMaxBlock, 'x');
    struct Case {
        const char* name;
        size_t metaInt;
        size_t audioBytes;
        std::vector<std::string> texts;
        std::vector<Title> expected;
    };
    // Case one: 650 audio bytes with metaInt 100 give blocks after 100 to 600. A is reported at
    // 100. The empty block at 200 and the repeated A at 300 report nothing. B at 400 and A again
    // at 500 are reported, and the sixth block, past the texts, is empty.
    const std::vector<Case> cases = {
        {"titles change, repeat and pause",
         100,
         650,
         {"StreamTitle='A';", "", "StreamTitle='A';", "StreamTitle='B';", "StreamTitle='A';"},
         {{100, "StreamTitle='A';"}, {400, "StreamTitle='B';"}, {500, "StreamTitle='A';"}}},
        {"a text of whole 16-byte units keeps its last byte",
         64,
         200,
         {"0123456789abcdef"},
         {{64, "0123456789abcdef"}}},
        {"the largest block", 1000, 2500, {longest}, {{1000, longest}}},
        {"no metadata at all", 0, 777, {}, {}},
        {"a block right at the end of the audio",
         50,
         100,
         {"", "StreamTitle='end';"},
         {{100, "StreamTitle='end';"}}},
    };
    for (const Case& c : cases) {
        const std::string audio = Audio(c.audioBytes);
        // With metaInt 0 the stream is plain audio, and no titles are expected.
        const std::string stream = c.metaInt ? IcyStream(audio, c.metaInt, c.texts) : audio;
        // Pieces of one byte, seven, a hundred, 4097 and the whole stream put the piece ends in
        // every part of the format: audio, length bytes, texts and padding.
        for (size_t piece : {size_t(1), size_t(7), size_t(100), size_t(4097), stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Parsed parsed = Feed(stream, c.metaInt, piece);
            EXPECT_EQ(parsed.audio, audio);
            EXPECT_EQ(parsed.titles, c.expected);
        }
    }
}
