#pragma once
// Opening input files safely: only regular files (after symbolic links) are opened, and never in
// a way that blocks. A FIFO, device or socket named like a music or list file is refused instead
// of waiting forever for a writer. The reasons are short words for messages ("file not found",
// "a folder, not a file"), so every surface names the real cause the same way.
//
// Thread: any.

#include <QFile>
#include <QString>
#include <optional>

/// Why path cannot be read as a regular file, in words for a message; none when it can.
std::optional<QString> RegularFileProblem(const QString& path);

/// Opens path read-only into file when it is a regular file; never blocks on a FIFO or device.
/// On failure returns false and sets reason (when given) to words as RegularFileProblem's.
bool OpenRegularFile(QFile& file, const QString& path, QString* reason = nullptr);
