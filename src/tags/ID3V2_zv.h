#pragma once
// TzvID3v2: an ID3v2 tag in memory. Reads v2.3 and v2.4 tags at the start of a file, gives
// typed access to the frames Zevo uses and writes the frames back as a v2.3 tag.
//
// Zevo's own frames: the popularimeter "POPM" with the e-mail "Zevo-User" (rating, play
// counter) and the private frame "PRIV" with the owner "Zevo-VRMS" (loudness in hundredths).
//
// Thread: one thread at a time per object.

#include "tags/ID3V2Frame_zv.h"
#include "tags/ID3V2Reader_zv.h"
#include "tags/ID3V2Writer_zv.h"

#include <QImage>
#include <QString>

/// The tag settings that reading and writing use.
struct TzvID3v2Options {
    bool autoFix = true;   // check and repair the declared tag size when reading for writing
    bool useCrc32 = false; // write a CRC-32 in the extended header
    bool optimize = true;  // keep padding so that most saves rewrite the tag in place
};

/// A popularimeter's values.
struct TzvPopularimeter {
    quint8 rating = 0;
    quint32 counter = 0;
};

class TzvID3v2 {
public:
    TzvID3v2() = default;

    /// Drops all frames and resets every header fact; TagPresent() becomes false.
    void Clear();

    /// Reads the tag of fileName (remembered for SaveToFile). False when the file does not exist
    /// or has no v2.3/v2.4 tag. forWriting enables the size check and repair (with AutoFix),
    /// whose report goes to the log under module "ID3V2".
    /// Throws EV2ReadFailOpen (cannot open) or EV2TagUnreadable (shorter than its header/tag).
    bool ReadFromFile(const QString& fileName, bool forWriting);
    /// As ReadFromFile on an open device (a file or a buffer) that stands for fileName; the
    /// repair report goes to report instead of the log.
    bool ReadFromDevice(QIODevice& device, const QString& fileName, bool forWriting, QString* report = nullptr);
    /// Writes the frames as a v2.3 tag into the file last read (only when it exists; false
    /// otherwise). Throws EV2WriteFailOpen or EV2InternalError; the audio is never lost.
    bool SaveToFile();

    /// From start on, the index of the first usable frame with id (without regard to case), or
    /// -1. On the way, frames without data, encrypted frames and compressed frames that do not
    /// inflate are deleted; compressed frames are inflated in place.
    int FindFrame(QByteArrayView id, int start = 0);
    /// Appends an empty frame with id; returns its index.
    int AddFrame(QByteArrayView id);
    /// Removes the frame; indexes out of range are ignored.
    void DeleteFrame(int index);
    void ClearFrames() { frames_.clear(); }

    /// The text of the first usable frame id; empty when there is none.
    QString ReadTextFrame(QByteArrayView id);
    /// Sets the text of frame id (added when missing) in Zevo's form: encoding byte 1, then
    /// UTF-16 LE with a byte-order mark ("" gives a one-byte frame). Clears the frame's flags.
    void WriteTextFrame(QByteArrayView id, const QString& text);
    /// The text of the "COMM" frame with language and description (both without regard to
    /// case); empty when there is none.
    QString ReadComment(const QString& language, const QString& description);
    void WriteComment(const QString& language, const QString& description, const QString& text);
    /// The text of the "PRIV" frame of owner (without regard to case); empty when none.
    QString ReadPrivate(const QString& owner);
    void WritePrivate(const QString& owner, const QString& text);
    /// The rating and counter of the "POPM" frame of email; both 0 when there is none.
    TzvPopularimeter ReadPopularimeter(const QString& email);
    void WritePopularimeter(const QString& email, quint8 rating, quint32 counter);
    /// The picture of the first "APIC" frame, scaled to fit 150 x 150; null when there is no
    /// frame or its bytes are not an image.
    QImage GetTagPicture();
    /// With a non-null picture: the first "APIC" frame (added when missing) becomes a front
    /// cover JPEG of the picture scaled to fit 150 x 150. With a null picture: the first "APIC"
    /// frame is deleted.
    void SetTagPicture(const QImage& picture);

    const TzvFrames& Frames() const { return frames_; }
    TzvFrames& Frames() { return frames_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    const TzvID3v2Info& Info() const { return info_; }
    const QString& FileName() const { return fileName_; }
    bool TagPresent() const { return info_.tagPresent; }

    const TzvID3v2Options& Options() const { return options_; }
    void SetOptions(const TzvID3v2Options& options) { options_ = options; }

private:
    // Index of the first frame from start on whose data begins with key as a zero-terminated
    // code-page string (without regard to case); -1 when none.
    int FindKeyedFrame(QByteArrayView id, const QString& key);
    int FindComment(const QString& language, const QString& description);

    TzvFrames frames_;
    TzvID3v2Info info_;
    QString fileName_;
    TzvID3v2Options options_;
};
