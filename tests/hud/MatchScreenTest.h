/*
 * Provides the base fixture for tests of match screens: a running application, an event bus, fresh
 * settings, a match model and a recorder for outgoing messages. A derived test lists the players,
 * builds its screen under a new root, steps the application and then inspects the nodes or the
 * recorded messages.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "match/GameplayManager.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"

namespace vexor::hud::testing {

// Counts the dispatches of one event.
struct EventCounter {
    int count = 0;
    void On() { ++count; }
};

// Keeps what the screens send.
struct SentMessages : protocol::GameMessageSink {
    struct Sent {
        protocol::GameUDPEndpoints endpoint;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Sent> sent;
    void Send(protocol::GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload,
              bool) override {
        // Keeps its own copy of the payload, as the span is only a view of the sender's buffer.
        sent.push_back({endpoint, {payload.begin(), payload.end()}});
    }
};

// A fresh application on a stepped clock with the bus, in-memory settings,
// a match whose players the test lists, and the messages sent recorded.
class MatchScreenTest : public ::testing::Test {
  protected:
    MatchScreenTest() {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        gm = match::GameplayManager::Make();
        protocol::PacketHelper::SetSink(&messages);
    }

    ~MatchScreenTest() override {
        // Members are destroyed in reverse order, so the recorder goes before the application.
        // Clearing the pointer first keeps anything sent during the application's teardown from
        // reaching a dead object.
        protocol::PacketHelper::SetSink(nullptr);
        engine::Settings::SetCurrent(nullptr);
    }

    struct Player {
        // Field order matters, since tests fill this by position: {2, 3, "Bo"} is player 2 with
        // colour 3, and the rest keep their defaults.
        std::uint8_t number;
        std::uint8_t colour;
        std::string name;
        bool vexor = false;
        bool current = false;
        bool dead = false;
        std::uint8_t hat = 0;
        std::uint8_t pet = 0;
    };

    void SetPlayers(const std::vector<Player>& players) {
        // Replaces the whole list and dispatches no event. Call it before building the screen, or
        // dispatch the matching event afterwards.
        gm->PlayersList.clear();
        for (const Player& p : players)
            gm->PlayersList.push_back({.Number = p.number,
                                       .ColorIndex = p.colour,
                                       .Vexor = p.vexor,
                                       .IsCurrent = p.current,
                                       .Name = p.name,
                                       .Left = false,
                                       .Dead = p.dead,
                                       .HatNumber = p.hat,
                                       .PetNumber = p.pet});
    }

    engine::Node& NewRoot(const std::string& name) { return *app.GetEngine().CreateNode(name); }

    engine::TestApplication app;
    match::GameplayManager* gm = nullptr;
    SentMessages messages;
};

}  // namespace vexor::hud::testing
