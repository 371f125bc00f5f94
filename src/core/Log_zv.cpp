#include "core/Log_zv.h"

#include "core/Errors_zv.h"
#include "core/Util_zv.h"

#include <QDateTime>
#include <QFile>
#include <memory>
#include <mutex>

namespace {
std::mutex gLogMutex;
std::unique_ptr<QFile> gLogFile;
} // namespace

void TzvLog::Open() {
    std::lock_guard lock(gLogMutex);
    gLogFile.reset();
    const QString folder = LogFolder();
    QFile::remove(folder + QLatin1String(kPreviousLogName));
    if (QFile::exists(folder + QLatin1String(kLogName)))
        QFile::rename(folder + QLatin1String(kLogName), folder + QLatin1String(kPreviousLogName));
    auto file = std::make_unique<QFile>(folder + QLatin1String(kLogName));
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        gLogFile = std::move(file);
    else
        qWarning("Zevo: cannot write the log %s: %s", qPrintable(file->fileName()),
                 qPrintable(file->errorString()));
}

void TzvLog::Close() {
    std::lock_guard lock(gLogMutex);
    gLogFile.reset();
}

bool TzvLog::IsOpen() {
    std::lock_guard lock(gLogMutex);
    return gLogFile != nullptr;
}

QString TzvLog::FilePath() { return LogFolder() + QLatin1String(kLogName); }

QString TzvLog::FormatLine(const QString& text, const QString& module, bool withTime) {
    if (text == QLatin1String("=")) return QString(80, u'=');
    QString line = withTime ? QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"))
                            : QString(19, u' ');
    line += QLatin1String("  ");
    const QString bracketed = module.isEmpty() ? QStringLiteral("[Unknown Module]") : u'[' + module + u']';
    line += bracketed.leftJustified(20, u' ');
    line += text;
    return line;
}

void WriteLog(const QString& text, const QString& module, bool withTime) {
    const QByteArray line = (TzvLog::FormatLine(text, module, withTime) + u'\n').toUtf8();
    std::lock_guard lock(gLogMutex);
    if (!gLogFile) return;
    if (gLogFile->write(line) != line.size() || !gLogFile->flush())
        throw EInOutError(QStringLiteral("Cannot write the log %1: %2")
                              .arg(gLogFile->fileName(), gLogFile->errorString()));
}
