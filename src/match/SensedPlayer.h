#pragma once

namespace vexor::match {

// An avatar as the proximity sensors see it: the player a PlayerSensor
// senses for, and the avatars its trigger area meets. The names are the
// avatar's own (PlayerController), so the avatar provides them by deriving
// from this. Sensors find an avatar as a component on the sensed object's
// node or an ancestor.
class SensedPlayer {
  public:
    virtual bool IsAlive() const = 0;
    virtual bool IsVexor() const = 0;
    virtual bool IsVenting() const = 0;
    // The local player's avatar.
    virtual bool GetIsCurrentPlayer() const = 0;

  protected:
    ~SensedPlayer() = default;
};

}  // namespace vexor::match
