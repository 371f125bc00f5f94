// Every file of the public tag corpus (real files and hostile ones from other tag libraries'
// test suites) through the ID3v2 reader, the typed frame access, TagLib and a save: no crash, no
// hang, the known values read, the audio kept.

#include "tags/TagFixtures.h"
#include "TestSupport.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/GenericTags_zv.h"
#include "tags/ID3V2Errors_zv.h"
#include "tags/ID3V2_zv.h"
#include "tags/Tags_zv.h"
#include "library/TrackTags_zv.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

using namespace fixtures;

namespace {

QString CorpusFolder() { return QStringLiteral(ZEVO_TEST_DATA "/tags"); }

QStringList CorpusFiles() {
    // The data files only: README, manifest and licence texts sit beside the two folders.
    QStringList files;
    for (const char* folder : {"/taglib", "/mutagen"}) {
        QDirIterator it(CorpusFolder() + QLatin1String(folder), QDir::Files);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

// What the reader makes of one file, as one line of text.
QString Describe(const QString& path, bool forWriting) {
    TzvID3v2 tag;
    try {
        if (!tag.ReadFromFile(path, forWriting)) return "no tag";
    } catch (const EID3V2Error&) {
        return "unreadable";
    }
    QStringList parts;
    parts << QString("v2.%1 frames %2").arg(tag.Info().versionMajor).arg(tag.FrameCount());
    for (const char* id : {"TIT2", "TPE1", "TPE2", "TALB", "TYER", "TRCK", "TCON"})
        parts << QString("%1=%2").arg(id, tag.ReadTextFrame(id));
    parts << "COMM=" + tag.ReadComment("eng", "");
    parts << "VRMS=" + tag.ReadPrivate("Zevo-VRMS");
    const TzvPopularimeter popm = tag.ReadPopularimeter("Windows Media Player 9 Series");
    parts << QString("POPM=%1/%2").arg(popm.rating).arg(popm.counter);
    const QImage picture = tag.GetTagPicture();
    parts << QString("APIC=%1x%2").arg(picture.width()).arg(picture.height());
    return parts.join(" | ");
}

TEST(TagCorpus, EveryFileReadsWithoutHarm) {
    const QStringList files = CorpusFiles();
    ASSERT_GE(files.size(), 88) << CorpusFolder().toStdString();
    std::map<QString, QString> outcome;
    for (const QString& path : files) {
        const QString name = path.mid(CorpusFolder().size() + 1);
        outcome[name] = Describe(path, false);
        Describe(path, true);
        ReadGenericTags(path);
        if (qEnvironmentVariableIsSet("ZEVO_CORPUS_DUMP"))
            std::printf("%s: %s\n", qPrintable(name), qPrintable(outcome[name]));
    }
    // Known contents of the files, as their own test suites describe them.
    const std::pair<const char*, const char*> expected[] = {
        {"taglib/unsynch.id3", "TIT2=My babe just cares for me"},
        {"taglib/unsynch24.id3", "TIT2=Hi"},
        {"taglib/extended-header.mp3", "TRCK=03"},
        {"taglib/extended-header.mp3", "TCON=Folk/Power Metal"},
        {"mutagen/issue_21.id3", "TCON=Bigbeat"},
        {"mutagen/bad-POPM-frame.mp3", "POPM=255/2709193061"},
        {"mutagen/silence-44-s.mp3", "TRCK=02/10"},
        {"mutagen/vbri.mp3", "TCON=(3)Dance"},
        {"taglib/rare_frames.mp3", "TCON=13"},
        {"taglib/005411.id3", "APIC=150x150"},
        {"taglib/excessive_alloc.mp3", "unreadable"},
        {"mutagen/emptyfile.mp3", "unreadable"},
        {"taglib/garbage.mp3", "no tag"},
        {"mutagen/id3v22-test.mp3", "no tag"},
        {"taglib/xing.mp3", "no tag"},
    };
    for (const auto& [name, part] : expected)
        EXPECT_TRUE(outcome[name].contains(part)) << name << ": " << outcome[name].toStdString() << " lacks " << part;
}

// The tag set and the record reading over every file: errors become error boxes (for the files
// whose tag cannot be read), never crashes.
TEST(TagCorpus, EveryFileThroughTheTagSetAndReadTags) {
    TestHome home;
    CapturedBoxes boxes;
    TzvTrackList list;
    TzvTags shared;
    int errors = 0;
    for (const QString& path : CorpusFiles()) {
        for (bool forWriting : {false, true}) {
            TzvTags tags;
            try {
                tags.ReadFromFile(path, forWriting);
            } catch (const EID3V2Error&) {
                ++errors;
            }
        }
        TzvTrack* track = list.AddNew();
        track->SetFileName(path);
        const qsizetype boxesBefore = boxes.Texts().size();
        ReadTags(&list, *track, &shared);
        EXPECT_FALSE(track->State().Contains(tsTagNotRead)) << path.toStdString();
        if (boxes.Texts().size() == boxesBefore) {
            EXPECT_FALSE(track->Title().isEmpty()) << path.toStdString();
        }
        GetTrackPicture(*track);
    }
    // The files whose declared tag is longer than the file, and the empty file, each give one
    // box per ReadTags and per GetTrackPicture.
    EXPECT_EQ(errors, 2 * 5);
    EXPECT_EQ(boxes.Texts().size(), 5 * 2) << boxes.Texts().join("\n").toStdString();
}

// Each file whose tag Zevo reads is saved with a new title: the tag reads back (with Zevo's reader
// and with TagLib) and the bytes behind the tag are the file's bytes behind its old tag.
TEST(TagCorpus, EveryReadableTagSavesBack) {
    TestHome home;
    QTemporaryDir dir;
    int saved = 0;
    for (const QString& path : CorpusFiles()) {
        const QString copy = dir.filePath("copy.mp3");
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TzvID3v2 tag;
        try {
            if (!tag.ReadFromFile(copy, true)) continue;
        } catch (const EID3V2Error&) {
            continue;
        }
        const QByteArray before = ReadFile(copy);
        const qint64 oldEnd = tag.Info().totalSize;
        tag.WriteTextFrame("TIT2", "Zevo title");
        tag.ReadComment("eng", "");
        tag.GetTagPicture();
        ASSERT_NO_THROW(tag.SaveToFile()) << path.toStdString();
        ++saved;

        TzvID3v2 back;
        ASSERT_TRUE(back.ReadFromFile(copy, false)) << path.toStdString();
        EXPECT_EQ(back.ReadTextFrame("TIT2"), "Zevo title") << path.toStdString();
        const QByteArray after = ReadFile(copy);
        EXPECT_EQ(after.sliced(back.Info().totalSize), before.sliced(std::min<qint64>(oldEnd, before.size())))
            << path.toStdString();
        const auto generic = ReadGenericTags(copy);
        if (copy.endsWith(".mp3") && path.endsWith(".mp3")) {
            ASSERT_TRUE(generic.has_value()) << path.toStdString();
            EXPECT_EQ(generic->title, "Zevo title") << path.toStdString();
        }
    }
    EXPECT_GE(saved, 20);
}

} // namespace
