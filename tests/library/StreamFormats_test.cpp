/*
 * Checks the process-wide stream format table: lookups by key, the engine kind each format maps
 * to, how a key is taken from a path or URL, registering engine factories after startup, and the
 * error raised for an unsupported file. The table is a singleton. A factory registered in one test
 * stays in force for later tests until it is registered again with nullptr.
 */
#include "LibraryTestSupport.h"
#include "TestSupport.h"
#include "core/Log_zv.h"
#include "library/StreamFormats_zv.h"
#include "library/Track_zv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(StreamFormats, KeysCompareInLowerCase) {
    const TzvStreamFormats& formats = TzvStreamFormats::Instance();
    // Each row gives a key and the answers the table must give for it. Keys that differ only in
    // case must give the same answers. Unknown or empty keys give no name, report no support and
    // count as read-only.
    const struct {
        const char* key;
        const char* name;
        bool supported, readOnly;
        TzvEngineKind engine;
    } cases[] = {
        {".MP3", "MP3", true, false, TzvEngineKind::File},
        {".mp3", "MP3", true, false, TzvEngineKind::File},
        {".Ogg", "VORBIS", true, true, TzvEngineKind::File},
        {"http", "RADIO", true, true, TzvEngineKind::Radio},
        {"HTTP", "RADIO", true, true, TzvEngineKind::Radio},
        {"https", "RADIO", true, true, TzvEngineKind::Radio},
        {".pls", "RADIO", true, true, TzvEngineKind::Radio},
        {".cda", "CDA", true, true, TzvEngineKind::CD},
        {".flac", "FLAC", true, true, TzvEngineKind::File},
        {".xyz", "", false, true, TzvEngineKind::File},
        {"", "", false, true, TzvEngineKind::File},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(formats.FormatName(key), QString::fromLatin1(c.name)) << c.key;
        EXPECT_EQ(formats.IsSupported(key), c.supported) << c.key;
        EXPECT_EQ(formats.TagsReadOnly(key), c.readOnly) << c.key;
        // Lookup is dereferenced only for supported keys, which are the ones the table has an
        // entry for.
        if (c.supported) {
            EXPECT_EQ(formats.Lookup(key)->Engine, c.engine) << c.key;
        }
    }
    EXPECT_EQ(formats.Formats().size(), 25u);
    // A URL yields its scheme in lower case, while a file path yields its extension with its case
    // kept. A dot in a folder name does not count as an extension.
    EXPECT_EQ(StreamKeyOf(QStringLiteral("HTTP://Host/a.mp3")), QStringLiteral("http"));
    EXPECT_EQ(StreamKeyOf(QStringLiteral("/music.d/noext")), QString());
    EXPECT_EQ(StreamKeyOf(QStringLiteral("C:\\Music.d\\Song.MP3")), QStringLiteral(".MP3"));
}

class FakeEngine : public IzvStreamEngine {
public:
    bool LoadForInfo(const QString& fileName) override { return fileName.endsWith(QLatin1String(".flac")); }
    qint64 Length() const override { return 180; }
    int BitRate() const override { return 900; }
    int SampleRate() const override { return 44100; }
    int ChannelCount() const override { return 2; }
    qint64 FileSize() const override { return 20250000; }
};

TEST(StreamFormats, EnginesRegisterLater) {
    TzvStreamFormats& formats = TzvStreamFormats::Instance();
    // Before any factory is registered, even a known format creates no engine.
    EXPECT_EQ(formats.CreateEngine(QStringLiteral(".flac")), nullptr);
    formats.RegisterEngine(TzvEngineKind::File,
                           [] { return std::unique_ptr<IzvStreamEngine>(new FakeEngine); });
    // The lookup ignores case, so ".FLAC" reaches the factory registered for the File kind.
    auto engine = formats.CreateEngine(QStringLiteral(".FLAC"));
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->LoadForInfo(QStringLiteral("/m/a.flac")));
    EXPECT_EQ(engine->Length(), 180);
    EXPECT_EQ(formats.CreateEngine(QStringLiteral("http")), nullptr); // the radio kind is not registered
    EXPECT_EQ(formats.CreateEngine(QStringLiteral(".xyz")), nullptr);
    // Registering nullptr removes the factory, so tests that run afterwards find no File engine on
    // the shared instance.
    formats.RegisterEngine(TzvEngineKind::File, nullptr);
    EXPECT_EQ(formats.FindEngineClass(QStringLiteral(".flac")), nullptr);
}

TEST(StreamFormats, CheckSupportedLogsAndThrows) {
    TestHome home;
    TzvLog::Open();
    TzvTrack known, unknown;
    known.SetFileName(QStringLiteral("/m/Song.MP3"));
    unknown.SetFileName(QStringLiteral("/m/Song.xyz"));
    EXPECT_NO_THROW(TzvStreamFormats::Instance().CheckSupported(known));
    try {
        TzvStreamFormats::Instance().CheckSupported(unknown);
        FAIL() << "no error";
    } catch (const EInvalidStreamEngine& e) {
        // The message gives only the file name, without its folder, followed by the extension that
        // was refused.
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to load file for playback or encoding (Song.xyz)\n\n"
                                              "The extension is not (yet) supported (.xyz)"));
    }
    QFile log(TzvLog::FilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[Helper]            Error! Extension not supported: .xyz"));
    TzvLog::Close();
}

} // namespace
