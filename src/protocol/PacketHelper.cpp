/*
 * Builds request tables and hands them to a sink. A sender with a table makes a local builder,
 * creates the table and passes both to Send, which finishes the buffer and calls Deliver; a sender
 * without one reaches Deliver through SendBare. Deliver prefers the calling thread's own sink, and
 * tells the request log when there is none. SendInputState takes bytes that are already built and
 * goes around both Deliver and the log.
 */
#include "protocol/PacketHelper.h"

#include <concepts>

#include "common/Log.h"
#include "protocol/GameMessage.h"

namespace vexor::protocol {
namespace {

using Builder = flatbuffers::FlatBufferBuilder;
using enum GameUDPEndpoints;

// Initial builder sizes per message, as the server side expects them sized.
constexpr std::size_t kSmall = 64;
constexpr std::size_t kRegular = 128;

// Not owned: whoever installs a sink must remove it with SetSink(nullptr) before destroying it.
GameMessageSink* g_sink = nullptr;
// One per thread, so a ThreadSink on one thread leaves the sends of the others alone.
thread_local GameMessageSink* t_threadSink = nullptr;
std::unique_ptr<RequestLog> g_log;
// Read for each new builder, so a change takes effect from the next message on.
flatbuffers::Allocator* g_allocator = nullptr;

Builder NewBuilder(std::size_t capacity) {
    return Builder(capacity, g_allocator);
}

// A thread's own sink speaks for a bot, whose requests are not the player's.
void Deliver(GameUDPEndpoints endpoint, std::span<const std::uint8_t> payload, int subject) {
    // Returning here skips both the shared sink and the log, even when g_sink is set.
    if (t_threadSink != nullptr) {
        t_threadSink->Send(endpoint, payload, true);
        return;
    }
    if (g_sink == nullptr) {
        Log::Debug("protocol", "no game connection, dropped ", EndpointName(endpoint));
    } else {
        g_sink->Send(endpoint, payload, true);
    }
    // Outside the branch above, so a request dropped for want of a connection is logged too.
    if (g_log)
        g_log->Requested(endpoint, subject);
}

// The table must be the one the kind carries to the server.
template <GameUDPEndpoints Kind>
void Send(Builder& builder, flatbuffers::Offset<ToServerOf<Kind>> table, int subject) {
    // Finish writes the root offset, so the pointer and size are valid to take only after it.
    builder.Finish(table);
    // The span points into the caller's local builder and dies with it, so a sink that keeps the
    // message must copy it before returning.
    Deliver(Kind, {builder.GetBufferPointer(), builder.GetSize()}, subject);
}

// The constraint ties a sender to the list: giving its kind a table toward the server stops the
// build until the sender makes one.
template <GameUDPEndpoints Kind>
requires std::same_as<ToServerOf<Kind>, Bare>
void SendBare() {
    Deliver(Kind, {}, 0);
}

}  // namespace

void PacketHelper::SetSink(GameMessageSink* sink) {
    g_sink = sink;
}

void PacketHelper::SetRequestLog(std::unique_ptr<RequestLog> log) {
    g_log = std::move(log);
}

void PacketHelper::SetAllocator(flatbuffers::Allocator* allocator) {
    g_allocator = allocator;
}

// The sink in force is saved before it is replaced. With A outside and B inside, B's destructor
// puts A back and A's restores null.
PacketHelper::ThreadSink::ThreadSink(GameMessageSink& sink) : _previous(t_threadSink) {
    t_threadSink = &sink;
}

// Restores on the thread that runs it, so a ThreadSink must end on the thread that made it, the
// innermost first.
PacketHelper::ThreadSink::~ThreadSink() {
    t_threadSink = _previous;
}

void PacketHelper::SendInputState(std::span<const std::uint8_t> message) {
    // Same preference as in Deliver, repeated here because Deliver sends reliably and writes to
    // the log.
    GameMessageSink* sink = t_threadSink != nullptr ? t_threadSink : g_sink;
    if (sink != nullptr)
        sink->Send(InputState, message, false);
}

void PacketHelper::SendJoinMatch(std::string_view roomID) {
    auto b = NewBuilder(kSmall);
    // FlatBuffers can't nest objects, so the string is written before the table that refers to it.
    // Passing the length means roomID needs no terminating null.
    const auto room = b.CreateString(roomID.data(), roomID.size());
    Send<JoinMatch>(b, UDPPackets::CreateJoinMatch(b, room, 0), 0);
}

void PacketHelper::SendGameStart() {
    SendBare<GameStart>();
}

void PacketHelper::SendToggleRoomType() {
    SendBare<ToggleRoomType>();
}

void PacketHelper::SendKickPlayer(int playerId) {
    auto b = NewBuilder(kSmall);
    Send<KickUser>(b, UDPPackets::CreateKickUser(b, playerId), playerId);
}

void PacketHelper::SendEnterVent(std::uint8_t ventIndex) {
    auto b = NewBuilder(kRegular);
    Send<EnterVent>(b, UDPPackets::CreateEnterVent(b, ventIndex), ventIndex);
}

void PacketHelper::SendNavigateToVent(std::uint8_t ventIndex) {
    auto b = NewBuilder(kRegular);
    Send<NavigateToVent>(b, UDPPackets::CreateNavigateToVent(b, ventIndex), ventIndex);
}

void PacketHelper::SendExitVent(std::uint8_t ventIndex) {
    auto b = NewBuilder(kRegular);
    Send<ExitVent>(b, UDPPackets::CreateExitVent(b, ventIndex), ventIndex);
}

void PacketHelper::SendKillPlayer(std::uint8_t playerNumber) {
    auto b = NewBuilder(kRegular);
    Send<KillPlayer>(b, UDPPackets::CreateKillPlayer(b, playerNumber), playerNumber);
}

void PacketHelper::SendEmergencyMeeting(std::uint8_t playerNumber) {
    auto b = NewBuilder(kRegular);
    Send<EmergencyMeeting>(b, UDPPackets::CreateEmergencyMeeting(b, playerNumber), playerNumber);
}

void PacketHelper::SendReportDeadbody(std::uint8_t playerNumber) {
    auto b = NewBuilder(kRegular);
    Send<ReportBody>(b, UDPPackets::CreateReportBody(b, playerNumber), playerNumber);
}

void PacketHelper::SendChatMessage(std::uint8_t playerNumber, std::string_view message) {
    auto b = NewBuilder(kRegular);
    // Written before the table is started, as in SendJoinMatch. The builder grows when the text
    // exceeds its initial capacity.
    const auto text = b.CreateString(message.data(), message.size());
    Send<ChatMessage>(b, UDPPackets::CreateChatMessage(b, playerNumber, text, 0), playerNumber);
}

void PacketHelper::SendVote(std::uint8_t playerNumber, std::uint8_t vote) {
    auto b = NewBuilder(kRegular);
    // The cast keeps 0 to 127 as they are and wraps 255 to -1. The log hears who votes, not the
    // choice.
    Send<RegisterVote>(
        b, UDPPackets::CreateRegisterVote(b, playerNumber, static_cast<std::int8_t>(vote)),
        playerNumber);
}

void PacketHelper::SendStartTask(std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    // The table takes a signed byte while the log gets the unsigned taskID; the two agree up to
    // 127.
    Send<TaskStart>(b, UDPPackets::CreateTaskStart(b, static_cast<std::int8_t>(taskID)), taskID);
}

void PacketHelper::SendEndTask(std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    Send<TaskEnd>(b, UDPPackets::CreateTaskEnd(b, static_cast<std::int8_t>(taskID)), taskID);
}

void PacketHelper::SendPlayerCustomize(std::uint8_t colorIndex) {
    auto b = NewBuilder(kRegular);
    Send<PlayerCustomize>(b, UDPPackets::CreatePlayerCustomize(b, colorIndex), colorIndex);
}

void PacketHelper::SendPlayerHatPetCustomize(std::uint8_t hatIndex, std::uint8_t petIndex) {
    auto b = NewBuilder(kRegular);
    // The log has room for one number, so it hears the hat and not the pet.
    Send<PlayerHatPetCustomize>(b, UDPPackets::CreatePlayerHatPetCustomize(b, hatIndex, petIndex),
                                hatIndex);
}

void PacketHelper::SendSabotage(std::uint8_t sabotageID) {
    auto b = NewBuilder(kRegular);
    Send<Sabotage>(b, UDPPackets::CreateSabotage(b, static_cast<std::int8_t>(sabotageID)),
                   sabotageID);
}

void PacketHelper::SendSabotageStartTask(std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    Send<SabotageTaskStart>(
        b, UDPPackets::CreateSabotageTaskStart(b, static_cast<std::int8_t>(taskID)), taskID);
}

void PacketHelper::SendSabotageEndTask(std::uint8_t sabotageId, std::uint8_t taskID) {
    auto b = NewBuilder(kRegular);
    // The log gets the sabotage here, whereas SendSabotageStartTask gives it the task.
    Send<SabotageTaskEnd>(b,
                          UDPPackets::CreateSabotageTaskEnd(b, static_cast<std::int8_t>(sabotageId),
                                                            static_cast<std::int8_t>(taskID)),
                          sabotageId);
}

void PacketHelper::SendSensorsAccess() {
    SendBare<AccessSensors>();
}

void PacketHelper::SendCameraAccess() {
    SendBare<AccessCamera>();
}

void PacketHelper::SendCameraRelease() {
    SendBare<ReleaseCamera>();
}

void PacketHelper::SendSensorsRelease() {
    SendBare<ReleaseSensors>();
}

}  // namespace vexor::protocol
