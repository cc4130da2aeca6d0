#pragma once

#include <string>

#include "TestDisplay.h"
#include "core/EventManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Canvas.h"
#include "hud/UiKit.h"
#include "tasks/TasksPrefab.h"

namespace vexor::engine::sdl::test {

// The task panels registered and an overlay to show them in over a light
// floor, as the task manager shows them.
class TaskOverlayTest : public WindowTest {
  protected:
    void SetUp() override {
        if (!OpenWindow({.audio = false}))
            return;
        core::EventManager::Make();
        Engine& engine = _fixture->GetEngine();
        tasks::RegisterTaskPanels(_fixture->App().GetResources());
        Node* floor = engine.CreateNode("Floor");
        floor->AddComponent<Canvas>();
        hud::kit::Backdrop(hud::kit::Stretch(*floor, "Tiles"), {0.75f, 0.78f, 0.8f, 1});
        _overlay = engine.CreateNode("TaskOverlay");
        _overlay->AddComponent<Canvas>()->sortingOrder = 10;
    }

    // The panel made in the overlay and shown; null when it cannot be made.
    template <class Panel>
    Panel* Open() {
        auto panel = _fixture->App().GetResources().Instantiate(Panel::kPanelFile, _overlay);
        if (!panel.ok())
            return nullptr;
        auto* game = panel.value()->template GetComponent<Panel>();
        if (game)
            game->Show();
        return game;
    }

    // Half a second of frames, the last one saved as `screenshot`.
    void Settle(const std::string& screenshot = {}) {
        for (int i = 0; i < 30; ++i)
            _fixture->Frame();
        _fixture->Frame(screenshot);
    }

    Node* _overlay = nullptr;
};

}  // namespace vexor::engine::sdl::test
