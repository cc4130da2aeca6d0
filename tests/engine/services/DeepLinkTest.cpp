/*
 * Follows a deep link from its text to the handler that receives its room code. Parse splits input
 * into links, links with an unusable code, and text that is no link. DeepLinkService then either
 * listens on a Unix socket, forwards its link to the instance already listening, or runs alone;
 * received links wait until there is a handler and a Poll. The tests play the other instances with
 * more services, raw sockets and a forked process. The last test covers sharing text and short
 * links.
 */
#include "engine/platform/DeepLink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestDirectory.h"
#include "engine/platform/DeepLinkService.h"
#include "engine/platform/PlatformHeadless.h"
#include "engine/platform/ShareSheet.h"

namespace vexor::engine {
namespace {

using testing::CapturedLog;
using testing::TestDirectory;

TEST(DeepLink, Validation) {
    struct Case {
        std::string text;
        const char* code;  // null: not a link; "": a link whose code is invalid
    };
    // The case with an embedded zero gives its length, 18, because a plain literal would end at
    // the zero and pass as the valid code AB.
    const Case cases[] = {
        {"vexor://join/ABCDE", "ABCDE"},
        {"VEXOR://Join/ab12Z/", "ab12Z"},
        {"vexor://join/ABCD", "ABCD"},  // the menu, not the link, judges the length
        {"vexor://join/" + std::string(40, 'A'), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"vexor://join/ABC DE", "ABC DE"},  // the menu drops the spaces
        {"vexor://join/ABC%20de", "ABC de"},
        {"vexor://join/AB/CDE", "CDE"},  // the last path piece
        {"vexor://join/../../etc", "etc"},
        {"vexor://join/", ""},
        {"vexor://join", ""},
        {"vexor://room/ABCDE", ""},
        {"vexor://join//", ""},
        {"vexor://join/ABCDE?x=1", ""},
        {"vexor://join/ABC%2", ""},
        {"vexor://join/ABC%zz", ""},
        {"vexor://join/AB%2FCD", ""},
        {"vexor://join/ÄBCDE", ""},
        {std::string("vexor://join/AB\0CD", 18), ""},
        {"vexor://join/A" + std::string(300, 'B'), ""},
        {"https://join/ABCDE", nullptr},
        {"vexor:join/ABCDE", nullptr},
        {"javascript:alert(1)", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        Result<DeepLink> link = DeepLink::Parse(c.text);
        // Text that is no link is an error with a message; a link with a bad code still parses,
        // with an empty code.
        if (!c.code) {
            EXPECT_FALSE(link.ok()) << c.text;
            EXPECT_FALSE(link.error().empty()) << c.text;
            continue;
        }
        ASSERT_TRUE(link.ok()) << c.text << ": " << link.error();
        EXPECT_EQ(link->roomCode, c.code) << c.text;
        // The URL is rebuilt from the code, not copied from the input: join/AB/CDE comes back as
        // join/CDE, and a bad code leaves just the prefix.
        EXPECT_EQ(link->url, std::string("vexor://join/") + c.code) << "plain form";
    }
}

class DeepLinkServiceTest : public ::testing::Test {
  protected:
    // Installs a collecting handler and polls once, so the result holds links kept from before as
    // well as those still waiting on the socket.
    std::vector<std::string> Received(DeepLinkService& service) {
        std::vector<std::string> codes;
        service.SetHandler([&](const DeepLink& link) { codes.push_back(link.roomCode); });
        service.Poll();
        return codes;
    }

    TestDirectory dir;
};

TEST_F(DeepLinkServiceTest, LaunchLinkWaitsForTheHandler) {
    DeepLinkService service(dir / "link.sock");
    EXPECT_EQ(service.Start("vexor://join/ABCDE"), DeepLinkService::Role::Listening);
    service.Poll();  // no handler yet: kept
    EXPECT_EQ(Received(service), std::vector<std::string>{"ABCDE"});
    EXPECT_EQ(Received(service), std::vector<std::string>{}) << "delivered once";
}

TEST_F(DeepLinkServiceTest, SecondInstanceForwardsItsLinkAndLeaves) {
    DeepLinkService first(dir / "link.sock");
    ASSERT_EQ(first.Start(""), DeepLinkService::Role::Listening);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "link.sock").c_str(), &info), 0);
    // The socket file is readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    {
        // The second service ends with this block, and its destructor must not remove the socket
        // file, which belongs to the first.
        DeepLinkService second(dir / "link.sock");
        EXPECT_EQ(second.Start("vexor://join/QWERTY"), DeepLinkService::Role::Forwarded);
    }
    {
        DeepLinkService plain(dir / "link.sock");
        EXPECT_EQ(plain.Start(""), DeepLinkService::Role::Alone) << "no link: runs beside";
    }
    {
        CapturedLog log;
        DeepLinkService bad(dir / "link.sock");
        EXPECT_EQ(bad.Start("vexor://join/<script>"), DeepLinkService::Role::Forwarded);
        // Takes the connection in while no handler is set. The link is kept for Received below,
        // and the second log line has to appear here.
        first.Poll();
        EXPECT_EQ(log.lines.size(), 2u) << "handed over, then found without a code";
    }
    EXPECT_EQ(Received(first), (std::vector<std::string>{"QWERTY", ""}))
        << "the invalid one arrives without its code";
    EXPECT_TRUE(std::filesystem::exists(dir / "link.sock")) << "others leave the socket be";
}

TEST_F(DeepLinkServiceTest, ASocketLeftByADeadInstanceIsTakenOver) {
    {
        // Bound and never listened on or removed, like after a crash.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (dir / "link.sock").c_str());
        // bind creates the socket file and closing the descriptor does not remove it, so the file
        // stays with nobody behind it. The service has to tell that apart from a live listener.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    DeepLinkService service(dir / "link.sock");
    EXPECT_EQ(service.Start("vexor://join/ZXCVB"), DeepLinkService::Role::Listening);
    EXPECT_EQ(Received(service), std::vector<std::string>{"ZXCVB"});
}

TEST_F(DeepLinkServiceTest, BadForwardedLinksArriveWithoutACodeOrAreDropped) {
    CapturedLog log;
    DeepLinkService first(dir / "link.sock");
    ASSERT_EQ(first.Start("vexor://join/"), DeepLinkService::Role::Listening);
    // Talks to the socket directly, so text that a service might check before forwarding still
    // reaches the listener as it is.
    auto send = [&](const std::string& text) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (dir / "link.sock").c_str());
        // The connection succeeds before the service polls, because the kernel queues it for a
        // listening socket. One Poll then has to work through all four.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal that would end
        // the test process.
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
        ::close(fd);
    };
    send("vexor://join/" + std::string(5000, 'A'));
    send(std::string(5000, 'x'));
    send("javascript:alert(1)");
    send("vexor://join/GOOD1");
    EXPECT_EQ(Received(first), (std::vector<std::string>{"", "", "GOOD1"}))
        << "the empty launch code, the oversized link, then the good one";
    // The four are the launch link without a code, the oversized link, the run of x's and the
    // javascript text. The last two are no links, so they reach the log but not the handler.
    EXPECT_EQ(log.lines.size(), 4u) << "each bad one named";
}

TEST_F(DeepLinkServiceTest, LinksFromOtherUsersAreRefused) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    DeepLinkService first(dir / "link.sock");
    ASSERT_EQ(first.Start(""), DeepLinkService::Role::Listening);
    // Past the file mode, so the peer check itself is what refuses.
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod((dir / "link.sock").c_str(), 0666);
    // The child leaves through _exit on each path, so it never runs the test framework's or the
    // fixture's cleanup, which would remove the parent's directory. Its exit codes tell a failed
    // setuid (2) from a failed connect (3).
    pid_t child = ::fork();
    if (child == 0) {
        if (::setuid(65534) != 0)
            ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (dir / "link.sock").c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // The size counts the terminating zero, which must not be sent as part of the link.
        const char link[] = "vexor://join/EVIL1";
        ::send(fd, link, sizeof link - 1, MSG_NOSIGNAL);
        ::close(fd);
        ::_exit(0);
    }
    int status = 0;
    // Once the child has ended, its connection is already queued, so the single Poll in Received
    // is sure to meet it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    CapturedLog log;
    EXPECT_EQ(Received(first), std::vector<std::string>{});
    EXPECT_EQ(log.lines.size(), 1u);
}

// One socket per data directory, in a folder only this user can enter.
TEST_F(DeepLinkServiceTest, SocketsLiveInTheUsersPrivateRuntimeFolder) {
    const std::filesystem::path runtime = dir / "run";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto a = DeepLinkService::SocketFor("/home/p/.config/vexor");
    // The same directory written with a detour and a trailing slash must give the same socket, or
    // two instances on the same data would miss each other.
    auto same = DeepLinkService::SocketFor("/home/p/.config/../.config/vexor/");
    auto b = DeepLinkService::SocketFor("/tmp/other");
    ASSERT_TRUE(a && same && b);
    EXPECT_EQ(a->parent_path(), runtime);
    EXPECT_EQ(a.value(), same.value());
    EXPECT_NE(a.value(), b.value());

    DeepLinkService first(a.value());
    ASSERT_EQ(first.Start(""), DeepLinkService::Role::Listening);
    EXPECT_TRUE(DeepLinkService::Forward(same.value(), "vexor://join/RUN42"));
    EXPECT_FALSE(DeepLinkService::Forward(b.value(), "vexor://join/RUN42"))
        << "nobody listens there";
    EXPECT_EQ(Received(first), std::vector<std::string>{"RUN42"});

    ::chmod(runtime.c_str(), 0755);
    // Mode 0755 lets other users enter the folder, so it is refused instead of used.
    EXPECT_FALSE(DeepLinkService::SocketFor("/tmp/other")) << "others can enter it";
    ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    // A relative runtime path is passed over in favour of a folder under /tmp named after the user
    // id.
    auto fallback = DeepLinkService::SocketFor("/tmp/other");
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(fallback->parent_path(), "/tmp/vexor-" + std::to_string(::getuid()));
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link there would not be judged by its target.
    ASSERT_EQ(::lstat(fallback->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(DeepLinkServiceTest, TooLongASocketPathStillDeliversTheLaunchLink) {
    CapturedLog log;
    // A Unix socket address holds a path of little more than a hundred bytes, and this folder name
    // alone has 120. Without a socket the service runs alone, but its own link must still arrive.
    DeepLinkService service(dir / std::string(120, 'd') / "link.sock");
    EXPECT_EQ(service.Start("vexor://join/ABCDE"), DeepLinkService::Role::Alone);
    EXPECT_EQ(Received(service), std::vector<std::string>{"ABCDE"});
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ShareSheet, DesktopCopiesTheTextToTheClipboardAndReportsSuccess) {
    auto* platform = new PlatformHeadless();
    PlatformServices::SetCurrent(std::unique_ptr<PlatformServices>(platform));
    std::vector<bool> results;
    ShareSheet::Open("Share via", "Room Code is ABCDE\nvexor://join/ABCDE",
                     [&](bool shared) { results.push_back(shared); });
    // The callback has run by the time Open returns, so nothing needs to be polled.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(platform->ClipboardText(), "Room Code is ABCDE\nvexor://join/ABCDE");
    // An empty callback is allowed, and the text is still copied.
    ShareSheet::Open("Share via", "no callback", {});
    EXPECT_EQ(platform->ClipboardText(), "no callback");
    PlatformServices::SetCurrent(nullptr);

    // The service is never started: short links do not depend on the socket. A URL comes back
    // unchanged through the callback, and an empty one gives nullopt.
    DeepLinkService links("/nonexistent");
    std::optional<std::string> shortLink;
    links.RequestShortLink("http://example.org/vexor/ABCDE",
                           [&](std::optional<std::string> link) { shortLink = link; });
    EXPECT_EQ(shortLink, "http://example.org/vexor/ABCDE");
    links.RequestShortLink("", [&](std::optional<std::string> link) { shortLink = link; });
    EXPECT_EQ(shortLink, std::nullopt);
}

}  // namespace
}  // namespace vexor::engine
