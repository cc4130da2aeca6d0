/*
 * Passes the transport's events to the match state machine, looked up afresh on each call; while
 * there is none, both queries answer false and messages are dropped.
 */
#include "app/TransportMatchGateway.h"

#include "frontend/UserManager.h"
#include "match/GameplayManager.h"
#include "schema/game_generated.h"

namespace vexor::app {

using match::GameplayManager;

bool TransportMatchGateway::HasMatch() const {
    return GameplayManager::i() != nullptr;
}

bool TransportMatchGateway::MatchOver() const {
    const auto* gm = GameplayManager::i();
    return gm != nullptr && gm->GetState() == GameplayManager::State::Finished;
}

void TransportMatchGateway::OnMessage(protocol::GameUDPEndpoints endpoint,
                                      std::span<const std::uint8_t> payload,
                                      std::uint16_t sequenceID) {
    if (auto* gm = GameplayManager::i())
        gm->OnMessage(endpoint, payload, sequenceID);
}

// Saves the player index and room before the state machine sees the answer. An absent room id is
// null in the packet and is saved as an empty string.
void TransportMatchGateway::OnJoinAccepted(const UDPPackets::JoinMatchAck& answer) {
    if (auto* user = frontend::UserManager::i())
        user->SaveGameInfo(answer.PlayerIndex(), answer.RoomID() ? answer.RoomID()->str() : "");
    if (auto* gm = GameplayManager::Make())
        gm->ApplyJoinAnswer(answer);
}

}  // namespace vexor::app
