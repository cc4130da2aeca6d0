#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "protocol/GameMessageSink.h"
#include "protocol/RequestLog.h"

namespace vexor::protocol {

// Turns game intents into game messages: each builder writes its kind's
// table with a fresh builder of the message's initial capacity (no file
// identifier, defaults left out), sends it reliably through the installed
// sink and tells the installed request log. With no sink installed (no game
// connection) the message is dropped. InputState and Ack are built by their
// owners, not here. Main thread only, but for the thread of a ThreadSink.
class PacketHelper {
  public:
    // The transport installs itself while it exists; null removes it.
    static void SetSink(GameMessageSink* sink);
    // The client's usage log; null removes it.
    static void SetRequestLog(std::unique_ptr<RequestLog> log);
    // Where builders take their memory (null: the heap). Lets tools and tests
    // pool or count builder allocations; must outlive every send.
    static void SetAllocator(flatbuffers::Allocator* allocator);

    // While one lives, the builders called on this thread send to `sink` and
    // tell no request log: a bot speaking for a player of its own, beside the
    // game's transport (local play runs both in one process). Nests.
    class ThreadSink {
      public:
        explicit ThreadSink(GameMessageSink& sink);
        ~ThreadSink();
        ThreadSink(const ThreadSink&) = delete;
        ThreadSink& operator=(const ThreadSink&) = delete;

      private:
        GameMessageSink* _previous;
    };

    // A finished InputState its owner built (the local avatar reuses one
    // builder), sent unreliably; dropped without a sink. Not a request.
    static void SendInputState(std::span<const std::uint8_t> message);

    static void SendJoinMatch(std::string_view roomID);
    static void SendGameStart();
    static void SendToggleRoomType();
    static void SendKickPlayer(int playerId);
    static void SendEnterVent(std::uint8_t ventIndex);
    static void SendNavigateToVent(std::uint8_t ventIndex);
    static void SendExitVent(std::uint8_t ventIndex);
    static void SendKillPlayer(std::uint8_t playerNumber);
    static void SendEmergencyMeeting(std::uint8_t playerNumber);
    static void SendReportDeadbody(std::uint8_t playerNumber);
    static void SendChatMessage(std::uint8_t playerNumber, std::string_view message);
    // `vote` is a player number or 255, which goes out as -1 (skip).
    static void SendVote(std::uint8_t playerNumber, std::uint8_t vote);
    static void SendStartTask(std::uint8_t taskID);
    static void SendEndTask(std::uint8_t taskID);
    static void SendPlayerCustomize(std::uint8_t colorIndex);
    static void SendPlayerHatPetCustomize(std::uint8_t hatIndex, std::uint8_t petIndex);
    static void SendSabotage(std::uint8_t sabotageID);
    static void SendSabotageStartTask(std::uint8_t taskID);
    static void SendSabotageEndTask(std::uint8_t sabotageId, std::uint8_t taskID);
    static void SendSensorsAccess();
    static void SendCameraAccess();
    static void SendCameraRelease();
    static void SendSensorsRelease();
};

}  // namespace vexor::protocol
