#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/CommandLine.h"
#include "common/Result.h"
#include "server/bots/BotRun.h"

namespace vexor::server::app {
class EmbeddedServer;
}

namespace vexor::app {

// The whole game on one machine: the reference server in this process on
// loopback and protocol-level bots that fill the
// client's public room once the client is in it.
class LocalPlay {
  public:
    // `profile` names the room timings, "fast" or "normal".
    static Result<std::unique_ptr<LocalPlay>> Start(const std::filesystem::path& stateDir, int bots,
                                                    std::string profile = "fast");
    // What a local run plays. A person in a window picks in the main menu at
    // the normal pace; without a window a script runs it: a public match on
    // the fast timings, and the run ends with its match. Options given on
    // the command line stay.
    static void Prepare(ClientOptions& options, bool window);
    ~LocalPlay();
    LocalPlay(const LocalPlay&) = delete;
    LocalPlay& operator=(const LocalPlay&) = delete;

    std::string RouterHost() const;
    std::uint16_t RouterPort() const;
    // The bots ask for a public match like the client did and land in its
    // room, or join the room of `joinCode`. Once per match: a call while
    // they still play changes nothing.
    void StartBots(std::uint64_t seed = 0, std::string joinCode = {});
    // The bots' run once every room they were in has ended (blocks);
    // nothing when they never started.
    std::optional<server::bots::RunReport> WaitForBots();

  private:
    LocalPlay() = default;

    std::unique_ptr<server::app::EmbeddedServer> _server;
    int _bots = 0;
    // Normal rooms are a person's game: the bots play at a person's pace.
    server::bots::Pace _pace = server::bots::Pace::Quick;
    std::future<std::optional<server::bots::RunReport>> _botRun;
};

}  // namespace vexor::app
