/*
 * Passes invite links between instances over a Unix stream socket, one link per connection. Start
 * first tries to reach a running listener and otherwise tries to become one; Poll then accepts
 * peers, reads what has arrived and runs the handler. Links from the command line and from peers
 * go through Take into the queue _waiting, and Start queues its link before Poll can add others.
 * The listening side uses non-blocking sockets and no threads, so nothing arrives or is delivered
 * between calls to Poll.
 */
#include "engine/platform/DeepLinkService.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/Log.h"

namespace vexor::engine {
namespace {

constexpr std::string_view kTag = "deeplink";
constexpr std::size_t kMaxConnections = 8;
// A peer gets this long to send its link and close.
constexpr auto kConnectionTimeout = std::chrono::seconds(2);

std::string ErrnoText() {
    return std::strerror(errno);
}

// Nothing when the path and its ending null do not fit in sun_path; a path cut short would name
// another socket.
std::optional<sockaddr_un> Address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// A socket connected to the running instance, or -1 when none answers;
// `stale` tells that a socket file exists but nobody listens on it.
int ConnectToRunning(const sockaddr_un& address, bool& stale) {
    stale = false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A missing file gives ENOENT instead, so stale stays false and there is nothing to
        // remove.
        stale = errno == ECONNREFUSED;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // With MSG_NOSIGNAL a peer that has gone away gives an error here instead of a SIGPIPE,
        // which by default ends the process.
        ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// A socket file left by an instance that died; anything else stays.
void RemoveDeadSocket(const std::filesystem::path& path) {
    struct stat info {};
    // lstat looks at the entry itself, so a symlink is left alone, as is a regular file under this
    // name.
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(path.c_str());
}

// The kernel supplies these credentials, not the peer; a failed lookup counts as another user.
bool FromSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// The user's private folder for sockets: owned by them and closed to others.
bool IsPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // A symlink fails S_ISDIR because lstat does not follow it. 077 covers the group and other
    // bits: 0700 passes, 0750 leaves 050 and fails.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// FNV-1a: a short, stable name for a data directory.
std::string HashName(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        name[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    return name;
}

}  // namespace

Result<std::filesystem::path> DeepLinkService::SocketFor(const std::filesystem::path& dataDir) {
    using R = Result<std::filesystem::path>;
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        folder = runtime;
    } else {
        folder = "/tmp/vexor-" + std::to_string(::getuid());
        ::mkdir(folder.c_str(), S_IRWXU);  // an existing one is checked below
    }
    if (!IsPrivateFolder(folder))
        return R::Fail(folder.string() + " is not a folder of this user's alone");
    std::error_code ec;
    // Two instances must arrive at the same text, since the socket name is a hash of it: "./data"
    // and "data" in the same working directory both end up as one absolute, normalized path.
    const std::filesystem::path absolute = std::filesystem::absolute(dataDir, ec);
    std::filesystem::path key = (ec ? dataDir : absolute).lexically_normal();
    if (!key.has_filename())
        key = key.parent_path();  // "dir/" is "dir"
    return R::Ok(folder / ("vexor-" + HashName(key.string()) + ".sock"));
}

bool DeepLinkService::Forward(const std::filesystem::path& socket, std::string_view link) {
    const std::optional<sockaddr_un> address = Address(socket);
    bool stale = false;
    const int running = address ? ConnectToRunning(*address, stale) : -1;
    if (running < 0)
        return false;
    const bool sent = SendAll(running, link);
    ::close(running);
    return sent;
}

DeepLinkService::DeepLinkService(std::filesystem::path socket) : _socketPath(std::move(socket)) {}

DeepLinkService::~DeepLinkService() {
    for (Connection& connection : _connections)
        ::close(connection.fd);
    // Only the instance that listens removes the socket file; one running Alone would otherwise
    // cut off the instance that owns it.
    if (_listener >= 0) {
        ::close(_listener);
        ::unlink(_socketPath.c_str());
    }
}

DeepLinkService::Role DeepLinkService::Start(std::string_view launchLink) {
    std::optional<sockaddr_un> address = Address(_socketPath);
    if (_socketPath.empty() || !address) {
        Log::Error(kTag, "no usable socket path \"", _socketPath.string(),
                   "\"; links are not forwarded");
        Take(launchLink);
        return Role::Alone;
    }
    // Twice: an instance starting at the same moment may win the bind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool stale = false;
        if (int running = ConnectToRunning(*address, stale); running >= 0) {
            // An empty link sends nothing; the other side then reads an immediate end and its Take
            // drops the empty text.
            bool sent = launchLink.empty() || SendAll(running, launchLink);
            ::close(running);
            if (launchLink.empty())
                return Role::Alone;
            if (sent) {
                Log::Info(kTag, "link handed to the running instance");
                return Role::Forwarded;
            }
            // The link was not handed over, so leaving the loop takes it to the Take below and
            // this instance handles it itself.
            Log::Warning(kTag, "the running instance did not take the link");
            break;
        }
        if (stale)
            RemoveDeadSocket(_socketPath);
        if (Listen()) {
            Take(launchLink);
            return Role::Listening;
        }
        // Listen leaves its error in errno. EADDRINUSE means something took the path first, so the
        // second round tries to connect to it; another error ends the attempts.
        if (errno != EADDRINUSE)
            break;
    }
    Take(launchLink);
    return Role::Alone;
}

bool DeepLinkService::Listen() {
    std::error_code ec;
    std::filesystem::create_directories(_socketPath.parent_path(), ec);
    // Non-blocking, because Accept calls accept4 until it fails and would otherwise hang the frame
    // loop.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = *Address(_socketPath);
    bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(fd, static_cast<int>(kMaxConnections)) == 0;
    if (!ok) {
        // Saved because logging and close may change errno, which Start reads to decide on another
        // attempt.
        int error = errno;
        if (error != EADDRINUSE) {
            Log::Error(kTag, "cannot listen on ", _socketPath.string(), ": ", ErrnoText());
        }
        ::close(fd);
        errno = error;
        return false;
    }
    // Peers are checked as well; this keeps other users from even connecting.
    ::chmod(_socketPath.c_str(), S_IRUSR | S_IWUSR);
    _listener = fd;
    return true;
}

void DeepLinkService::Poll() {
    if (_listener >= 0)
        Accept();
    // Read closes a finished descriptor and may queue its link, but it runs no handler, so the
    // list can't change during this pass.
    std::erase_if(_connections, [this](Connection& c) { return !Read(c); });
    // A handler that calls Poll gets only this far: new links are queued, and the outer loop below
    // delivers them in order.
    if (_delivering || !_handler)
        return;
    _delivering = true;
    // The handler is tested each round because a call may clear it; the remaining links then wait
    // for a new one.
    while (!_waiting.empty() && _handler) {
        DeepLink link = std::move(_waiting.front());
        _waiting.pop_front();
        LinkHandler handler = _handler;  // may replace itself
        handler(link);
    }
    _delivering = false;
}

void DeepLinkService::Accept() {
    for (;;) {
        int fd = ::accept4(_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // EAGAIN: nobody else is waiting
        }
        if (!FromSameUser(fd)) {
            Log::Warning(kTag, "refused a link from another user");
            ::close(fd);
        } else if (_connections.size() >= kMaxConnections) {
            Log::Warning(kTag, "too many links at once; one dropped");
            ::close(fd);
        } else {
            _connections.push_back({fd, {}, std::chrono::steady_clock::now()});
        }
    }
}

bool DeepLinkService::Read(Connection& connection) {
    char buffer[512];
    for (;;) {
        ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            connection.received.append(buffer, static_cast<std::size_t>(got));
            // Bounds what a peer can make us store: at most 256 bytes are held before a read of up
            // to 512, so 768 in all.
            if (connection.received.size() > DeepLink::kMaxLength) {
                // What came so far tells whether it was meant as a link.
                Take(connection.received);
                break;
            }
            continue;
        }
        // There is no length or terminator in the data: the peer's close marks the end of the
        // link.
        if (got == 0) {
            Take(connection.received);
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // Nothing more to read for now. The age counts from the accept, so sending slowly does not
        // extend it.
        if (std::chrono::steady_clock::now() - connection.opened < kConnectionTimeout)
            return true;
        Log::Warning(kTag, "dropped a forwarded link that never ended");
        break;
    }
    ::close(connection.fd);
    return false;
}

void DeepLinkService::Take(std::string_view text) {
    if (text.empty())
        return;  // a plain second launch, or a probe
    Result<DeepLink> link = DeepLink::Parse(text);
    if (!link) {
        Log::Warning(kTag, "ignored link: ", link.error());
        return;
    }
    if (link->roomCode.empty())
        Log::Warning(kTag, "a link without a valid room code");
    // A link with an empty code is queued too, so the handler gets to see it.
    _waiting.push_back(std::move(link.value()));
}

void DeepLinkService::RequestShortLink(std::string_view longLink, const ShortLinkDone& done) {
    if (!done)
        return;
    done(longLink.empty() ? std::nullopt : std::optional<std::string>(longLink));
}

}  // namespace vexor::engine
