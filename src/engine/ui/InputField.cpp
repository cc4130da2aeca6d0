/*
 * Keeps a field's text within its character limit and passes activation requests through one
 * static slot, which ActivateInputField overwrites and TakeActivation empties, so the latest
 * request wins.
 */
#include "engine/ui/InputField.h"

namespace vexor::engine {
namespace {

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Byte length of the first `limit` code points of `text`.
std::size_t PrefixBytes(std::string_view text, std::size_t limit) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i]))
            continue;
        // Checked only at the first byte of a code point, so the cut never splits one: "éa" with
        // limit 1 gives 2, both bytes of é.
        if (points == limit)
            return i;
        ++points;
    }
    return text.size();
}

Ref<InputField>& Activation() {
    static Ref<InputField> waiting;
    return waiting;
}

}  // namespace

void InputField::Set(std::string_view text, bool notify) {
    if (characterLimit > 0)
        text = text.substr(0, PrefixBytes(text, characterLimit));
    // Compared after the cut, so typing at the end of a full field notifies nobody.
    if (text == _text)
        return;
    _text = std::string(text);
    if (notify)
        onValueChanged.Invoke(_text);
}

bool InputField::Type(std::string_view typed) {
    if (!interactable || !IsActiveAndEnabled())
        return false;
    SetText(_text + std::string(typed));
    return true;
}

void InputField::EndEdit() {
    onEndEdit.Invoke(_text);
}

void InputField::ActivateInputField() {
    Activation() = this;
}

InputField* InputField::TakeActivation() {
    InputField* field = Activation().Get();
    Activation().Reset();
    return field;
}

}  // namespace vexor::engine
