// vexor-server: router, matchmaker and game servers for a LAN party or a
// local test, until SIGINT or SIGTERM.
#include <csignal>
#include <ctime>
#include <iostream>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "server/app/EmbeddedServer.h"

namespace {

// One line of what all game servers did so far; a reader takes the
// differences between two lines, e.g. the mean tick as update_s / updates.
void PrintStats(const vexor::server::app::ServerStats& stats) {
    uint64_t updates = 0;
    double updateSeconds = 0;
    for (const auto& game : stats.gameServers) {
        updates += game.updates;
        updateSeconds += game.updateSeconds;
    }
    std::cout << "stats rooms=" << stats.rooms << " clients=" << stats.clients
              << " updates=" << updates << " update_s=" << updateSeconds << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vexor;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto config = server::app::ParseServerArgs(args);
    if (!config) {
        std::cerr << "vexor-server: " << config.error() << "\n";
        return 2;
    }
    if (config->help) {
        std::cout << server::app::ServerUsage();
        return 0;
    }
    // Block the stop signals before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    auto running = server::app::EmbeddedServer::Start(config.value());
    if (!running) {
        vexor::Log::Error("server", running.error());
        return 1;
    }
    auto& server = *running.value();
    std::cout << "vexor-server: router " << server.RouterUrl() << ", game servers";
    for (const auto& address : server.GameAddresses())
        std::cout << " " << address.ToString();
    std::cout << ", profile " << config->profile << std::endl;

    int signal = 0;
    if (config->statsSeconds == 0) {
        sigwait(&stopSignals, &signal);
    } else {
        const timespec every{config->statsSeconds, 0};
        while ((signal = sigtimedwait(&stopSignals, nullptr, &every)) < 0)
            PrintStats(server.Stats());
    }
    vexor::Log::Info("server", "stopping on signal ", signal);
    server.Stop();
    return 0;
}
