/*
 * Encodes list fixtures with TzvStreamWriter: the version as a 64-bit number, the record count,
 * then each record's fields in one fixed order. The version picks the layout. Text fields go as
 * wide strings from 30000 and as narrow strings below it, while Year, TrackNo, BitRate, Format and
 * States always stay narrow. States is written only from 24000, and VRMS only from 25000.
 */
#include "LibraryTestSupport.h"

QByteArray WriteFixture(qint64 version, const std::vector<FixtureRecord>& records) {
    QByteArray out;
    TzvStreamWriter w(out);
    const bool wide = version >= 30000;
    auto text = [&](const QString& s) {
        if (wide)
            w.WriteWideString(s);
        else
            w.WriteNarrowString(s);
    };
    w.WriteInt64(version);
    w.WriteInt32(qint32(records.size()));
    for (const FixtureRecord& r : records) {
        text(r.Artist);
        text(r.Album);
        text(r.AlbumArtist);
        text(r.Genre);
        text(r.Title);
        text(r.FileName);
        w.WriteInt32(r.Duration);
        w.WriteNarrowString(r.Year);
        w.WriteNarrowString(r.TrackNo);
        w.WriteNarrowString(r.BitRate);
        w.WriteInt32(r.PlayCounter);
        w.WriteNarrowString(r.Format);
        w.WriteByte(r.Rating);
        if (version >= 24000) w.WriteNarrowString(r.States);
        text(r.Comment);
        text(r.PictureFile);
        w.WriteDouble(r.FileDate);
        if (version >= 25000) w.WriteDouble(r.VRMS);
    }
    return out;
}
