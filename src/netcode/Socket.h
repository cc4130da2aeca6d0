#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <sys/socket.h>

#include "netcode/Address.h"
#include "netcode/Constants.h"

namespace vexor::netcode {

// The datagrams one Socket::ReceiveMany call read, in storage made once.
// Each buffer is one byte longer than any valid packet, so a longer datagram
// arrives cut to a size every reader refuses.
class ReceiveBatch {
  public:
    static constexpr size_t kDatagrams = 32;
    static constexpr size_t kDatagramBytes = kMaxPacketBytes + 1;

    ReceiveBatch();
    // The system call's headers point into the batch: it stays where it is.
    ReceiveBatch(const ReceiveBatch&) = delete;
    ReceiveBatch& operator=(const ReceiveBatch&) = delete;

    size_t Count() const { return count_; }
    std::span<uint8_t> Datagram(size_t i) { return std::span(bytes_[i]).first(sizes_[i]); }
    const Address& From(size_t i) const { return from_[i]; }

  private:
    friend class Socket;
    std::array<std::array<uint8_t, kDatagramBytes>, kDatagrams> bytes_{};
    std::array<size_t, kDatagrams> sizes_{};
    std::array<Address, kDatagrams> from_{};
    size_t count_ = 0;
    // Made once: each call only resets what the kernel wrote back.
    std::array<mmsghdr, kDatagrams> headers_;
    std::array<iovec, kDatagrams> vectors_;
    std::array<sockaddr_storage, kDatagrams> senders_;
};

// Datagrams queued to go out with one Socket::SendMany call, in storage made
// once. Each is written in place: Next gives the room, Push queues it.
class SendBatch {
  public:
    static constexpr size_t kDatagrams = 32;

    size_t Count() const { return count_; }
    bool Full() const { return count_ == kDatagrams; }
    std::span<uint8_t, kMaxPacketBytes> Next() { return bytes_[count_]; }
    // Queues the first `size` bytes of Next for `to`; false (nothing queued)
    // when the batch is full, the size is out of range or the address is not
    // one a socket of `family` reaches.
    bool Push(const Address& to, size_t size, Address::Type family);
    void Clear() { count_ = 0; }

  private:
    friend class Socket;
    std::array<std::array<uint8_t, kMaxPacketBytes>, kDatagrams> bytes_{};
    std::array<size_t, kDatagrams> sizes_{};
    std::array<sockaddr_storage, kDatagrams> to_{};
    std::array<socklen_t, kDatagrams> toLength_{};
    size_t count_ = 0;
};

// A non-blocking UDP socket, the one place the netcode touches the OS.
class Socket {
  public:
    // Binds to the address (port 0 picks a free one). Returns nothing when the
    // socket cannot be opened or bound; the reason is logged.
    static std::optional<Socket> Open(const Address& bind, int bufferBytes = 1 << 20);

    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    // Fixes the one peer this socket talks to: sends to it skip the
    // kernel's route lookup, and only its datagrams arrive. False (the
    // socket stays as it was) when the OS refuses.
    bool Connect(const Address& peer);
    bool SendTo(const Address& to, std::span<const uint8_t> data);
    // Sends the batch with as few system calls as it takes (sendmmsg) and
    // empties it; how many went out. A datagram the OS refuses is tried once
    // more alone, then skipped so the ones behind it still go; the failures
    // are logged.
    size_t SendMany(SendBatch& batch);
    // Reads one waiting datagram into buffer; nothing when none is waiting.
    // A datagram longer than buffer is cut, so callers pass a buffer larger
    // than anything valid and treat the cut size as malformed.
    std::optional<size_t> ReceiveFrom(std::span<uint8_t> buffer, Address& from);
    // Reads up to kDatagrams waiting datagrams into the batch with one
    // system call (recvmmsg); its count, 0 when none is waiting.
    size_t ReceiveMany(ReceiveBatch& batch);

    const Address& LocalAddress() const { return local_; }

  private:
    Socket(int fd, Address local) : fd_(fd), local_(local) {}
    void Close();

    int fd_ = -1;
    Address local_;
    std::optional<Address> peer_;  // set by Connect
};

}  // namespace vexor::netcode
