// The client's entry point: parse the command line, find the router, run.

#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/ClientApp.h"
#include "app/CommandLine.h"

int main(int argc, char** argv) {
    using namespace vexor::app;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = ParseCommandLine(args);
    if (!options) {
        std::cerr << "vexor: " << options.error() << "\n" << kUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    // A bare `vexor` with nothing configured only explains itself.
    if (options->empty && !std::filesystem::exists(DefaultConfigFile())) {
        std::cerr << "vexor: no router to join: pass --router HOST:PORT or write "
                  << DefaultConfigFile().string() << "\n"
                  << kUsage;
        return 0;
    }
    auto router = ResolveRouter(options.value());
    if (!router) {
        std::cerr << "vexor: " << router.error() << "\n";
        return 2;
    }
    ClientApp client(std::move(options.value()), std::move(router.value()));
    return client.Run();
}
