// The smart volume and tag settings dialogs: what the buttons write, what they leave alone, and
// the word lists' round trip through the dialog into the word rules.
#include "core/Registry_zv.h"
#include "core/Singletons_zv.h"
#include "engine/DSPItems_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"
#include "ui/gadgets/SmartVolumeSettingsFrm.h"
#include "ui/gadgets/TagSettingsFrm.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Turns settings saving off for each test. On teardown it clears all four global word lists and
// frees the singletons, so the next test starts from fresh objects, and only then turns saving
// back on.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsSaving(false); }
    void TearDown() override {
        SetLowerCaseWords({});
        SetUpperCaseWords({});
        SetReplaceWords({});
        SetMaskedWords({});
        TzvSingletons::FreeAll();
        SetSettingsSaving(true);
    }
    static void Settle() {
        // The condition never holds, so WaitFor runs until its limit of 60 and pumps events the
        // whole time, letting posted messages arrive.
        WaitFor([] { return false; }, 60);
    }

    // Looks a child up by object name and records a nonfatal failure naming it when it is missing.
    // The pointer is returned either way.
    template <class T> static T* Child(QWidget* form, const QString& name) {
        T* child = form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    // Matches the button box's buttons by their exact text, such as "OK" or "Apply", and reports
    // the text when none matches.
    static QPushButton* Button(QWidget* form, const char* text) {
        for (QPushButton* b : form->findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text)) return b;
        ADD_FAILURE() << text;
        return nullptr;
    }
    TestHome home_;
};

// Returns the smart volume processor held by the DSP items singleton, the object the dialog edits.
TzvSmartVolume& SmartVolume() {
    return *TzvDSPItems::Instance().FindProcessor<TzvSmartVolume>();
}

// Holds the values as the dialog's controls show them. The target is on the dialog's scale, which
// is the object's level plus 100.
struct SmartVolumeValues {
    bool active;
    int target;
    bool prediction;
    double attack;
    int preDelay;
    bool preAmp;
    int preAmpLevel;
};

// Fills every control by object name, just as a user would set them before pressing a button.
void SetControls(TzvSmartVolumeSettingsForm& form, const SmartVolumeValues& v) {
    form.findChild<QCheckBox*>(QStringLiteral("chbActive"))->setChecked(v.active);
    form.findChild<QSpinBox*>(QStringLiteral("seTargetLevel"))->setValue(v.target);
    form.findChild<QCheckBox*>(QStringLiteral("chbUsePrediction"))->setChecked(v.prediction);
    form.findChild<QDoubleSpinBox*>(QStringLiteral("seAttack"))->setValue(v.attack);
    form.findChild<QSpinBox*>(QStringLiteral("sePreDelay"))->setValue(v.preDelay);
    form.findChild<QCheckBox*>(QStringLiteral("chbPreAmp"))->setChecked(v.preAmp);
    form.findChild<QSpinBox*>(QStringLiteral("sePreAmpLevel"))->setValue(v.preAmpLevel);
}

void ExpectObject(const SmartVolumeValues& v) {
    TzvSmartVolume& sv = SmartVolume();
    EXPECT_EQ(sv.Active(), v.active);
    // For example, 75 in the dialog is -25 in the object.
    EXPECT_EQ(sv.TargetLevel(), v.target - 100); // the dialog shows the level + 100
    EXPECT_EQ(sv.UsePrediction(), v.prediction);
    EXPECT_NEAR(sv.Attack(), v.attack, 1e-6);
    EXPECT_EQ(sv.PreDelay(), v.preDelay);
    EXPECT_EQ(sv.PreAmp(), v.preAmp);
    EXPECT_EQ(sv.PreAmpLevel(), v.preAmpLevel);
}
} // namespace

TEST_F(SettingsDialogTest, SmartVolumeButtonsWriteDefaultsAndCancelAsTheySay) {
    // These are the values the Defaults button is expected to produce. A target of 83 here means a
    // level of -17 in the object.
    const SmartVolumeValues defaults{true, 83, true, 0.35, 200, true, 3};
    // Every field differs from the defaults except "active", so each write can be told apart.
    const SmartVolumeValues mine{true, 75, false, 0.8, 450, false, -4};

    { // OK writes the controls; the target level goes in as value - 100.
        TzvSmartVolumeSettingsForm form(SmartVolume());
        SetControls(form, mine);
        Button(&form, "OK")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        ExpectObject(mine);
    }
    { // Cancel leaves the object alone, whatever the controls show.
        TzvSmartVolumeSettingsForm form(SmartVolume());
        // A new form reads back the 75 that OK wrote above, which shows the form loads its
        // controls from the object.
        EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("seTargetLevel"))->value(), 75);
        // Every value differs from "mine", so any write by Cancel would show up.
        SetControls(form, {false, 90, true, 0.1, 100, true, 12});
        Button(&form, "Cancel")->click();
        ExpectObject(mine);
    }
    { // Defaults fills the controls only; Apply writes them and keeps the dialog open.
        TzvSmartVolumeSettingsForm form(SmartVolume());
        // The form is shown so that the isVisible check after Apply means something.
        form.show();
        Button(&form, "Defaults")->click();
        // Defaults alone has not touched the object yet.
        ExpectObject(mine);
        Button(&form, "Apply")->click();
        ExpectObject(defaults);
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(SettingsDialogTest, SmartVolumeEnablingFollowsTheSwitches) {
    TzvSmartVolumeSettingsForm form(SmartVolume());
    form.show();
    auto* active = form.findChild<QCheckBox*>(QStringLiteral("chbActive"));
    auto* prediction = form.findChild<QCheckBox*>(QStringLiteral("chbUsePrediction"));
    auto* preAmp = form.findChild<QCheckBox*>(QStringLiteral("chbPreAmp"));
    auto* target = form.findChild<QSpinBox*>(QStringLiteral("seTargetLevel"));
    auto* attack = form.findChild<QDoubleSpinBox*>(QStringLiteral("seAttack"));
    auto* preAmpLevel = form.findChild<QSpinBox*>(QStringLiteral("sePreAmpLevel"));
    // Each case sets the three switches and gives the expected enabled state of three dependent
    // controls.
    struct Case {
        bool active, prediction, preAmp;
        bool target, attack, preAmpLevel;
    };
    // The rows are: all on; prediction off, which rests the attack; pre-amp off, which rests its
    // level; and active off, which rests every dependent control.
    const Case cases[] = {
        {true, true, true, true, true, true},
        {true, false, true, true, false, true},
        {true, true, false, true, true, false},
        {false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        active->setChecked(c.active);
        prediction->setChecked(c.prediction);
        preAmp->setChecked(c.preAmp);
        EXPECT_EQ(target->isEnabled(), c.target);
        // The pre-amp switch itself follows only the active switch.
        EXPECT_EQ(preAmp->isEnabled(), c.active);
        EXPECT_EQ(attack->isEnabled(), c.attack);
        EXPECT_EQ(preAmpLevel->isEnabled(), c.preAmpLevel);
    }
    // A click on a setting explains it in the help line.
    const QString before = form.HelpText();
    // Clicking the level box is enough to change the help line; the test only checks that the text
    // differs.
    QTest::mouseClick(preAmpLevel, Qt::LeftButton);
    EXPECT_NE(form.HelpText(), before);
}

TEST_F(SettingsDialogTest, TagSettingsWordListsRoundTripIntoTheWordRules) {
    // The lists are seeded before the form is built, so the form starts from them.
    SetLowerCaseWords({QStringLiteral("of")});
    SetReplaceWords({QStringLiteral("feat;feat.")});
    // A mask entry is a find part and a replace part joined by ";", like the replacement entries.
    SetMaskedWords({QStringLiteral("^'*;A'Aa*")});
    // Masks are switched on so that the masks page takes part.
    TzvTagSettings::Instance().SetUseMasks(true);

    TzvTagSettingsForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tag settings"));
    EXPECT_EQ(form.LowerCase(), QStringList{QStringLiteral("of")});

    // Lower case: "THE" is added, a second "the" in other case is not, empty text is not.
    auto* lowerEdit = Child<QLineEdit>(&form, QStringLiteral("edLowerCase"));
    auto* addLower = Child<QPushButton>(&form, QStringLiteral("btnAddLowerCase"));
    // "the" is added; "THE" is turned away as the same word in another case; "  " is turned away
    // as blank.
    for (const char* text : {"the", "THE", "  "}) {
        lowerEdit->setText(QString::fromLatin1(text));
        addLower->click();
    }
    // The new word follows "of" and keeps the case it was typed in.
    EXPECT_EQ(form.LowerCase(), (QStringList{QStringLiteral("of"), QStringLiteral("the")}));
    lowerEdit->setText(QStringLiteral("x"));
    addLower->click();
    auto* lower = Child<QListWidget>(&form, QStringLiteral("lbLowerCase"));
    // "x" is the third item, index 2. Removing it brings the list back to two words.
    lower->item(2)->setSelected(true);
    Child<QPushButton>(&form, QStringLiteral("btnRemoveLowerCase"))->click();
    EXPECT_EQ(form.LowerCase(), (QStringList{QStringLiteral("of"), QStringLiteral("the")}));
    Child<QLineEdit>(&form, QStringLiteral("edUpperCase"))->setText(QStringLiteral("dj"));
    Child<QPushButton>(&form, QStringLiteral("btnAddUpperCase"))->click();

    // Replacements stay sorted by find text; selecting one copies it into the fields to update.
    auto* find = Child<QLineEdit>(&form, QStringLiteral("edFindText"));
    auto* replace = Child<QLineEdit>(&form, QStringLiteral("edReplaceText"));
    find->setText(QStringLiteral("aka"));
    replace->setText(QStringLiteral("a.k.a."));
    // Adding clears the find field, and the new entry sorts ahead of "feat".
    Child<QPushButton>(&form, QStringLiteral("btnAddText"))->click();
    EXPECT_TRUE(find->text().isEmpty());
    EXPECT_EQ(form.Replacements(), (QStringList{QStringLiteral("aka;a.k.a."), QStringLiteral("feat;feat.")}));
    auto* replacements = Child<QTreeWidget>(&form, QStringLiteral("lvReplacements"));
    // After sorting, index 1 is the "feat" entry. Making it current copies its find text into the
    // field.
    replacements->setCurrentItem(replacements->topLevelItem(1));
    EXPECT_EQ(find->text(), QStringLiteral("feat"));
    replace->setText(QStringLiteral("ft."));
    // Update rewrites the entry with the same find text in place, so the order stays the same.
    Child<QPushButton>(&form, QStringLiteral("btnUpdateText"))->click();
    EXPECT_EQ(form.Replacements(), (QStringList{QStringLiteral("aka;a.k.a."), QStringLiteral("feat;ft.")}));

    // A ";" would split the entry in the file: refused with a message.
    {
        // Message boxes are captured so they can be counted instead of shown.
        CapturedBoxes boxes;
        find->setText(QStringLiteral("a;b"));
        Child<QPushButton>(&form, QStringLiteral("btnAddText"))->click();
        // Exactly one message appears, and the list keeps its two entries.
        EXPECT_EQ(boxes.Texts().size(), 1);
        EXPECT_EQ(form.Replacements().size(), 2);
    }

    // Masks keep their own order; the down button moves the selected one.
    Child<QLineEdit>(&form, QStringLiteral("edFindMask"))->setText(QStringLiteral("mc*"));
    Child<QLineEdit>(&form, QStringLiteral("edReplaceMask"))->setText(QStringLiteral("AaAa*"));
    // The new mask is appended after the seeded one.
    Child<QPushButton>(&form, QStringLiteral("btnAddMask"))->click();
    auto* masks = Child<QTreeWidget>(&form, QStringLiteral("lvMasks"));
    masks->setCurrentItem(masks->topLevelItem(0));
    // The seeded mask is moved down past the new one, so "mc*" ends up first.
    Child<QPushButton>(&form, QStringLiteral("btnDownMask"))->click();
    EXPECT_EQ(form.Masks(), (QStringList{QStringLiteral("mc*;AaAa*"), QStringLiteral("^'*;A'Aa*")}));

    // Counts the ZM_TAGSETTINGSCHANGED messages that arrive after this point.
    MessageRecorder recorder;
    Button(&form, "OK")->click();
    // The notice is posted, so it is counted only after events have been pumped.
    Settle();
    EXPECT_EQ(recorder.Count(ZM_TAGSETTINGSCHANGED), 1);
    EXPECT_EQ(LowerCaseWords(), (QStringList{QStringLiteral("of"), QStringLiteral("the")}));
    EXPECT_EQ(UpperCaseWords(), QStringList{QStringLiteral("dj")});
    // The stored lists match the dialog, and the masks keep the order set by the down button.
    EXPECT_EQ(MaskedWords(), (QStringList{QStringLiteral("mc*;AaAa*"), QStringLiteral("^'*;A'Aa*")}));
    // The rules use the new lists at once.
    EXPECT_EQ(ApplyWordRules(QStringLiteral("THE WIZARD OF OZ feat dj mcdonald")),
              QStringLiteral("The Wizard of Oz ft. DJ McDonald"));

    // Opening again shows what was stored.
    TzvTagSettingsForm again;
    // A fresh form reads the stored lists back.
    EXPECT_EQ(again.LowerCase(), LowerCaseWords());
    EXPECT_EQ(again.Replacements(), ReplaceWords());
    EXPECT_EQ(again.Masks(), MaskedWords());
}

TEST_F(SettingsDialogTest, TagSettingsOptionsPagesAndDefaults) {
    TzvTagSettings& settings = TzvTagSettings::Instance();
    SetUpperCaseWords({QStringLiteral("dj")});
    TzvTagSettingsForm form;
    auto* pages = form.findChild<QTabWidget*>();
    auto* rules = Child<QCheckBox>(&form, QStringLiteral("chbUseWordRules"));
    auto* masks = Child<QCheckBox>(&form, QStringLiteral("chbUseMasks"));
    auto* keepV1 = Child<QCheckBox>(&form, QStringLiteral("chbKeepV1"));
    EXPECT_TRUE(rules->isChecked());
    // "Sync V1" rests until "Keep V1" is ticked.
    EXPECT_FALSE(Child<QCheckBox>(&form, QStringLiteral("chbSyncV1"))->isEnabled());
    keepV1->click();
    EXPECT_TRUE(Child<QCheckBox>(&form, QStringLiteral("chbSyncV1"))->isEnabled());

    // With masks off, only the masks page is disabled and the replacements page stays usable.
    masks->click(); // masks off: only the masks page rests
    EXPECT_TRUE(pages->isTabEnabled(TzvTagSettingsForm::pgReplacements));
    EXPECT_FALSE(pages->isTabEnabled(TzvTagSettingsForm::pgMasks));
    // With rules off, the word pages rest and the masks switch is disabled as well.
    rules->click(); // rules off: every word page rests, and the masks switch too
    EXPECT_FALSE(pages->isTabEnabled(TzvTagSettingsForm::pgUpperLower));
    EXPECT_FALSE(masks->isEnabled());

    // Apply stores all three options at once.
    Button(&form, "Apply")->click();
    EXPECT_FALSE(settings.UseWordRules());
    EXPECT_FALSE(settings.UseMasks());
    EXPECT_TRUE(settings.KeepV1());

    // Defaults: the options only, and only in the dialog until Apply.
    Button(&form, "Defaults")->click();
    // Defaults changes only the dialog's switches, so the stored word-rules option stays off until
    // Apply.
    EXPECT_TRUE(rules->isChecked());
    EXPECT_FALSE(keepV1->isChecked());
    EXPECT_FALSE(settings.UseWordRules());
    // The word lists are not options, so Defaults leaves them alone.
    EXPECT_EQ(form.UpperCase(), QStringList{QStringLiteral("dj")});
    Button(&form, "Apply")->click();
    EXPECT_TRUE(settings.UseWordRules());
    EXPECT_FALSE(settings.KeepV1());
    // After Defaults and Apply, the stored upper-case list is still intact.
    EXPECT_EQ(UpperCaseWords(), QStringList{QStringLiteral("dj")});

    // The page shown last opens again.
    pages->setCurrentIndex(TzvTagSettingsForm::pgReplacements);
    // Even when closed with Cancel, the dialog remembers the current page.
    Button(&form, "Cancel")->click();
    TzvTagSettingsForm again;
    EXPECT_EQ(again.findChild<QTabWidget*>()->currentIndex(), TzvTagSettingsForm::pgReplacements);
}

TEST_F(SettingsDialogTest, DialogsPaint) {
    // The screenshot folder is read from the environment. When it is unset, only the grab itself
    // is checked.
    const QString folder = qEnvironmentVariable("ZEVO_SCREENSHOT_DIR");
    TzvSmartVolumeSettingsForm smartVolume(SmartVolume());
    TzvTagSettingsForm tags;
    // Both dialogs are cast to QDialog so one loop handles them.
    for (QDialog* dialog : {static_cast<QDialog*>(&smartVolume), static_cast<QDialog*>(&tags)}) {
        dialog->show();
        const QImage shot = dialog->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        // Each file is named after the dialog's objectName.
        if (!folder.isEmpty()) shot.save(folder + u'/' + dialog->objectName() + QStringLiteral(".png"));
    }
    if (!folder.isEmpty()) {
        auto* pages = tags.findChild<QTabWidget*>();
        // Saves each tab page of the tag dialog in turn, as TagSettingsForm0.png,
        // TagSettingsForm1.png and so on.
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            tags.grab().save(folder + QStringLiteral("/TagSettingsForm%1.png").arg(i));
        }
    }
}
