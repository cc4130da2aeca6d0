#include "core/UpdateManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreTestApp.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"

namespace vexor::core {
namespace {

// A receiver whose Tick records its name and then runs an optional action.
struct Ticker {
    std::string name;
    std::vector<std::string>* log;
    std::function<void(Ticker&)> onTick;

    void Tick() {
        log->push_back(name);
        if (onTick)
            onTick(*this);
    }
    UpdateCallback Callback() { return UpdateCallback::Of<&Ticker::Tick>(this); }
};

// The three lists, driven through the same test body.
struct ListKind {
    const char* name;
    void (UpdateManager::*reg)(const UpdateCallback&);
    void (UpdateManager::*unreg)(const UpdateCallback&);
};

const ListKind kLists[] = {
    {"update", &UpdateManager::RegisterUpdate, &UpdateManager::UnregisterUpdate},
    {"fixed", &UpdateManager::RegisterFixedUpdate, &UpdateManager::UnregisterFixedUpdate},
    {"late", &UpdateManager::RegisterLateUpdate, &UpdateManager::UnregisterLateUpdate},
};

class UpdateManagerTest : public testing::CoreTest {
  protected:
    // One frame that holds exactly one fixed step.
    void Frame() { app.Step(1.0 / 60.0); }

    UpdateManager* manager = UpdateManager::Make();
    std::vector<std::string> log;
    Ticker a{"a", &log, {}};
    Ticker b{"b", &log, {}};
    Ticker c{"c", &log, {}};
};

TEST_F(UpdateManagerTest, EachListRunsOncePerPassWithoutDuplicates) {
    for (const ListKind& list : kLists) {
        SCOPED_TRACE(list.name);
        log.clear();
        (manager->*list.reg)(a.Callback());
        (manager->*list.reg)(b.Callback());
        (manager->*list.reg)(a.Callback());    // already there: ignored
        (manager->*list.unreg)(c.Callback());  // never registered: ignored
        Frame();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

        // Outside a run, removal is immediate.
        (manager->*list.unreg)(a.Callback());
        (manager->*list.unreg)(b.Callback());
        log.clear();
        Frame();
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(UpdateManagerTest, RegisteredDuringARunIsCalledFromTheNextRun) {
    a.onTick = [&](Ticker&) { manager->RegisterUpdate(c.Callback()); };
    manager->RegisterUpdate(a.Callback());
    manager->RegisterUpdate(b.Callback());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(UpdateManagerTest, UnregisteredDuringARunRunsOutTheFrame) {
    // a removes itself and the later c; c still runs in this run.
    a.onTick = [&](Ticker& self) {
        manager->UnregisterUpdate(self.Callback());
        manager->UnregisterUpdate(c.Callback());
    };
    manager->RegisterUpdate(a.Callback());
    manager->RegisterUpdate(b.Callback());
    manager->RegisterUpdate(c.Callback());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    log.clear();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(UpdateManagerTest, SelfUnregisteredFixedCallbackRunsTheRestOfTheFrameSteps) {
    int steps = 0;
    a.onTick = [&](Ticker& self) {
        if (++steps == 1)
            manager->UnregisterFixedUpdate(self.Callback());
    };
    manager->RegisterFixedUpdate(a.Callback());
    app.Step(3.5 / 60.0);  // three fixed steps in one frame
    EXPECT_EQ(steps, 3);
    Frame();
    EXPECT_EQ(steps, 3);
}

TEST_F(UpdateManagerTest, RegisteringAgainBeforeTheCleanupDoesNotKeepIt) {
    a.onTick = [&](Ticker& self) {
        manager->UnregisterLateUpdate(self.Callback());
        manager->RegisterLateUpdate(self.Callback());
    };
    manager->RegisterLateUpdate(a.Callback());
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));

    // The cleanup ran; a later deferred unregistration schedules a new one.
    b.onTick = [&](Ticker& self) { manager->UnregisterUpdate(self.Callback()); };
    manager->RegisterUpdate(b.Callback());
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

// A component that registers itself and forgets to unregister.
class Forgetful : public engine::Behaviour {
  public:
    int* calls = nullptr;
    void Tick() { ++*calls; }
};

TEST_F(UpdateManagerTest, CallbackOfADestroyedComponentIsSkipped) {
    int calls = 0;
    engine::Node* node = app.GetEngine().CreateNode("Screen");
    auto* screen = node->AddComponent<Forgetful>();
    screen->calls = &calls;
    manager->RegisterUpdate(UpdateCallback::Of<&Forgetful::Tick>(screen));
    Frame();
    node->Destroy();
    Frame();  // still alive during this frame
    EXPECT_EQ(calls, 2);
    Frame();
    Frame();
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vexor::core
