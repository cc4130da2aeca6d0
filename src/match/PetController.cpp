/*
 * Makes a pet trail its player by replaying the player's positions late. Each update queues a
 * changed position; once the queue is longer than the trail, the oldest is taken out and the pet
 * glides there, otherwise still updates are counted until the walk animation stops. Enable finds
 * the animator and sprite that the later calls drive.
 */
#include "match/PetController.h"

#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/scene/Node.h"

namespace vexor::match {
namespace {

constexpr float kWalkSpeed = 5;
constexpr float kFacingThreshold = 0.001f;
// Frames a glide to the next queued position lasts.
constexpr float kGlideFrames = 5;

}  // namespace

void PetController::Enable() {
    _idleFrames = 0;
    _animator = GetComponentInChildren<engine::Animator>(true);
    _spriteTransform = GetNode().Child(0);
}

void PetController::Reset(Vec2 pos) {
    engine::Tweens::Of(GetEngine()).Kill(GetNode());
    _isLerping = false;
    GetNode().SetWorldPosition({pos.x, pos.y, 0});
    positions.clear();
}

void PetController::PerformUpdate(Vec3 pos) {
    if (_playerdead)
        return;
    _isLerping = false;
    if (positions.empty())
        GetNode().SetWorldPosition(pos);
    if (!(pos == _lastPostionInput)) {
        positions.push_back(pos);
        _lastPostionInput = pos;
    }
    // The queue length at the last stop raises the threshold: stopped with 3 queued, the pet sets
    // off again at kTrail + 4.
    if (static_cast<std::int64_t>(positions.size()) <= _previousFootPrint + kTrail) {
        if (_idleFrames < kIdleFramesToStop)
            ++_idleFrames;
        if (_idleFrames >= kIdleFramesToStop && !_idle) {
            StopWalkAnimation();
            _previousFootPrint = static_cast<std::int32_t>(positions.size());
        }
        return;
    }
    const Vec3 next = positions.front();
    positions.pop_front();
    _lastPostionOutput = next;
    Glide(next);
    _idle = false;
    // Each stop waits its own 20 still frames.
    _idleFrames = 0;
    if (auto* animator = _animator.Get())
        animator->SetFloat("Speed", kWalkSpeed);
    // Back to the plain threshold, so the surplus positions are walked off, one an update.
    _previousFootPrint = 0;
}

void PetController::Glide(Vec3 to) {
    const float petX = GetNode().WorldPosition().x;
    const float playerX = _lastPostionInput.x;
    if (engine::Node* sprite = _spriteTransform.Get();
        sprite && std::fabs(petX - playerX) > kFacingThreshold) {
        Vec3 scale = sprite->LocalScale();
        // The sign follows the side the pet is on: pet at 4 and player at 1 gives positive, the
        // reverse negative.
        scale.x = std::copysign(scale.x, petX - playerX);
        sprite->SetLocalScale(scale);
    }
    auto& tweens = engine::Tweens::Of(GetEngine());
    // The previous glide may still be running and would pull the node toward its old target.
    tweens.Kill(GetNode());
    _isLerping = true;
    tweens.Move(GetNode(), to, kGlideFrames * GetEngine().DeltaTime());
}

void PetController::StopWalkAnimation() {
    _idle = true;
    _idleFrames = 0;
    if (auto* animator = _animator.Get())
        animator->SetFloat("Speed", 0);
}

void PetController::SetPlayerDead() {
    _playerdead = true;
    if (auto* animator = _animator.Get())
        animator->SetBool("dead", true);
}

}  // namespace vexor::match
