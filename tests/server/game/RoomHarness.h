#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "server/game/OpenFloor.h"
#include "server/game/Room.h"

namespace vexor::server::game::testing {

// Three assignable tasks (one single-step, one long with two step sets, one
// common), two repair points, and one sabotage of each kind.
inline Catalogue TestCatalogue() {
    Catalogue c;
    c.tasks = {
        {1, "Short", 11, {{}}},           {2, "Long", 12, {{{101, 13}, {102, 14}}, {{103, 15}}}},
        {3, "Sabotage", 21, {}},          {4, "Sabotage", 22, {}},
        {5, "Common", 16, {{{104, 17}}}},
    };
    c.sabotages = {
        {1, "Electrical", 2, 0, 10, 1, false, {3}},
        {2, "Energy", 2, 30, 10, 2, false, {3, 4}},
        {3, "Control", 2, 10, 5, 0, true, {}},
        {4, "Door-Jack-Lobby", 1, 10, 5, 0, false, {}},
    };
    c.hatCount = 5;
    c.petCount = 3;
    return c;
}

// Everything sits within reach of the spawn points around the origin, except
// vent 2 and the far corner players walk to when a test needs distance.
inline StationLayout TestLayout() {
    StationLayout l;
    for (int i = 0; i < 12; ++i)
        l.spawnPoints.push_back({0.1f * static_cast<float>(i), 0});
    const float reach = 2.5f;
    l.vents = {
        {1, {{1, 0}, reach}}, {2, {{40, 0}, reach}}, {3, {{0, 40}, reach}}, {4, {{1, 1}, reach}}};
    for (int object : {11, 12, 13, 14, 15, 16, 17, 21, 22}) {
        l.taskObjects[object] = {{0.5f, 0.5f}, reach};
    }
    l.emergencyButtons = {{{0, 0}, reach}};
    l.cameraScreens = {{{0, 1}, reach}};
    l.adminConsoles = {{{0, -1}, reach}};
    l.bodyReach = reach;
    return l;
}

inline RoomProfile TestProfile() {
    auto p = RoomProfile::Fast();
    p.settings.MinPlayers = 4;
    p.settings.NumVexors = 1;
    p.timings.reachSlack = 0;
    return p;
}

// A room driven by calls: players join, send decoded messages, time moves
// on, and every message the room sends is kept for the checks.
class RoomHarness {
  public:
    explicit RoomHarness(RoomProfile profile = TestProfile(), bool isPrivate = false,
                         uint64_t seed = 7)
        : room({"ROOM01", std::move(profile), isPrivate, seed}, catalogue, layout, floor, now) {}

    uint8_t Join(const std::string& name = "p") {
        out::JoinMatchAck refusal;
        auto number = room.Join("user-" + name, name, refusal);
        Collect();
        return number.value_or(0);
    }

    Verdict Send(uint8_t player, ClientMessage message) {
        auto verdict = room.Receive(player, message);
        Collect();
        return verdict;
    }

    void Advance(double seconds) {
        now += seconds;
        room.Update(now);
        Collect();
    }

    void Leave(uint8_t player) {
        room.Leave(player);
        Collect();
    }

    // Public room of `count` players counted down into a started game.
    std::vector<uint8_t> StartGame(int count) {
        std::vector<uint8_t> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back(Join("p" + std::to_string(i + 1)));
        Advance(room.Settings().StartTimeInSeconds + 0.1);
        return numbers;
    }

    uint8_t FirstVexor() const { return room.Players().Vexors().front(); }
    std::vector<uint8_t> Agents() const {
        std::vector<uint8_t> agents;
        for (uint8_t n : room.Players().Present()) {
            if (!room.Players().Find(n)->vexor)
                agents.push_back(n);
        }
        return agents;
    }

    Vec2 Position(uint8_t player) const { return room.Players().Find(player)->position; }

    // Walks in a straight line with full-stick inputs until within 0.05.
    void WalkTo(uint8_t player, Vec2 target) {
        float speed = room.Settings().MovementSpeed;
        for (int guard = 0; guard < 10000; ++guard) {
            auto p = Position(player);
            float dx = target.x - p.x, dy = target.y - p.y;
            float d = std::hypot(dx, dy);
            if (d < 0.05f)
                return;
            float step = std::min(1.f, d * 60.f / speed);
            auto id = room.Players().Find(player)->inputs.Applied();
            Send(player, in::InputState{id, {{dx / d * step, dy / d * step}}});
            Advance(1.0 / 60);
        }
    }

    template <typename T>
    std::vector<T> Received(uint8_t player) const {
        std::vector<T> found;
        for (const auto& o : sent) {
            if ((o.to & Bit(player)) && std::holds_alternative<T>(o.message)) {
                found.push_back(std::get<T>(o.message));
            }
        }
        return found;
    }

    template <typename T>
    int Count(uint8_t player) const {
        return static_cast<int>(Received<T>(player).size());
    }

    void Clear() { sent.clear(); }

    Catalogue catalogue = TestCatalogue();
    StationLayout layout = TestLayout();
    OpenFloor floor;
    double now = 1000;
    Room room;
    std::vector<Outgoing> sent;

  private:
    void Collect() {
        auto batch = room.TakeOutbox();
        sent.insert(sent.end(), batch.begin(), batch.end());
    }
};

}  // namespace vexor::server::game::testing
