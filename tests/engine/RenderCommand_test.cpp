// ZevoTool render --chain and --eq from outside: the equalizer and the pre-amp are heard in the
// rendered file, the user's settings are read and never written, and a bad --eq is refused.

#include "EngineTestSupport.h"
#include "Wav.h"

#include "core/Util_zv.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class RenderCommandTest : public ::testing::Test {
protected:
    QString File(const QString& name) const { return home_.Path() + u'/' + name; }

    /// Runs ZevoTool render; returns the exit code, standard error in err.
    int Render(const QStringList& args, QString* err = nullptr) {
        QProcess process;
        process.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"),
                      QStringList{QStringLiteral("render")} + args);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (err) *err = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

    /// dB of the tone at frequency in the middle of the rendered file.
    static double LevelDb(const QString& path, double frequency) {
        return 20 * std::log10(ToneAmplitude(ReadWav(path), 0.3, 0.3, frequency));
    }

    TestHome home_;
};

TEST_F(RenderCommandTest, ChainAndEqualizerAreHeardAndSettingsStayUnwritten) {
    const QString in = File(QStringLiteral("tone.wav"));
    WriteToneWav(in, {{1000, 1.0}});
    {
        QSettings settings(SettingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("SmartVolume/Active"), QStringLiteral("False"));
        settings.setValue(QStringLiteral("PreAmp/Level"), -6);
    }
    const QByteArray before = [] {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString plain = File(QStringLiteral("plain.wav")), chain = File(QStringLiteral("chain.wav")),
                  eq = File(QStringLiteral("eq.wav"));
    ASSERT_EQ(Render({in, QStringLiteral("-o"), plain}), 0);
    ASSERT_EQ(Render({in, QStringLiteral("-o"), chain, QStringLiteral("--chain")}), 0);
    ASSERT_EQ(Render({in, QStringLiteral("-o"), eq, QStringLiteral("--eq"),
                      QStringLiteral("0,0,0,0,0,-9,0,0,0,0")}),
              0);
    EXPECT_NEAR(LevelDb(chain, 1000) - LevelDb(plain, 1000), -6, 0.5); // the stored pre-amp
    EXPECT_NEAR(LevelDb(eq, 1000) - LevelDb(plain, 1000), -9, 1.0);    // only the equalizer
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The stored equalizer is heard in every program that plays, whether Zevo wrote the gains (in
// quotes) or a person did (without: the settings store takes ";" for the start of a comment).
TEST_F(RenderCommandTest, TheStoredEqualizerIsHeardInRenderAndPlay) {
    const QString in = File(QStringLiteral("tone.wav"));
    zvtest::WriteSine(in, 1000, 2.0, 44100, 2, 0.05);
    const QString out = File(QStringLiteral("out.wav"));
    const QByteArray plainSound = "[CrossFader]\nActive=False\n[SmartVolume]\nActive=False\n"
                                  "[PreAmp]\nLevel=0\n";
    for (const char* gains : {"0;0;0;0;0;12;0;0;0;0", "\"0;0;0;0;0;12;0;0;0;0\""}) {
        SCOPED_TRACE(gains);
        QFile settings(SettingsFilePath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(plainSound + "[Equalizer]\nActive=True\nPreset=-1\nGains=" + gains + "\n");
        settings.close();
        ASSERT_EQ(Render({in, QStringLiteral("-o"), out, QStringLiteral("--chain")}), 0);
        EXPECT_NEAR(LevelDb(out, 1000) - 20 * std::log10(0.05), 12, 1.0);
        QProcess play;
        play.start(QStringLiteral(ZEVO_BINARY_DIR "/src/tool/ZevoTool"),
                   {QStringLiteral("play"), in, QStringLiteral("--wav"), out});
        ASSERT_TRUE(play.waitForFinished(30000));
        ASSERT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();
        EXPECT_NEAR(20 * std::log10(ToneAmplitude(ReadWav(out), 0.8, 0.4, 1000)) - 20 * std::log10(0.05), 12,
                    1.0);
    }
}

TEST_F(RenderCommandTest, AnEqualizerChoiceThatIsNeitherPresetNorTenGainsIsRefused) {
    const QString in = File(QStringLiteral("tone.wav"));
    WriteToneWav(in, {{1000, 0.2}});
    for (const char* value : {"Opera", "1,2,3", "0,0,0,0,0,0,0,0,0,40"}) {
        QString err;
        EXPECT_EQ(Render({in, QStringLiteral("-o"), File(QStringLiteral("out.wav")), QStringLiteral("--eq"),
                          QString::fromLatin1(value)},
                         &err),
                  2)
            << value;
        EXPECT_TRUE(err.contains(QLatin1String("\"Rock\""))) << err.toStdString();
    }
    EXPECT_EQ(Render({in, QStringLiteral("-o"), File(QStringLiteral("out.wav")), QStringLiteral("--eq"),
                      QStringLiteral("rock")}),
              0);
}

} // namespace
