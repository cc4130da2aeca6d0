#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "net/channel/LossyLink.h"
#include "server/bots/BotKnowledge.h"
#include "server/bots/BotStats.h"
#include "server/bots/Brain.h"

namespace vexor::server::bots {

struct BotRunOptions {
    std::string routerHost = "127.0.0.1";
    uint16_t routerPort = 8080;
    int rooms = 1;
    int perRoom = 5;
    int vexors = 1;
    // Private rooms (the default) are made by one bot and joined by code, so
    // every room gets exactly `perRoom` bots; public ones go through the
    // matchmaker's queue.
    bool publicRooms = false;
    // Join this existing room (one a player made) instead: one room, whose
    // host is not a bot.
    std::string joinCode;
    uint64_t seed = 1;
    // Every bot's game traffic crosses this simulated link; none when clean.
    net::game::LinkConditions link;
    double patienceSeconds = 6;   // a Vexor hunting this long kills in front of witnesses
    Pace pace = Pace::Quick;      // Human: the room has a person in it
    double timeoutSeconds = 600;  // a room that has not ended by then has stalled
    int threads = 0;              // 0: one per few rooms, up to the machine's cores
    std::string dataDir;          // content; empty: the shipped data folder
    bool help = false;            // --help: print the usage and run nothing
};

// One room of a run, once every bot in it is done.
struct RoomReport {
    std::string roomId;
    bool ok = false;
    std::string failure;  // the first bot's reason when not ok
    int winner = 0;
    int reason = 0;
    double seconds = 0;  // game start to game end
    int bots = 0;
    BotStats stats;
};

struct RunReport {
    std::vector<RoomReport> rooms;
    BotStats total;
    double seconds = 0;
    bool AllEnded() const;
};

// Plays `rooms` x `perRoom` bots against the router in real time until every
// room ended or stalled, or `stop` is requested (the rooms still open then
// are reported as stopped). `onRoom` hears each room as it finishes (from
// the run's threads, one call at a time).
RunReport RunBots(const BotKnowledge& knowledge, const BotRunOptions& options,
                  const std::function<void(const RoomReport&)>& onRoom = {},
                  std::stop_token stop = {});

std::string RoomLine(const RoomReport& room);
std::string SummaryLine(const RunReport& run);
std::string_view EndReasonName(int reason);

Result<BotRunOptions> ParseBotArgs(std::span<const std::string_view> args);
std::string BotUsage();

}  // namespace vexor::server::bots
