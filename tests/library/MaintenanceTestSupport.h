#pragma once
// Helpers of the maintainer and folder-scan tests: the real tag code behind the data module's
// hooks, and the application log's text.

#include "core/Log_zv.h"
#include "library/PublicDM.h"
#include "tags/TrackTags_zv.h"

#include <QFile>
#include <QString>

/// Hooks that read and save tags with the real tag code (as Zevo wires them at start).
inline TzvLibraryHooks RealTagHooks() {
    TzvLibraryHooks hooks;
    hooks.ReadTags = [](TzvTrackList* list, TzvTrack& track, TzvTags* tags) { ReadTags(list, track, tags); };
    hooks.SaveTags = [](TzvTrackList* list, TzvTrack& track, TzvTags* tags) { SaveTags(list, track, tags); };
    return hooks;
}

/// The application log as written so far.
inline QString LogText() {
    QFile log(TzvLog::FilePath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
