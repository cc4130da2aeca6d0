#include "netcode/Socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/Log.h"

namespace vexor::netcode {

std::optional<Socket> Socket::Open(const Address& bind, int bufferBytes) {
    sockaddr_storage storage;
    socklen_t length = bind.ToSockaddr(storage);
    if (length == 0) {
        Log::Error("netcode", "socket: no address to bind");
        return std::nullopt;
    }
    int family = bind.GetType() == Address::Type::IPv6 ? AF_INET6 : AF_INET;
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        Log::Error("netcode", "socket: cannot open: ", std::strerror(errno));
        return std::nullopt;
    }
    Socket socket(fd, bind);
    if (family == AF_INET6) {
        int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        Log::Error("netcode", "socket: cannot bind ", bind.ToString(), ": ", std::strerror(errno));
        return std::nullopt;
    }
    socklen_t boundLength = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &boundLength) == 0) {
        if (auto bound = Address::FromSockaddr(storage))
            socket.local_ = *bound;
    }
    return socket;
}

Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)), local_(other.local_) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        local_ = other.local_;
    }
    return *this;
}

Socket::~Socket() {
    Close();
}

void Socket::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool Socket::SendTo(const Address& to, std::span<const uint8_t> data) {
    sockaddr_storage storage;
    socklen_t length = to.ToSockaddr(storage);
    if (length == 0 || to.GetType() != local_.GetType())
        return false;
    ssize_t sent =
        ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&storage), length);
    return sent == ssize_t(data.size());
}

std::optional<size_t> Socket::ReceiveFrom(std::span<uint8_t> buffer, Address& from) {
    for (;;) {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&storage), &length);
        if (got < 0) {
            // Nothing waiting, or a stale ICMP error from an earlier send: the
            // latter says nothing about the next datagram, so read on.
            if (errno == ECONNREFUSED || errno == EINTR)
                continue;
            return std::nullopt;
        }
        auto address = Address::FromSockaddr(storage);
        if (!address)
            continue;
        from = *address;
        return size_t(got);
    }
}

}  // namespace vexor::netcode
