/*
 * Builds each segment of a datagram in one reused FlatBuffers builder and hands it to the caller's
 * sink before the next is built.
 */
#include "net/channel/SegmentWriter.h"

#include <algorithm>

#include "common/Log.h"
#include "schema/game_generated.h"

namespace vexor::net::game {

bool SegmentWriter::Write(std::span<const std::uint8_t> datagram, Sequence sequence, bool reliable,
                          const PayloadSink& sink) {
    const std::size_t count = SegmentCount(datagram.size());
    if (count > MaxSegments) {
        Log::Error("transport", "datagram of ", datagram.size(),
                   " bytes needs more than 255 segments; not sent");
        return false;
    }
    // 2000 bytes give three chunks of 900, 900 and 200; an empty datagram sends nothing and still
    // returns true.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t offset = k * MaxSegmentSize;
        const auto chunk =
            datagram.subspan(offset, std::min(MaxSegmentSize, datagram.size() - offset));
        _builder.Clear();
        const auto data = _builder.CreateVector(chunk.data(), chunk.size());
        _builder.Finish(UDPPackets::CreateSegments(
            _builder, sequence.value, static_cast<std::uint8_t>(_first + k),
            static_cast<std::uint8_t>(count), k + 1 == count, reliable, data));
        // The view points into the builder, which the next round clears, so a sink that keeps the
        // bytes must copy them.
        sink(std::span<const std::uint8_t>(_builder.GetBufferPointer(), _builder.GetSize()));
    }
    return true;
}

}  // namespace vexor::net::game
