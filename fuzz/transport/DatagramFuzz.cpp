// Arbitrary bytes as a reassembled datagram: the UDPPacket reader and
// everything the channel does with the messages in it, reliable or not.

#include <cstddef>
#include <cstdint>
#include <span>

#include <flatbuffers/flatbuffers.h>

#include "common/Log.h"
#include "net/channel/Datagram.h"
#include "net/channel/GameChannel.h"
#include "schema/game_generated.h"

using vexor::net::game::GameChannel;

static volatile std::size_t g_sink = 0;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024)
        return 0;
    // Read in place as well: the reader must refuse what it cannot verify.
    const std::vector<std::uint8_t> aligned(data, data + size);
    if (const auto* datagram = vexor::net::game::ReadDatagram(aligned)) {
        if (const auto* packets = datagram->Packets()) {
            for (const auto* packet : *packets)
                (void)vexor::net::game::PayloadOf(*packet).size();
        }
    }
    std::size_t delivered = 0;
    GameChannel client(
        GameChannel::Settings{1, 0, 1}, [](std::span<const std::uint8_t>) {},
        [&](const vexor::net::game::ReceivedMessage& m) { delivered += m.payload.size() + 1; });
    client.Send(9, std::span<const std::uint8_t>(data, std::min<std::size_t>(size, 16)), true);
    for (const bool reliable : {true, false}) {
        flatbuffers::FlatBufferBuilder builder(size + 64);
        builder.Finish(UDPPackets::CreateSegments(builder, 0, 0, 1, true, reliable,
                                                  builder.CreateVector(data, size)));
        client.OnPayload({builder.GetBufferPointer(), builder.GetSize()});
    }
    g_sink = delivered;  // keeps the work observable
    return 0;
}
