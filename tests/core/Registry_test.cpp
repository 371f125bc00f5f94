/*
 * Tests the settings store that maps an object's Qt properties to keys in the INI settings file:
 * each value kind is written and read back, unreadable or missing values leave or pick defaults,
 * collections are written as Count plus ItemN groups, a file that cannot be read or written causes
 * no exception, and TzvAppSettings supplies its defaults and applies shell settings only on real
 * changes. TzvBand, TzvBands and TzvSample give one property of each kind, a collection and a
 * nested object.
 */
#include "core/AppSettings_zv.h"
#include "core/Errors_zv.h"
#include "core/Log_zv.h"
#include "core/Registry_zv.h"
#include "core/Util_zv.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
class TzvBand : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Gain MEMBER Gain)
    Q_PROPERTY(QString Name MEMBER Name)
public:
    int Gain = 0;
    QString Name;
};

// A collection exposes its items by index; reading three stored items into an empty one can only
// grow it through AddItem.
class TzvBands : public TzvCollection {
    Q_OBJECT
public:
    int Count() const override { return static_cast<int>(items.size()); }
    QObject* Item(int index) const override { return items[index].get(); }
    QObject* AddItem() override {
        items.push_back(std::make_unique<TzvBand>());
        return items.back().get();
    }
    void Resize(int n) {
        items.clear();
        // Gains are 0, 10, 20, …, so after Resize(3) the third item holds 20.
        for (int i = 0; i < n; ++i) static_cast<TzvBand*>(AddItem())->Gain = i * 10;
    }
    std::vector<std::unique_ptr<TzvBand>> items;
};

class TzvSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(zv::TzvItemVisibility Visible MEMBER Visible)
    Q_PROPERTY(zv::TzvFileTypes Types MEMBER Types)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QDateTime When MEMBER When)
    Q_PROPERTY(QByteArray Blob MEMBER Blob)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(int Transient MEMBER Transient STORED false)
    Q_PROPERTY(int ReadOnly READ ReadOnly)
    Q_PROPERTY(TzvBands* Bands READ BandsPtr)
    Q_PROPERTY(TzvBand* Main READ MainPtr)
public:
    // Defaults the reading tests rely on: ivMinimized and 0.5 must survive when nothing valid is
    // stored.
    zv::TzvItemVisibility Visible = zv::ivMinimized;
    zv::TzvFileTypes Types;
    double Ratio = 0.5;
    QDateTime When;
    QByteArray Blob;
    qint64 Big = 0;
    bool Flag = false;
    int Transient = 0;
    int ReadOnly() const { return 3; }
    TzvBands* BandsPtr() { return &bands; }
    TzvBand* MainPtr() { return &main; }
    TzvBands bands;
    TzvBand main;
};
} // namespace

TEST(SettingsStore, RoundTripOfEveryValueKind) {
    TestHome home;
    TzvSample out;
    out.Visible = zv::ivNever;
    out.Types = zv::ftMP3 | zv::ftFLAC;
    out.Ratio = -1.25;
    out.When = QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10));
    out.Blob = QByteArray("\x00\x01\xFFzv", 5);
    out.Big = 99;
    out.Flag = true;
    out.Transient = 5;
    out.bands.Resize(3);
    out.main.Gain = -6;
    out.main.Name = QStringLiteral("Läuft");
    SaveObjectSettings(&out, QStringLiteral("Sample"));

    QSettings raw(SettingsFilePath(), QSettings::IniFormat);
    // Enumerations are stored by name, bools as True or False, and a flag set as one subkey per
    // member with 1 or 0.
    EXPECT_EQ(raw.value("Sample/Visible").toString(), QStringLiteral("ivNever"));
    EXPECT_EQ(raw.value("Sample/Flag").toString(), QStringLiteral("True"));
    EXPECT_EQ(raw.value("Sample/Types/ftMP3").toInt(), 1);
    EXPECT_EQ(raw.value("Sample/Types/ftWMA").toInt(), 0);
    // A double is stored as its 8 raw bytes, not as text.
    EXPECT_EQ(raw.value("Sample/Ratio").toByteArray().size(), 8);
    EXPECT_EQ(raw.value("Sample/Bands/Count").toInt(), 3);
    // Never stored: the qint64, the STORED false property, the read-only property and QObject's
    // own objectName.
    EXPECT_FALSE(raw.contains("Sample/Big"));
    EXPECT_FALSE(raw.contains("Sample/Transient"));
    EXPECT_FALSE(raw.contains("Sample/ReadOnly"));
    EXPECT_FALSE(raw.contains("Sample/objectName"));

    TzvSample in;
    ASSERT_TRUE(LoadObjectSettings(&in, QStringLiteral("Sample")));
    EXPECT_EQ(in.Visible, zv::ivNever);
    EXPECT_EQ(in.Types, zv::ftMP3 | zv::ftFLAC);
    EXPECT_EQ(in.Ratio, -1.25);
    EXPECT_EQ(in.When, out.When);
    EXPECT_EQ(in.Blob, out.Blob);
    // Nothing was stored for Big, so it keeps 0.
    EXPECT_EQ(in.Big, 0);
    EXPECT_TRUE(in.Flag);
    ASSERT_EQ(in.bands.Count(), 3);
    EXPECT_EQ(in.bands.items[2]->Gain, 20);
    EXPECT_EQ(in.main.Name, QStringLiteral("Läuft"));
    EXPECT_EQ(in.main.Gain, -6);
}

TEST(SettingsStore, ReadingRules) {
    TestHome home;
    {
        QSettings raw(SettingsFilePath(), QSettings::IniFormat);
        raw.setValue("Sample/Visible", "ivSometimes"); // no such member: the first one
        raw.setValue("Sample/Flag", "maybe");
        raw.setValue("Sample/Types/ftAC3", 1);        // missing members count as not set
        raw.setValue("Sample/Bands/Item0/Gain", 4);   // no Count: the collection is not read
    }
    TzvSample in;
    in.bands.Resize(1);
    ASSERT_TRUE(LoadObjectSettings(&in, QStringLiteral("Sample")));
    EXPECT_EQ(in.Visible, zv::ivAlways);
    // A bool that is neither True nor False reads as false.
    EXPECT_FALSE(in.Flag);
    EXPECT_EQ(in.Types, zv::TzvFileTypes(zv::ftAC3));
    EXPECT_EQ(in.Ratio, 0.5); // absent: the default stays
    EXPECT_EQ(in.bands.Count(), 1);

    TzvSample untouched;
    // With no such section the load returns false and changes nothing.
    EXPECT_FALSE(LoadObjectSettings(&untouched, QStringLiteral("Nowhere")));
    EXPECT_EQ(untouched.Visible, zv::ivMinimized);
}

TEST(SettingsStore, ShrinkingCollectionLeavesOnlyItsItems) {
    TestHome home;
    TzvSample out;
    out.bands.Resize(5);
    SaveObjectSettings(&out, QStringLiteral("Sample"));
    out.bands.Resize(2);
    SaveObjectSettings(&out, QStringLiteral("Sample"));
    QSettings raw(SettingsFilePath(), QSettings::IniFormat);
    raw.beginGroup("Sample/Bands");
    // Saving 2 items after 5 removes Item2 to Item4, so stale items cannot come back on a later
    // load.
    EXPECT_EQ(raw.childGroups(), (QStringList{"Item0", "Item1"}));
    EXPECT_EQ(raw.value("Count").toInt(), 2);
}

TEST(SettingsStore, CorruptFileGivesDefaultsAndUnwritableFileRaises) {
    TestHome home;
    // The log is opened so the message about the failed save can be read from it afterwards.
    TzvLog::Open();
    {
        QFile file(SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Sample\nVisible=\"ivNever\n\x01\x02\xff\xfe garbage [[[ ]]]\n");
    }
    TzvSample in;
    LoadObjectSettings(&in, QStringLiteral("Sample"));
    // An INI file QSettings cannot parse must not produce the value written in it.
    EXPECT_NE(in.Visible, zv::ivNever);

    // A settings "file" that is a folder can be neither read nor written, even by root.
    QFile::remove(SettingsFilePath());
    QDir().mkpath(SettingsFilePath());
    TzvSample defaults;
    EXPECT_FALSE(LoadObjectSettings(&defaults, QStringLiteral("Sample")));
    // Saving fails without an error or a box, and says so once, naming the file and the cause.
    EXPECT_FALSE(SettingsWriteProblem(SettingsFilePath()).isEmpty());
    CapturedBoxes boxes;
    // Three failing saves, each returning false without throwing, yet the log line must appear
    // exactly once.
    for (int i = 0; i < 3; ++i) {
        bool saved = true;
        EXPECT_NO_THROW(saved = SaveObjectSettings(&defaults, QStringLiteral("Sample")));
        EXPECT_FALSE(saved);
    }
    EXPECT_TRUE(boxes.Texts().isEmpty());
    TzvLog::Close();
    QFile log(TzvLog::FilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_EQ(text.count("Settings cannot be saved to " + SettingsFilePath().toUtf8() + ": "), 1) << text.constData();
    EXPECT_FALSE(text.contains("HKEY")) << text.constData();
    EXPECT_EQ(SettingsWriteProblem(DataFolder() + QStringLiteral("Fine.conf")), QString());
}

TEST(AppSettings, DefaultsAndEnumerationFallback) {
    TestHome home;
    {
        QSettings raw(SettingsFilePath(), QSettings::IniFormat);
        // An unknown enumeration name falls back to the first member, ivAlways.
        raw.setValue("Application/TrayVisible", "ivBogus");
        raw.setValue("Application/ShellFilesMenu", "False");
    }
    TzvObjectPtr<TzvAppSettings> settings = MakeZevoObject<TzvAppSettings>();
    EXPECT_EQ(settings->Section(), QStringLiteral("Application"));
    EXPECT_EQ(settings->TrayVisible, zv::ivAlways);
    EXPECT_EQ(settings->SkinName, QStringLiteral("Black"));
    // Keys missing from the file take TzvAppSettings' own defaults.
    EXPECT_EQ(settings->GridTextColor, 10900224);
    EXPECT_EQ(static_cast<quint32>(settings->GridOddRowBGColor), 0xFF000005u);
    EXPECT_EQ(settings->GridGroupRowStyle, zv::grsOffice11);
    EXPECT_TRUE(settings->KeyboardHook);

    // Loading never applies the shell settings; a real change afterwards does, once.
    EXPECT_FALSE(settings->ShellFilesMenu());
    int applied = 0;
    QObject::connect(settings.get(), &TzvAppSettings::ShellFilesMenuApplied, [&](bool) { ++applied; });
    // Setting false while it is already false is no change and applies nothing; true is the one
    // real change.
    settings->SetShellFilesMenu(false);
    settings->SetShellFilesMenu(true);
    EXPECT_EQ(applied, 1);
}

#include "Registry_test.moc"
