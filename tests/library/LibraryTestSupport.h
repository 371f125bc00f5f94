#pragma once
// Helpers of the library tests: the message recorder keeping list change records, and a writer
// of list files in any layout of the format (the old layouts are only read by the program, so the
// tests make their own fixtures).

#include "MessageRecorder.h"
#include "core/Dispatcher_zv.h"
#include "core/Streams_zv.h"
#include "library/Tracklist_zv.h"

#include <QObject>
#include <ostream>
#include <vector>

/// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

/// The shared message recorder, keeping the change record of each ZM_TRACKLISTCHANGED.
class MessageProbe : public MessageRecorder {
public:
    MessageProbe() { CaptureParam(ZM_TRACKLISTCHANGED, sizeof(TzvChangeRecord)); }
    static TzvChangeRecord ChangeOf(const Entry& entry) { return ParamAs<TzvChangeRecord>(entry); }
};

/// The fields of one record as a fixture writes them.
struct FixtureRecord {
    QString Artist, Album, AlbumArtist, Genre, Title, FileName;
    qint32 Duration = 0;
    QString Year, TrackNo, BitRate;
    qint32 PlayCounter = 0;
    QString Format;
    quint8 Rating = 0;
    QString States; // the state string as stored
    QString Comment, PictureFile;
    double FileDate = 0;
    double VRMS = 0;
};

/// Encodes records in the layout of version (U-strings from 30000, the state string from
/// 24000, VRMS from 25000).
QByteArray WriteFixture(qint64 version, const std::vector<FixtureRecord>& records);
