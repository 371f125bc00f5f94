// Stream engines as the library and the tag code reach them: through the stream-format table's
// factories, measuring files for information without an engine or an output.

#include "EngineTestSupport.h"

#include "engine/RadioEngine_zv.h"
#include "engine/StreamEngines_zv.h"
#include "library/StreamFormats_zv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class StreamEnginesTest : public ::testing::Test, protected EngineFixture {
protected:
    void SetUp() override { RegisterStreamEngines(); }
};

struct InfoCase {
    const char* name;
    double seconds; // 0: the file is not made
    qint64 length;  // whole seconds, rounded
    int bitRate;    // file size / (125 x rounded seconds): 16-bit stereo is 1411 kbit/s
};

TEST_F(StreamEnginesTest, TheTableMeasuresFilesThroughItsFactories) {
    const InfoCase cases[] = {
        {"three.wav", 3.0, 3, 1411},
        {"short.wav", 0.4, 0, 0},     // rounds to 0 seconds: no bit rate
        {"longer.wav", 1.6, 2, 1129}, // measured over the rounded length
    };
    for (const InfoCase& c : cases) {
        const QString path = File(QString::fromLatin1(c.name));
        WriteToneWav(path, {{440, c.seconds}});
        std::unique_ptr<IzvStreamEngine> engine =
            TzvStreamFormats::Instance().CreateEngine(StreamKeyOf(path));
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(engine->LoadForInfo(path)) << c.name;
        EXPECT_EQ(engine->Length(), c.length) << c.name;
        EXPECT_EQ(engine->SampleRate(), 44100) << c.name;
        EXPECT_EQ(engine->ChannelCount(), 2) << c.name;
        EXPECT_EQ(engine->FileSize(), QFileInfo(path).size()) << c.name;
        EXPECT_NEAR(engine->BitRate(), c.bitRate, 2) << c.name;
    }
}

TEST_F(StreamEnginesTest, AnMp3IsMeasuredFromItsStream) {
    const QString mp3 = File(QStringLiteral("tone.MP3"));
    if (!MakeMp3(mp3, 3.0)) GTEST_SKIP() << "the ffmpeg program is needed to make the MP3";
    std::unique_ptr<IzvStreamEngine> engine = TzvStreamFormats::Instance().CreateEngine(StreamKeyOf(mp3));
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->LoadForInfo(mp3));
    EXPECT_EQ(engine->Length(), 3);
    EXPECT_NEAR(engine->BitRate(), 128, 8);
}

TEST_F(StreamEnginesTest, AFileThatCannotOpenIsLogged) {
    const QString missing = File(QStringLiteral("missing.flac"));
    std::unique_ptr<IzvStreamEngine> engine = TzvStreamFormats::Instance().CreateEngine(StreamKeyOf(missing));
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->LoadForInfo(missing));
    const QStringList log = LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
        return line.endsWith(
            QStringLiteral("Error! LoadFileForInfo returned an error (Library error: Can't open the "
                           "file), while loading file (%1)")
                .arg(missing));
    }));
}

TEST_F(StreamEnginesTest, EachKindHasItsClass) {
    auto file = std::unique_ptr<TzvCustomStreamEngine>(CreateStreamEngine(QStringLiteral(".Mp3"), false));
    auto cd = std::unique_ptr<TzvCustomStreamEngine>(CreateStreamEngine(QStringLiteral(".cda"), false));
    auto radio = std::unique_ptr<TzvCustomStreamEngine>(CreateStreamEngine(QStringLiteral("http"), false));
    EXPECT_NE(dynamic_cast<TzvStreamEngine*>(file.get()), nullptr);
    EXPECT_NE(dynamic_cast<TzvCDEngine*>(cd.get()), nullptr);
    EXPECT_NE(dynamic_cast<TzvRadioEngine*>(radio.get()), nullptr);
    EXPECT_EQ(CreateStreamEngine(QStringLiteral(".txt"), false), nullptr);
    // Radio records are not measured: the table's engine for them opens nothing for information.
    std::unique_ptr<IzvStreamEngine> info = TzvStreamFormats::Instance().CreateEngine(u"https");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->LoadForInfo(QStringLiteral("http://127.0.0.1:9/stream")));
}

} // namespace
