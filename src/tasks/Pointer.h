#pragma once

#include <string>

#include "common/Math.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace vexor::engine {
class Camera;
class Node;
}  // namespace vexor::engine

namespace vexor::tasks {

// The on-screen arrow toward the highlighted task object: at the screen's
// edge, turned toward the target, while the target is off screen; above it,
// shrinking as the player comes close, while it is on screen. A UI node
// anchored at the screen's centre.
class Pointer final : public engine::Behaviour {
  public:
    static constexpr float kEdgeX = 520;
    static constexpr float kEdgeY = 280;

    struct Placement {
        Vec3 position;  // from the screen's centre, UI units (y up)
        float rotation = 0;
        float scale = 1;
    };
    // Where the arrow goes for the direction `d` (target minus camera) and
    // the target's screen point `q` (bottom-left origin, y up) on a screen of
    // `screen` units.
    static Placement Place(Vec3 d, Vec2 q, Vec2 screen);

    // The arrow node `name` under `canvas`, hidden until a target is set:
    // at rotation 0 it points down, as it stands above an on-screen target.
    static Pointer& Build(engine::Node& canvas, std::string name, Color colour);

    // UI units per world unit when the camera node has no orthographic
    // camera, and the screen, for the target's screen point.
    float unitsPerWorldUnit = 72;
    Vec2 screen{1280, 720};

    void SetTask(engine::Node* target);
    void ResetTask();
    Vec3 GetDirection() const;
    bool IsEnable() const { return _enable; }
    engine::Node* GetTask() const { return _task.Get(); }
    void SetCamera(engine::Node* camera) { _camera = engine::Ref<engine::Node>(camera); }

  protected:
    void LateUpdate() override;

  private:
    engine::Ref<engine::Node> _task;
    engine::Ref<engine::Node> _camera;
    bool _enable = false;
};

}  // namespace vexor::tasks
