#pragma once

#include "net/router/RouterNotices.h"

namespace vexor::app {

// The router session's notices as the generic popup shows them, with its
// shared update and server-error data.
class RouterNoticePopups final : public net::router::RouterNotices {
  public:
    void ShowUpdateRequired() override;
    void ShowServerError() override;
};

}  // namespace vexor::app
