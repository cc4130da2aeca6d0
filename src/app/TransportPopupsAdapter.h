#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "net/game/MatchGateway.h"

namespace vexor::app {

// The transport's popups as the generic popup shows them.
class TransportPopupsAdapter final : public net::game::TransportPopups {
  public:
    // `onDisconnected` runs before the disconnected popup opens: whoever
    // waits for the connection learns that it will not come.
    explicit TransportPopupsAdapter(std::function<void()> onDisconnected)
        : _onDisconnected(std::move(onDisconnected)) {}

    void ShowJoinFailed(std::optional<std::string_view> header,
                        std::optional<std::string_view> message) override;
    void ShowDisconnected(std::string_view reason) override;

  private:
    std::function<void()> _onDisconnected;
};

}  // namespace vexor::app
