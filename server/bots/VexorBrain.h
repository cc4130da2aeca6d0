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
// It skips every vote. At a person's pace it waits a while longer than
// the cooldowns, fakes tasks instead of hunting, kills only an Agent in
// sight with nobody else near, and sabotages less often.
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
    void Prowl(double now);
    void FakeTask(double now);
    // The nearest living Agent within `range` (its distance in `distance`), 0 without one.
    uint8_t NearestPrey(float range, float& distance) const;
    bool Witnessed(uint8_t prey) const;
    float KillReach() const;
    void Kill(uint8_t prey, double now);
    double Hesitation();
    void Sabotage(double now);
    // Not before `at`: the buttons' cooldown plus a while of our own.
    void SabotageNotBefore(double at) {
        _sabotageAt = std::max(_sabotageAt, at + (HumanPace() ? Uniform(15, 40) : Uniform(3, 15)));
    }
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
    int _fakeObject = 0;  // the task object being faked, 0 before the first
    double _fakeUntil = 0;
    bool _fakeStanding = false;
};

}  // namespace vexor::server::bots
