// The proxy password in the desktop's Secret Service: a small Secret Service of the test's own
// (plain sessions, one default collection, items found by their attributes) runs on the session
// bus, on its own thread. Needs a session bus: ctest runs these tests inside dbus-run-session.

#include "TestSupport.h"
#include "app/AppWiring_zv.h"
#include "core/Registry_zv.h"
#include "core/Secrets_zv.h"
#include "core/Singletons_zv.h"
#include "core/Util_zv.h"
#include "engine/Engine_zv.h"
#include "services/SecretStore_zv.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The Secret Service secret structure: the session it travels over, algorithm parameters, the
// secret bytes and their content type; field order is the D-Bus wire order.
struct FakeSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Writes the four fields as one D-Bus structure, in the same order the reader below takes them.
QDBusArgument& operator<<(QDBusArgument& arg, const FakeSecret& s) {
    arg.beginStructure();
    arg << s.session << s.parameters << s.value << s.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, FakeSecret& s) {
    arg.beginStructure();
    arg >> s.session >> s.parameters >> s.value >> s.contentType;
    arg.endStructure();
    return arg;
}

} // namespace

// Makes the type known to Qt's meta-type system, which QVariant::fromValue, qdbus_cast and
// qDBusRegisterMetaType need.
Q_DECLARE_METATYPE(FakeSecret)

namespace {

using StringMap = QMap<QString, QString>;
const QString kRoot = QStringLiteral("/org/freedesktop/secrets");
// The only collection: every ReadAlias returns it, and created items get numbered paths under it.
const QString kCollection = kRoot + QStringLiteral("/collection/login");

/// The Secret Service calls Zevo makes, answered from memory.
class FakeSecretService : public QDBusVirtualObject {
public:
    // A stored item, found only by an attributes map equal to the one searched for.
    struct Item {
        StringMap attributes;
        QByteArray value;
    };

    // No introspection data is offered; handleMessage answers by member name alone.
    QString introspect(const QString&) const override { return {}; }

    // One handler serves every object under kRoot. It picks the answer by member name, checking
    // GetSecret and Delete against the message path, and sends either a reply or an UnknownMethod
    // error. It reports every message as handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        const QString path = message.path();
        const QList<QVariant> args = message.arguments();
        QList<QVariant> reply;
        // The lock guards items, locked and created, which the tests read and set from the main
        // thread while this runs on the service thread.
        std::lock_guard guard(mutex);
        if (member == QLatin1String("OpenSession")) {
            // A plain session: an empty output variant and a session path.
            reply = {QVariant::fromValue(QDBusVariant(QString())),
                     QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/session/s1")))};
        } else if (member == QLatin1String("Close")) {
        } else if (member == QLatin1String("ReadAlias")) {
            reply = {QVariant::fromValue(QDBusObjectPath(kCollection))};
        } else if (member == QLatin1String("SearchItems")) {
            const auto wanted = qdbus_cast<StringMap>(args.value(0));
            QList<QDBusObjectPath> found;
            for (auto it = items.begin(); it != items.end(); ++it)
                if (it->attributes == wanted) found << QDBusObjectPath(it.key());
            // While locked, matches are listed as locked items and none as unlocked, so no secret
            // can be fetched.
            reply = {QVariant::fromValue(locked ? QList<QDBusObjectPath>() : found),
                     QVariant::fromValue(locked ? found : QList<QDBusObjectPath>())};
        } else if (member == QLatin1String("CreateItem")) {
            // While locked nothing is stored; "/" as the item and a prompt path mean a prompt
            // would be needed.
            if (locked) {
                reply = {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
                         QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/prompt/p1")))};
            } else {
                const QVariantMap properties = qdbus_cast<QVariantMap>(args.value(0));
                const auto attributes = qdbus_cast<StringMap>(
                    properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
                const FakeSecret secret = qdbus_cast<FakeSecret>(args.value(1));
                QString itemPath;
                // An item with the same attributes is replaced in place, so writing one key twice
                // keeps one item. Otherwise a new path is numbered from created, the first being
                // ".../login/1".
                for (auto it = items.begin(); it != items.end(); ++it)
                    if (it->attributes == attributes) itemPath = it.key();
                if (itemPath.isEmpty()) itemPath = kCollection + QStringLiteral("/%1").arg(++created);
                items[itemPath] = {attributes, secret.value};
                reply = {QVariant::fromValue(QDBusObjectPath(itemPath)),
                         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))};
            }
        } else if (member == QLatin1String("GetSecret") && items.contains(path)) {
            const FakeSecret secret{
                args.value(0).value<QDBusObjectPath>(), {}, items[path].value, QStringLiteral("text/plain")};
            reply = {QVariant::fromValue(secret)};
        } else if (member == QLatin1String("Delete") && items.contains(path)) {
            items.remove(path);
            // "/" means no prompt is needed.
            reply = {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))};
        } else {
            // Unknown members, and GetSecret or Delete on a path without an item, get an
            // UnknownMethod error.
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
            return true;
        }
        connection.send(message.createReply(reply));
        return true;
    }

    std::mutex mutex;
    QMap<QString, Item> items;
    // Set by a test to make searches report locked items and creations ask for a prompt.
    bool locked = false;
    // Counts items made, to number their paths; replacing an item does not advance it.
    int created = 0;
};

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("ZEVO_OUTPUT_DEVICE", "Null output");
        // The store reaches the engine through the program's wiring, as in Zevo.
        WireProgram(TzvLibraryUse::InMemory);
        // The fake service takes the well-known Secret Service name, so these tests need a
        // session bus no other test process shares: the ctest entry SecretStoreTest.OnSessionBus
        // runs them inside a dbus-run-session of their own.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
            qEnvironmentVariableIsEmpty("ZEVO_PRIVATE_SESSION_BUS"))
            GTEST_SKIP() << "needs a private session bus (ctest entry SecretStoreTest.OnSessionBus)";
        // Registered before the connection is made, so replies and arguments of these types can be
        // marshalled.
        qDBusRegisterMetaType<FakeSecret>();
        qDBusRegisterMetaType<StringMap>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        thread_.start();
        // After the move, the queued lambda below runs on the service thread, which then owns the
        // connection it creates.
        service_.moveToThread(&thread_);
        bool ok = false;
        // The service gets its own connection, served on its own thread: the store's calls block.
        QMetaObject::invokeMethod(
            &service_,
            [&] {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
                ok = bus.registerVirtualObject(kRoot, &service_, QDBusConnection::SubPath) &&
                     bus.registerService(QStringLiteral("org.freedesktop.secrets"));
            },
            Qt::BlockingQueuedConnection);
        // BlockingQueuedConnection made this thread wait for the lambda, so ok is set by now.
        ASSERT_TRUE(ok);
    }

    void TearDown() override {
        // Freeing the singletons saves their state while the fake service still answers; the store
        // is reset after that.
        TzvSingletons::FreeAll();
        SetSecretStore({});
        qunsetenv("ZEVO_OUTPUT_DEVICE");
        // When SetUp skipped the test, the thread never started and nothing was registered, so
        // there is nothing to undo.
        if (!thread_.isRunning()) return;
        QThread* mainThread = QThread::currentThread();
        QMetaObject::invokeMethod(
            &service_,
            [&] {
                QDBusConnection bus(kConnection);
                bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
                bus.unregisterObject(kRoot, QDBusConnection::UnregisterTree);
                QDBusConnection::disconnectFromBus(kConnection);
                // The service is moved back before the thread quits, so the member is destroyed on
                // the thread that owns it.
                service_.moveToThread(mainThread);
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    // Raw text of the settings file, empty if it does not exist, used to check that no password is
    // in it.
    QByteArray SettingsText() {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    inline static const QString kConnection = QStringLiteral("fake-secret-service");
    TestHome home;
    CapturedBoxes boxes;
    FakeSecretService service_;
    QThread thread_;
};

TEST_F(SecretStoreTest, KeepsReplacesAndDeletesASecret) {
    EXPECT_TRUE(TzvSecretStore::Available());
    EXPECT_FALSE(TzvSecretStore::Read(QStringLiteral("Engine/ProxyPassword")).has_value());
    // Two writes under one key leave one item holding the second value. Writing an empty value
    // deletes the item, so a later Read has no value.
    EXPECT_TRUE(TzvSecretStore::Write(QStringLiteral("Engine/ProxyPassword"), QStringLiteral("first")));
    EXPECT_TRUE(TzvSecretStore::Write(QStringLiteral("Engine/ProxyPassword"), QStringLiteral("s3cret é")));
    EXPECT_EQ(TzvSecretStore::Read(QStringLiteral("Engine/ProxyPassword")), QStringLiteral("s3cret é"));
    {
        std::lock_guard guard(service_.mutex);
        ASSERT_EQ(service_.items.size(), 1);
        // The item is tagged with the application name among its attributes.
        EXPECT_EQ(service_.items.first().attributes.value(QStringLiteral("application")),
                  QStringLiteral("Zevo"));
    }
    EXPECT_TRUE(TzvSecretStore::Write(QStringLiteral("Engine/ProxyPassword"), QString()));
    EXPECT_FALSE(TzvSecretStore::Read(QStringLiteral("Engine/ProxyPassword")).has_value());
}

TEST_F(SecretStoreTest, TheEngineKeepsTheProxyPasswordInTheStore) {
    {
        // A plain password in the settings file is still read by the engine.
        auto settings = OpenSettings();
        settings->setValue(QStringLiteral("Engine/ProxyPassword"), QStringLiteral("plain-old"));
    }
    EXPECT_EQ(TzvEngine::Instance().ProxyPassword(), QStringLiteral("plain-old"));
    TzvSingletons::FreeAll(); // saves: the plain value moves into the store
    EXPECT_FALSE(SettingsText().contains("plain-old"));
    EXPECT_FALSE(SettingsText().contains("ProxyPassword"));
    EXPECT_EQ(TzvSecretStore::Read(QStringLiteral("Engine/ProxyPassword")), QStringLiteral("plain-old"));

    // A new engine instance gets the password from the store, since the settings no longer hold
    // it.
    EXPECT_EQ(TzvEngine::Instance().ProxyPassword(), QStringLiteral("plain-old"));
    TzvEngine::Instance().SetProxyPassword(QStringLiteral("new-one"));
    TzvSingletons::FreeAll();
    EXPECT_EQ(TzvSecretStore::Read(QStringLiteral("Engine/ProxyPassword")), QStringLiteral("new-one"));
    EXPECT_FALSE(SettingsText().contains("new-one"));
    // No message box was shown along the way.
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(SecretStoreTest, ALockedStoreKeepsThePasswordForTheSessionOnly) {
    {
        std::lock_guard guard(service_.mutex);
        // With the store locked the write cannot complete; the password still stays out of the
        // settings file, and exactly one message box is shown.
        service_.locked = true;
    }
    TzvEngine::Instance().SetProxyPassword(QStringLiteral("s3cret"));
    TzvSingletons::FreeAll();
    EXPECT_FALSE(SettingsText().contains("s3cret"));
    EXPECT_EQ(boxes.Texts().size(), 1);
}

} // namespace
