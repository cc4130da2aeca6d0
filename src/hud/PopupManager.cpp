/*
 * Opens, caches and closes popups, and carries requests across a scene change. `_popupCache` keeps
 * the built instances, `_activePopups` those now open, keyed by a rising counter. Between
 * OnSceneChanged and OnSceneLoaded the manager is busy, and Open just queues the kind in
 * `_postLoad`; the loaded scene then replays the queue.
 */
#include "hud/PopupManager.h"

#include <string>

#include "common/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "hud/BasePopup.h"

namespace vexor::hud {

namespace {
constexpr std::string_view kTag = "PopupManager";

engine::SceneManager* Scenes() {
    engine::Application* app = engine::Application::Current();
    return app ? &app->Scenes() : nullptr;
}

// A value outside the name table gives "?" instead of reading past its end.
std::string_view NameOf(PopupManager::Popup popup) {
    const auto index = static_cast<std::size_t>(popup);
    return index < PopupManager::PopupNames.size() ? PopupManager::PopupNames[index] : "?";
}
}  // namespace

void PopupManager::Awake() {
    Singleton::Awake();
    // A second instance registers no scene listeners, so a scene change is handled once; OnDestroy
    // makes the same check before removing them.
    if (i() != this)
        return;
    if (engine::SceneManager* scenes = Scenes()) {
        _changedListener = scenes->OnActiveSceneChanged(
            [this](const std::string&, const std::string&) { OnSceneChanged(); });
        _loadedListener = scenes->OnSceneLoaded([this](const std::string&) { OnSceneLoaded(); });
    }
}

void PopupManager::Start() {
    CheckParent();
}

void PopupManager::OnDestroy() {
    if (i() == this) {
        if (engine::SceneManager* scenes = Scenes()) {
            scenes->RemoveListener(_changedListener);
            scenes->RemoveListener(_loadedListener);
        }
    }
    Singleton::OnDestroy();
}

void PopupManager::CheckParent() {
    _popupsParent = GetEngine().FindRoot(kPopupLayer);
    // Before the first scene there is nothing to show popups in yet.
    const engine::SceneManager* scenes = Scenes();
    if (!_popupsParent && scenes && !scenes->ActiveScene().empty())
        Log::Warning(kTag, "the scene '", scenes->ActiveScene(), "' has no ", kPopupLayer);
}

void PopupManager::Open(Popup popup, std::shared_ptr<PopupData> data) {
    if (_busy) {
        _postLoad.push_back(popup);
        return;
    }
    // Also drops repeats from the replayed queue, since the first one is open by then.
    if (IsOpen(popup))
        return;
    BasePopup* instance = GetPopup(popup);
    if (!instance)
        return;
    _activePopups[_popupCounter++] = instance;
    // Without a popup layer the popup stays where it was instantiated and is still initialized and
    // shown.
    if (engine::Node* parent = _popupsParent.Get())
        instance->GetNode().SetParent(parent, false);
    instance->Initialize(std::move(data));
    instance->Show();
}

void PopupManager::Close(Popup popup) {
    for (auto it = _activePopups.begin(); it != _activePopups.end(); ++it) {
        BasePopup* open = it->second.Get();
        if (open && open->Type == popup) {
            // Erased before Hide, so IsOpen no longer finds this entry while Hide runs. The loop
            // must stop here, as the iterator is no longer valid.
            _activePopups.erase(it);
            open->Hide();
            break;
        }
    }
    // Entries of popups destroyed elsewhere would keep the map from becoming empty and the counter
    // from resetting. With keys 0 and 1 open, closing one leaves the counter at 2; closing the
    // other returns it to 0.
    std::erase_if(_activePopups, [](const auto& entry) { return !entry.second; });
    if (_activePopups.empty())
        _popupCounter = 0;
}

bool PopupManager::IsOpen(Popup popup) const {
    for (const auto& [key, open] : _activePopups) {
        if (open && open->Type == popup)
            return true;
    }
    return false;
}

BasePopup* PopupManager::GetPopup(Popup popup) {
    // The lookup inserts an empty reference for a kind not yet built, so the cache can hold empty
    // entries.
    if (BasePopup* cached = _popupCache[popup].Get())
        return cached;
    const std::string path = std::string(kResourceFolder) + std::string(NameOf(popup));
    auto made = engine::Application::Current()->GetResources().Instantiate(path);
    if (!made)
        return nullptr;
    engine::Node* node = made.value();
    auto* instance = node->GetComponent<BasePopup>();
    // A prefab with the wrong component is destroyed and not cached, so a later request tries
    // again.
    if (!instance || instance->Type != popup) {
        Log::Error(kTag, "the prefab '", path, "' carries no popup of its kind");
        node->Destroy();
        return nullptr;
    }
    _popupCache[popup] = instance;
    return instance;
}

// Destroys the cached popups, open or hidden, so the next scene builds its own.
void PopupManager::OnSceneChanged() {
    _activePopups.clear();
    for (auto& [kind, cached] : _popupCache) {
        if (BasePopup* popup = cached.Get())
            popup->GetNode().Destroy();
    }
    _popupCache.clear();
    _busy = true;
    _popupCounter = 0;
}

// The order matters: the new layer is found first so replayed popups attach to it, and the busy
// flag is cleared before the replay, or Open would queue them again.
void PopupManager::OnSceneLoaded() {
    CheckParent();
    _busy = false;
    // Takes the queue out before the loop, because Open may append to `_postLoad` if the manager
    // becomes busy again.
    const std::vector<Popup> replay = std::exchange(_postLoad, {});
    _postLoad.reserve(10);
    for (const Popup popup : replay)
        Open(popup);
}

}  // namespace vexor::hud
