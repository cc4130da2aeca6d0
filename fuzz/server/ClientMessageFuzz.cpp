// Everything a client sends reaches the server's decoder first: hostile
// bytes must be refused, never crash it. The first byte picks the kind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/Log.h"
#include "server/game/MessageCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexor::server::game;
    if (size == 0)
        return 0;
    // Payload vectors arrive 4-aligned; copy so the reader sees the same.
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    const auto endpoint = static_cast<Endpoint>(data[0] % vexor::protocol::GameUDPEndpointCount);
    (void)DecodeClientMessage(endpoint, payload);
    (void)DecodeJoinMatch(payload);
    return 0;
}
