/*
 * Reads and writes string secrets through the freedesktop Secret Service on the D-Bus session bus.
 * Read and Write each check Available first, register the marshalling types once, and find items
 * by the attribute pair from Attributes. Every request goes through Call, which blocks for at most
 * kTimeoutMs and turns any non-reply into none. Reading opens a plain session, fetches the first
 * unlocked item's secret and closes the session again. Writing an empty value deletes the matching
 * unlocked items; any other value creates an item in the collection behind the "default" alias. An
 * answer that would need a user prompt counts as failure.
 */
#include "services/SecretStore_zv.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
// A service slower than five seconds counts as failed for that call.
constexpr int kTimeoutMs = 5000;

/// The Secret structure of the protocol: (session, parameters, value, content type).
struct SecretValue {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Marshals the protocol struct (oayays); the field order must match operator>> and the protocol,
// or the secret is misread.
QDBusArgument& operator<<(QDBusArgument& arg, const SecretValue& secret) {
    arg.beginStructure();
    arg << secret.session << secret.parameters << secret.value << secret.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SecretValue& secret) {
    arg.beginStructure();
    arg >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    arg.endStructure();
    return arg;
}

} // namespace

// Placed at global scope so that QVariant::fromValue and qdbus_cast can carry SecretValue.
Q_DECLARE_METATYPE(SecretValue)

namespace {

using StringMap = QMap<QString, QString>;

/// A session bus exists (an address is known or the standard socket is there).
bool BusConfigured() {
    // An address in the environment is enough; only the fallback checks that the socket file
    // exists.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

QDBusConnection Bus() {
    return QDBusConnection::sessionBus();
}

std::optional<QList<QVariant>> Call(const QString& path, const QString& interface, const QString& method,
                                    const QList<QVariant>& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    // Errors, timeouts and unexpected message types all become none, so callers cannot tell these
    // cases apart.
    const QDBusMessage reply = Bus().call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply.arguments();
}

bool IsNoPrompt(const QVariant& v) {
    // A prompt path of "/" means the service finished without asking the user; any other path is a
    // prompt object, which callers treat as failure.
    return v.value<QDBusObjectPath>().path() == QLatin1String("/");
}

/// A plain-text session (the bus is private to the user's session).
std::optional<QDBusObjectPath> OpenSession() {
    // The "plain" algorithm takes an empty input and sends the secret unencrypted; the reply is
    // (output, session path), hence at(1).
    auto reply = Call(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                      {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (!reply || reply->size() < 2) return std::nullopt;
    return reply->at(1).value<QDBusObjectPath>();
}

void CloseSession(const QDBusObjectPath& session) {
    // The reply is ignored, so a failed close is not reported.
    Call(session.path(), QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close"), {});
}

// Items are both written and searched with this attribute pair, so SearchItems matches the items
// that Write created for the same key.
StringMap Attributes(const QString& key) {
    return {{QStringLiteral("application"), QStringLiteral("Zevo")}, {QStringLiteral("key"), key}};
}

/// The unlocked items for key; none when the search failed or only locked items exist.
std::optional<QList<QDBusObjectPath>> FindItems(const QString& key) {
    auto reply = Call(kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
                      {QVariant::fromValue(Attributes(key))});
    if (!reply || reply->size() < 2) return std::nullopt;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply->at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply->at(1));
    // Only locked matches give none, not an empty list: Read then finds nothing, and a delete
    // returns false instead of reporting success. (no unlocked, one locked) gives none; (none,
    // none) gives an empty list.
    if (unlocked.isEmpty() && !locked.isEmpty()) return std::nullopt;
    return unlocked;
}

void RegisterTypes() {
    // A function-local static is initialised once, so registration runs on the first Read or Write
    // only.
    static const bool registered = [] {
        qDBusRegisterMetaType<SecretValue>();
        qDBusRegisterMetaType<StringMap>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    (void)registered;
}

} // namespace

bool TzvSecretStore::Available() {
    if (!BusConfigured()) return false;
    QDBusConnection bus = Bus();
    // BusConfigured comes first, so no connection is tried when no bus is configured.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

std::optional<QString> TzvSecretStore::Read(const QString& key) {
    if (!Available()) return std::nullopt;
    RegisterTypes();
    // The search comes before OpenSession, so no session is opened when nothing matches.
    const auto items = FindItems(key);
    if (!items || items->isEmpty()) return std::nullopt;
    const auto session = OpenSession();
    if (!session) return std::nullopt;
    std::optional<QString> result;
    // Only the first unlocked match is read; any further duplicates are ignored.
    auto reply = Call(items->first().path(), kItemInterface, QStringLiteral("GetSecret"),
                      {QVariant::fromValue(*session)});
    if (reply && !reply->isEmpty()) {
        const SecretValue secret = qdbus_cast<SecretValue>(reply->at(0));
        // Decoded as UTF-8, matching the toUtf8 in Write.
        result = QString::fromUtf8(secret.value);
    }
    // The session is closed whether or not GetSecret succeeded.
    CloseSession(*session);
    return result;
}

bool TzvSecretStore::Write(const QString& key, const QString& value) {
    if (!Available()) return false;
    RegisterTypes();
    // With no matching items the loop does not run and the result is true.
    if (value.isEmpty()) {
        const auto items = FindItems(key);
        if (!items) return false;
        for (const QDBusObjectPath& item : *items) {
            auto reply = Call(item.path(), kItemInterface, QStringLiteral("Delete"), {});
            // Stops at the first failed or prompting delete; items deleted before it stay deleted.
            if (!reply || reply->isEmpty() || !IsNoPrompt(reply->at(0))) return false;
        }
        return true;
    }
    auto alias =
        Call(kServicePath, kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (!alias || alias->isEmpty()) return false;
    const QString collection = alias->at(0).value<QDBusObjectPath>().path();
    // A path of "/" means no collection carries the default alias.
    if (collection.isEmpty() || collection == QLatin1String("/")) return false;
    const auto session = OpenSession();
    if (!session) return false;
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("Zevo ") + key);
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                      QVariant::fromValue(Attributes(key)));
    const SecretValue secret{*session, {}, value.toUtf8(), QStringLiteral("text/plain; charset=utf8")};
    auto reply = Call(collection, kCollectionInterface, QStringLiteral("CreateItem"),
                      {properties, QVariant::fromValue(secret), true});
    CloseSession(*session);
    // Success needs both a "/" prompt and a real item path; a pending prompt means no item was
    // created.
    return reply && reply->size() >= 2 && IsNoPrompt(reply->at(1)) &&
           reply->at(0).value<QDBusObjectPath>().path() != QLatin1String("/");
}
