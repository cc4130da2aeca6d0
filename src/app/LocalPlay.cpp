/*
 * Runs the reference server inside the client's process and lets bots play on it from a thread of
 * their own. Start brings the server up and returns the object that owns it; StartBots then
 * launches the bots against that server's address. The future of that launch tells whether bots
 * are still playing, and either WaitForBots or the destructor waits on it.
 */
#include "app/LocalPlay.h"

#include <chrono>
#include <random>
#include <utility>

#include "common/Log.h"
#include "content/StationContent.h"
#include "server/app/EmbeddedServer.h"

namespace vexor::app {

namespace {
constexpr std::string_view kTag = "local";
}

void LocalPlay::Prepare(ClientOptions& options, bool window) {
    if (options.profile.empty())
        options.profile = window ? "normal" : "fast";
    if (window)
        return;
    // Only a request left open becomes a public match; --join or --play private is kept.
    if (options.play.kind == PlayRequest::Kind::None)
        options.play.kind = PlayRequest::Kind::Public;
    options.play.exitAfterGame = true;
}

Result<std::unique_ptr<LocalPlay>> LocalPlay::Start(const std::filesystem::path& stateDir, int bots,
                                                    std::string profile) {
    // Copied because profile is moved into the server's config below, while the pace and the log
    // line still need the name.
    const std::string timings = profile;
    auto server = server::app::EmbeddedServer::Start(
        server::app::ServerConfig::Embedded(stateDir, std::move(profile)));
    if (!server)
        return Result<std::unique_ptr<LocalPlay>>::Fail(server.error());
    // make_unique cannot reach the private constructor.
    std::unique_ptr<LocalPlay> play(new LocalPlay());
    play->_server = std::move(server.value());
    play->_bots = bots;
    if (timings == "normal")
        play->_pace = server::bots::Pace::Human;
    Log::Info(kTag, "local server up at ", play->_server->RouterUrl(), " (", timings, " rooms), ",
              bots, " bots will join");
    return Result<std::unique_ptr<LocalPlay>>::Ok(std::move(play));
}

LocalPlay::~LocalPlay() {
    // Without a server the bots give up at once.
    if (_server)
        _server->Stop();
    // Comes after the server's stop, or the destructor could block until the match is over. The
    // future is invalid if no bots started or WaitForBots took the result, and waiting on it would
    // then be undefined.
    if (_botRun.valid())
        _botRun.wait();
}

std::string LocalPlay::RouterHost() const {
    return _server->RouterHost();
}

std::uint16_t LocalPlay::RouterPort() const {
    return _server->RouterPort();
}

std::optional<server::bots::RunReport> LocalPlay::WaitForBots() {
    if (!_botRun.valid())
        return std::nullopt;
    // get() empties the future, so a second call returns nothing at once.
    return _botRun.get();
}

void LocalPlay::StartBots(std::uint64_t seed, std::string joinCode) {
    using namespace std::chrono_literals;
    // The zero wait only polls. A finished run that nobody collected counts as done, and its
    // report is replaced by the new run's.
    if (_bots <= 0 || (_botRun.valid() && _botRun.wait_for(0s) != std::future_status::ready))
        return;
    server::bots::BotRunOptions options;
    options.routerHost = RouterHost();
    options.routerPort = RouterPort();
    options.rooms = 1;
    options.perRoom = _bots;
    options.pace = _pace;
    // Has to be read before joinCode is moved on the next line.
    options.publicRooms = joinCode.empty();
    options.joinCode = std::move(joinCode);
    options.seed = seed ? seed : static_cast<std::uint64_t>(std::random_device{}());
    // Options are captured by copy, so the task uses neither this object nor the caller's
    // arguments while it runs.
    _botRun = std::async(std::launch::async, [options]() -> std::optional<server::bots::RunReport> {
        const auto root = content::FindDataRoot();
        std::string error;
        auto knowledge = root ? server::bots::BotKnowledge::Load(*root, error) : std::nullopt;
        if (!knowledge) {
            Log::Error(kTag, "bots cannot start: ", root ? error : std::string("no data folder"));
            return std::nullopt;
        }
        auto run = server::bots::RunBots(*knowledge, options);
        Log::Info(kTag, "bots: ", server::bots::SummaryLine(run));
        return run;
    });
}

}  // namespace vexor::app
