/*
 * Writes and reads the ColumnData stream. ColumnsToStream packs each TzvColumnState into one
 * 25-byte record, and StreamToColumns unpacks exactly columnCount records after checking the
 * stream's size. Both handle the fields in the same order, so a stored layout reads back field for
 * field.
 */
#include "ui/grids/ColumnLayout_zv.h"

#include "core/Errors_zv.h"

#include <QtEndian>

namespace {

// Writes value as four little-endian bytes at p and moves p past them; the caller must have room
// for four bytes.
void PutInt(char*& p, qint32 value) {
    qToLittleEndian(value, p);
    p += 4;
}

qint32 TakeInt(const char*& p) {
    const qint32 value = qFromLittleEndian<qint32>(p);
    p += 4;
    return value;
}

} // namespace

QByteArray ColumnsToStream(const std::vector<TzvColumnState>& columns) {
    // Every byte is written below: six 4-byte integers plus one flag byte make the 25 of
    // kColumnRecordSize, so 3 columns give 75 bytes.
    QByteArray stream(qsizetype(columns.size()) * kColumnRecordSize, Qt::Uninitialized);
    char* p = stream.data();
    for (const TzvColumnState& c : columns) {
        PutInt(p, c.Id);
        *p++ = c.Visible ? 1 : 0;
        PutInt(p, c.Position);
        PutInt(p, c.Width);
        PutInt(p, c.GroupIndex);
        PutInt(p, c.SortOrder);
        PutInt(p, c.SortIndex);
    }
    return stream;
}

std::vector<TzvColumnState> StreamToColumns(const QByteArray& stream, int columnCount) {
    // The exact size check keeps TakeInt within the stream: 4 columns need exactly 100 bytes, and
    // 99 or 101 throw.
    if (columnCount < 0 || stream.size() != qsizetype(columnCount) * kColumnRecordSize)
        throw EZevoError(QStringLiteral("Size of stream incorrect in routine StreamToColumns"));
    std::vector<TzvColumnState> columns(static_cast<std::size_t>(columnCount));
    const char* p = stream.constData();
    for (TzvColumnState& c : columns) {
        c.Id = TakeInt(p);
        c.Visible = *p++ != 0;
        c.Position = TakeInt(p);
        c.Width = TakeInt(p);
        c.GroupIndex = TakeInt(p);
        c.SortOrder = TakeInt(p);
        c.SortIndex = TakeInt(p);
    }
    return columns;
}
