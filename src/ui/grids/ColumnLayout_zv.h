#pragma once
// The stored layout of a grid's columns ("ColumnData"): one fixed-size record of 25 bytes per
// column, in the view's column order, integers 32-bit little-endian:
//   0 column ID (creation number) | 4 visible (1 byte) | 5 position | 9 width | 13 group index
//   (-1: not grouped) | 17 sort order (0 none, 1 ascending, 2 descending) | 21 sort index (-1).
//
// Thread: any.

#include <QByteArray>
#include <vector>

struct TzvColumnState {
    qint32 Id = 0;
    bool Visible = true;
    qint32 Position = 0;
    qint32 Width = 0;
    qint32 GroupIndex = -1;
    qint32 SortOrder = 0; // 0 none, 1 ascending, 2 descending
    qint32 SortIndex = -1;
    bool operator==(const TzvColumnState&) const = default;
};

inline constexpr int kColumnRecordSize = 25;

/// The stream of columns, one record each, in the given order.
QByteArray ColumnsToStream(const std::vector<TzvColumnState>& columns);
/// The records of stream. Throws EZevoError ("Size of stream incorrect in routine
/// StreamToColumns") unless the stream holds exactly columnCount records.
std::vector<TzvColumnState> StreamToColumns(const QByteArray& stream, int columnCount);
