#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Math.h"
#include "engine/scene/Ref.h"
#include "hud/BasePopup.h"
#include "hud/PopupFrame.h"
#include "hud/UiKit.h"

namespace vexor::engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace vexor::engine

namespace vexor::hud {

// Which panel of the generic popup shows; the value is the panel's index.
enum class GenericPopupType : int {
    Disconnected = 0,
    YesNo = 1,
    Update = 2,
    ServerError = 3,
    Error = 4,
    NewUpdate = 5,
};

// The message box through which failures, notices and confirmations reach
// the player:
//
//   using Popup = PopupManager::Popup;
//   auto data = std::make_shared<GenericPopup::Data>(
//       GenericPopupType::Error, "sorry", "The room you are trying to join is already full.");
//   data->OnClickYes = [](GenericPopup&) { PopupManager::i()->Close(Popup::Generic); };
//   PopupManager::i()->Open(Popup::Generic, data);
//
// An absent or blank text leaves the panel's default text, so no popup shows
// an empty one; a confirm button whose action is absent just closes the popup.
class GenericPopup final : public BasePopup {
  public:
    using Action = std::function<void(GenericPopup&)>;

    struct Data final : PopupData {
        Data(GenericPopupType type, std::optional<std::string> header = std::nullopt,
             std::optional<std::string> message = std::nullopt)
            : Type(type), HeaderString(std::move(header)), MessageString(std::move(message)) {}

        GenericPopupType Type;
        std::optional<std::string> HeaderString;
        std::optional<std::string> MessageString;
        Action OnClickYes;
        Action OnClickNo;
    };

    // Shared presets, made once for the whole run. YesNoData's texts and
    // actions are filled in by its user before each use.
    static const std::shared_ptr<Data>& UpdateData();
    static const std::shared_ptr<Data>& ServerErrorData();
    static const std::shared_ptr<Data>& DisconnectedData();
    static const std::shared_ptr<Data>& YesNoData();

    // The header and message a popup of `data` shows.
    struct Texts {
        std::string header;
        std::string message;
    };
    static Texts TextsOf(const Data& data);

    static constexpr float kAnimationSeconds = PopupFrame::kSlideSeconds;
    static constexpr float kOverlayAlpha = kit::kOverlayAlpha;

    GenericPopup() : BasePopup(PopupManager::Popup::Generic) {}

    // Builds the popup's node tree on the prefab's root node.
    static void BuildPrefab(engine::Node& root);

    void Initialize(std::shared_ptr<PopupData> data) override;
    void Show() override;
    void Hide() override;

    // Button handlers.
    void OnClickYes();
    void OnClickNo();
    // Opens the store page, then quits.
    void OnClickUpdate();
    void OnClickQuit();
    // Closes the popup and loads "MainMenu".
    void OnClickHome();
    void Back();

    // What the popup shows, null before its prefab was built.
    const Data* CurrentData() const { return _data.get(); }
    engine::Node* Body() const { return _frame.body.Get(); }
    engine::Node* Panel(GenericPopupType type) const;
    engine::Text* HeaderText() const { return _header.Get(); }
    engine::Text* MessageText() const { return _message.Get(); }
    engine::Button* YesButton() const { return _yes.Get(); }
    engine::Button* NoButton() const { return _no.Get(); }
    engine::Text* ErrorTitle() const { return _errorTitle.Get(); }
    engine::Text* ErrorMessage() const { return _errorMessage.Get(); }
    engine::Text* NewUpdateMessage() const { return _newUpdateMessage.Get(); }
    engine::Image* Overlay() const { return _frame.overlay.Get(); }

  private:
    const Data& Shown() const;
    void ShowPanel();
    void FillTexts();

    std::shared_ptr<Data> _data;
    PopupFrame _frame;
    std::array<engine::Ref<engine::Node>, 6> _panels;
    // Header, message, Yes and No: drawn over the YesNo and ServerError
    // panels.
    engine::Ref<engine::Node> _dialog;
    engine::Ref<engine::Text> _header;
    engine::Ref<engine::Text> _message;
    engine::Ref<engine::Button> _yes;
    engine::Ref<engine::Button> _no;
    engine::Ref<engine::Text> _errorTitle;
    engine::Ref<engine::Text> _errorMessage;
    engine::Ref<engine::Text> _newUpdateMessage;
    engine::Ref<engine::Text> _disconnectedMessage;
};

}  // namespace vexor::hud
