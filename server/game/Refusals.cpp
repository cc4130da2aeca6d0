/*
 * Picks the reply to a refused request by its type at compile time, reading the sender's state
 * without changing it. Room::Receive calls it after a Refused verdict and queues the result for
 * the sender.
 */
#include "server/game/Refusals.h"

#include <type_traits>

namespace vexor::server::game {

std::optional<ServerMessage> RefusalAnswer(const ClientMessage& request, const Player& sender,
                                           int cameraWatchers) {
    return std::visit(
        [&](const auto& m) -> std::optional<ServerMessage> {
            using T = std::decay_t<decltype(m)>;
            const uint8_t n = sender.number;
            if constexpr (std::is_same_v<T, in::TaskStart>) {
                return out::TaskStartAck{false};
            } else if constexpr (std::is_same_v<T, in::SabotageTaskStart>) {
                return out::SabotageTaskStartAck{false};
            } else if constexpr (std::is_same_v<T, in::AccessCamera>) {
                return out::AccessCameraAck{false};
            } else if constexpr (std::is_same_v<T, in::ReleaseCamera>) {
                // This answer also carries the watcher count, which Room::Receive passes as 0 when
                // there is no match.
                return out::ReleaseCameraAck{false, cameraWatchers};
            } else if constexpr (std::is_same_v<T, in::AccessSensors>) {
                return out::AccessSensorsAck{false};
            } else if constexpr (std::is_same_v<T, in::ReleaseSensors>) {
                return out::ReleaseSensorsAck{false};
            } else if constexpr (std::is_same_v<T, in::PlayerCustomize>) {
                // The number fills both leading fields, as in the accepted answer from
                // Room::Customize.
                return out::PlayerCustomizeResponse{n, n, sender.color};
            } else if constexpr (std::is_same_v<T, in::PlayerHatPetCustomize>) {
                // Pet comes before hat here, the reverse of the argument order of Room::HatPet.
                return out::PlayerHatPetCustomizeResponse{n, sender.pet, sender.hat};
            } else if constexpr (std::is_same_v<T, in::NavigateToVent>) {
                // A move to the vent it is in shows its arrows and vent button again.
                if (sender.vent != 0)
                    return out::NavigateToVentAck{n, static_cast<uint8_t>(sender.vent)};
                return std::nullopt;
            } else {
                // A new request type lands here without a compile error, so one whose answer can
                // say no needs its own branch.
                return std::nullopt;
            }
        },
        request);
}

}  // namespace vexor::server::game
