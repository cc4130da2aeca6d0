// Received netcode payloads, as a hostile peer may send them, into both
// sides' game channels: Segments verification, reassembly, datagram handling,
// acknowledgements and release.
//
// The first input byte picks the form of the rest. Even: raw payloads, each
// prefixed by a 16-bit little-endian length. Odd: well-formed datagrams built
// from the input and cut into segments, some dropped, repeated or reordered,
// so the fuzzer reaches reassembly and the reliable channel quickly.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/Log.h"
#include "net/channel/Datagram.h"
#include "net/channel/GameChannel.h"
#include "net/channel/SegmentWriter.h"

using namespace vexor::net::game;

static volatile std::size_t g_sink = 0;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vexor::Log::SetMinLevel(vexor::LogLevel::Error);
    return 0;
}

namespace {

struct Reader {
    std::span<const std::uint8_t> rest;
    bool Empty() const { return rest.empty(); }
    std::uint8_t Byte() {
        if (rest.empty())
            return 0;
        const std::uint8_t b = rest[0];
        rest = rest.subspan(1);
        return b;
    }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::span<const std::uint8_t> Bytes(std::size_t n) {
        n = std::min(n, rest.size());
        const auto out = rest.first(n);
        rest = rest.subspan(n);
        return out;
    }
};

void Raw(Reader in, GameChannel& client, GameChannel& server) {
    while (!in.Empty()) {
        const auto payload = in.Bytes(in.Word());
        client.OnPayload(payload);
        server.OnPayload(payload);
    }
}

void Structured(Reader in, GameChannel& client, GameChannel& server) {
    DatagramWriter writer(1024);
    std::vector<std::vector<std::uint8_t>> segments;
    while (!in.Empty()) {
        const std::uint8_t flags = in.Byte();
        const std::uint16_t sequence = in.Word();
        const int messages = 1 + (in.Byte() & 7);
        const std::uint8_t dropMask = in.Byte();
        writer.Begin((flags & 1) != 0, (flags & 2) ? "fuzz-user" : "");
        for (int m = 0; m < messages; ++m) {
            const std::uint8_t endpoint = in.Byte();
            const std::uint16_t number = in.Word();
            // A long payload now and then makes multi-segment datagrams.
            const std::size_t length = (flags & 4) ? in.Word() % 2000 : in.Byte();
            std::vector<std::uint8_t> payload(length, endpoint);
            const auto given = in.Bytes(length);
            std::copy(given.begin(), given.end(), payload.begin());
            writer.Add(endpoint, payload, number);
        }
        segments.clear();
        SegmentWriter((flags & 8) ? 1 : 0)
            .Write(writer.Finish(), sequence, (flags & 16) != 0,
                   [&](std::span<const std::uint8_t> p) {
                       segments.emplace_back(p.begin(), p.end());
                   });
        if (flags & 32)
            std::reverse(segments.begin(), segments.end());
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (dropMask & (1u << (k % 8)))
                continue;
            const int copies = (flags & 64) ? 2 : 1;
            for (int c = 0; c < copies; ++c) {
                client.OnPayload(segments[k]);
                server.OnPayload(segments[k]);
            }
        }
        if (flags & 128)
            client.ReplayBuffer();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t delivered = 0;
    const auto ignore = [](std::span<const std::uint8_t>) {};
    const auto count = [&](const ReceivedMessage& m) { delivered += m.payload.size() + 1; };
    GameChannel client(GameChannel::Settings{1, 0, 1}, ignore, count);
    GameChannel server(GameChannel::Settings{0, 1, 1}, ignore, count);
    const Reader input{std::span<const std::uint8_t>(data + 1, size - 1)};
    if (data[0] & 1) {
        Structured(input, client, server);
    } else {
        Raw(input, client, server);
    }
    g_sink = delivered;  // keeps the work observable
    return 0;
}
