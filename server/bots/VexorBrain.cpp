#include "server/bots/VexorBrain.h"

#include <algorithm>
#include <vector>

namespace vexor::server::bots {

namespace {

constexpr float kWitnessRadius = 5.0f;
constexpr float kVentWalk = 8.0f;  // farther vents are not worth the walk
constexpr double kFakeWalk = 25;   // a fake task not reached by then is given up

}  // namespace

void VexorBrain::Hear(const RoomEvent& event, double now) {
    Brain::Hear(event, now);
    const auto& settings = Room().settings;
    switch (event.kind) {
        case RoomEvent::Kind::GameStarted:
            // A person's first kill waits until the Agents have spread out.
            _killReadyAt = now + settings.startCooldown + (HumanPace() ? Uniform(25, 45) : 0);
            _sabotageAt = 0;
            if (_saboteur)
                _sabotageAt = now + settings.startCooldown +
                              (HumanPace() ? Uniform(20, 45) : Uniform(0.5, 2));
            else
                SabotageNotBefore(now + settings.startCooldown);
            return;
        case RoomEvent::Kind::Killed:
            if (event.killer != Room().me)
                return;
            _killReadyAt = now + settings.killCooldown + Hesitation();
            _prey = 0;
            _ventStep = VentStep::Heading;
            _vent = 0;
            return;
        case RoomEvent::Kind::MeetingCalled:
            _ventStep = VentStep::None;
            return;
        case RoomEvent::Kind::MeetingOver:
            _killReadyAt =
                std::max(_killReadyAt, ResumeAt() + settings.meetingCooldown + Hesitation());
            SabotageNotBefore(ResumeAt() + settings.meetingCooldown);
            return;
        case RoomEvent::Kind::SabotageStarted:
            if (const auto* meltdown = Meltdown(); meltdown && meltdown->id == event.sabotage)
                _meltdownStarted = true;
            // A door holds every other button for as long as it stays shut.
            if (const auto* def = Knowledge().Catalogue().SabotageById(event.sabotage))
                SabotageNotBefore(now + (def->Door() ? def->timeToComplete : 0));
            return;
        case RoomEvent::Kind::SabotageOver:
            if (const auto* def = Knowledge().Catalogue().SabotageById(event.sabotage);
                def && !def->Door())
                SabotageNotBefore(now + def->timeToDisable);
            return;
        case RoomEvent::Kind::VentEntered:
        case RoomEvent::Kind::VentMoved:
            _vent = event.vent;
            _ventAt = now + Uniform(0.4, 0.9);
            _ventStep =
                event.kind == RoomEvent::Kind::VentEntered ? VentStep::Inside : VentStep::Leaving;
            return;
        case RoomEvent::Kind::VentLeft:
            _ventStep = VentStep::None;
            return;
        default:
            return;
    }
}

void VexorBrain::Play(double now) {
    if (!Room().Alive())
        return;
    Sabotage(now);
    if (Vent(now) || LyingLow())
        return;
    if (HumanPace())
        Prowl(now);
    else
        Hunt(now);
}

// A person does not kill the moment the button allows it.
double VexorBrain::Hesitation() {
    return HumanPace() ? Uniform(10, 30) : 0;
}

// One of the catalogue's sabotages at random; the server answers a refused
// one with nothing, so the next try waits a while either way.
void VexorBrain::Sabotage(double now) {
    const auto& sabotages = Knowledge().Catalogue().sabotages;
    if (now < _sabotageAt || Room().critical != 0 || sabotages.empty())
        return;
    if (const auto* meltdown = Meltdown(); _saboteur && meltdown) {
        Requests().Sabotage(meltdown->id);
        _sabotageAt = now + Uniform(2, 4);  // a refusal (still cooling down) is retried soon
        return;
    }
    // Half the tries go to a critical one: the doors alone would crowd them out.
    const bool door = Uniform(0, 1) < 0.5;
    std::vector<int> kind;
    for (const auto& def : sabotages) {
        if (def.Door() == door)
            kind.push_back(def.id);
    }
    if (kind.empty()) {
        for (const auto& def : sabotages)
            kind.push_back(def.id);
    }
    Requests().Sabotage(kind[static_cast<std::size_t>(Uniform(0, 0.999) * kind.size())]);
    _sabotageAt = now + (HumanPace() ? Uniform(25, 50) : Uniform(8, 20));
}

const game::SabotageDef* VexorBrain::Meltdown() const {
    const auto& sabotages = Knowledge().Catalogue().sabotages;
    const auto it = std::find_if(sabotages.begin(), sabotages.end(), [](const auto& def) {
        return def.Kind() == game::SabotageKind::Energy;
    });
    return it == sabotages.end() ? nullptr : &*it;
}

// A kill would bring the Agents together before or while the countdown works.
bool VexorBrain::LyingLow() const {
    return _saboteur && Meltdown() && (!_meltdownStarted || Room().critical != 0);
}

bool VexorBrain::IsPrey(uint8_t number, const RoomState::Player& player) const {
    return number != Room().me && !Room().IsVexor(number) && player.present && player.alive;
}

uint8_t VexorBrain::NearestPrey(float range, float& distance) const {
    const auto& room = Room();
    uint8_t prey = 0;
    distance = range;
    for (const auto& [n, p] : room.players) {
        if (!IsPrey(n, p))
            continue;
        if (const float d = game::Distance(room.position, p.position); d <= distance) {
            distance = d;
            prey = n;
        }
    }
    return prey;
}

// The other living Agents near enough to see a kill of `prey`.
bool VexorBrain::Witnessed(uint8_t prey) const {
    const auto& room = Room();
    const float radius =
        HumanPace() ? std::max(kWitnessRadius, room.settings.vision) : kWitnessRadius;
    return std::any_of(room.players.begin(), room.players.end(), [&](auto& p) {
        return p.first != prey && IsPrey(p.first, p.second) &&
               game::Distance(room.position, p.second.position) < radius;
    });
}

float VexorBrain::KillReach() const {
    return std::max(0.5f, Room().settings.killDistance * 0.8f);
}

void VexorBrain::Kill(uint8_t prey, double now) {
    Requests().Kill(prey);
    _killReadyAt = now + 0.5;  // the answer resets it; a refusal is retried soon
}

// The nearest living Agent, wherever it is.
void VexorBrain::Hunt(double now) {
    float best = 0;
    const uint8_t prey = NearestPrey(1e9f, best);
    if (prey == 0)
        return;
    if (prey != _prey) {
        _prey = prey;
        _huntSince = now;
    }
    Movement().WalkTo(Room().players.at(prey).position, now);
    if (now < _killReadyAt || best > KillReach())
        return;
    if (Witnessed(prey) && now - _huntSince < _patience)
        return;
    Kill(prey, now);
}

// At a person's pace: it fakes tasks, and goes for an Agent in sight only
// once the kill is ready and while nobody else would see it.
void VexorBrain::Prowl(double now) {
    float best = 0;
    const uint8_t prey = now < _killReadyAt ? 0 : NearestPrey(Room().settings.vision, best);
    if (prey == 0 || Witnessed(prey))
        return FakeTask(now);
    Movement().WalkTo(Room().players.at(prey).position, now);
    if (best <= KillReach())
        Kill(prey, now);
}

// Walks to a task object at random and stands there a panel's time.
void VexorBrain::FakeTask(double now) {
    const auto& objects = Knowledge().Layout().taskObjects;
    if (objects.empty())
        return;
    if (_fakeObject == 0 || now >= _fakeUntil) {
        auto it = objects.begin();
        std::advance(it,
                     static_cast<long>(Uniform(0, 0.999) * static_cast<double>(objects.size())));
        _fakeObject = it->first;
        _fakeUntil = now + kFakeWalk;
        _fakeStanding = false;
    }
    const auto& spot = objects.at(_fakeObject);
    Movement().WalkTo(spot.position, now);
    if (!_fakeStanding && game::Distance(Room().position, spot.position) <= spot.reach * 0.5f) {
        _fakeStanding = true;
        _fakeUntil = now + Uniform(3, 8);
    }
}

bool VexorBrain::Vent(double now) {
    switch (_ventStep) {
        case VentStep::None:
            return false;
        case VentStep::Heading:
            return HeadForVent(now);
        case VentStep::Entering:
        case VentStep::Moving:
            if (now > _ventAt)
                _ventStep = _ventStep == VentStep::Entering ? VentStep::None : VentStep::Leaving;
            return true;
        case VentStep::Inside: {
            if (now < _ventAt)
                return true;
            const auto next = game::VentNetwork::Destinations(_vent);
            if (next.empty()) {
                _ventStep = VentStep::Leaving;
                return true;
            }
            const auto pick = next[static_cast<std::size_t>(Uniform(0, 0.999) * next.size())];
            Requests().NavigateToVent(pick);
            _ventStep = VentStep::Moving;
            _ventAt = now + kAnswerTimeout;
            return true;
        }
        case VentStep::Leaving:
            if (now < _ventAt)
                return true;
            Requests().ExitVent(_vent);
            _ventAt = now + kAnswerTimeout;
            _ventStep = VentStep::Entering;  // the exit answer ends it; a timeout too
            return true;
    }
    return false;
}

// After a kill: the nearest vent, entered once reached.
bool VexorBrain::HeadForVent(double now) {
    const auto& vents = Knowledge().Layout().vents;
    const auto& room = Room();
    if (_vent == 0) {
        float best = kVentWalk;
        for (const auto& [n, spot] : vents) {
            if (const float d = game::Distance(room.position, spot.position); d < best) {
                best = d;
                _vent = n;
            }
        }
        if (_vent == 0) {
            _ventStep = VentStep::None;
            return false;
        }
        _ventAt = now + 6;  // give up walking after this
    }
    const auto& spot = vents.at(_vent);
    Movement().WalkTo(spot.position, now);
    if (now > _ventAt) {
        _ventStep = VentStep::None;
        return false;
    }
    if (game::Distance(room.position, spot.position) <= spot.reach * 0.5f) {
        Requests().EnterVent(_vent);
        _ventStep = VentStep::Entering;
        _ventAt = now + kAnswerTimeout;
    }
    return true;
}

}  // namespace vexor::server::bots
