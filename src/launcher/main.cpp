// ZevoLauncher VERB FILE: hands FILE to the running Zevo, which plays it at once, when VERB
// contains "Play" (case-sensitive; "/Play", "-Play" and "OpenPlay" all qualify). Starts Zevo when
// it is not running, before the verb is looked at. Silent: no window, no output, exit code 0.

#include "LauncherBus_zv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// A relative path means the caller's folder, not the player's.
QString FromCallersFolder(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isRelative() || path.contains(QStringLiteral("://")) || !info.exists())
        return path;
    return info.absoluteFilePath();
}
} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(Silent);
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 0;
    try {
        if (!launcher::PlayerRunning() && !launcher::StartPlayer()) return 0;
        if (args[1].contains(QStringLiteral("Play"), Qt::CaseSensitive))
            launcher::PlayFileList(FromCallersFolder(args[2]));
    } catch (...) {
    }
    return 0;
}
