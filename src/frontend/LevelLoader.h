#pragma once

#include <memory>
#include <string_view>

#include "common/Result.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneManager.h"

namespace vexor::engine {
class Engine;
}

namespace vexor::frontend {

// Holds the game scene's load until the game transport is connected: the
// scene loads with activation held, and once it is loaded (progress 0.9)
// and the transport is connected it is let in. Lives in the menu scene, so
// it goes once the game scene has switched in. One at a time; main thread.
class LevelLoader final : public engine::Behaviour {
  public:
    static constexpr float kLoadedProgress = 0.9f;

    // The live loader, null outside the menu scene.
    static LevelLoader* i() { return s_Instance; }
    // Its node, in the scene being built.
    static LevelLoader& Create(engine::Engine& engine);

    // Starts the held load of `scene`; an unknown scene is an error and
    // nothing is pending.
    Status Load(std::string_view scene);
    // Lets the pending load in and forgets it (the loading animation's end
    // does the same).
    void LoadGameScene();
    void OnAnimationEnd() { LoadGameScene(); }
    // A connection that failed before the scene switched leaves nothing to
    // enter: the load goes, or it would hold every later one (the way back
    // to the menu among them).
    void Cancel();

    bool Pending() const { return LoadingOperation != nullptr; }
    // 0 to 1 of the pending load; 0 without one.
    float LoadedFraction() const;
    bool Loaded() const;

    std::shared_ptr<engine::SceneLoad> LoadingOperation;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static inline LevelLoader* s_Instance = nullptr;
};

}  // namespace vexor::frontend
