/*
 * Switches scenes at the end of a frame. Load and LoadAsync only append to a queue, which the
 * FrameEnd hook drains from the front through ProcessLoads, and Switch does the actual change. An
 * asynchronous load spends one pass being prepared and needs activation allowed before it
 * switches; until then everything queued behind it waits too.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "common/Log.h"
#include "engine/scene/Engine.h"

namespace vexor::engine {

SceneManager::SceneManager(Engine& engine) : _engine(engine) {
    _hook = engine.AddHook(FramePhase::FrameEnd, [this] { ProcessLoads(); }).id;
}

SceneManager::~SceneManager() {
    // The hook captures `this`, so it must not outlive the manager.
    _engine.RemoveHook({_hook});
}

void SceneManager::Register(std::string name, SceneBuilder builder) {
    _builders[std::move(name)] = std::move(builder);
}

bool SceneManager::Has(std::string_view name) const {
    return _builders.contains(name);
}

Status SceneManager::Load(std::string_view name) {
    if (!Has(name)) {
        Log::Error("engine", "cannot load unknown scene '", name, "'");
        return Status::Fail("unknown scene '" + std::string(name) + "'");
    }
    _queue.push_back(std::shared_ptr<SceneLoad>(new SceneLoad(std::string(name), false, true)));
    return Status::Ok();
}

Result<std::shared_ptr<SceneLoad>> SceneManager::LoadAsync(std::string_view name,
                                                           bool allowActivation) {
    using LoadResult = Result<std::shared_ptr<SceneLoad>>;
    if (!Has(name)) {
        Log::Error("engine", "cannot load unknown scene '", name, "'");
        return LoadResult::Fail("unknown scene '" + std::string(name) + "'");
    }
    auto load = std::shared_ptr<SceneLoad>(new SceneLoad(std::string(name), true, allowActivation));
    _queue.push_back(load);
    return LoadResult::Ok(std::move(load));
}

bool SceneManager::Cancel(SceneLoad& load) {
    const auto queued = std::find_if(_queue.begin(), _queue.end(),
                                     [&](const auto& entry) { return entry.get() == &load; });
    if (queued == _queue.end())
        return false;
    _queue.erase(queued);
    load._cancelled = true;
    return true;
}

SceneListenerHandle SceneManager::OnActiveSceneChanged(ChangedListener listener) {
    // Both listener lists draw ids from one counter, so an id occurs in only one of them and
    // RemoveListener can search both.
    _changed.emplace_back(_nextListener, std::move(listener));
    return {_nextListener++};
}

SceneListenerHandle SceneManager::OnSceneLoaded(LoadedListener listener) {
    _loaded.emplace_back(_nextListener, std::move(listener));
    return {_nextListener++};
}

void SceneManager::RemoveListener(SceneListenerHandle handle) {
    std::erase_if(_changed, [&](const auto& entry) { return entry.first == handle.id; });
    std::erase_if(_loaded, [&](const auto& entry) { return entry.first == handle.id; });
}

void SceneManager::ProcessLoads() {
    // Loads run one after another; a held activation holds the ones behind.
    while (!_queue.empty()) {
        // Shares ownership, keeping the load and its scene name alive after it leaves the queue.
        const auto load = _queue.front();
        if (!load->_prepared) {
            load->_prepared = true;
            load->_progress = 0.9f;
            if (load->_async)
                return;
        }
        if (!load->_allowActivation)
            return;
        // Dequeued before switching, so Cancel returns false from here on, and loads requested by
        // listeners or the builder queue up behind and are reached by this same loop.
        _queue.erase(_queue.begin());
        Switch(load->_scene);
        load->_progress = 1;
        load->_done = true;
    }
}

void SceneManager::Switch(const std::string& scene) {
    // Updated first: going from "Menu" to "Game", ActiveScene already reads "Game" when the
    // listeners run.
    const std::string from = std::exchange(_active, scene);
    // Iterates over a copy, so a listener may add or remove listeners; such changes take effect
    // from the next switch.
    for (const auto& [id, listener] : std::vector(_changed))
        listener(from, scene);
    _engine.DestroySceneNodes();
    // A copy: the builder may register scenes.
    if (const auto it = _builders.find(scene); it != _builders.end()) {
        const SceneBuilder builder = it->second;
        builder(_engine);
    }
    for (const auto& [id, listener] : std::vector(_loaded))
        listener(scene);
}

}  // namespace vexor::engine
