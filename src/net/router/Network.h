#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "net/router/RouterNotices.h"

namespace Packets {
struct Packet;
}

namespace vexor::net::router {

class RouterAccount;

// Service and endpoint names of the router envelopes.
namespace Services {
inline constexpr std::string_view Router = "r";
inline constexpr std::string_view User = "u";
inline constexpr std::string_view MatchMaker = "mm";
inline constexpr std::string_view Game = "g";
inline constexpr std::string_view Stats = "s";
}  // namespace Services

namespace Endpoints {
inline constexpr std::string_view Join = "JO";
inline constexpr std::string_view JoinAck = "JA";
inline constexpr std::string_view Heartbeat = "HB";
inline constexpr std::string_view HeartbeatAnswer = "HBA";
inline constexpr std::string_view ForceUpdate = "FU";
inline constexpr std::string_view ServerError = "SE";
inline constexpr std::string_view UserGet = "UG";
inline constexpr std::string_view UpdateProfile = "UP";
inline constexpr std::string_view NewGame = "NG";
inline constexpr std::string_view FindRoom = "FR";
}  // namespace Endpoints

// The envelope side of the router connection: builds envelopes, sends them
// through the NetworkManager, joins the router after every open and
// dispatches incoming envelopes by service. Main thread only.
class Network {
  public:
    Network() = delete;

    // The stored id the server gave this installation, sent with the join.
    static constexpr std::string_view kUserIdKey = "user_id";
    // Builder headroom beyond the payload for the envelope's own fields.
    static constexpr std::size_t kEnvelopeHeadroom = 128;
    static constexpr std::size_t kRouterJoinCapacity = 128;

    // Optional hooks, set by whoever wants them and cleared by them too:
    // called on every join acknowledgement (before the account is told) and
    // on every reconnect attempt.
    static inline std::function<void()> RouterJoinAckHandler;
    static inline std::function<void(bool hbMissed, int reconnect)> ReconnectHandler;

    // The account component installs itself while it lives; null removes it.
    static void SetAccount(RouterAccount* account);
    static RouterAccount* Account();
    // The update and server-error notices, installed by the application;
    // null leaves them logged only.
    static void SetNotices(std::unique_ptr<RouterNotices> notices);

    // A finished envelope (no file identifier) from a builder that starts at
    // data.size() + kEnvelopeHeadroom bytes. Payload is written only when
    // `data` has bytes, UserID only when `userID` has characters; SequenceID
    // 0 leaves no trace.
    static flatbuffers::DetachedBuffer CreatePacket(std::string_view service,
                                                    std::string_view endpoint,
                                                    std::span<const std::uint8_t> data,
                                                    std::int32_t sequenceID,
                                                    std::string_view userID);

    // Sends an envelope with the finished payload `buffer` (may be empty).
    // Dropped silently unless the router accepted the join, or it is the join.
    static void Send(std::string_view service, std::string_view endpoint,
                     std::span<const std::uint8_t> buffer, std::int32_t sequenceID);
    static void SendMessageToRouter(std::string_view service, std::string_view endpoint,
                                    std::span<const std::uint8_t> buffer, std::int32_t sequenceID);

    // Makes the NetworkManager if needed and starts connecting.
    static void Connect();
    // Closes the session, but only once the router accepted the join on an
    // open socket; otherwise nothing.
    static void Disconnect();
    // Sends "r"/"JO" with this device's facts and the stored user id.
    static void JoinRouter();

    static void OnReconnect(bool hbMissed, int reconnect);
    // `packet` is a verified envelope.
    static void OnMessage(const Packets::Packet& packet);
    static void ProcessRouterPayload(const Packets::Packet& packet);
    static void ProcessUserServicePayload(const Packets::Packet& packet);
    static void ProcessMatchMakerPayload(const Packets::Packet& packet);
    static void ProcessGameServicePayload(const Packets::Packet& packet);

  private:
    static void HandToAccount(const Packets::Packet& packet);
};

}  // namespace vexor::net::router
