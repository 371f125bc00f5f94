/*
 * Tests WriteDesktopFiles, which writes two desktop entries and a D-Bus service file into a data
 * folder for a given program folder. The tests check how each file quotes the program path, that
 * the opener lists AudioMimeTypes, and that desktop-file-validate accepts the entries. They also
 * check that an unchanged call leaves the files untouched, and that a failure throws an EZevoError
 * naming the file.
 */
#include "automation/DesktopFiles_zv.h"
#include "core/Errors_zv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The value of key in a key file's text.
QString Value(const QString& text, const QString& key) {
    // Only the first line that starts with key= counts, and nothing is trimmed. A missing key
    // gives an empty string.
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
    return {};
}

// The first two paths are desktop entries, which get validated. The third is the bus service file.
const QStringList kFiles{"applications/zevo.desktop", "applications/zevo-player.desktop",
                         "dbus-1/services/org.zevo.Zevo.service"};

} // namespace

TEST(DesktopFiles, EntriesNameTheProgramsAndValidate) {
    QTemporaryDir dir;
    // A folder with a blank and a percent sign must survive the Exec quoting rules.
    const QString bin = dir.filePath(QStringLiteral("my apps/100%"));
    WriteDesktopFiles(dir.path(), InstalledProgramPaths(bin));

    const QString opener = Read(dir.filePath(kFiles[0]));
    EXPECT_EQ(Value(opener, "Exec"),
              QStringLiteral("\"%1/ZevoLauncher\" Play %f").arg(QString(bin).replace("%", "%%")));
    EXPECT_EQ(Value(opener, "Icon"), QStringLiteral("zevo"));
    const QStringList types = Value(opener, "MimeType").split(u';', Qt::SkipEmptyParts);
    EXPECT_EQ(types, AudioMimeTypes());
    EXPECT_EQ(Value(Read(dir.filePath(kFiles[1])), "Exec"),
              QStringLiteral("\"%1/Zevo\"").arg(QString(bin).replace("%", "%%")));
    const QString service = Read(dir.filePath(kFiles[2]));
    EXPECT_EQ(Value(service, "Name"), QStringLiteral("org.zevo.Zevo"));
    // The service file's Exec quotes the path but keeps the % as it is.
    EXPECT_EQ(Value(service, "Exec"), QStringLiteral("\"%1/Zevo\"").arg(bin));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (package desktop-file-utils)";
    // Only the two desktop entries are passed to the validator.
    for (const QString& entry : kFiles.mid(0, 2)) {
        QProcess validate;
        validate.start(validator, {dir.filePath(entry)});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << entry.toStdString() << ": " << validate.readAll().toStdString();
    }
}

TEST(DesktopFiles, AudioMimeTypesOfTheFormatTable) {
    const QStringList types = AudioMimeTypes();
    for (const char* expected : {"audio/mpeg", "audio/flac", "audio/x-wav", "audio/x-scpls"})
        EXPECT_TRUE(types.contains(QLatin1String(expected)))
            << expected << " in " << types.join(' ').toStdString();
    // The types are compared with their set, so any duplicate shows up as a difference in size.
    EXPECT_EQ(types.size(), QSet<QString>(types.begin(), types.end()).size()) << "duplicates";
    for (const QString& type : types)
        EXPECT_TRUE(type.startsWith("audio/")) << type.toStdString();
}

TEST(DesktopFiles, RewritesOnlyWhatChangedAndNamesTheFileItCannotWrite) {
    QTemporaryDir dir;
    WriteDesktopFiles(dir.path(), InstalledProgramPaths(QStringLiteral("/opt/zevo/bin")));
    const QString service = dir.filePath(kFiles[2]);
    // Same programs: nothing is written again, so the desktop has nothing to rescan.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        QFile file(service);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The service file's time is set three days back. If the second call rewrote the file, its
        // time would change.
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    WriteDesktopFiles(dir.path(), InstalledProgramPaths(QStringLiteral("/opt/zevo/bin")));
    // The times are compared in whole seconds, so finer file-system precision cannot make them
    // differ.
    EXPECT_EQ(QFileInfo(service).lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    WriteDesktopFiles(dir.path(), InstalledProgramPaths(QStringLiteral("/usr/local/bin")));
    // A new program folder does rewrite the file. A path without blanks appears unquoted.
    EXPECT_EQ(Value(Read(service), "Exec"), QStringLiteral("/usr/local/bin/Zevo"));

    // "applications" is a file here, so no entry can be written: the error names the file.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A plain file named applications makes it impossible to create the entries' folder.
    QDir().mkpath(blocked);
    {
        QFile file(blocked + QStringLiteral("/applications"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    try {
        WriteDesktopFiles(blocked, InstalledProgramPaths(QStringLiteral("/usr/bin")));
        FAIL() << "no error";
    } catch (const EZevoError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("applications/zevo.desktop")))
            << e.Message().toStdString();
    }
}
