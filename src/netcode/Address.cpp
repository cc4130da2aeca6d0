/*
 * Converts addresses between text, the system's socket structures and the class's own form, and
 * compares and hashes them. IPv4 is held as four bytes in network order, IPv6 as eight 16-bit
 * groups in host order, and the port in host order, so byte swapping happens only at the socket
 * structure boundary. Parse and Resolve both split off the port first, and Resolve turns to the
 * name lookup only when the text is not numeric. An address of type None converts to no socket
 * structure at all.
 */
#include "netcode/Address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

namespace vexor::netcode {
namespace {

struct HostPort {
    std::string host;
    uint16_t port = 0;
};

// Splits at the last colon and strips IPv6 brackets, without judging whether the host is an
// address or a name. Port 0 is accepted here, which a local address needs to ask the system for a
// free port.
std::optional<HostPort> SplitHostPort(std::string_view text) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon + 1 == text.size())
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The end pointer must reach the end of the text, so trailing characters as in "80a" are
    // refused. The range check comes before the narrowing to 16 bits, where 65537 would turn into
    // 1.
    if (ec != std::errc() || end != portText.data() + portText.size() || port > 65535) {
        return std::nullopt;
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // a bare IPv6 host needs brackets to tell its port apart
    }
    if (host.empty())
        return std::nullopt;
    return HostPort{std::string(host), uint16_t(port)};
}

}  // namespace

Address Address::IPv4(std::array<uint8_t, 4> bytes, uint16_t port) {
    Address a;
    a.type_ = Type::IPv4;
    a.v4_ = bytes;
    a.port_ = port;
    return a;
}

Address Address::IPv6(std::array<uint16_t, 8> groups, uint16_t port) {
    Address a;
    a.type_ = Type::IPv6;
    a.v6_ = groups;
    a.port_ = port;
    return a;
}

std::optional<Address> Address::Parse(std::string_view text) {
    auto hp = SplitHostPort(text);
    if (!hp)
        return std::nullopt;
    in_addr v4{};
    // inet_pton returns 1 only for a valid numeric address of the given family, so a host name
    // falls through both attempts and gives nothing.
    if (inet_pton(AF_INET, hp->host.c_str(), &v4) == 1) {
        std::array<uint8_t, 4> bytes;
        std::memcpy(bytes.data(), &v4, 4);
        return IPv4(bytes, hp->port);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, hp->host.c_str(), &v6) == 1) {
        std::array<uint16_t, 8> groups;
        // Joins each pair of network-order bytes into one group: 0x20 and 0x01 become 0x2001 on
        // any machine, and "::1" ends with group 7 equal to 1.
        for (int i = 0; i < 8; ++i)
            groups[i] = uint16_t(v6.s6_addr[2 * i] << 8 | v6.s6_addr[2 * i + 1]);
        return IPv6(groups, hp->port);
    }
    return std::nullopt;
}

std::optional<Address> Address::Resolve(std::string_view text) {
    // Trying the numeric forms first spares them a blocking lookup.
    if (auto numeric = Parse(text))
        return numeric;
    auto hp = SplitHostPort(text);
    if (!hp)
        return std::nullopt;
    addrinfo hints{};
    // Asks for one socket type, as otherwise the same address may be listed once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // No service is passed, so the result carries no port; the one from the text is put back at
    // the end. Only the first address found is used.
    if (getaddrinfo(hp->host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    sockaddr_storage storage{};
    // Copied out before the list is freed, because ai_addr points into that list.
    std::memcpy(&storage, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    auto address = FromSockaddr(storage);
    if (!address)
        return std::nullopt;
    return address->WithPort(hp->port);
}

// The family field tells which structure the storage really holds; anything but IPv4 or IPv6 gives
// nothing.
std::optional<Address> Address::FromSockaddr(const sockaddr_storage& storage) {
    if (storage.ss_family == AF_INET) {
        const auto& sin = reinterpret_cast<const sockaddr_in&>(storage);
        std::array<uint8_t, 4> bytes;
        std::memcpy(bytes.data(), &sin.sin_addr, 4);
        return IPv4(bytes, ntohs(sin.sin_port));
    }
    if (storage.ss_family == AF_INET6) {
        const auto& sin6 = reinterpret_cast<const sockaddr_in6&>(storage);
        std::array<uint16_t, 8> groups;
        for (int i = 0; i < 8; ++i) {
            groups[i] =
                uint16_t(sin6.sin6_addr.s6_addr[2 * i] << 8 | sin6.sin6_addr.s6_addr[2 * i + 1]);
        }
        return IPv6(groups, ntohs(sin6.sin6_port));
    }
    return std::nullopt;
}

// The inverse of FromSockaddr. The bytes beyond the returned length are left as they were, so
// callers must pass that length on and not read further.
unsigned Address::ToSockaddr(sockaddr_storage& storage) const {
    // Only the length returned is read: clearing the rest would cost every
    // datagram sent a 128-byte wipe.
    if (type_ == Type::IPv4) {
        auto& sin = reinterpret_cast<sockaddr_in&>(storage);
        std::memset(&sin, 0, sizeof sin);
        sin.sin_family = AF_INET;
        sin.sin_port = htons(port_);
        std::memcpy(&sin.sin_addr, v4_.data(), 4);
        return sizeof(sockaddr_in);
    }
    if (type_ == Type::IPv6) {
        auto& sin6 = reinterpret_cast<sockaddr_in6&>(storage);
        std::memset(&sin6, 0, sizeof sin6);
        sin6.sin6_family = AF_INET6;
        sin6.sin6_port = htons(port_);
        // Writes the high byte of each group first, which is network order: 0x2001 becomes 0x20,
        // 0x01.
        for (int i = 0; i < 8; ++i) {
            sin6.sin6_addr.s6_addr[2 * i] = uint8_t(v6_[i] >> 8);
            sin6.sin6_addr.s6_addr[2 * i + 1] = uint8_t(v6_[i]);
        }
        return sizeof(sockaddr_in6);
    }
    return 0;
}

Address Address::WithPort(uint16_t port) const {
    Address a = *this;
    a.port_ = port;
    return a;
}

// Gives the form Parse reads back, with brackets around IPv6 so that the port's colon stands
// apart: "[::1]:5".
std::string Address::ToString() const {
    // Sized for the longest IPv6 text, which also covers IPv4.
    char text[INET6_ADDRSTRLEN] = {};
    sockaddr_storage storage;
    if (ToSockaddr(storage) == 0)
        return "none";
    if (type_ == Type::IPv4) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(storage).sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(port_);
    }
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(storage).sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(port_);
}

// A field added to operator== may be added here, but one dropped there must go here too, or equal
// addresses would land in different hash buckets.
std::size_t Address::Hash() const {
    // FNV-1a over what operator== compares.
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::uint64_t value) {
        h ^= value;
        h *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(type_));
    mix(port_);
    if (type_ == Type::IPv4) {
        for (uint8_t b : v4_)
            mix(b);
    } else if (type_ == Type::IPv6) {
        for (uint16_t g : v6_)
            mix(g);
    }
    return static_cast<std::size_t>(h);
}

// Only the array that belongs to the type is compared. Two addresses of type None are equal when
// their ports are.
bool Address::operator==(const Address& other) const {
    if (type_ != other.type_ || port_ != other.port_)
        return false;
    if (type_ == Type::IPv4)
        return v4_ == other.v4_;
    if (type_ == Type::IPv6)
        return v6_ == other.v6_;
    return true;
}

}  // namespace vexor::netcode
