/*
 * Pins the number of each message kind to a handwritten list of names, so that a change to the
 * enumeration cannot silently change what the bytes mean. The position in the list is the wire
 * number: index 0 is Handshake and index 45 is PlayerHatPetCustomize. The test converts every
 * possible byte to a kind and compares the kind's name and number with that position. A new kind
 * therefore needs its name added to the list at the matching place.
 */
#include "protocol/GameUDPEndpoints.h"

#include <gtest/gtest.h>

#include <array>

namespace vexor::protocol {
namespace {

// The wire numbering, in order: a kind inserted, dropped or swapped shifts
// every later number and breaks the peer.
constexpr std::array<std::string_view, GameUDPEndpointCount> kWireOrder{"Handshake",
                                                                        "HandshakeAck",
                                                                        "Ping",
                                                                        "Pong",
                                                                        "InputState",
                                                                        "WorldState",
                                                                        "EnterVent",
                                                                        "NavigateToVent",
                                                                        "ExitVent",
                                                                        "KillPlayer",
                                                                        "EmergencyMeeting",
                                                                        "ReportBody",
                                                                        "ChatMessage",
                                                                        "RegisterVote",
                                                                        "StartVoting",
                                                                        "VotingResult",
                                                                        "TaskStart",
                                                                        "TaskEnd",
                                                                        "TaskCompleteStatus",
                                                                        "Ack",
                                                                        "JoinMatch",
                                                                        "PlayerJoin",
                                                                        "PlayerDisconnect",
                                                                        "GameStart",
                                                                        "GameEnd",
                                                                        "KillPlayerAck",
                                                                        "EmergencyMeetingInfo",
                                                                        "PlayerCustomize",
                                                                        "AccessCamera",
                                                                        "ReleaseCamera",
                                                                        "AccessHeartBeat",
                                                                        "ReleaseHeartBeat",
                                                                        "AccessSensors",
                                                                        "ReleaseSensors",
                                                                        "Sabotage",
                                                                        "SabotageFinish",
                                                                        "SabotageTaskEnd",
                                                                        "SabotageTaskStart",
                                                                        "SabotageTaskStartAck",
                                                                        "SabotageTaskEndAck",
                                                                        "CreateRoom",
                                                                        "ToggleRoomType",
                                                                        "KickUser",
                                                                        "SwitchHost",
                                                                        "StartingSoon",
                                                                        "PlayerHatPetCustomize"};

// Checks both directions of the boundary: bytes below GameUDPEndpointCount must convert, and the
// rest must give an empty optional rather than an enumerator that does not exist. With 46 kinds,
// byte 45 is the last accepted and 46 the first refused.
TEST(GameUDPEndpoints, EveryByteFromZeroToFortyFiveNamesItsKind) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int value = 0; value < 256; ++value) {
        const auto kind = ToGameUDPEndpoint(static_cast<std::uint8_t>(value));
        if (value < GameUDPEndpointCount) {
            // This has to be an assertion that stops the test, since the lines below dereference
            // the optional.
            ASSERT_TRUE(kind.has_value()) << value;
            // Compares by name to catch two swapped kinds, which a check of the number alone would
            // miss. For example, byte 14 must be called StartVoting. If the count grows without a
            // new list entry, the array is filled up with empty names and the comparison fails
            // here.
            EXPECT_EQ(EndpointName(*kind), kWireOrder[value]) << value;
            // The conversion must also keep the number unchanged, so casting the kind back gives
            // the byte it came from.
            EXPECT_EQ(static_cast<int>(*kind), value);
        } else {
            EXPECT_FALSE(kind.has_value()) << value;
        }
    }
}

}  // namespace
}  // namespace vexor::protocol
