/*
 * Checks the lifetime of singletons that live on nodes of the running application. Make creates
 * the instance or returns the existing one, while i() only looks it up. An instance survives scene
 * loads, a duplicate removes itself, and once the instance is destroyed Make returns null until a
 * new application starts.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

#include "CoreTestApp.h"
#include "core/EventManager.h"
#include "core/MainThreadQueue.h"
#include "core/UpdateManager.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneManager.h"

namespace vexor::core {
namespace {

using testing::CoreTest;

// Counts matches because FindRoot returns a single node and would not reveal a duplicate.
int CountRoots(engine::Engine& engine, std::string_view name) {
    int count = 0;
    for (std::size_t index = 0; index < engine.RootCount(); ++index) {
        if (engine.Root(index)->Name() == name)
            ++count;
    }
    return count;
}

using SingletonTest = CoreTest;

TEST_F(SingletonTest, MakeCreatesOneNamedNodeThatSurvivesSceneChanges) {
    EXPECT_EQ(UpdateManager::i(), nullptr);  // i() never creates
    UpdateManager* first = UpdateManager::Make();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UpdateManager::Make(), first);
    EXPECT_EQ(UpdateManager::i(), first);
    EXPECT_EQ(CountRoots(app.GetEngine(), "UpdateManager"), 1);
    EXPECT_EQ(first->GetNode().Name(), "UpdateManager");

    // Each type is its own singleton, and a type may name its node.
    ASSERT_NE(EventManager::Make(), nullptr);
    MainThreadQueue::initMainThreadQueue(false);
    // Called twice on purpose: the second call must not add another executer node.
    MainThreadQueue::initMainThreadQueue(false);
    EXPECT_EQ(CountRoots(app.GetEngine(), "EventManager"), 1);
    EXPECT_EQ(CountRoots(app.GetEngine(), "MainThreadExecuter"), 1);

    app.Scenes().Register("Game", [](engine::Engine& engine) { engine.CreateNode("Floor"); });
    ASSERT_TRUE(app.Scenes().Load("Game"));
    app.Step();
    // Proves that the scene really loaded; otherwise the survival checks below would show nothing.
    ASSERT_NE(app.GetEngine().FindRoot("Floor"), nullptr);
    EXPECT_EQ(UpdateManager::i(), first);
    EXPECT_EQ(CountRoots(app.GetEngine(), "UpdateManager"), 1);
    EXPECT_NE(EventManager::i(), nullptr);
}

TEST_F(SingletonTest, SecondInstanceDestroysItsOwnNodeAndLeavesTheFirst) {
    UpdateManager* first = UpdateManager::Make();
    engine::Node* stray = app.GetEngine().CreateNode("PlacedInScene");
    stray->AddComponent<UpdateManager>();
    // The duplicate is detected while the component is being added, so the node is already marked
    // before any step.
    EXPECT_TRUE(stray->IsDestroying());
    app.Step();
    EXPECT_EQ(app.GetEngine().FindRoot("PlacedInScene"), nullptr);
    // The duplicate's destruction must not end the type's life.
    EXPECT_EQ(UpdateManager::i(), first);
    EXPECT_EQ(UpdateManager::Make(), first);
}

TEST_F(SingletonTest, AfterTheInstanceIsDestroyedNothingIsMadeAgain) {
    EventManager::Make()->GetNode().Destroy();
    EXPECT_NE(EventManager::i(), nullptr);  // destruction waits for the frame's end
    app.Step();
    EXPECT_EQ(EventManager::i(), nullptr);
    // Null lasts for the rest of this application, so code that runs late must be ready for Make
    // to return it.
    EXPECT_EQ(EventManager::Make(), nullptr);
    EXPECT_EQ(CountRoots(app.GetEngine(), "EventManager"), 0);
    // Other types are unaffected.
    EXPECT_NE(UpdateManager::Make(), nullptr);
}

TEST(SingletonLifetime, ANewApplicationStartsWithoutInstances) {
    {
        // The inner scope ends the first application before the second one is created.
        engine::TestApplication first;
        EventManager::Make();
        first.Step();
    }
    // The first application's teardown destroyed the bus; that ends the
    // type's life only for that application.
    EXPECT_EQ(EventManager::i(), nullptr);
    EXPECT_EQ(EventManager::Make(), nullptr);  // no application runs
    engine::TestApplication second;
    EXPECT_EQ(EventManager::i(), nullptr);
    EventManager* bus = EventManager::Make();
    ASSERT_NE(bus, nullptr);
    // The new bus must sit in the second application's engine, not in anything left from the
    // first.
    EXPECT_EQ(&bus->GetNode().GetEngine(), &second.GetEngine());
}

}  // namespace
}  // namespace vexor::core
