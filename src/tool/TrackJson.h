#pragma once
// Track records as JSON Lines for ZevoTool: one flat object per record, the record's fields by
// name. Writing and a small, strict reader for exactly such flat objects (texts and numbers), fast
// enough for lists of 100,000 records.

#include "core/Errors_zv.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class TzvTrack;

/// Appends one record as a JSON object and a line break.
void AppendTrackJson(QByteArray& out, const TzvTrack& track);

/// A record line that cannot be used; the message says why.
class ETrackJsonError : public EZevoError {
public:
    using EZevoError::EZevoError;
};

/// Parses the JSON object line and sets its fields on the record newTrack() makes (FileName
/// first, State last). Unknown fields, wrong types and malformed JSON throw ETrackJsonError
/// before a record is made. Returns false, making no record, for the header line of a dump
/// ({"FileVersion": N, "Count": N}).
bool ApplyTrackJson(QByteArrayView line, const std::function<TzvTrack&()>& newTrack);
