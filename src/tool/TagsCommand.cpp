// ZevoTool tags read|frames|write: a file's tags as the library sees them, the ID3v2 tag frame
// by frame, and tag changes written through the same save as in Zevo (with Zevo's tag
// settings and word lists).

#include "core/Errors_zv.h"
#include "core/MessageBox_zv.h"
#include "library/TrackTags_zv.h"
#include "library/Track_zv.h"
#include "tags/ID3V2Errors_zv.h"
#include "tags/ID3V2_zv.h"
#include "tags/TagSettings_zv.h"
#include "tags/TagUtil_zv.h"
#include "tool/ToolCommands.h"
#include "tool/TrackJson.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kCommand = QStringLiteral("tags");

/// The record as one JSON line, with the same keys as "list dump".
void PrintTrack(const TzvTrack& track) {
    // AppendTrackJson ends its line with "\n"; it is chopped because Out adds its own line break.
    QByteArray line;
    AppendTrackJson(line, track);
    line.chop(1); // Out() ends the line
    Out(QString::fromUtf8(line));
}

// Lists the names of the set flags only, in the order of the table, so a frame with no flags gets
// an empty array.
QJsonArray FrameFlags(const TzvFrame& f) {
    QJsonArray flags;
    const std::pair<bool, const char*> names[] = {
        {f.tagAlterPreservation, "tag-alter-preservation"},
        {f.fileAlterPreservation, "file-alter-preservation"},
        {f.readOnly, "read-only"},
        {f.grouping, "grouping"},
        {f.compression, "compression"},
        {f.encryption, "encryption"},
        {f.unsynchronisation, "unsynchronisation"},
        {f.dataLengthIndicator, "data-length-indicator"},
    };
    for (const auto& [set, name] : names)
        if (set) flags.append(QString::fromLatin1(name));
    return flags;
}

QJsonObject FrameJson(const TzvFrame& f) {
    QJsonObject o;
    o["Id"] = QString::fromLatin1(f.Id());
    // The size counts the extra bytes before the frame data together with the data.
    o["Size"] = qint64(f.extra.size() + f.data.size());
    o["Status"] = f.header.status;
    o["Format"] = f.header.format;
    o["Flags"] = FrameFlags(f);
    // Only text frames (an ID starting with 'T') that are not encrypted get a "Text" entry.
    // Compressed data is inflated first, and a failed inflate gives an empty array, so "Text" is
    // left out. The first data byte is the text encoding and the rest is the text.
    if (f.Id().startsWith('T') && !f.encryption) {
        QByteArray data = f.data;
        if (f.compression) data = id3::Inflate(f.data, f.decompressedSize).value_or(QByteArray());
        if (!data.isEmpty()) o["Text"] = id3::DecodeText(QByteArrayView(data).sliced(1), quint8(data[0]));
    }
    return o;
}

QJsonObject TagJson(const TzvID3v2& tag) {
    const TzvID3v2Info& i = tag.Info();
    QJsonObject o;
    o["FileName"] = tag.FileName();
    o["TagPresent"] = i.tagPresent;
    // Without a tag, the object holds only FileName and TagPresent.
    if (!i.tagPresent) return o;
    o["Version"] = QStringLiteral("2.%1.%2").arg(i.versionMajor).arg(i.versionRevision);
    o["Flags"] = i.flags;
    o["Unsynchronisation"] = (i.flags & TzvID3v2Info::kUnsynchronisation) != 0;
    o["ExtendedHeader"] = (i.flags & TzvID3v2Info::kExtendedHeader) != 0;
    o["Experimental"] = (i.flags & TzvID3v2Info::kExperimental) != 0;
    o["Footer"] = (i.flags & TzvID3v2Info::kFooter) != 0;
    o["TotalSize"] = i.totalSize;
    o["TagSize"] = i.tagSize;
    o["ExtHeaderSize"] = i.extHeaderSize;
    o["PaddingSize"] = i.paddingSize;
    o["CrcPresent"] = i.crcPresent;
    if (i.crcPresent) o["CrcValid"] = i.crcValid;
    QJsonArray frames;
    for (const TzvFrame& f : tag.Frames()) frames.append(FrameJson(f));
    o["Frames"] = frames;
    return o;
}

// Collects the error boxes of the tag operations for standard error.
class TzvErrorCollector {
public:
    // While the collector lives, message boxes go to this sink instead of the previous one. Errors
    // and warnings are kept; other kinds are dropped.
    TzvErrorCollector() {
        previous_ = SetMessageSink([this](TzvBoxKind kind, const QString& text) {
            if (kind == TzvBoxKind::Error || kind == TzvBoxKind::Warning) errors_.append(text);
            return false;
        });
    }
    // Restores the sink that was active before, so collectors must end in the reverse order of
    // their creation, as nested scopes do.
    ~TzvErrorCollector() { SetMessageSink(previous_); }
    /// Reports the errors about path; true when there were any.
    bool Report(const QString& path) const {
        // Each collected message is reported as its own error, with CRLF line breaks turned into
        // plain line breaks for the terminal.
        for (const QString& e : errors_)
            ReportError(kCommand, path, QString(e).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        return !errors_.isEmpty();
    }

private:
    TzvMessageSink previous_;
    QStringList errors_;
};

bool CheckFile(const QString& path) {
    return CheckInputFile(kCommand, path);
}

// The record of path with the file's tags read as Zevo reads them.
bool ReadRecord(const QString& path, TzvTrack& track) {
    // The collector must exist before ReadTags runs, because a read failure shows up only as
    // collected messages; the record is kept only when none arrived.
    TzvErrorCollector errors;
    track.SetFileName(QFileInfo(path).absoluteFilePath());
    ReadTags(nullptr, track);
    return !errors.Report(path);
}

int ReadCommand(const QString& path) {
    if (!CheckFile(path)) return kExitFailure;
    TzvTrack track;
    if (!ReadRecord(path, track)) return kExitFailure;
    PrintTrack(track);
    // 0 is kExitOk.
    return 0;
}

int FramesCommand(const QString& path) {
    if (!CheckFile(path)) return kExitFailure;
    TzvID3v2 tag;
    try {
        // Exceptions from reading the tag are reported with their text and give kExitFailure.
        tag.ReadFromFile(QFileInfo(path).absoluteFilePath(), false);
    } catch (const std::exception& e) {
        return ReportError(kCommand, path, ExceptionText(e));
    }
    // The indented JSON ends with a line break, which is trimmed because Out adds one.
    Out(QString::fromUtf8(QJsonDocument(TagJson(tag)).toJson(QJsonDocument::Indented)).trimmed());
    return 0;
}

int WriteCommand(const QStringList& args) {
    // TagsCommand calls this only with at least one argument, so the path is present; any options
    // follow it.
    const QString path = args.value(0);
    if (!CheckFile(path)) return kExitFailure;
    // Zevo's settings and word lists decide how the texts are written.
    TzvTagSettings::Instance();
    LoadWordLists();
    TzvTrack track;
    if (!ReadRecord(path, track)) return kExitFailure;
    // Files whose record carries tsTagReadOnly are refused before any option is parsed, and the
    // report names the file extension.
    if (track.State().Contains(tsTagReadOnly)) {
        return ReportError(kCommand, path,
                           QStringLiteral("Zevo does not write the tags of %1 files").arg(track.FileExt()));
    }

    using Setter = void (TzvTrack::*)(const QString&);
    // Maps each text option to the TzvTrack setter it calls with the option's value.
    const std::pair<const char*, Setter> texts[] = {
        {"--title", &TzvTrack::SetTitle},   {"--artist", &TzvTrack::SetArtist},
        {"--album", &TzvTrack::SetAlbum},   {"--album-artist", &TzvTrack::SetAlbumArtist},
        {"--genre", &TzvTrack::SetGenre},   {"--track", &TzvTrack::SetTrackNo},
        {"--year", &TzvTrack::SetYear},     {"--comment", &TzvTrack::SetComment},
    };
    // The options come in pairs after the path at index 0. A repeated option overwrites the
    // earlier value. Any error returns before SaveTags, so the file is written only when every
    // option was accepted.
    for (int i = 1; i < args.size(); i += 2) {
        const QString option = args[i];
        if (i + 1 >= args.size()) {
            return UsageError(kCommand, QStringLiteral("Missing value after %1").arg(option));
        }
        const QString value = args[i + 1];
        bool known = false;
        // Every table entry is compared without an early break; the option names are distinct, so
        // at most one setter runs.
        for (const auto& [name, setter] : texts)
            if (option == QLatin1String(name)) {
                (track.*setter)(value);
                known = true;
            }
        if (known) continue;
        bool ok = false;
        if (option == QLatin1String("--rating")) {
            const int rating = value.toInt(&ok);
            // The rating must be a whole number from 0 to 7; "8" or "x" gives a usage error.
            if (!ok || rating < 0 || rating > 7) {
                return UsageError(kCommand, QStringLiteral("--rating takes a number from 0 to 7"));
            }
            track.SetRating(rating);
        } else if (option == QLatin1String("--vrms")) {
            const double vrms = value.toDouble(&ok);
            if (!ok) {
                return UsageError(kCommand, QStringLiteral("--vrms takes a number"));
            }
            track.SetVRMS(vrms);
        } else if (option == QLatin1String("--picture")) {
            if (value == QLatin1String("clear")) {
                // "clear" is stored as kClearPictureMarker instead of a path, so the save removes
                // the picture rather than loading a file.
                track.SetPictureFile(QString::fromUtf16(kClearPictureMarker));
            } else if (QImageReader(value).canRead()) {
                track.SetPictureFile(QFileInfo(value).absoluteFilePath());
            } else {
                return ReportError(kCommand, value, QStringLiteral("Cannot read the picture"));
            }
        } else {
            return UsageError(kCommand, QStringLiteral("Unknown option %1").arg(option));
        }
    }

    // A fresh collector catches only the messages of the save; those of the read were already
    // reported by ReadRecord.
    TzvErrorCollector errors;
    SaveTags(nullptr, track);
    if (errors.Report(path)) return kExitFailure;
    // Printing after the save shows the record as it now stands, in the same form as "tags read".
    PrintTrack(track);
    return 0;
}

} // namespace

// "read" and "frames" take exactly one file. "write" takes the file and any options and receives
// the arguments without the word "write". Anything else prints the usage of "tags".
int TagsCommand(const QStringList& args) {
    const QString sub = args.value(0);
    if (args.size() == 2 && sub == QLatin1String("read")) return ReadCommand(args[1]);
    if (args.size() == 2 && sub == QLatin1String("frames")) return FramesCommand(args[1]);
    if (args.size() >= 2 && sub == QLatin1String("write")) return WriteCommand(args.mid(1));
    return UsageError(kCommand);
}
