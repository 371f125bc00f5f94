// The relay raises events from its own message, and EngineStateChanged only while the engine's
// output is initialised.

#include "automation/ApplicationHelper_zv.h"
#include "core/Dispatcher_zv.h"
#include "core/Singletons_zv.h"
#include "engine/Engine_zv.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ApplicationHelper, EngineStateChangedOnlyWhileTheEngineIsReady) {
    struct Case {
        const char* device;
        bool ready;
    };
    for (const Case& c : {Case{"Null output", true}, Case{"No such output device", false}}) {
        SCOPED_TRACE(c.device);
        TestHome home;
        CapturedBoxes boxes;
        qputenv("ZEVO_OUTPUT_DEVICE", c.device);
        {
            auto helper = MakeZevoObject<TzvApplicationHelper>();
            std::vector<int> raised;
            int settings = 0;
            helper->OnEngineStateChanged = [&](int state) { raised.push_back(state); };
            helper->OnSettingsChanged = [&] { ++settings; };

            TzvEngine& engine = TzvEngine::Instance();
            ASSERT_EQ(engine.HasState(esReady), c.ready);
            WaitFor([] { return false; }, 200); // the broadcasts of the engine's start go by
            raised.clear();

            engine.ToggleMute(); // changes the state word (and broadcasts it) either way
            EXPECT_TRUE(raised.empty()) << "raised inside the code that changed the state";
            // A later broadcast is relayed after the state's, so its event marks the end.
            PostToAll(ZM_SETTINGSSAVED);
            ASSERT_TRUE(WaitFor([&] { return settings > 0; }, 10000));
            if (c.ready) {
                ASSERT_EQ(raised.size(), 1u);
                EXPECT_EQ(raised[0], esReady | esMuted);
            } else {
                EXPECT_TRUE(raised.empty());
            }
        }
        TzvSingletons::FreeAll();
        qunsetenv("ZEVO_OUTPUT_DEVICE");
    }
}
