#pragma once

#include "common/Math.h"
#include "engine/scene/Behaviour.h"

namespace vexor::engine {

// The on-screen stick that steers the local avatar: two axes in -1..1.
// UiInput feeds it from a finger or the mouse on its rectangle (as a point
// within the unit circle) and from the keys or a gamepad stick the window
// reads; headless code and tests set it directly.
// `radius` is how far the handle travels from the centre, in UI units.
class VirtualJoystick : public Behaviour {
  public:
    float radius = 80;
    // Drawn and grabbed only once a finger has touched the screen: on a
    // desktop the keys and the pad move the player; they still drive it.
    bool touchOnly = false;

    Vec2 Axes() const { return _axes; }
    float Horizontal() const { return _axes.x; }
    float Vertical() const { return _axes.y; }
    bool IsHeld() const { return _held; }

    // Each axis clamped to -1..1; ignored while the stick is disabled or
    // inactive. A non-finite value releases the stick.
    void SetAxes(Vec2 axes);
    // The finger is lifted: both axes back to 0.
    void Release();

  protected:
    void OnDisable() override { Release(); }

  private:
    Vec2 _axes;
    bool _held = false;
};

}  // namespace vexor::engine
