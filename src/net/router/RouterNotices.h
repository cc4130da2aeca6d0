#pragma once

namespace vexor::net::router {

// What the router session tells the player. The popups are built above the
// session, so the application installs them (Network::SetNotices); until
// then a notice is only logged.
class RouterNotices {
  public:
    virtual ~RouterNotices() = default;

    // "r"/"FU": the router wants a newer client.
    virtual void ShowUpdateRequired() = 0;
    // "r"/"SE": the back end reports a failure of its own.
    virtual void ShowServerError() = 0;
};

}  // namespace vexor::net::router
