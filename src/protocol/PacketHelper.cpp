#include "protocol/PacketHelper.h"

#include <string>

#include "common/Log.h"
#include "core/AnalyticsKeys.h"
#include "core/GameEvents.h"
#include "schema/game_generated.h"

namespace vexor::protocol {
namespace {

namespace Keys = core::AnalyticsKeys;
using Builder = flatbuffers::FlatBufferBuilder;

// Initial builder sizes per message, as the server side expects them sized.
constexpr std::size_t kSmall = 64;
constexpr std::size_t kRegular = 128;

GameMessageSink* g_sink = nullptr;
flatbuffers::Allocator* g_allocator = nullptr;

Builder NewBuilder(std::size_t capacity) {
    return Builder(capacity, g_allocator);
}

void Deliver(GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload) {
    if (g_sink == nullptr) {
        Log::Debug("protocol", "no game connection, dropped ", EndpointName(endpoint));
        return;
    }
    g_sink->Send(endpoint, payload, true);
}

template <typename Table>
void SendTable(GameUDPEndpoints endpoint, Builder& builder, flatbuffers::Offset<Table> table) {
    builder.Finish(table);
    Deliver(endpoint, {builder.GetBufferPointer(), builder.GetSize()});
}

void SendBare(GameUDPEndpoints endpoint) {
    Deliver(endpoint, {});
}

void LogEvent(std::string_view key) {
    core::GameEvents::LogAnalyticsEvent(key);
}

void LogEvent(std::string_view prefix, int number) {
    core::GameEvents::LogAnalyticsEvent(std::string(prefix) + std::to_string(number));
}

}  // namespace

void PacketHelper::SetSink(GameMessageSink* sink) {
    g_sink = sink;
}

void PacketHelper::SetAllocator(flatbuffers::Allocator* allocator) {
    g_allocator = allocator;
}

void PacketHelper::SendJoinMatch(std::string_view roomID) {
    auto b = NewBuilder(kSmall);
    const auto room = b.CreateString(roomID.data(), roomID.size());
    SendTable(GameUDPEndpoints::JoinMatch, b, UDPPackets::CreateJoinMatch(b, room, 0));
}

void PacketHelper::SendGameStart() {
    SendBare(GameUDPEndpoints::GameStart);
}

void PacketHelper::SendToggleRoomType() {
    SendBare(GameUDPEndpoints::ToggleRoomType);
}

void PacketHelper::SendKickPlayer(int playerId) {
    auto b = NewBuilder(kSmall);
    SendTable(GameUDPEndpoints::KickUser, b, UDPPackets::CreateKickUser(b, playerId));
}

void PacketHelper::SendEnterVent(std::uint8_t ventIndex) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::EnterVent, b, UDPPackets::CreateEnterVent(b, ventIndex));
    LogEvent(Keys::EnterVentPrefix, ventIndex);
}

void PacketHelper::SendNavigateToVent(std::uint8_t ventIndex) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::NavigateToVent, b, UDPPackets::CreateNavigateToVent(b, ventIndex));
    LogEvent(Keys::NavigateToVentPrefix, ventIndex);
}

void PacketHelper::SendExitVent(std::uint8_t ventIndex) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::ExitVent, b, UDPPackets::CreateExitVent(b, ventIndex));
    LogEvent(Keys::ExitVentPrefix, ventIndex);
}

void PacketHelper::SendKillPlayer(std::uint8_t playerNumber) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::KillPlayer, b, UDPPackets::CreateKillPlayer(b, playerNumber));
    LogEvent(Keys::KillPlayerPrefix, playerNumber);
}

void PacketHelper::SendEmergencyMeeting(std::uint8_t playerNumber) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::EmergencyMeeting, b,
              UDPPackets::CreateEmergencyMeeting(b, playerNumber));
    LogEvent(Keys::MeetingCallEmergency);
}

void PacketHelper::SendReportDeadbody(std::uint8_t playerNumber) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::ReportBody, b, UDPPackets::CreateReportBody(b, playerNumber));
    LogEvent(Keys::MeetingCallReport);
}

void PacketHelper::SendChatMessage(std::uint8_t playerNumber, std::string_view message) {
    auto b = NewBuilder(kRegular);
    const auto text = b.CreateString(message.data(), message.size());
    SendTable(GameUDPEndpoints::ChatMessage, b,
              UDPPackets::CreateChatMessage(b, playerNumber, text, 0));
    LogEvent(Keys::MeetingMessages);
}

void PacketHelper::SendVote(std::uint8_t playerNumber, std::uint8_t vote) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::RegisterVote, b,
              UDPPackets::CreateRegisterVote(b, playerNumber, static_cast<std::int8_t>(vote)));
    LogEvent(Keys::MeetingVotes);
}

void PacketHelper::SendStartTask(std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::TaskStart, b,
              UDPPackets::CreateTaskStart(b, static_cast<std::int8_t>(taskID)));
}

void PacketHelper::SendEndTask(std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::TaskEnd, b,
              UDPPackets::CreateTaskEnd(b, static_cast<std::int8_t>(taskID)));
}

void PacketHelper::SendPlayerCustomize(std::uint8_t colorIndex) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::PlayerCustomize, b,
              UDPPackets::CreatePlayerCustomize(b, colorIndex));
}

void PacketHelper::SendPlayerHatPetCustomize(std::uint8_t hatIndex, std::uint8_t petIndex) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::PlayerHatPetCustomize, b,
              UDPPackets::CreatePlayerHatPetCustomize(b, hatIndex, petIndex));
}

void PacketHelper::SendSabotage(std::uint8_t sabotageID) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::Sabotage, b,
              UDPPackets::CreateSabotage(b, static_cast<std::int8_t>(sabotageID)));
    LogEvent(Keys::SabotageStartPrefix, sabotageID);
}

void PacketHelper::SendSabotageStartTask(std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::SabotageTaskStart, b,
              UDPPackets::CreateSabotageTaskStart(b, static_cast<std::int8_t>(taskID)));
}

void PacketHelper::SendSabotageEndTask(std::uint8_t sabotageId, std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    SendTable(GameUDPEndpoints::SabotageTaskEnd, b,
              UDPPackets::CreateSabotageTaskEnd(b, static_cast<std::int8_t>(sabotageId),
                                                static_cast<std::int8_t>(taskID)));
}

void PacketHelper::SendSensorsAccess() {
    SendBare(GameUDPEndpoints::AccessSensors);
}

void PacketHelper::SendCameraAccess() {
    SendBare(GameUDPEndpoints::AccessCamera);
}

void PacketHelper::SendCameraRelease() {
    SendBare(GameUDPEndpoints::ReleaseCamera);
}

void PacketHelper::SendSensorsRelease() {
    SendBare(GameUDPEndpoints::ReleaseSensors);
}

}  // namespace vexor::protocol
