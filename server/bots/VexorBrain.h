#pragma once

#include <algorithm>
#include <cstdint>

#include "server/bots/Brain.h"

namespace vexor::server::bots {

// A Vexor hunts the nearest living Agent, kills when nobody else is near (or
// once it has hunted for `patience` seconds), then slips away through the
// nearest vent to a connected one. Now and then, once the sabotage buttons
// are armed again, it sets off a door or critical sabotage. A saboteur (some
// of them, for the whole game) sets off the energy meltdown as soon as the
// buttons allow and every time again, and lies low until it first went off
// and while a critical sabotage runs: the countdown may win the game for it.
// It skips every vote.
class VexorBrain final : public Brain {
  public:
    static constexpr double kSaboteur = 0.5;  // of the Vexors

    VexorBrain(BrainParts parts, double patience, bool saboteur = false)
        : Brain(parts), _patience(patience), _saboteur(saboteur) {}

    void Hear(const RoomEvent& event, double now) override;

  private:
    enum class VentStep { None, Heading, Entering, Inside, Moving, Leaving };

    void Play(double now) override;
    void Hunt(double now);
    void Sabotage(double now);
    // Not before `at`: the buttons' cooldown plus a while of our own.
    void SabotageNotBefore(double at) { _sabotageAt = std::max(_sabotageAt, at + Uniform(3, 15)); }
    // True while getting away through a vent keeps the Vexor busy.
    bool Vent(double now);
    bool HeadForVent(double now);
    bool IsPrey(uint8_t number, const RoomState::Player& player) const;
    // The catalogue's energy meltdown, null without one.
    const game::SabotageDef* Meltdown() const;
    bool LyingLow() const;

    double _patience;
    double _killReadyAt = 0;
    double _huntSince = 0;
    uint8_t _prey = 0;
    VentStep _ventStep = VentStep::None;
    int _vent = 0;
    double _ventAt = 0;
    double _sabotageAt = 0;
    bool _saboteur;
    bool _meltdownStarted = false;
};

}  // namespace vexor::server::bots
