/*
 * Gives the meeting's screens forgiving access to their parts. The setters check the root, the
 * named node and, where needed, its component in turn, and quietly stop at the first one missing,
 * so a misspelt path shows up only as a part that does not change.
 */
#include "meetings/MeetingParts.h"

#include "audio/SoundManager.h"
#include "core/Constants.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/World.h"
#include "meetings/EmergencyMeetingUI.h"

namespace vexor::meetings::parts {

Color Character(int colorIndex) {
    const auto& palette = core::Game::Constants::CharacterColors;
    // An index outside the palette falls back to the first colour. The negative test must come
    // before the cast, which would turn -1 into a huge number.
    if (colorIndex < 0 || static_cast<std::size_t>(colorIndex) >= palette.size())
        return palette[0];
    return palette[static_cast<std::size_t>(colorIndex)];
}

void SetText(const engine::Ref<engine::Node>& root, std::string_view path, std::string text) {
    if (auto* node = root.Get() ? root->Find(path) : nullptr)
        if (auto* label = node->GetComponent<engine::Text>())
            label->text = std::move(text);
}

void SetColour(const engine::Ref<engine::Node>& root, std::string_view path, Color colour) {
    if (auto* node = root.Get() ? root->Find(path) : nullptr)
        if (auto* image = node->GetComponent<engine::Image>())
            image->color = colour;
}

void SetActive(const engine::Ref<engine::Node>& root, std::string_view path, bool active) {
    if (auto* node = root.Get() ? root->Find(path) : nullptr)
        node->SetActive(active);
}

void PlayEffect(std::string_view clip) {
    // Without a sound manager the effect is silent.
    if (auto* sounds = audio::SoundManager::i())
        sounds->PlayEffect(clip, false, 1.0f);
}

void CloseTaskAndEmergencyPopup() {
    // The popup and the task panel are closed independently, so lacking one does not keep the
    // other open.
    if (auto* emergency = EmergencyMeetingUI::instance)
        emergency->HideEmergencyPopup();
    if (auto* world = match::World::i())
        if (auto* tasks = world->GetTaskManager())
            tasks->SetCurrentTaskActive(false);
}

}  // namespace vexor::meetings::parts
