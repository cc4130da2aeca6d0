// vexor-bots: protocol-level players for demos, end-to-end checks and load.
#include <sys/resource.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "content/StationContent.h"
#include "server/bots/BotRun.h"

namespace {

// Every bot holds a UDP socket and, while joining, a WebSocket.
void RaiseOpenFileLimit() {
    // This runs before any bot opens a socket. Raising the soft limit as far as the hard one needs
    // no special rights, and if either call fails the old limit stays and the run goes on.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

// Exit codes: 2 for bad arguments, a missing data folder or content that does not load, 1 when the
// run finished but AllEnded() is false, and 0 otherwise, help included.
int main(int argc, char** argv) {
    using namespace vexor;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = server::bots::ParseBotArgs(args);
    if (!options) {
        std::cerr << "vexor-bots: " << options.error() << "\n";
        return 2;
    }
    if (options->help) {
        std::cout << server::bots::BotUsage();
        return 0;
    }
    RaiseOpenFileLimit();
    vexor::Log::SetMinLevel(vexor::LogLevel::Warning);
    // A folder given in the options is used as it stands; the search runs just when none was
    // given.
    auto root = options->dataDir.empty() ? content::FindDataRoot()
                                         : std::optional<std::filesystem::path>(options->dataDir);
    if (!root) {
        std::cerr << "vexor-bots: no data folder with the station content was found\n";
        return 2;
    }
    std::string error;
    auto knowledge = server::bots::BotKnowledge::Load(*root, error);
    if (!knowledge) {
        std::cerr << "vexor-bots: " << error << "\n";
        return 2;
    }
    // The callback prints a line per reported room, and std::endl flushes it so progress shows
    // even through a pipe.
    auto run = server::bots::RunBots(*knowledge, options.value(), [](const auto& room) {
        std::cout << server::bots::RoomLine(room) << std::endl;
    });
    std::cout << server::bots::SummaryLine(run) << std::endl;
    return run.AllEnded() ? 0 : 1;
}
