#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Listeners.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {

// A single-line text entry. Text is UTF-8; characterLimit counts code points
// (0: no limit) and cuts longer text at a character boundary.
class InputField : public Behaviour {
  public:
    bool interactable = true;
    std::size_t characterLimit = 0;
    std::string placeholder;
    Listeners<const std::string&> onValueChanged;
    Listeners<const std::string&> onEndEdit;
    // The player pressed return in the field (before onEndEdit).
    Listeners<const std::string&> onSubmit;

    const std::string& Text() const { return _text; }
    void SetText(std::string_view text) { Set(text, true); }
    void SetTextWithoutNotify(std::string_view text) { Set(text, false); }
    // Typing by the player: appends within the limit when interactable.
    bool Type(std::string_view typed);
    // The player leaves the field (return key, focus lost): runs onEndEdit.
    void EndEdit();
    void Submit() { onSubmit.Invoke(_text); }
    // Asks the window's input to focus the field for typing, as a click on
    // it does, at its next frame (a panel opened from the keyboard).
    void ActivateInputField();
    // The field asked for last, once; null when none is waiting.
    static InputField* TakeActivation();

  private:
    void Set(std::string_view text, bool notify);

    std::string _text;
};

}  // namespace vexor::engine
