#include "match/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventManager.h"
#include "core/EventNames.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "protocol/GameMessageSink.h"
#include "protocol/PacketHelper.h"
#include "schema/game_generated.h"

namespace {

using namespace vexor;
using protocol::GameUDPEndpoints;
using Bytes = std::vector<std::uint8_t>;

struct Session : match::MatchSession {
    std::vector<std::string> calls;
    std::uint8_t LocalPlayerNumber() const override { return 1; }
    std::string LocalProfileName() const override { return "Me"; }
    std::string JoinedRoomID() const override { return "ROOM42"; }
    bool TransportExists() const override { return true; }
    void DisconnectTransport() override { calls.push_back("disconnect"); }
    void StartReplay(float, float) override { calls.push_back("replay"); }
    void CloseRouterSession() override { calls.push_back("close-router"); }
    void SetWaitPopupOpen(bool open) override { calls.push_back(open ? "wait" : "unwait"); }
    void ShowKickedPopup(std::string_view, std::string_view, std::function<void()>) override {}
};

struct Sink : protocol::GameMessageSink {
    std::vector<GameUDPEndpoints> sent;
    void Send(GameUDPEndpoints e, std::span<const std::uint8_t>, bool) override {
        sent.push_back(e);
    }
};

struct Ends : engine::Object {
    int count = 0;
    void OnEnd(const core::EventDataPtr&) { ++count; }
};

template <typename Build>
Bytes Finish(Build build) {
    flatbuffers::FlatBufferBuilder fbb(128);
    fbb.Finish(build(fbb));
    return Bytes(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make()->Listen<&Ends::OnEnd>(core::EventNames::GameEnded, &ends);
        protocol::PacketHelper::SetSink(&sink);
        auto owned = std::make_unique<Session>();
        session = owned.get();
        match::MatchSession::SetCurrent(std::move(owned));
        world = app.GetEngine().CreateNode("World")->AddComponent<match::World>();
        gm = match::GameplayManager::Make();
    }
    void TearDown() override {
        protocol::PacketHelper::SetSink(nullptr);
        match::MatchSession::SetCurrent(nullptr);
    }

    // Declared before the application, which destroys the world first.
    Session* session = nullptr;
    Sink sink;
    Ends ends;
    engine::TestApplication app;
    match::World* world = nullptr;
    match::GameplayManager* gm = nullptr;
};

TEST_F(WorldTest, StartSendsTheJoinAndTheFirstPlayerClosesTheRouter) {
    app.Step();
    EXPECT_EQ(sink.sent, (std::vector<GameUDPEndpoints>{GameUDPEndpoints::JoinMatch}));
    EXPECT_EQ(session->calls, (std::vector<std::string>{"wait", "replay"}));
    gm->AddPlayer(1, 0, 0, 0, false, "Me");
    gm->AddPlayer(2, 1, 0, 0, false, "B");
    EXPECT_EQ(world->NumPlayers(), 2);
    EXPECT_EQ(session->calls,
              (std::vector<std::string>{"wait", "replay", "close-router", "unwait"}));
}

TEST_F(WorldTest, AGameEndDuringAMeetingArrivesWhenTheMeetingScreenCloses) {
    app.Step();
    gm->AddPlayer(1, 0, 0, 0, false, "Me");
    const Bytes report =
        Finish([](auto& fbb) { return UDPPackets::CreateReportBodyInfo(fbb, 2, 1, 30); });
    gm->OnMessage(GameUDPEndpoints::ReportBody, report, 0);
    EXPECT_TRUE(world->UIBusy());
    EXPECT_FALSE(world->LocalPlayerInputEnabled());

    std::vector<std::uint8_t> vexors{2};
    const Bytes end =
        Finish([&](auto& fbb) { return UDPPackets::CreateGameEndDirect(fbb, 1, &vexors, 1); });
    gm->OnMessage(GameUDPEndpoints::GameEnd, end, 0);
    EXPECT_EQ(ends.count, 0);

    core::EventManager::i()->Dispatch(core::EventNames::ChatUIHidden);
    EXPECT_FALSE(world->UIBusy());
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(session->calls.back(), "disconnect") << "the world ends the transport at game end";
}

}  // namespace
