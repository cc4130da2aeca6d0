#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Math.h"
#include "server/game/Catalogue.h"

namespace vexor::server::bots {

// What a bot knows of its room right now, as the server's messages told it:
// plain data, filled by RoomView and read by the brains.
struct RoomState {
    enum class Stage { Joining, Lobby, Playing, Ended };
    struct Player {
        Vec2 position{};
        bool present = true;
        bool alive = true;
    };
    // One of our tasks: `done` of its `steps` steps finished.
    struct TaskRow {
        const game::TaskDef* task = nullptr;
        int set = 0;
        int done = 0;
        int steps = 0;
    };
    // The room's rules that steer a bot.
    struct Settings {
        int minPlayers = 0;
        float speed = 5;
        float killDistance = 1;
        float vision = 6;
        double killCooldown = 0;
        double startCooldown = 0;
        double meetingCooldown = 0;
        int maxEmergencies = 0;        // each player's calls
        double emergencyWait = 0;      // after the start, before the first call
        double emergencyCooldown = 0;  // after a meeting, before the next call
    };
    struct Outcome {
        int winner = 0;  // 1 Agents, 2 Vexors
        int reason = 0;
        double startedAt = 0;
        double endedAt = 0;
    };

    Stage stage = Stage::Joining;
    uint8_t me = 0;
    bool host = false;
    Settings settings;
    std::map<uint8_t, Player> players;
    std::vector<uint8_t> vexors;     // known once the game started
    std::vector<TaskRow> tasks;      // ours, as an Agent
    std::map<uint8_t, Vec2> bodies;  // since the last meeting
    bool meeting = false;
    int critical = 0;               // the running critical sabotage's ID, 0 without one
    std::vector<int> brokenPoints;  // its repair points' task IDs not fixed yet
    Vec2 position;                  // ours, as the server last said
    uint32_t appliedInputs = 0;     // of ours, the most the server said it applied
    Outcome outcome;
    std::string failure;  // why the bot cannot go on; empty while it can

    bool IsVexor(uint8_t number) const;
    bool IAmVexor() const { return IsVexor(me); }
    // We are, until the room says otherwise.
    bool Alive() const;
    int PresentPlayers() const;
};

}  // namespace vexor::server::bots
