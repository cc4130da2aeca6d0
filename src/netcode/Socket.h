#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "netcode/Address.h"

namespace vexor::netcode {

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

    bool SendTo(const Address& to, std::span<const uint8_t> data);
    // Reads one waiting datagram into buffer; nothing when none is waiting.
    // A datagram longer than buffer is cut, so callers pass a buffer larger
    // than anything valid and treat the cut size as malformed.
    std::optional<size_t> ReceiveFrom(std::span<uint8_t> buffer, Address& from);

    const Address& LocalAddress() const { return local_; }

  private:
    Socket(int fd, Address local) : fd_(fd), local_(local) {}
    void Close();

    int fd_ = -1;
    Address local_;
};

}  // namespace vexor::netcode
