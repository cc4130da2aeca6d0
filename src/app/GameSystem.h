#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/scene/Behaviour.h"

namespace vexor::engine {
class DeepLinkService;
struct DeepLink;
}  // namespace vexor::engine

namespace vexor::app {

// The boot component, once per run: on waking it records the main thread,
// sets the stored frame rate, keeps its node across scene loads, makes the
// main-thread queue and subscribes to the low-memory warning and the
// received links; on starting it makes the scene-wide managers in their
// order (bus, platform facts, account, then the router connection, sound,
// popups, customization, update registry, assets), then picks the chat's
// fallback fonts. A boot component that finds the run booted does nothing.
//
// Links become "ui-dlr" with the room code for the main menu; one arriving
// while no menu can act on it (before the menu scene, while the game scene
// loads, in a match) waits, the latest replacing earlier ones, until the
// menu is back. Main thread only.
class GameSystem final : public engine::Behaviour {
  public:
    static constexpr std::string_view kFpsKey = "FPS";
    // The frame rates the settings offer; any other stored one runs at 30.
    static constexpr int kDefaultFps = 30;
    static constexpr int kHighFps = 60;

    // The thread that woke the first boot component.
    static inline std::thread::id MainThread;
    // Whether the current application's boot completed.
    static bool Initialized();

    // `links` (may be null) outlives the component.
    explicit GameSystem(engine::DeepLinkService* links = nullptr) : _links(links) {}

    // Runs the start steps now, for a host that builds the first scene right
    // after boot; Start then finds them done.
    void Boot();

  protected:
    void Awake() override;
    void Start() override { Boot(); }
    void Update() override;
    void OnDestroy() override;

  private:
    static bool MenuCanAct();
    static void OnLowMemory();
    void OnDynamicLink(const engine::DeepLink& link);

    engine::DeepLinkService* _links;
    bool _woke = false;  // this one booted the run
    std::optional<std::string> _heldCode;
};

}  // namespace vexor::app
