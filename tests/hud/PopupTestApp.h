#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioNullBackend.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "hud/BasePopup.h"
#include "hud/PopupManager.h"
#include "hud/PopupPrefabs.h"

namespace vexor::hud::testing {

// A fresh application with the popup prefabs, a "MainMenu" and a "Game"
// scene that each have a popup layer, in-memory settings and headless
// platform services; the menu is loaded and the manager made.
class PopupTest : public ::testing::Test {
  protected:
    using Popup = PopupManager::Popup;

    PopupTest() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        platform = new engine::PlatformHeadless();
        engine::PlatformServices::SetCurrent(std::unique_ptr<engine::PlatformServices>(platform));
        engine::AudioBackend::SetCurrent(std::make_unique<engine::AudioNullBackend>());
        RegisterPopupPrefabs(app.GetResources());
        for (const std::string_view scene : {"MainMenu", "Game"})
            app.Scenes().Register(std::string(scene),
                                  [](engine::Engine& e) { CreatePopupLayer(e); });
        manager = PopupManager::Make();
        LoadScene("MainMenu");
    }

    ~PopupTest() override {
        engine::PlatformServices::SetCurrent(nullptr);
        engine::AudioBackend::SetCurrent(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    void LoadScene(std::string_view scene) {
        ASSERT_TRUE(app.Scenes().Load(scene));
        app.Step();
        ASSERT_EQ(app.Scenes().ActiveScene(), scene);
    }

    template <typename T>
    T* Get(Popup popup) {
        return dynamic_cast<T*>(manager->GetPopup(popup));
    }

    // Clicks the button at `path` under the popup's node, as a player would.
    static bool Click(BasePopup& popup, std::string_view path) {
        engine::Node* node = popup.GetNode().Find(path);
        engine::Button* button = node ? node->GetComponent<engine::Button>() : nullptr;
        return button && button->Click();
    }

    engine::Settings& Settings() { return engine::Settings::Current(); }

    engine::TestApplication app;
    engine::PlatformHeadless* platform = nullptr;
    PopupManager* manager = nullptr;
};

}  // namespace vexor::hud::testing
