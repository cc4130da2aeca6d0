/*
 * Checks how scenes are switched, loaded in the background and cancelled, and how prefabs are
 * built from a path. A load is only queued when asked for; the switch takes place inside
 * app.Step(), where the change listeners run first, then the old nodes go and the new scene is
 * built. The fixture writes both scene events to one log, so the tests can compare their order as
 * well as their number. Asynchronous loads hand back a shared operation object through which a
 * test reads progress and permits the activation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"

namespace vexor::engine {
namespace {

// Scenes are registered as functions that create their nodes in the engine, so no scene files are
// needed. The listeners write to log through this fixture.
class SceneTest : public ::testing::Test {
  protected:
    SceneTest() {
        scenes.Register("MainMenu",
                        [](Engine& e) { e.CreateNode("Canvas")->CreateChild("PopupLayer"); });
        scenes.Register("Game", [](Engine& e) { e.CreateNode("World"); });
        scenes.OnActiveSceneChanged([this](const std::string& from, const std::string& to) {
            log.push_back("changed " + from + "->" + to);
        });
        scenes.OnSceneLoaded([this](const std::string& name) { log.push_back("loaded " + name); });
    }

    TestApplication app;
    Engine& engine = app.GetEngine();
    SceneManager& scenes = app.Scenes();
    std::vector<std::string> log;
};

TEST_F(SceneTest, LoadSwitchesAtTheEndOfTheFrameAndKeepsSurvivors) {
    ASSERT_TRUE(scenes.Load("MainMenu"));
    EXPECT_EQ(engine.Find("Canvas"), nullptr);  // not in the middle of a frame
    app.Step();
    EXPECT_EQ(scenes.ActiveScene(), "MainMenu");
    ASSERT_NE(engine.Find("Canvas/PopupLayer"), nullptr);

    Node* manager = engine.CreateNode("UpdateManager");
    manager->MarkSurvivesSceneChange();
    // Not marked itself: it stays because its root does, as the lookup of "UpdateManager/Part"
    // after the switch shows.
    manager->CreateChild("Part");
    Node* loose = engine.CreateNode("Loose");
    ASSERT_TRUE(scenes.Load("Game"));
    app.Step();
    EXPECT_EQ(engine.Find("Canvas"), nullptr);
    // Looked up by name, since the node behind the loose pointer is gone after the switch.
    EXPECT_EQ(engine.FindRoot("Loose"), nullptr);
    EXPECT_NE(engine.Find("UpdateManager/Part"), nullptr);
    EXPECT_NE(engine.FindRoot("World"), nullptr);
    // The first change comes from an empty name, as no scene was active before it.
    EXPECT_EQ(log, (std::vector<std::string>{"changed ->MainMenu", "loaded MainMenu",
                                             "changed MainMenu->Game", "loaded Game"}));
    (void)loose;
}

TEST_F(SceneTest, ChangeListenersSeeTheOldNodesAndMayDestroyThem) {
    scenes.Load("MainMenu");
    app.Step();
    Node* popup = engine.CreateNode("Popup");
    // Marked as a survivor so that its absence after the switch can be explained only by the
    // Destroy call in the listener.
    popup->MarkSurvivesSceneChange();
    bool sawOld = false;
    scenes.OnActiveSceneChanged([&](const std::string&, const std::string&) {
        // The old canvas can still be found here, which fixes the order: listeners first, removal
        // of the old nodes afterwards.
        sawOld = engine.Find("Canvas/PopupLayer") != nullptr;
        popup->Destroy();
    });
    scenes.Load("Game");
    app.Step();
    EXPECT_TRUE(sawOld);
    EXPECT_EQ(engine.FindRoot("Popup"), nullptr);
}

TEST_F(SceneTest, AsyncLoadHoldsActivationAtNinetyPercent) {
    scenes.Load("MainMenu");
    app.Step();
    log.clear();
    // With false the load may prepare but not switch until AllowActivation(true) is called.
    auto load = scenes.LoadAsync("Game", false);
    ASSERT_TRUE(load);
    // The test shares ownership of the operation, so it can still read its state after the manager
    // has finished with it.
    std::shared_ptr<SceneLoad> op = load.value();
    EXPECT_EQ(op->Progress(), 0.0f);
    for (int i = 0; i < 5; ++i)
        app.Step();
    // Five frames are more than the load needs. Progress stops at 0.9, and the last tenth stands
    // for the activation, so code that waits for 1.0 before allowing it would wait for ever.
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(scenes.ActiveScene(), "MainMenu");
    EXPECT_NE(engine.FindRoot("Canvas"), nullptr);

    op->AllowActivation(true);
    app.Step();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(scenes.ActiveScene(), "Game");
    EXPECT_EQ(log, (std::vector<std::string>{"changed MainMenu->Game", "loaded Game"}));
}

TEST_F(SceneTest, AsyncLoadWithActivationTakesOneFrameOfLoadingAndQueuesLaterLoads) {
    auto first = scenes.LoadAsync("MainMenu").value();
    scenes.Load("Game");
    // The first step only brings the load to 0.9; the second switches to MainMenu and then, within
    // the same step, to Game. That makes two events per scene, four in the log.
    app.Step();
    EXPECT_FLOAT_EQ(first->Progress(), 0.9f);
    EXPECT_EQ(scenes.ActiveScene(), "");
    app.Step();
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(scenes.ActiveScene(), "Game");  // the queued load followed at once
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(SceneTest, CancellingAHeldLoadLetsTheLoadsBehindItRunAndItNeverSwitches) {
    scenes.Load("MainMenu");
    app.Step();
    log.clear();
    auto held = scenes.LoadAsync("Game", false).value();
    // Asks for the scene that is already active. It is not skipped: once it gets its turn, it logs
    // a change from MainMenu to MainMenu.
    scenes.Load("MainMenu");
    for (int i = 0; i < 3; ++i)
        app.Step();
    EXPECT_TRUE(log.empty()) << "the held load holds the one behind it";

    EXPECT_TRUE(scenes.Cancel(*held));
    EXPECT_TRUE(held->IsCancelled());
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"changed MainMenu->MainMenu", "loaded MainMenu"}));
    // Permission that comes after the cancel has no effect: the operation is not revived and does
    // not become done.
    held->AllowActivation(true);
    app.Step();
    EXPECT_EQ(scenes.ActiveScene(), "MainMenu");
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(scenes.Cancel(*held)) << "already out of the queue";
}

TEST_F(SceneTest, OnlyLoadsThatHaveNotSwitchedCanBeCancelled) {
    auto early = scenes.LoadAsync("Game").value();
    EXPECT_TRUE(scenes.Cancel(*early)) << "before it even started loading";
    auto done = scenes.LoadAsync("MainMenu").value();
    app.Step();
    // One step loads and the next one switches, after which it is too late to cancel.
    app.Step();
    ASSERT_TRUE(done->IsDone());
    EXPECT_FALSE(scenes.Cancel(*done));
    EXPECT_FALSE(done->IsCancelled());
    EXPECT_EQ(log, (std::vector<std::string>{"changed ->MainMenu", "loaded MainMenu"}));
}

TEST_F(SceneTest, UnknownScenesFailClearlyAndChangeNothing) {
    const Status status = scenes.Load("Lobby");
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().find("Lobby"), std::string::npos);
    EXPECT_FALSE(scenes.LoadAsync("Lobby"));
    // Shows that the failed calls left nothing in the queue.
    app.Step();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(scenes.ActiveScene(), "");
}

TEST_F(SceneTest, ResourcesInstantiatePrefabsByPath) {
    Resources& resources = app.GetResources();
    // The builder receives a root that already exists and fills it. The root is named after the
    // last part of the path, so "Popups/Generic" gives "Generic".
    resources.Register("Popups/Generic",
                       [](Node& root) { root.CreateChild("Body")->CreateChild("Header"); });
    Node* layer = engine.CreateNode("PopupLayer");
    auto made = resources.Instantiate("Popups/Generic", layer);
    ASSERT_TRUE(made);
    EXPECT_EQ(made.value()->Name(), "Generic");
    EXPECT_EQ(made.value()->Parent(), layer);
    EXPECT_NE(layer->Find("Generic/Body/Header"), nullptr);
    // The parent may be left out, and a second call builds a new node instead of handing back the
    // first.
    EXPECT_NE(resources.Instantiate("Popups/Generic").value(), made.value());

    const auto missing = resources.Instantiate("Popups/Nope", layer);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error().find("Popups/Nope"), std::string::npos);
    // Still the one popup from before: the failed call added no empty node to the layer.
    EXPECT_EQ(layer->ChildCount(), 1u);
}

}  // namespace
}  // namespace vexor::engine
