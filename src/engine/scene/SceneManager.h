#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"

namespace vexor::engine {

class Engine;
struct HookHandle;

// Builds a scene's root nodes through Engine::CreateNode.
using SceneBuilder = std::function<void(Engine&)>;

// A pending asynchronous load. Progress reaches 0.9 at the end of the frame
// it was asked in; the scene switches at the end of the next frame with
// activation allowed (the next one at the earliest), then progress reads 1.
// A cancelled load never switches.
class SceneLoad {
  public:
    const std::string& SceneName() const { return _scene; }
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool IsCancelled() const { return _cancelled; }
    bool ActivationAllowed() const { return _allowActivation; }
    void AllowActivation(bool allow) { _allowActivation = allow; }

  private:
    friend class SceneManager;
    SceneLoad(std::string scene, bool async, bool allowActivation)
        : _scene(std::move(scene)), _async(async), _allowActivation(allowActivation) {}

    std::string _scene;
    bool _async;
    float _progress = 0;
    bool _allowActivation;
    bool _done = false;
    bool _prepared = false;
    bool _cancelled = false;
};

struct SceneListenerHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// Scenes by name. A load never runs in the middle of a frame: it switches
// at the end of the frame (after deferred destruction), in request order.
// A switch announces the active-scene change, destroys every root node not
// marked to survive, runs the new scene's builder, then announces the load.
class SceneManager {
  public:
    using ChangedListener = std::function<void(const std::string& from, const std::string& to)>;
    using LoadedListener = std::function<void(const std::string& scene)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Registering a name again replaces its builder.
    void Register(std::string name, SceneBuilder builder);
    bool Has(std::string_view name) const;

    // Unknown names fail with a clear error and change nothing.
    Status Load(std::string_view name);
    Result<std::shared_ptr<SceneLoad>> LoadAsync(std::string_view name,
                                                 bool allowActivation = true);
    // Takes a load that has not switched yet out of the queue, so the loads
    // behind a held one run; false (and nothing changes) once it switched.
    bool Cancel(SceneLoad& load);

    // Empty until the first load completes.
    const std::string& ActiveScene() const { return _active; }
    // A load waits to switch (held back or due at the end of the frame).
    bool Loading() const { return !_queue.empty(); }

    SceneListenerHandle OnActiveSceneChanged(ChangedListener listener);
    SceneListenerHandle OnSceneLoaded(LoadedListener listener);
    void RemoveListener(SceneListenerHandle handle);

  private:
    void ProcessLoads();
    void Switch(const std::string& scene);

    Engine& _engine;
    std::map<std::string, SceneBuilder, std::less<>> _builders;
    std::vector<std::shared_ptr<SceneLoad>> _queue;
    std::string _active;
    std::vector<std::pair<std::uint64_t, ChangedListener>> _changed;
    std::vector<std::pair<std::uint64_t, LoadedListener>> _loaded;
    std::uint64_t _nextListener = 1;
    std::uint64_t _hook = 0;
};

}  // namespace vexor::engine
