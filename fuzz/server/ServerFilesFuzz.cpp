// The server's files may be edited by hand or damaged: the config file, the
// users file and the private key file must load or fail with an error, never
// crash. The first byte picks the file; the rest is its content, written to
// a file in memory (/dev/shm) because the readers take paths.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/Log.h"
#include "netcode/KeyFile.h"
#include "server/app/ServerConfig.h"
#include "server/router/UserStore.h"

namespace {

struct Scratch {
    Scratch() {
        vexor::Log::SetSink([](vexor::LogLevel, std::string_view, std::string_view) {});
        std::filesystem::path dir = std::filesystem::exists("/dev/shm")
                                        ? "/dev/shm"
                                        : std::filesystem::temp_directory_path();
        path = dir / ("vexor-server-files-fuzz-" + std::to_string(::getpid()));
    }
    ~Scratch() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    if (size == 0)
        return 0;
    std::ofstream(scratch.path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    switch (data[0] % 3) {
        case 0: {
            vexor::server::app::ServerConfig config;
            (void)vexor::server::app::LoadConfigFile(scratch.path, config);
            break;
        }
        case 1: {
            vexor::server::router::UserStore users(scratch.path);
            if (users.Load())
                (void)users.Find("u-1");
            break;
        }
        case 2:
            (void)vexor::netcode::LoadKeyFile(scratch.path);
            break;
    }
    return 0;
}
