#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include <flatbuffers/flatbuffers.h>

#include "net/channel/Sequence.h"

namespace vexor::net::game {

// Where finished netcode payloads go (one call per segment).
using PayloadSink = std::function<void(std::span<const std::uint8_t>)>;

// Cuts a datagram into `UDPPackets.Segments` payloads of at most 900 data
// bytes each. Every datagram is segmented, also one that fits in one segment.
// Our client numbers the segments it sends from 1 and the server from 0; the
// first number is a setting so both sides share this class.
class SegmentWriter {
  public:
    static constexpr std::size_t MaxSegmentSize = 900;
    static constexpr std::size_t MaxSegments = 255;

    explicit SegmentWriter(std::uint8_t firstSegmentNumber) : _first(firstSegmentNumber) {}

    // Number of segments `size` bytes need (0 for none).
    static constexpr std::size_t SegmentCount(std::size_t size) {
        return (size + MaxSegmentSize - 1) / MaxSegmentSize;
    }

    // Sends every segment of `datagram` through `sink`, in order. A datagram
    // of more than 255 segments is refused (false): its count would not fit
    // the one-byte fields.
    bool Write(std::span<const std::uint8_t> datagram, Sequence sequence, bool reliable,
               const PayloadSink& sink);

  private:
    std::uint8_t _first;
    flatbuffers::FlatBufferBuilder _builder{768};
};

}  // namespace vexor::net::game
