#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/DeepLink.h"

namespace vexor::engine {

// Invite links reaching the client: the one it was launched with and those a
// second instance forwards. The first instance listens on a local socket
// (SocketFor: one per data directory in the user's private runtime
// directory; the socket owner-only, peers of other users refused); a second
// one launched with a link hands it over and exits. Links are parsed
// (DeepLink::Parse) before anyone sees them; text that is no vexor:// link
// is logged and dropped. Main thread only: Poll, from the frame loop,
// delivers.
class DeepLinkService {
  public:
    enum class Role {
        Listening,  // the first instance: forwarded links will arrive
        Forwarded,  // the launch link went to the running instance; exit now
        Alone,      // runs on without forwarding (another instance has the socket, or no socket)
    };
    using LinkHandler = std::function<void(const DeepLink&)>;
    using ShortLinkDone = std::function<void(std::optional<std::string> link)>;

    // The socket of the instance using `dataDir`: in $XDG_RUNTIME_DIR, or
    // in /tmp/vexor-<uid> (made owner-only) without one; fails when that
    // folder is not the user's alone.
    static Result<std::filesystem::path> SocketFor(const std::filesystem::path& dataDir);
    // Hands `link` to the instance listening on `socket`; false when none
    // took it.
    static bool Forward(const std::filesystem::path& socket, std::string_view link);

    // An empty socket path: links are not forwarded either way.
    explicit DeepLinkService(std::filesystem::path socket);
    ~DeepLinkService();
    DeepLinkService(const DeepLinkService&) = delete;
    DeepLinkService& operator=(const DeepLinkService&) = delete;

    // Once, at start, with the command line's link (empty for none). Without
    // a running instance the launch link waits for the handler.
    Role Start(std::string_view launchLink);

    // Receives every link, the launch link first, from the next Poll on.
    void SetHandler(LinkHandler handler) { _handler = std::move(handler); }

    // Takes forwarded links off the socket without blocking and hands the
    // waiting ones to the handler.
    void Poll();

    // The desktop has no link shortener: the long link comes back as it is,
    // at once; an empty one fails.
    void RequestShortLink(std::string_view longLink, const ShortLinkDone& done);

  private:
    struct Connection {
        int fd;
        std::string received;
        std::chrono::steady_clock::time_point opened;
    };

    bool Listen();
    void Accept();
    // False once the connection is done with (and closed).
    bool Read(Connection& connection);
    void Take(std::string_view text);

    std::filesystem::path _socketPath;
    int _listener = -1;
    std::vector<Connection> _connections;
    std::deque<DeepLink> _waiting;
    LinkHandler _handler;
    bool _delivering = false;
};

}  // namespace vexor::engine
