// ZevoTool render --chain and --eq from outside: the equalizer and the pre-amp are heard in the
// rendered file, the user's settings are read and never written, and a bad --eq is refused.

#include "EngineTestSupport.h"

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
