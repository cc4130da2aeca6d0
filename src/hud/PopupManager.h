#pragma once

#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneManager.h"
#include "hud/PopupData.h"

namespace vexor::hud {

class BasePopup;

// Opens and closes the client's popups. Each kind is built on first use from
// the prefab "Popups/<name>", kept for the rest of the scene and shown under
// the scene's root "PopupLayer". Asking for a kind that is already open does
// nothing; asking while a scene changes opens it, without data, once the new
// scene has loaded. Main thread only.
class PopupManager final : public core::Singleton<PopupManager> {
  public:
    enum class Popup : int {
        Settings = 0,
        Generic = 1,
        PlayerCustomization = 2,
        RateUs = 3,
        Wait = 4,
    };

    static constexpr std::string_view kResourceFolder = "Popups/";
    static constexpr std::array<std::string_view, 5> PopupNames = {
        "Settings", "Generic", "PlayerCustomization", "RateUs", "Wait"};
    static constexpr std::string_view kPopupLayer = "PopupLayer";

    // `data` may be null.
    void Open(Popup popup, std::shared_ptr<PopupData> data = nullptr);
    // Closes the first open popup of that kind; a kind that is not open is
    // ignored.
    void Close(Popup popup);
    bool IsOpen(Popup popup) const;
    // The popup of that kind, built on first use; null when its prefab is
    // missing or carries no popup.
    BasePopup* GetPopup(Popup popup);

    // The key the next opened popup is kept under: 0 whenever none is open.
    int PopupCounter() const { return _popupCounter; }
    bool Busy() const { return _busy; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void CheckParent();
    void OnSceneChanged();
    void OnSceneLoaded();

    std::map<int, engine::Ref<BasePopup>> _activePopups;
    std::map<Popup, engine::Ref<BasePopup>> _popupCache;
    std::vector<Popup> _postLoad;
    engine::Ref<engine::Node> _popupsParent;
    int _popupCounter = 0;
    bool _busy = false;
    engine::SceneListenerHandle _changedListener;
    engine::SceneListenerHandle _loadedListener;
};

}  // namespace vexor::hud
