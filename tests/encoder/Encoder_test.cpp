// Ripping tracks of a disc image to MP3 through the encoder program, as the encoder queue and
// the engine see it.

#include "../cd/DiscImage.h"
#include "EncoderFixture.h"
#include "app/AppWiring_zv.h"
#include "cd/CDReader_zv.h"
#include "core/Singletons_zv.h"
#include "encoder/EncoderQueue_zv.h"
#include "encoder/Encoder_zv.h"
#include "engine/Engine_zv.h"
#include "engine/audio/AudioLib_zv.h"
#include "engine/audio/CdLib_zv.h"
#include "library/PublicDM.h"
#include "library/Track_zv.h"
#include "library/Tracklist_zv.h"
#include "tags/Tags_zv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

/// A file system of size (a tmpfs, "16k") mounted on a new folder for the life of the object;
/// not mounted where that is not allowed.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, const QByteArray& size) : folder_(folder) {
        QDir().mkpath(folder);
        // Mounting needs privileges; when it fails the folder stays a plain one and mounted_ stays
        // false.
        mounted_ = mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                         ("size=" + size).constData()) == 0;
    }
    ~SmallFileSystem() {
        // MNT_DETACH unmounts even while files in it are still open.
        if (mounted_) umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

/// The permissions of a new file as the process's file-mode mask leaves them.
QFile::Permissions NewFilePermissions(const QString& folder) {
    // The probe is made in the given folder, and its permissions are read before it is removed.
    QFile probe(folder + QStringLiteral("/probe"));
    probe.open(QIODevice::WriteOnly);
    const QFile::Permissions permissions = probe.permissions();
    probe.remove();
    return permissions;
}

class EncoderTest : public EncoderFixture {
protected:
    /// Makes the image of tracks and reads it into the list "CD" (no CDDB server is set).
    TzvTrackList& ReadDisc(const std::vector<ImageTrack>& tracks) {
        // The image is registered as a drive, and its number selects it for the reader, which
        // fills the public list "CD".
        const int drive = zv::audio::CDAddImage(MakeDiscImage(home.Path(), tracks));
        TzvTrackList& cd = *TzvPublicDataModule::Instance().ListByName(QStringLiteral("CD"));
        TzvCDReader reader(cd, nullptr);
        reader.SetDrive(drive);
        reader.ReadDisc();
        return cd;
    }

    static bool WaitIdle(int ms = 60000) {
        // Polls Busy until the encoder has no job or the time is up.
        return WaitFor([] { return !Encoder().Busy(); }, ms);
    }

    /// Every file below folder.
    static QStringList FilesBelow(const QString& folder) {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    /// Decodes a file with the audio layer into its left channel.
    static WavData Decode(const QString& path) {
        WavData wav;
        const zv::audio::ChannelHandle channel = zv::audio::StreamCreateFile(path, zv::audio::kStreamDecode);
        // A file that cannot be opened gives an empty WavData.
        if (channel == 0) return wav;
        zv::audio::ChannelInfo info;
        zv::audio::ChannelGetInfo(channel, info);
        wav.rate = int(info.freq);
        std::vector<float> block(8192);
        for (;;) {
            // ChannelGetData counts bytes, and each float is 4 bytes.
            const int32_t bytes =
                zv::audio::ChannelGetData(channel, block.data(), uint32_t(block.size() * 4));
            if (bytes <= 0) break;
            // Stepping by 2 keeps the first float of each interleaved pair, the left channel.
            for (int32_t i = 0; i < bytes / 4; i += 2)
                wav.samples.push_back(block[size_t(i)]);
        }
        zv::audio::ChannelFree(channel);
        return wav;
    }
};

TEST_F(EncoderTest, RippingATrackGivesAnMp3OfTheSameToneWithItsTagsAndName) {
    TzvTrackList& cd = ReadDisc(StandardDisc());
    ASSERT_EQ(cd.Count(), 3);
    // Index 1 is the second of the three tracks.
    TzvTrack& second = *cd.Get(1);
    second.SetArtist(QStringLiteral("Ripper"));
    second.SetTitle(QStringLiteral("Second Song"));
    second.SetAlbum(QStringLiteral("Image Album"));
    const QString target = File(QStringLiteral("out/Image Album/02 - Ripper - Second Song.mp3"));
    // A file of that name is replaced.
    QDir().mkpath(File(QStringLiteral("out/Image Album")));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();

    MessageRecorder recorder;
    // Encode only starts the job; the file is checked after the encoder is idle and ZM_ENCODEDONE
    // has arrived.
    ASSERT_TRUE(Encoder().Encode(second));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_ENCODEDONE) == 1; }));
    // A failure prints any captured boxes, which carry the reason.
    EXPECT_EQ(recorder.Count(ZM_ENCODEFAILED), 0) << boxes.Texts().join(u'\n').toStdString();
    EXPECT_GE(recorder.Count(ZM_ENCODESTARTED), 1);
    EXPECT_GE(recorder.Count(ZM_ENCODEPROGRESS), 1);

    EXPECT_EQ(FilesBelow(File(QStringLiteral("out"))), QStringList{target});
    EXPECT_TRUE(FilesBelow(File(QStringLiteral("tmp"))).isEmpty()) << "the temporary file is removed";
    const WavData wav = Decode(target);
    ASSERT_EQ(wav.rate, 44100);
    // The same tone at the same level: samples in the wrong byte order would be noise.
    EXPECT_NEAR(Frequency(wav, 0.5, 2.0), 1000, 10);
    // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354.
    EXPECT_NEAR(Rms(wav, 0.5, 2.0), 0.5 / std::sqrt(2.0), 0.03);
    // The same length within one MP3 frame (1152 samples).
    EXPECT_NEAR(double(wav.samples.size()), 225.0 * 588, 1152);

    TzvTags tags;
    ASSERT_TRUE(tags.ReadFromFile(target, false));
    EXPECT_EQ(tags.Artist(), QStringLiteral("Ripper"));
    EXPECT_EQ(tags.Title(), QStringLiteral("Second Song"));
    EXPECT_EQ(tags.Album(), QStringLiteral("Image Album"));
    // The track number is written with two digits.
    EXPECT_EQ(tags.TrackNo(), QStringLiteral("02"));
    // AddToLibrary is on by default, AddToQueue off.
    EXPECT_NE(TzvPublicDataModule::Instance().ListByName(QStringLiteral("Database"))->FindByFileName(target),
              nullptr);
    EXPECT_EQ(TzvPublicDataModule::Instance().ListByName(QStringLiteral("Queue"))->Count(), 0);
}

TEST_F(EncoderTest, ConvertingAFileWithoutTagsUsesTheUnknownNamesAndKeepsItsSpeed) {
    const QString target = File(QStringLiteral("out/Unknown Album/Unknown Artist - Unknown Title.mp3"));
    // Each rate writes the same target again, so only one file may ever be below "out".
    for (const int rate : {44100, 48000, 22050}) {
        SCOPED_TRACE(rate);
        const QString wav = File(QStringLiteral("tone.wav"));
        WriteToneWav(wav, {{600, 1.5}}, rate);
        auto track = TrackOf(wav);
        // Track number "0" drops the number prefix from the name.
        track->SetTrackNo(QStringLiteral("0"));
        ASSERT_TRUE(Encoder().Encode(*track));
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(FilesBelow(File(QStringLiteral("out"))), QStringList{target})
            << boxes.Texts().join(u'\n').toStdString();
        // The same tone for the same time: samples read at another rate would change both.
        const WavData decoded = Decode(target);
        ASSERT_GT(decoded.rate, 0);
        EXPECT_NEAR(Frequency(decoded, 0.2, 1.0), 600, 10);
        // The decoded length must stay 1.5 s within 0.06 s at every rate.
        EXPECT_NEAR(double(decoded.samples.size()) / decoded.rate, 1.5, 0.06);
    }
}

TEST_F(EncoderTest, AFinishedFileGetsThePermissionsOfANewFile) {
    const QString wav = File(QStringLiteral("tone.wav"));
    WriteToneWav(wav, {{600, 1.0}});
    const auto track = TrackOf(wav);
    const QString target = File(QStringLiteral("out/Unknown Album/Unknown Artist - Unknown Title.mp3"));
    // The expected permissions come from a file made in the home folder, under the same file-mode
    // mask.
    const QFile::Permissions expected = NewFilePermissions(File(QString()));
    SmallFileSystem other(File(QStringLiteral("other")), "4m");
    // The file is renamed from the temporary folder or, from another file system, copied.
    for (const QString& temp : {File(QStringLiteral("tmp")), File(QStringLiteral("other"))}) {
        SCOPED_TRACE(temp.toStdString());
        // Without the mount the second folder is on the same file system, so that case is skipped.
        if (temp.endsWith(QStringLiteral("other")) && !other.Mounted()) continue;
        // TMPDIR is set only for this job and set back before anything is asserted.
        qputenv("TMPDIR", temp.toLocal8Bit());
        ASSERT_TRUE(Encoder().Encode(*track));
        ASSERT_TRUE(WaitIdle());
        qputenv("TMPDIR", File(QStringLiteral("tmp")).toLocal8Bit());
        ASSERT_TRUE(QFile::exists(target)) << boxes.Texts().join(u'\n').toStdString();
        EXPECT_EQ(QFile(target).permissions(), expected);
    }
}

TEST_F(EncoderTest, AFailedJobIsShownLoggedAndLeavesNoFiles) {
    TzvTrackList& cd = ReadDisc(StandardDisc());
    // A file named "blocker" stands where the folder must go, so "blocker/music/" cannot be
    // created.
    QFile blocker(File(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray path = qgetenv("PATH");
    struct Case {
        const char* name;
        QByteArray path;    // PATH while the job runs
        QString outputPath; // the encoder's output folder
        QString box;        // how the error box starts
    };
    const Case cases[] = {
        {"no encoder program", File(QStringLiteral("tmp")).toLocal8Bit(), File(QStringLiteral("out/")),
         QStringLiteral(
             "Unable to encode file (Track01.cda)\r\n\r\nThe encoder could not be initialized (lame: ")},
        {"the output folder cannot be made", path, File(QStringLiteral("blocker/music/")),
         QStringLiteral("Unable to create folder (") + File(QStringLiteral("blocker/music/Unknown Album"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedBoxes boxes;
        MessageRecorder recorder;
        qputenv("PATH", c.path);
        Encoder().SetOutputPath(c.outputPath);
        ASSERT_TRUE(Encoder().Encode(*cd.Get(0)));
        ASSERT_TRUE(WaitIdle());
        // PATH is set back before the waits and assertions, which can leave the loop early.
        qputenv("PATH", path);
        ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_ENCODEDONE) == 1; }));
        EXPECT_EQ(recorder.Count(ZM_ENCODEFAILED), 1);
        ASSERT_EQ(boxes.Texts().size(), 1);
        EXPECT_TRUE(boxes.Texts()[0].startsWith(c.box)) << boxes.Texts()[0].toStdString();
        // The first line, up to '\r', must appear in the log after "Error! Encoding failed with
        // error: ".
        const QString firstLine = boxes.Texts()[0].section(u'\r', 0, 0);
        EXPECT_TRUE(LogLines().join(u'\n').contains(QStringLiteral("Error! Encoding failed with error: ") +
                                                    firstLine));
        // A failed job leaves no file in either folder.
        EXPECT_TRUE(FilesBelow(File(QStringLiteral("out"))).isEmpty());
        EXPECT_TRUE(FilesBelow(File(QStringLiteral("tmp"))).isEmpty());
    }
}

TEST_F(EncoderTest, AFullDiskIsNamedWithTheFileAndTheSystemsReason) {
    // 30 s of tone: an MP3 several times the size of the file system.
    TzvTrackList& cd = ReadDisc({{1000, 75 * 30}});
    const QString full = File(QStringLiteral("full"));
    SmallFileSystem tiny(full, "16k");
    // Without a tmpfs the disk cannot fill up, so the test is skipped.
    if (!tiny.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    struct Case {
        const char* name;
        QString temp;       // the temporary folder while the job runs
        QString outputPath; // the encoder's output folder
        QString start;      // how the error box starts
        QString end;        // and ends
    };
    // When the temporary folder is full the box names the temporary file; when the output folder
    // is full, the move of the finished file fails and the box gives the system's reason.
    const Case cases[] = {
        {"the temporary folder", full, File(QStringLiteral("out/")),
         QStringLiteral("Unable to encode file (Track01.cda)\r\n\r\nThe encoder could not write the file ") +
             full + QStringLiteral("/zv"),
         QStringLiteral(".tmp (No space left on device)")},
        {"the output folder", File(QStringLiteral("tmp")), full + u'/',
         QStringLiteral("Unable to rename file (") + File(QStringLiteral("tmp/zv")),
         QStringLiteral("/Unknown Album/01 - Unknown Artist - Track01.mp3)\r\n\r\nThe system returned error: "
                        "No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedBoxes boxes;
        qputenv("TMPDIR", c.temp.toLocal8Bit());
        Encoder().SetOutputPath(c.outputPath);
        ASSERT_TRUE(Encoder().Encode(*cd.Get(0)));
        ASSERT_TRUE(WaitIdle());
        qputenv("TMPDIR", File(QStringLiteral("tmp")).toLocal8Bit());
        ASSERT_EQ(boxes.Texts().size(), 1);
        const QString text = boxes.Texts()[0];
        EXPECT_TRUE(text.startsWith(c.start)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.end)) << text.toStdString();
        // The error text must not contain "Windows".
        EXPECT_FALSE(text.contains(QStringLiteral("Windows"))) << text.toStdString();
        // Nothing partly written may be left on the full file system.
        EXPECT_TRUE(FilesBelow(full).isEmpty()) << FilesBelow(full).join(u' ').toStdString();
        EXPECT_TRUE(FilesBelow(File(QStringLiteral("tmp"))).isEmpty());
    }
}

TEST_F(EncoderTest, StoppingAJobLeavesNoFileAndTheTrackAbortedUntilStartedAgain) {
    // A long track, so the job is still running when it is stopped.
    TzvTrackList& cd = ReadDisc({{440, 75 * 40, false}});
    TzvTrackList& jobs = *TzvPublicDataModule::Instance().ListByName(QStringLiteral("Encoder"));
    jobs.AddTracks({cd.Get(0)});
    // The queue works through the "Encoder" list, which holds the single track.
    TzvObjectPtr<TzvEncoderQueue> queue = MakeZevoObject<TzvEncoderQueue>(jobs);
    MessageRecorder recorder;
    queue->Start();
    // Waiting for a progress message makes sure the job is running when Stop is called.
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_ENCODEPROGRESS) > 0; }, 10000));
    queue->Stop();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_ENCODEDONE) == 1; }));
    ASSERT_EQ(jobs.Count(), 1);
    // A stopped job stays on the list with progress -1.
    EXPECT_EQ(jobs.Get(0)->Progress(), -1) << "Aborted";
    EXPECT_TRUE(FilesBelow(File(QStringLiteral("out"))).isEmpty());
    EXPECT_TRUE(FilesBelow(File(QStringLiteral("tmp"))).isEmpty());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "a stop is not an error";

    // Start makes it wait again; once completed, AutoRemove takes it off the list.
    queue->Start();
    ASSERT_TRUE(WaitFor([&] { return jobs.Count() == 0; }, 60000));
    // Once the job is started again it completes and is removed, leaving one finished file.
    EXPECT_EQ(FilesBelow(File(QStringLiteral("out"))).size(), 1);
}

TEST_F(EncoderTest, ACdTrackPlaysThroughTheEngine) {
    TzvTrackList& cd = ReadDisc(StandardDisc());
    MessageRecorder recorder;
    // Track 1 of the standard disc is a 440 Hz tone, played to the fixture's WAV output.
    TzvEngine::Instance().LoadTrack(*cd.Get(0));
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(ZM_CHANNELENDED) > 0; }, 10000));
    const WavData out = FinishAndReadOutput();
    EXPECT_TRUE(SameTones(DistinctTones(ToneSequence(out)), {440}));
    // Playback keeps the level: a sine of amplitude 0.5 has an RMS of 0.5/√2.
    EXPECT_NEAR(Rms(out, 0.5, 1.0), 0.5 / std::sqrt(2.0), 0.03);
}

TEST_F(EncoderTest, ACdTrackPlayingStopsBeforeItsDriveIsRipped) {
    TzvTrackList& cd = ReadDisc(StandardDisc());
    TzvEngine& engine = TzvEngine::Instance();
    engine.LoadTrack(*cd.Get(0));
    ASSERT_TRUE(WaitFor([&] { return engine.HasState(kReadyPlaying); }, 5000))
        << boxes.Texts().join(u'\n').toStdString();
    ASSERT_TRUE(engine.IsCDChannel());

    // Ripping track 2 of the drive that is playing stops playback first, so no channel is left.
    ASSERT_TRUE(Encoder().Encode(*cd.Get(1)));
    EXPECT_FALSE(engine.HasState(esHasChannel));
    EXPECT_FALSE(engine.IsCDChannel());
    // While the drive is being ripped it cannot be played.
    engine.LoadTrack(*cd.Get(0));
    EXPECT_FALSE(engine.HasState(esLoading));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0],
              QStringLiteral("Unable to load file (Track01.cda)\r\n\r\nThe selected CD-device is "
                             "currently in use by the encoder"));
    // Waiting lets the rip finish before the fixture tears down.
    ASSERT_TRUE(WaitIdle());
}

} // namespace
