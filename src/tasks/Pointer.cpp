/*
 * Places an arrow that leads the player to a target node. Each LateUpdate takes the vector from
 * camera to target, converts it to a screen point and hands both to Place, which picks the edge or
 * the on-screen form. The arrow stays at scale zero until both SetTask and SetCamera have supplied
 * live nodes.
 */
#include "tasks/Pointer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "hud/UiKit.h"

namespace vexor::tasks {
namespace {

float Sign(float v) {
    return v < 0 ? -1.0f : (v > 0 ? 1.0f : 0.0f);
}

// On the rectangle of the screen's edge, along (x, y).
Vec2 Edge(float x, float y) {
    // Also catches the zero vector, which gives the centre, and keeps the divisions below away
    // from zero.
    if (y == 0)
        return {Sign(x) * Pointer::kEdgeX, 0};
    const float s = Pointer::kEdgeY / std::max(std::fabs(x), std::fabs(y));
    x *= s;
    y *= s;
    // Extends x to where the line meets the top or bottom edge. For (0.8, 0.6) the scaled point is
    // (280, 210), x becomes 280 * 280 / 210 = 373, and as that is inside 520 the result is (373,
    // 280).
    if (std::fabs(y) < Pointer::kEdgeY)
        x = x * Pointer::kEdgeY / std::fabs(y);
    if (-Pointer::kEdgeX < x && x < Pointer::kEdgeX)
        y = Sign(y) * Pointer::kEdgeY;
    else
        x = std::clamp(x, -Pointer::kEdgeX, Pointer::kEdgeX);
    return {x, y};
}

}  // namespace

Pointer& Pointer::Build(engine::Node& canvas, std::string name, Color colour) {
    namespace kit = hud::kit;
    engine::Node& node = *canvas.CreateChild(std::move(name));
    node.Rect().sizeDelta = {44, 44};
    // The arrow picture points right; turned a quarter clockwise it points down.
    engine::Node& arrow = kit::Stretch(node, "Arrow");
    // The quarter turn sits on the child because LateUpdate overwrites the parent's rotation.
    arrow.SetLocalRotation({0, 0, -90});
    kit::Backdrop(arrow, colour).sprite = "arrow";
    node.SetLocalScale({0, 0, 1});
    return *node.AddComponent<Pointer>();
}

Pointer::Placement Pointer::Place(Vec3 d, Vec2 q, Vec2 screen) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float x = length > 0 ? d.x / length : 0;
    const float y = length > 0 ? d.y / length : 0;
    // The top margin is 64 because the on-screen arrow stands 64 above the target.
    const bool offScreen = q.x < 32 || q.y < 0 || q.x > screen.x - 32 || q.y > screen.y - 64;
    if (offScreen) {
        const Vec2 at = Edge(x, y);
        // Rotation 0 points down, so a target straight to the right (atan2 of 0) gets -270, the
        // same as a quarter turn counter-clockwise.
        const float degrees = std::atan2(at.y, at.x) * 180 / std::numbers::pi_v<float> - 270;
        return {{at.x, at.y, 0}, degrees, 1};
    }
    // Depth is left out, so the camera's distance from the scene doesn't affect the size. A target
    // 5 units away gives 0.5; at 1.5 units or less the arrow is gone.
    float m = 0.1f * std::sqrt(d.x * d.x + d.y * d.y);
    if (m <= 0.15f)
        m = 0;  // close enough: the arrow vanishes
    return {{q.x - screen.x / 2, q.y + 64 - screen.y / 2, 0}, 0, m};
}

void Pointer::SetTask(engine::Node* target) {
    _task = engine::Ref<engine::Node>(target);
    _enable = true;
}

// The target reference stays, so GetTask and GetDirection still answer for it.
void Pointer::ResetTask() {
    _enable = false;
}

Vec3 Pointer::GetDirection() const {
    const engine::Node* target = _task.Get();
    const engine::Node* camera = _camera.Get();
    if (!target || !camera)
        return {};
    const Vec3 a = target->WorldPosition();
    const Vec3 b = camera->WorldPosition();
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

void Pointer::LateUpdate() {
    engine::Node& node = GetNode();
    if (!_enable || !_task.Get() || !_camera.Get()) {
        node.SetLocalScale({0, 0, 0});
        return;
    }
    const Vec3 d = GetDirection();
    // An orthographic camera shows 2 x its size in world units top to bottom.
    const auto* lens = _camera.Get()->GetComponent<engine::Camera>();
    const float scale = lens && lens->orthographicSize > 0 ? screen.y / (2 * lens->orthographicSize)
                                                           : unitsPerWorldUnit;
    // Takes the camera to look at the screen's centre. With height 720 and size 5 the scale is 72,
    // so a target 3 units to the right is at x = 640 + 216 = 856.
    const Vec2 q{screen.x / 2 + d.x * scale, screen.y / 2 + d.y * scale};
    const Placement place = Place(d, q, screen);
    node.SetAnchoredPosition({place.position.x, place.position.y});
    node.SetLocalRotation({0, 0, place.rotation});
    node.SetLocalScale({place.scale, place.scale, 1});
}

}  // namespace vexor::tasks
