// Whole game messages reach the client's match state machine in a row, as
// the transport delivers them after the join: the first byte of each is its
// kind, the next two its payload's length (little-endian), then the payload.
// Each input starts from the same fresh join of a public room.
#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/Log.h"
#include "core/EventManager.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"
#include "match/GameplayManager.h"
#include "match/MatchSession.h"
#include "match/World.h"
#include "protocol/GameUDPEndpoints.h"
#include "schema/game_generated.h"
#include "support/OfflineSession.h"

namespace {

using namespace vexor;

std::vector<std::uint8_t> JoinAnswer() {
    flatbuffers::FlatBufferBuilder fbb(256);
    std::vector<flatbuffers::Offset<UDPPackets::Player>> players;
    for (std::uint8_t n = 1; n <= 4; ++n)
        players.push_back(UDPPackets::CreatePlayerDirect(fbb, n, n, false, "P"));
    auto settings = UDPPackets::CreateOnlineGameSettings(fbb, 1, 10, 4);
    auto state = UDPPackets::CreateOnlineGameState(fbb, fbb.CreateVector(players));
    fbb.Finish(UDPPackets::CreateJoinMatchAck(fbb, true, fbb.CreateString("ok"), 1,
                                              fbb.CreateString("ABCDEF"), settings, state, false,
                                              false));
    return {fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize()};
}

struct Match {
    Match() {
        Log::SetSink([](LogLevel, std::string_view, std::string_view) {});
        engine::Settings::SetCurrent(std::make_unique<engine::Settings>());
        core::EventManager::Make();
        auto session = std::make_unique<testing::OfflineSession>();
        session->room = "ABCDEF";
        match::MatchSession::SetCurrent(std::move(session));
        gm = match::GameplayManager::Make();
        app.GetEngine().CreateNode("World")->AddComponent<match::World>();
    }
    engine::TestApplication app;
    match::GameplayManager* gm = nullptr;
    const std::vector<std::uint8_t> join = JoinAnswer();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Match match;
    match.gm->ResetMatch();
    match.gm->ApplyJoinAnswer(*flatbuffers::GetRoot<UDPPackets::JoinMatchAck>(match.join.data()));
    std::span<const std::uint8_t> rest(data, size);
    std::uint16_t sequence = 0;
    while (rest.size() >= 3) {
        const std::uint8_t kind = rest[0];
        const std::size_t length = std::min<std::size_t>(rest[1] | rest[2] << 8, rest.size() - 3);
        // Aligned storage, as the transport's read buffer.
        const std::vector<std::uint8_t> payload(rest.begin() + 3, rest.begin() + 3 + length);
        rest = rest.subspan(3 + length);
        if (const auto endpoint = protocol::ToGameUDPEndpoint(kind))
            match.gm->OnMessage(*endpoint, payload, sequence++);
    }
    match.app.Step();
    return 0;
}
