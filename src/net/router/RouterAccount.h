#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vexor::net::router {

// The account component as the router connection sees it: told of every join
// acknowledgement and handed every "u" and "mm" payload. The account sits
// above the router connection, so it installs itself (Network::SetAccount).
class RouterAccount {
  public:
    virtual ~RouterAccount() = default;

    virtual void OnRouterAck() = 0;
    // `payload` is the envelope's payload copied into storage of its own.
    virtual void OnMessage(std::string_view endpoint, std::span<const std::uint8_t> payload) = 0;
};

}  // namespace vexor::net::router
