#include "automation/AutomationServer_zv.h"

#include "automation/Application_zv.h"
#include "core/Log_zv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <utility>

namespace {
const QString kModule = QStringLiteral("Automation");
// Never freed at exit: after the loop the object may outlive the dispatcher it is registered with.
TzvApplication* gApplication = nullptr;
bool gNameOwned = false;
} // namespace

bool TzvAutomationServer::Start() {
    if (gApplication) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        WriteLog(
            QStringLiteral("Warning! No session bus (%1): automation is off.").arg(bus.lastError().message()),
            kModule);
        return false;
    }
    gApplication = new TzvApplication([] { Stop(); });
    const QString path = QLatin1String(kPath);
    if (!bus.registerObject(path, gApplication,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties)) {
        WriteLog(QStringLiteral("Error! Cannot register the automation object %1: %2")
                     .arg(path, bus.lastError().message()),
                 kModule);
        delete std::exchange(gApplication, nullptr);
        return false;
    }
    // A name owned by someone else is not queued for: only one Zevo runs per session.
    const auto reply =
        bus.interface()->registerService(QLatin1String(kService), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        WriteLog(QStringLiteral("Error! Cannot take the bus name %1: %2")
                     .arg(QLatin1String(kService), reply.isValid()
                                                       ? QStringLiteral("it belongs to another process")
                                                       : reply.error().message()),
                 kModule);
        bus.unregisterObject(path);
        delete std::exchange(gApplication, nullptr);
        return false;
    }
    gNameOwned = true;
    return true;
}

void TzvAutomationServer::Stop() {
    if (!gApplication) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (gNameOwned) bus.unregisterService(QLatin1String(kService));
    gNameOwned = false;
    bus.unregisterObject(QLatin1String(kPath));
    // Stop may run inside the object's own relay: free it once the relay has returned.
    std::exchange(gApplication, nullptr)->deleteLater();
}

TzvApplication* TzvAutomationServer::Application() {
    return gApplication;
}
