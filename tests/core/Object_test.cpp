/*
 * Tests TZevoObject's life cycle through a subclass that counts its Changed and SaveSettings
 * calls: change notices are deferred and merged inside BeginUpdate/EndUpdate, settings under the
 * object's Section are saved on ZM_SHUTDOWN and read back by the next instance, and each object is
 * registered with the dispatcher under its class name.
 */
#include "core/Classes_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Registry_zv.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
class TzvCounting : public TZevoObject {
    Q_OBJECT
    Q_PROPERTY(int Level MEMBER Level)
public:
    // Turns on settings storage, so Level is saved under Section() and read back by the next
    // instance.
    TzvCounting() {
        SetStoresSettings(true);
    }
    void Changed() override { ++changed; }
    void SaveSettings() override {
        ++saves;
        TZevoObject::SaveSettings();
    }
    int Level = 7;
    int changed = 0;
    int saves = 0;
};
} // namespace

TEST(ZevoObject, UpdateBracketsCoalesceChanges) {
    TestHome home;
    TzvObjectPtr<TzvCounting> object = MakeZevoObject<TzvCounting>();
    // The section is the class name without its leading T.
    EXPECT_EQ(object->Section(), QStringLiteral("zvCounting"));
    // One Changed after construction, with the defaults in place (no section stored yet).
    ASSERT_TRUE(WaitFor([&] { return object->changed == 1; }));
    EXPECT_EQ(object->Level, 7);

    object->BeginUpdate();
    // Three changes inside the bracket yield one Changed; the two event-loop passes give the
    // deferred call time to run.
    for (int i = 0; i < 3; ++i) object->Change();
    object->EndUpdate();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(object->changed, 2);

    // Outside a bracket each Change gives its own Changed: 2 + 3 = 5.
    for (int i = 0; i < 3; ++i) object->Change();
    ASSERT_TRUE(WaitFor([&] { return object->changed == 5; }));
}

TEST(ZevoObject, SettingsAreSavedOnceAcrossShutdownAndDestruction) {
    TestHome home;
    auto* object = ZevoCreate<TzvCounting>();
    object->Level = 42;
    SendToAll(ZM_SHUTDOWN);
    EXPECT_TRUE(object->IsShutDown());
    EXPECT_EQ(object->saves, 1);
    ZevoFree(object);

    // The value came back on the next creation; a settings broadcast saves again while live.
    TzvObjectPtr<TzvCounting> again = MakeZevoObject<TzvCounting>();
    EXPECT_EQ(again->Level, 42);
    // again is a new object whose saves starts at 0, so 1 means exactly one save for
    // ZM_APPSETTINGSCHANGED.
    SendTo(again.get(), ZM_APPSETTINGSCHANGED);
    EXPECT_EQ(again->saves, 1);
}

TEST(ZevoObject, QueryEndSessionAnswersOne) {
    TestHome home;
    TzvObjectPtr<TzvCounting> object = MakeZevoObject<TzvCounting>();
    // The end-of-session query is answered with 1.
    EXPECT_EQ(SendTo(object.get(), WM_QUERYENDSESSION), 1);
    EXPECT_GE(TzvDispatcher::Instance().IndexOf(object.get()), 0);
    EXPECT_EQ(TzvDispatcher::Instance().NameAt(TzvDispatcher::Instance().IndexOf(object.get())),
              QStringLiteral("TzvCounting"));
}

#include "Object_test.moc"
