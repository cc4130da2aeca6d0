// vexor-server: router, matchmaker and game servers for a LAN party or a
// local test, until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "common/Log.h"
#include "server/app/EmbeddedServer.h"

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
    sigwait(&stopSignals, &signal);
    vexor::Log::Info("server", "stopping on signal ", signal);
    server.Stop();
    return 0;
}
