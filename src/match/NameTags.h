#pragma once

#include <span>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::match {

// A name tag's box over its avatar, in world units.
struct NameTag {
    Vec2 centre;
    Vec2 half;
};

// For each tag, whether a tag in front of it (its avatar lower on the
// screen, so drawn over it by height) overlaps it.
std::vector<bool> CoveredTags(std::span<const NameTag> tags);

// Where avatars crowd (the spawn, a busy task), the tags under a nearer
// avatar's tag fade so the front one reads; they come back once apart.
// Sits on the world's node and follows its avatars.
class NameTagFader final : public engine::Behaviour {
  public:
    static constexpr float kCoveredAlpha = 0.2f;
    static constexpr float kFadePerSecond = 4.0f;  // alpha change a second

  protected:
    void LateUpdate() override;
};

}  // namespace vexor::match
