#pragma once

#include <cstdint>
#include <deque>

#include "common/Math.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::match {

// A pet that trails its player: it walks the positions the player laid down,
// at least eight behind, and rests when the player has stood still long
// enough. Its look is its first child; driven by its avatar's fixed step.
class PetController final : public engine::Behaviour {
  public:
    // Queued positions the pet keeps between itself and its player.
    static constexpr int kTrail = 8;
    // Fixed steps without moving before the pet sits down.
    static constexpr int kIdleFramesToStop = 20;

    void Enable();
    // Stops its glide and puts it at `pos` with nothing queued.
    void Reset(Vec2 pos);
    // One fixed step; `pos` is where the player stands.
    void PerformUpdate(Vec3 pos);
    void StopWalkAnimation();
    void SetPlayerDead();

    bool IsIdle() const { return _idle; }
    std::size_t QueuedPositions() const { return positions.size(); }
    Vec3 LastPositionOutput() const { return _lastPostionOutput; }

  private:
    void Glide(Vec3 to);

    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::Node> _spriteTransform;
    std::deque<Vec3> positions;
    Vec3 _lastPostionInput;
    Vec3 _lastPostionOutput;
    bool _isLerping = false;
    bool _idle = false;
    bool _playerdead = false;
    std::int32_t _idleFrames = 0;
    std::int32_t _previousFootPrint = 0;
};

}  // namespace vexor::match
