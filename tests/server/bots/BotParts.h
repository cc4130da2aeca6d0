#pragma once

// The parts of a bot on a hand-made room: the station the bots know, what a
// bot sends (recorded, readable as the tables the server reads), and a brain's
// parts around a RoomState a test fills in.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "content/StationContent.h"
#include "protocol/GameMessageSink.h"
#include "protocol/ReadVerified.h"
#include "server/bots/BotKnowledge.h"
#include "server/bots/Brain.h"

namespace vexor::server::bots::testing {

using Bytes = std::vector<uint8_t>;
using Kind = protocol::GameUDPEndpoints;

// The station content, read once for every test.
inline const BotKnowledge& Station() {
    static const BotKnowledge knowledge = [] {
        std::string error;
        auto k = BotKnowledge::Load(*content::FindDataRoot(), error);
        EXPECT_TRUE(k) << error;
        return k ? std::move(*k) : BotKnowledge{};
    }();
    return knowledge;
}

struct SentMessage {
    Kind endpoint;
    Bytes payload;
    bool reliable;

    // The verified table the server would read, or null.
    template <typename Table>
    const Table* As() const {
        return protocol::ReadVerified<Table>(payload, "sent");
    }
};

class RecordingSink final : public protocol::GameMessageSink {
  public:
    void Send(Kind endpoint, std::span<const uint8_t> payload, bool reliable) override {
        sent.push_back({endpoint, Bytes(payload.begin(), payload.end()), reliable});
    }
    std::vector<SentMessage> Of(Kind endpoint) const {
        std::vector<SentMessage> of;
        for (const auto& m : sent) {
            if (m.endpoint == endpoint)
                of.push_back(m);
        }
        return of;
    }
    std::vector<SentMessage> sent;
};

// A brain's parts on a room the test fills in; requests land in `sink`.
struct BrainRig {
    BrainRig() {
        room.stage = RoomState::Stage::Playing;
        room.me = 1;
        room.players[1] = {};
    }

    BrainParts Parts(Pace pace = Pace::Quick) {
        return {room, Station(), mover, outbox, random, pace};
    }
    // Stands us at `at` as the server would say.
    void Place(Vec2 at) {
        room.position = at;
        mover.Confirm(at, mover.Sent(), 0);
    }

    RoomState room;
    BotStats stats;
    RecordingSink sink;
    BotRandom random{7};
    Outbox outbox{sink, stats};
    Mover mover{Station(), random, stats.inputLatency};
};

}  // namespace vexor::server::bots::testing
