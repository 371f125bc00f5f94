#pragma once
// A private home for a benchmark run: HOME and the XDG folders point into a temporary folder,
// so no benchmark ever touches a real library or the user's settings.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

/// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR (0700) into home.
inline void UsePrivateHome(const QTemporaryDir& home) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.path() + u'/' + QLatin1String(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, path.toLocal8Bit());
    }
}
