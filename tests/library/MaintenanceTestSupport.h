#pragma once
// Helpers of the maintainer and folder-scan tests.

#include "core/Log_zv.h"

#include <QFile>
#include <QString>

/// The application log as written so far.
inline QString LogText() {
    QFile log(TzvLog::FilePath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
