// Input: one selector byte, then either a whole router frame (selector 0) or
// one payload table directly (1: profile, 2: room assignment, 3: room refusal),
// so the fuzzer reaches the payload readers without first building a valid
// envelope around them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "protocol/ReadVerified.h"
#include "schema/router_generated.h"

namespace {

using vexor::protocol::ReadVerified;
using vexor::protocol::StringOrEmpty;

volatile std::size_t g_sink;

void Touch(const flatbuffers::String* text) {
    if (text != nullptr)
        g_sink = g_sink + text->size() + (text->size() ? text->c_str()[0] : 0);
}

void Touch(const flatbuffers::Vector<std::uint8_t>* bytes) {
    if (bytes == nullptr)
        return;
    for (auto byte : *bytes)
        g_sink = g_sink + byte;
}

void ReadProfile(std::span<const std::uint8_t> bytes) {
    const auto* profile = ReadVerified<Packets::UserGetResponse>(bytes, "UserGetResponse");
    if (profile == nullptr)
        return;
    Touch(profile->ID());
    Touch(profile->Name());
    Touch(profile->GameCode());
    Touch(profile->UpdateMsg());
    g_sink = g_sink + profile->HasUpdate();
    if (profile->ClientSettings())
        g_sink = g_sink + profile->ClientSettings()->RateUsPopup();
}

void ReadAssignment(std::span<const std::uint8_t> bytes) {
    const auto* room = ReadVerified<Packets::NewGameResponse>(bytes, "NewGameResponse");
    if (room == nullptr)
        return;
    Touch(room->ConnectToken());
    Touch(room->RoomID());
    g_sink = g_sink + room->ServerTime();
}

void ReadRefusal(std::span<const std::uint8_t> bytes) {
    if (const auto* ack = ReadVerified<Packets::FindRoomAck>(bytes, "FindRoomAck")) {
        g_sink = g_sink + static_cast<std::size_t>(ack->ErrorCode());
    }
}

// What the client does with a frame: read the envelope, then the payload its
// (service, endpoint) names.
void ReadFrame(std::span<const std::uint8_t> bytes) {
    const auto* envelope = ReadVerified<Packets::Packet>(bytes, "Packet");
    if (envelope == nullptr || envelope->Payload() == nullptr)
        return;
    const std::span<const std::uint8_t> payload(envelope->Payload()->data(),
                                                envelope->Payload()->size());
    const auto service = StringOrEmpty(envelope->Service());
    const auto endpoint = StringOrEmpty(envelope->Endpoint());
    if (service != "u" && service != "mm")
        return;
    if (endpoint == "UG")
        ReadProfile(payload);
    if (endpoint == "NG")
        ReadAssignment(payload);
    if (endpoint == "FR")
        ReadRefusal(payload);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // Frames reach the readers aligned, at the start of their own storage.
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    switch (data[0] % 4) {
        case 0:
            ReadFrame(rest);
            break;
        case 1:
            ReadProfile(rest);
            break;
        case 2:
            ReadAssignment(rest);
            break;
        case 3:
            ReadRefusal(rest);
            break;
    }
    return 0;
}
