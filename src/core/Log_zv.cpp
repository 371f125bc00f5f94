/*
 * Writes the application log under one mutex that guards the single open file. Open rotates the
 * files of the previous run and starts a new one; each WriteLog formats its line outside the lock,
 * then, under it, rolls the file over when the line would pass the size limit and writes and
 * flushes the line. With no open file, lines are dropped silently.
 */
#include "core/Log_zv.h"

#include "core/Errors_zv.h"
#include "core/Util_zv.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {
std::mutex gLogMutex;
std::unique_ptr<QFile> gLogFile;
// Atomic because SetMaxFileSize changes it without taking gLogMutex.
std::atomic<qint64> gMaxFileSize{TzvLog::kDefaultMaxFileSize};

QString InLogFolder(const char* name) { return LogFolder() + QLatin1String(name); }

// Opens a new, empty Application.log; the caller holds gLogMutex.
void StartFile() {
    auto file = std::make_unique<QFile>(InLogFolder(TzvLog::kLogName));
    // On failure gLogFile keeps its value, which is null at every call site, so the log simply
    // stays closed.
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        gLogFile = std::move(file);
    else
        qWarning("Zevo: cannot write the log %s: %s", qPrintable(file->fileName()),
                 qPrintable(file->errorString()));
}

// Keeps the file below the size: the full file becomes Application.log.1 and a new one starts.
// The caller holds gLogMutex.
void RollOverBefore(qsizetype lineBytes) {
    if (gLogFile->size() == 0 || gLogFile->size() + lineBytes <= gMaxFileSize) return;
    const QString older = InLogFolder(TzvLog::kOlderLogName);
    gLogFile.reset();
    QFile::remove(older);
    QFile::rename(InLogFolder(TzvLog::kLogName), older);
    StartFile();
}
} // namespace

void TzvLog::Open() {
    std::lock_guard lock(gLogMutex);
    gLogFile.reset();
    QFile::remove(InLogFolder(kPreviousLogName));
    QFile::remove(InLogFolder(kOlderLogName));
    if (QFile::exists(InLogFolder(kLogName)))
        QFile::rename(InLogFolder(kLogName), InLogFolder(kPreviousLogName));
    StartFile();
}

void TzvLog::Close() {
    std::lock_guard lock(gLogMutex);
    gLogFile.reset();
}

bool TzvLog::IsOpen() {
    std::lock_guard lock(gLogMutex);
    return gLogFile != nullptr;
}

QString TzvLog::FilePath() { return InLogFolder(kLogName); }

void TzvLog::SetMaxFileSize(qint64 bytes) { gMaxFileSize = std::max<qint64>(bytes, 1024); }

qint64 TzvLog::MaxFileSize() { return gMaxFileSize; }

QString ShortText(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength) return text;
    const QString marker = QStringLiteral(" ... [cut, %1 characters] ... ").arg(text.size());
    // Example: maxLength 2000 and 5000 characters give a 32-character marker and keep 1968, so
    // 1476 from the start and 492 from the end, 2000 in all. keep never drops below 2.
    const qsizetype keep = std::max<qsizetype>(maxLength - marker.size(), 2);
    return text.left(keep - keep / 4) + marker + text.right(keep / 4);
}

QString TzvLog::FormatLine(const QString& text, const QString& module, bool withTime) {
    if (text == QLatin1String("=")) return QString(80, u'=');
    QString line = withTime ? QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"))
                            : QString(19, u' ');
    line += QLatin1String("  ");
    const QString bracketed =
        module.isEmpty() ? QStringLiteral("[Unknown Module]") : u'[' + ShortText(module, 100) + u']';
    // leftJustified pads but never truncates, so a module name over 18 characters (cut at 100)
    // pushes the text to the right.
    line += bracketed.leftJustified(20, u' ');
    line += ShortText(text);
    return line;
}

void WriteLog(const QString& text, const QString& module, bool withTime) {
    const QByteArray line = (TzvLog::FormatLine(text, module, withTime) + u'\n').toUtf8();
    std::lock_guard lock(gLogMutex);
    if (!gLogFile) return;
    RollOverBefore(line.size());
    // Checked again because the new file opened by a rollover may have failed to open.
    if (!gLogFile) return;
    if (gLogFile->write(line) != line.size() || !gLogFile->flush())
        throw EInOutError(QStringLiteral("Cannot write the log %1: %2")
                              .arg(gLogFile->fileName(), gLogFile->errorString()));
}
