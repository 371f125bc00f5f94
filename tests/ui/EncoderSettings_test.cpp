// The encoder settings dialog shows the encoder's settings and stores what the user changed.

#include "ui/encoder/EncoderSettingsFrm.h"

#include "TestSupport.h"
#include "core/Singletons_zv.h"
#include "encoder/Encoder_zv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test here works on TzvEncoder::Instance(), and TearDown frees all singletons, so the next
// test gets a fresh encoder.
class EncoderSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { TzvSingletons::FreeAll(); }

    // Looks a control up by object name and records a failure that names it when the control is
    // missing.
    template <class T> T& Control(TzvEncoderSettingsForm& form, const char* name) {
        T* control = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }
    // A shorthand for the many combo box lookups.
    QComboBox& Combo(TzvEncoderSettingsForm& form, const char* name) {
        return Control<QComboBox>(form, name);
    }

    // home_.Path() is the base of the output paths the tests set and later expect back.
    TestHome home_;
    // Collects message box texts; a test passes only if this is empty.
    CapturedBoxes boxes_;
};

// The encoder is set up first, and then the form is built, so the form starts from these values.
TEST_F(EncoderSettingsTest, ShowsTheSettingsAndStoresTheChangesOnApply) {
    TzvEncoder& encoder = TzvEncoder::Instance();
    // Mode 0 is the one whose radio button, rbCBR, the form shows checked.
    encoder.SetEncoderMode(0);
    // These are indices, not rates: bit-rate index 10 shows as "192 kbps" and quality 3 as "Q9 -
    // Low" in the checks below.
    encoder.SetCBRBitRate(10);
    encoder.SetQuality(3);
    encoder.SetAddToQueue(true);
    encoder.SetOutputPath(home_.Path() + QStringLiteral("/music/"));

    // The form takes its values from the encoder when it is constructed.
    TzvEncoderSettingsForm form(encoder);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Encoder Settings"));
    // The screenshot is saved only when ZEVO_SCREENSHOTS names a folder.
    if (qEnvironmentVariableIsSet("ZEVO_SCREENSHOTS")) {
        form.show();
        form.grab().save(qEnvironmentVariable("ZEVO_SCREENSHOTS") + QStringLiteral("/encoder-settings.png"));
    }
    EXPECT_EQ(Control<QLineEdit>(form, "edOutputPath").text(), home_.Path() + QStringLiteral("/music/"));
    EXPECT_TRUE(Control<QRadioButton>(form, "rbCBR").isChecked());
    EXPECT_EQ(Combo(form, "cbCBRBitRate").currentText(), QStringLiteral("192 kbps"));
    EXPECT_EQ(Combo(form, "cbQuality").currentText(), QStringLiteral("Q9 - Low"));
    EXPECT_TRUE(Control<QCheckBox>(form, "chbAddToQueue").isChecked());
    // Only the chosen mode's controls can be changed.
    EXPECT_TRUE(Control<QGroupBox>(form, "gbCBR").isEnabled());
    EXPECT_FALSE(Control<QGroupBox>(form, "gbVBR").isEnabled());
    EXPECT_FALSE(Control<QGroupBox>(form, "gbPreset").isEnabled());

    // The user switches to VBR from 32 to 320 kbps and changes the general options.
    Control<QRadioButton>(form, "rbVBR").setChecked(true);
    // Checking a different radio button switches which group is enabled straight away, before
    // anything is applied.
    EXPECT_FALSE(Control<QGroupBox>(form, "gbCBR").isEnabled());
    EXPECT_TRUE(Control<QGroupBox>(form, "gbVBR").isEnabled());
    // Index 0 of the min box and index 13 of the max box become "-b 32" and "-B 320" on the
    // command line.
    Combo(form, "cbVBRMinRate").setCurrentIndex(0);
    Combo(form, "cbVBRMaxRate").setCurrentIndex(13);
    Combo(form, "cbVBRMethod").setCurrentIndex(1);
    Combo(form, "cbVBRQuality").setCurrentIndex(7);
    Combo(form, "cbChannelMode").setCurrentIndex(3);
    Control<QCheckBox>(form, "chbAutoRemove").setChecked(false);
    Control<QLineEdit>(form, "edOutputPath").setText(home_.Path() + QStringLiteral("/mp3/"));
    // Apply copies every control into the encoder without closing the form.
    QTest::mouseClick(&Control<QPushButton>(form, "btnApply"), Qt::LeftButton);

    EXPECT_EQ(encoder.EncoderMode(), 1);
    EXPECT_EQ(encoder.VBRMinRate(), 0);
    EXPECT_EQ(encoder.VBRMaxRate(), 13);
    EXPECT_EQ(encoder.VBRMethod(), 1);
    EXPECT_EQ(encoder.VBRQuality(), 7);
    EXPECT_EQ(encoder.ChannelMode(), 3);
    EXPECT_FALSE(encoder.AutoRemove());
    // This box was not touched, so the value set before the form opened is still there.
    EXPECT_TRUE(encoder.AddToQueue());
    EXPECT_EQ(encoder.OutputPath(), home_.Path() + QStringLiteral("/mp3/"));
    // The min and max rates are checked in the lame command line the encoder builds for an output
    // file.
    const QStringList line = encoder.CommandLine(QStringLiteral("out.mp3"));
    // Taking the four items from "-b" onward checks the pair of flags and their values together.
    EXPECT_EQ(line.mid(line.indexOf(QStringLiteral("-b")), 4),
              (QStringList{QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-B"),
                           QStringLiteral("320")}));
    // Applied settings are saved at once: a fresh encoder reads them back.
    TzvSingletons::FreeAll();
    // Freeing the singletons means Instance() builds a new encoder from stored settings, which
    // proves that Apply saved them.
    EXPECT_EQ(TzvEncoder::Instance().EncoderMode(), 1);
    EXPECT_EQ(TzvEncoder::Instance().OutputPath(), home_.Path() + QStringLiteral("/mp3/"));
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(u'\n').toStdString();
}

TEST_F(EncoderSettingsTest, DefaultsFillTheControlsAndOnlyOkStoresThem) {
    TzvEncoder& encoder = TzvEncoder::Instance();
    encoder.SetEncoderMode(0);
    // Preset 6 together with mode 0 gives the defaults something visibly different to replace.
    encoder.SetPreset(6);
    encoder.SetAutoRemove(false);
    encoder.SetOutputPath(QStringLiteral("/somewhere/"));
    {
        TzvEncoderSettingsForm form(encoder);
        // Defaults fills the controls but writes nothing to the encoder yet.
        QTest::mouseClick(&Control<QPushButton>(form, "btnDefaults"), Qt::LeftButton);
        // The default mode is the preset mode, with the "Fast standard" preset.
        EXPECT_TRUE(Control<QRadioButton>(form, "rbPreset").isChecked());
        EXPECT_EQ(Combo(form, "cbPreset").currentText(), QStringLiteral("Fast standard"));
        EXPECT_EQ(Control<QLabel>(form, "lbPresetInfo").text(),
                  QStringLiteral("~190 kbps / VBR-2 / New mode"));
        EXPECT_TRUE(Control<QCheckBox>(form, "chbAutoRemove").isChecked());
        EXPECT_EQ(Control<QLineEdit>(form, "edOutputPath").text(), TzvEncoder::DefaultOutputPath());
        // Cancel keeps what the encoder had.
        QTest::mouseClick(&Control<QPushButton>(form, "btnCancel"), Qt::LeftButton);
        // Cancel is pressed after Defaults, and the encoder keeps its mode and preset.
        EXPECT_EQ(encoder.EncoderMode(), 0);
        EXPECT_EQ(encoder.Preset(), 6);
    }
    // A new form is needed because the first one was used up by Cancel.
    TzvEncoderSettingsForm form(encoder);
    QTest::mouseClick(&Control<QPushButton>(form, "btnDefaults"), Qt::LeftButton);
    QTest::mouseClick(&Control<QPushButton>(form, "btnOK"), Qt::LeftButton);
    // OK stores the defaults: mode 2 with preset index 3, which the first form showed as "Fast
    // standard".
    EXPECT_EQ(encoder.EncoderMode(), 2);
    EXPECT_EQ(encoder.Preset(), 3);
    EXPECT_TRUE(encoder.AutoRemove());
    // The default output path replaces "/somewhere/".
    EXPECT_EQ(encoder.OutputPath(), TzvEncoder::DefaultOutputPath());
}

} // namespace
