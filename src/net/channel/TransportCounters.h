#pragma once

#include <cstdint>

namespace vexor::net::game {

// What one side of a game connection has seen, for tests, tools and `--stats`.
struct TransportCounters {
    // Sending.
    std::uint64_t reliableSent = 0;       // reliable messages handed to Send
    std::uint64_t unreliableSent = 0;     // unreliable messages handed to Send
    std::uint64_t acksSent = 0;           // acknowledgements of received reliable messages
    std::uint64_t replays = 0;            // replay datagrams sent
    std::uint64_t messagesResent = 0;     // reliable messages carried again (sends and replays)
    std::uint64_t messagesAbandoned = 0;  // unacknowledged messages overwritten a lap later
    std::uint64_t datagramsSent = 0;
    std::uint64_t segmentsSent = 0;
    std::uint64_t oversizedDatagrams = 0;      // refused: more than 255 segments
    std::uint64_t sendsWhileDisconnected = 0;  // payloads dropped: no connection

    // Receiving.
    std::uint64_t segmentsReceived = 0;
    std::uint64_t badSegments = 0;          // failed verification
    std::uint64_t datagramsReceived = 0;    // reassembled and verified
    std::uint64_t badDatagrams = 0;         // reassembled bytes that failed verification
    std::uint64_t reassemblyDiscarded = 0;  // complete in count but not in numbering
    std::uint64_t reassemblyEvicted = 0;    // incomplete, dropped far behind newer ones
    std::uint64_t acksReceived = 0;         // acknowledgements that marked a waiting message
    std::uint64_t badAcks = 0;              // acknowledgement payloads that failed verification
    std::uint64_t reliableReceived = 0;     // reliable messages stored (first copies and repeats)
    std::uint64_t reliableStale = 0;      // older than their slot: neither stored nor acknowledged
    std::uint64_t reliableDelivered = 0;  // released in order
    std::uint64_t reliableSkipped = 0;    // numbers given up after a whole lap overtook them
    std::uint64_t unreliableDelivered = 0;
    std::uint64_t oversizedPayloads = 0;  // larger than the game's read buffer: not delivered
};

}  // namespace vexor::net::game
