/*
 * Checks how events fit with object lifetime in a running test application. A component that
 * registers with the bus and never unregisters must stop hearing events once its scene is
 * replaced, and a payload's node reference must turn null once the node is destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CoreTestApp.h"
#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"

namespace vexor::core {
namespace {

// Registers when created and never removes its listener, like the HUD.
class PlayerListScreen : public engine::Behaviour {
  public:
    // Static, so the record outlives the components; the fixture clears it for each test. The
    // pointers are compared, not dereferenced.
    static inline std::vector<const PlayerListScreen*> s_heard;

  protected:
    void Awake() override {
        EventManager::i()->Listen<&PlayerListScreen::OnPlayerJoined>(EventNames::PlayerJoined,
                                                                     this);
    }

  private:
    void OnPlayerJoined(const EventDataPtr&) { s_heard.push_back(this); }
};

class EventSceneTest : public testing::CoreTest {
  protected:
    EventSceneTest() {
        // The bus must exist before the scene loads, because Awake fetches it with i(), which does
        // not create it.
        EventManager::Make();
        app.Scenes().Register("Game", [](engine::Engine& engine) {
            engine.CreateNode("Canvas")->AddComponent<PlayerListScreen>();
        });
        PlayerListScreen::s_heard.clear();
    }

    const PlayerListScreen* LoadGame() {
        EXPECT_TRUE(app.Scenes().Load("Game"));
        // Gives the load a frame to take effect before Canvas is looked up.
        app.Step();
        return app.GetEngine().FindRoot("Canvas")->GetComponent<PlayerListScreen>();
    }
};

TEST_F(EventSceneTest, AfterLeavingAndReenteringASceneOnlyLiveComponentsHear) {
    const PlayerListScreen* first = LoadGame();
    EventManager::i()->Dispatch(EventNames::PlayerJoined, 1);
    EXPECT_EQ(PlayerListScreen::s_heard, (std::vector<const PlayerListScreen*>{first}));

    // Replaces the first screen, whose listener was never removed; first must not be dereferenced
    // after this.
    const PlayerListScreen* second = LoadGame();
    PlayerListScreen::s_heard.clear();
    EventManager::i()->Dispatch(EventNames::PlayerJoined, 2);
    EXPECT_EQ(PlayerListScreen::s_heard, (std::vector<const PlayerListScreen*>{second}));
}

TEST_F(EventSceneTest, SensedObjectReadsAsNullOnceDestroyed) {
    engine::Node* vent = app.GetEngine().CreateNode("Vent3");
    EventSensorTriggeredData data(3, EntityType::Vent, vent);
    EXPECT_EQ(data.gameObject(), vent);
    vent->Destroy();
    // Destroy only marks the node; the step completes it.
    app.Step();
    EXPECT_EQ(data.gameObject(), nullptr);
    EXPECT_EQ(data.id, 3);
    EXPECT_EQ(data.type, EntityType::Vent);
}

}  // namespace
}  // namespace vexor::core
