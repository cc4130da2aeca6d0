// Input: one kind byte, then the payload of a received game message. Every
// table the client reads is verified and then walked field by field, so a gap
// in verification shows up as a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/Log.h"
#include "protocol/IncomingMessage.h"

namespace {

using namespace vexor::protocol;

// Reads fields of each verified message and folds them into one volatile sum, which the compiler
// may not drop, so the memory accesses really happen. The kind byte selects a table type,
// TouchTable picks that table's fields, and the Touch overloads follow strings, vectors and nested
// tables. The sum itself is never checked.
volatile std::size_t g_sink;

void Touch(const flatbuffers::String* text) {
    // A null pointer means the field was absent from the message. An empty string adds only its
    // size, and its first character is not read.
    if (text != nullptr)
        g_sink = g_sink + text->size() + (text->size() ? text->c_str()[0] : 0);
}

template <typename T>
void Touch(const flatbuffers::Vector<T>* values) {
    if (values == nullptr)
        return;
    for (auto value : *values)
        g_sink = g_sink + static_cast<std::size_t>(value);
}

// Being no template, this overload wins over the generic vector one, whose cast to an integer
// would not compile for table pointers.
void Touch(const flatbuffers::Vector<flatbuffers::Offset<UDPPackets::Player>>* players) {
    if (players == nullptr)
        return;
    for (const auto* player : *players) {
        g_sink = g_sink + player->Number() + player->Color() + player->Vexor() + player->Hat() +
                 player->Pet();
        Touch(player->Name());
    }
}

void Touch(const UDPPackets::OnlineGameSettings* s) {
    if (s == nullptr)
        return;
    g_sink = g_sink + s->NumVexors() + s->MaxPlayers() + s->MinPlayers() +
             s->IdealWaitTimeInSeconds() + s->StartTimeInSeconds() + s->KillCooldownTime() +
             s->GameStartVexorActionCooldown() + s->EmergencyMeetingVexorActionCooldown() +
             s->EmergencyMeetingWaitTime() + s->EmergencyMeetingCooldownTime() +
             s->MaxEmergencyMeetings() + s->MovementSpeed() + s->PrivateRoomStartTimeInSeconds() +
             s->CrewVisionRadius() + s->VexorVisionRadius();
}

void TouchTable(const UDPPackets::WorldState& world) {
    if (world.PlayerStates() == nullptr)
        return;
    for (const auto* state : *world.PlayerStates()) {
        // The coordinates enter as a comparison, since converting a NaN or out-of-range float to
        // an integer is undefined. X 1.5 and Y -0.5 add 1; X 2 and Y -2 add 0.
        g_sink = g_sink + state->PlayerIndex() + state->PredictionID() +
                 static_cast<std::size_t>(state->X() + state->Y() != 0);
    }
}

void TouchTable(const UDPPackets::JoinMatchAck& ack) {
    Touch(ack.Message());
    Touch(ack.RoomID());
    Touch(ack.GameSettings());
    // The nested table is dereferenced here, so it needs its own null check; the Touch calls do
    // theirs inside.
    if (ack.CurrentGameState())
        Touch(ack.CurrentGameState()->Players());
    g_sink = g_sink + ack.Success() + ack.PlayerIndex() + ack.Private() + ack.IsHost();
}

void TouchTable(const UDPPackets::PlayerJoin& join) {
    Touch(join.Players());
}

void TouchTable(const UDPPackets::GameStart& start) {
    Touch(start.Vexors());
    Touch(start.Tasks());
    Touch(start.SubTasksSet());
    g_sink = g_sink + static_cast<std::size_t>(start.TotalTasks());
}

void TouchTable(const UDPPackets::GameEnd& end) {
    Touch(end.Vexors());
}

void TouchTable(const UDPPackets::VotingResult& result) {
    Touch(result.Votes());
}

void TouchTable(const UDPPackets::ChatMessage& chat) {
    Touch(chat.Message());
}

// The remaining tables hold scalars only, read within the verified bounds.
template <typename Table>
void TouchTable(const Table&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // Payloads reach the readers aligned, at the start of their own storage.
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    // The overload is chosen at compile time for each table type. A table without its own
    // TouchTable falls to the empty template without any warning, so a new message with strings,
    // vectors or nested tables needs an overload to be walked.
    VisitIncoming(data[0], payload, [](const auto& table) { TouchTable(table); });
    return 0;
}
