#pragma once

#include <span>
#include <vector>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::match {

class PlayerController;

// A name tag's box over its avatar, in world units.
struct NameTag {
    Vec2 centre;
    Vec2 half;
};

// For each tag, whether a tag in front of it (its avatar lower on the
// screen, so drawn over it by height) overlaps it. Fills `covered`, whose
// storage a caller keeps from frame to frame.
void CoveredTags(std::span<const NameTag> tags, std::vector<bool>& covered);

// Where avatars crowd (the spawn, a busy task), the tags under a nearer
// avatar's tag fade so the front one reads; they come back once apart.
// Sits on the world's node and follows its avatars.
class NameTagFader final : public engine::Behaviour {
  public:
    static constexpr float kCoveredAlpha = 0.08f;  // a trace: the front tag reads over it
    static constexpr float kFadePerSecond = 4.0f;  // alpha change a second

  protected:
    void LateUpdate() override;

  private:
    // Kept across frames so a frame allocates nothing.
    std::vector<PlayerController*> _shown;
    std::vector<NameTag> _tags;
    std::vector<bool> _covered;
};

}  // namespace vexor::match
