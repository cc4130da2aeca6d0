#pragma once

#include <string>
#include <string_view>

#include "common/Math.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Node;
}

// Small lookups the meeting's screens share: their parts are found by name
// under their own node, and a missing part is simply not drawn.
namespace vexor::meetings::parts {

Color Character(int colorIndex);
// Each does nothing when `root` is gone or lacks the part.
void SetText(const engine::Ref<engine::Node>& root, std::string_view path, std::string text);
void SetColour(const engine::Ref<engine::Node>& root, std::string_view path, Color colour);
void SetActive(const engine::Ref<engine::Node>& root, std::string_view path, bool active);
void PlayEffect(std::string_view clip);
// The emergency popup closes and the open task panel goes.
void CloseTaskAndEmergencyPopup();

}  // namespace vexor::meetings::parts
