#pragma once
// File operations of the tag writers that must never lose the audio: making a read-only file
// writable for its owner, and replacing the head of a file through a complete new copy that is
// renamed over the old file only when it is fully written.
//
// Thread: any.

#include <QByteArray>
#include <QString>

/// Outcome of EnsureOwnerWritable.
enum class TzvWritableResult { AlreadyWritable, MadeWritable, Failed };

/// When the file lacks the owner's write permission, adds it (and writes a log line saying so
/// under module). On Failed, error receives the system's error text.
TzvWritableResult EnsureOwnerWritable(const QString& fileName, const QString& module, QString* error = nullptr);

/// Errors of ReplaceFileHead.
enum class TzvReplaceError { None, CannotCreate, WriteFailed, CannotReplace };

/// Writes a new file that holds head followed by the old file's bytes from oldHeadLength to its
/// end, flushes it to disk and renames it over fileName (a symbolic link is followed, so the
/// link stays and its target is replaced). The new file gets the old one's permissions. On any
/// failure the new file is removed and the old file is left exactly as it was; error receives
/// the system's error text.
TzvReplaceError ReplaceFileHead(const QString& fileName, const QByteArray& head, qint64 oldHeadLength,
                                QString* error = nullptr);
