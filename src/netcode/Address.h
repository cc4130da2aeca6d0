#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_storage;

namespace vexor::netcode {

// An IPv4 or IPv6 address with a port, as carried in connect tokens.
class Address {
  public:
    enum class Type : uint8_t { None = 0, IPv4 = 1, IPv6 = 2 };

    Address() = default;
    static Address IPv4(std::array<uint8_t, 4> bytes, uint16_t port);
    static Address IPv6(std::array<uint16_t, 8> groups, uint16_t port);

    // Numeric forms only: "1.2.3.4:5", "[::1]:5".
    static std::optional<Address> Parse(std::string_view text);
    // Numeric forms or "host:port" looked up by name (blocking; for tools and set-up).
    static std::optional<Address> Resolve(std::string_view text);

    static std::optional<Address> FromSockaddr(const sockaddr_storage& storage);
    // Fills storage; returns the length to pass to the socket calls (0 for None).
    unsigned ToSockaddr(sockaddr_storage& storage) const;

    Type GetType() const { return type_; }
    bool Valid() const { return type_ != Type::None; }
    uint16_t Port() const { return port_; }
    const std::array<uint8_t, 4>& IPv4Bytes() const { return v4_; }
    const std::array<uint16_t, 8>& IPv6Groups() const { return v6_; }
    Address WithPort(uint16_t port) const;

    std::string ToString() const;

    bool operator==(const Address& other) const;
    // Equal addresses hash alike (the server finds a sender's slot by it).
    std::size_t Hash() const;

  private:
    Type type_ = Type::None;
    std::array<uint8_t, 4> v4_{};
    std::array<uint16_t, 8> v6_{};
    uint16_t port_ = 0;
};

struct AddressHash {
    std::size_t operator()(const Address& address) const { return address.Hash(); }
};

}  // namespace vexor::netcode
